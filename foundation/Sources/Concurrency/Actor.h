// Actor isolation: a service with mutable state (a limiter, a process runner,
// an observer) owns an `Actor` and runs each of its methods as a step of it:
//
//   class Runner {
//    public:
//     std::string execute(Command command) {
//       return actor_.run([&] { ... state_ ... });
//     }
//    private:
//     Actor actor_;
//     State state_;  // touched only inside steps
//   };
//
// Steps of one actor never run at the same time; callers enter in arrival
// order. A step runs on the calling thread, so it sees the caller's
// task-locals and cancellation without any hand-over, and costs no thread hop.
//
// An actor is re-entrant at its waits: when a step waits at an instrumented
// point (a continuation, a task's value, a stream, a sleep, another actor) it
// leaves the actor, other steps may run, and it enters again before it goes
// on. So no lock is ever held across a blocking wait, but state read before a
// wait must be read again after it. Registering a waiter and suspending is one
// atomic step: code that records a continuation in the actor's state and then
// waits on it runs without interruption up to the wait, and the waiter it
// records, when resumed by a later step, goes on only after re-entering the
// actor, that is after the resuming step has ended or waits itself.
//
// A step that calls another actor leaves its own for the call (as at any
// wait) and enters it again afterwards; a thread holds at most one actor at a
// time, so actors calling each other cannot deadlock. Calling `run` on the
// actor the thread is already in runs the step directly.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <source_location>
#include <utility>

#include "Concurrency/Blocking.h"

namespace pelora {

class Actor {
 public:
  Actor() = default;
  Actor(const Actor&) = delete;
  Actor& operator=(const Actor&) = delete;

  // Runs `step` isolated on this actor and answers what it answers (or
  // rethrows what it throws).
  template <class F>
  decltype(auto) run(F&& step) {
    if (current() == this) return std::invoke(std::forward<F>(step));
    Visit visit(*this);
    return std::invoke(std::forward<F>(step));
  }

  // Whether the calling thread is running a step of this actor right now.
  bool isIsolated() const noexcept { return current() == this; }

  // Reports a runtime issue when called outside a step of this actor.
  void assertIsolated(std::source_location location = std::source_location::current()) const;

  // The actor whose step runs on the calling thread, if any.
  static Actor* current() noexcept;

 private:
  friend class detail::Waiter;
  friend struct detail::UninstrumentedWait;
  friend struct detail::ActorSuspension;

  // Leaves the thread's current actor, enters this one; undone at the end.
  struct Visit {
    explicit Visit(Actor& actor);
    ~Visit();
    Actor& actor;
    Actor* previous;
  };

  void enter();
  void leave();
  // Leaves the calling thread's actor before a wait; enters it again after.
  static Actor* leaveForWait() noexcept;
  static void returnAfterWait(Actor* actor);

  std::mutex mutex_;
  bool busy_ = false;
  std::deque<detail::Waiter*> entrants_;
};

}  // namespace pelora

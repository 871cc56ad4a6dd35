// Trying work again a while after it was refused for the moment: the system
// refused it a thread or a process (Concurrency/SystemRefusal.h), a database
// a write (a full disk).
//
// While such a refusal lasts nothing else may come along to try the work
// again, and once the limit is lifted outside the program nothing need come
// at all. The owner of the work notes each refusal here; a pause later the
// follower wakes it, and it tries once more (refusing again notes another
// refusal). Refusals noted during a pause count as one; work that is never
// refused is never woken, and nothing sleeps on the clock meanwhile.
//
// The pause starts at `first` and doubles with each wake, up to `longest`,
// so that a refusal that lasts costs a try now and then instead of one every
// few seconds; `succeeded` makes the next pause the first again. With
// `endsWhenThreadsStart`, a thread that starts after a refused one
// (Concurrency/Threads.h) ends a pause early, though not before `first` of
// it has passed: the system gives threads again, and the work need not sit
// out a long pause, nor be tried at every thread that slips through while a
// limit holds.
#pragma once

#include <functional>
#include <memory>

#include "Clocks/Clock.h"
#include "Concurrency/Task.h"

namespace pelora {

class RefusalRetry {
 public:
  struct Pauses {
    Clock::Duration first;
    Clock::Duration longest;
    bool endsWhenThreadsStart = false;
  };

  // On `clock`; `longest` is taken as at least `first`.
  RefusalRetry(std::shared_ptr<Clock> clock, Pauses pauses);

  // Notes that the work was refused. Safe from any thread.
  void refused() const;
  // Notes that the work went through: the next pause is the first again.
  void succeeded() const;
  // The pause the next refusal waits.
  Clock::Duration nextPause() const;

  // Until the answered task is cancelled, calls `wake` a pause after each
  // refusal; holds a thread only during those pauses and while `wake` runs.
  // One follower at a time. `wanted`, when given, is asked every
  // `wantedEvery` of a pause whether the work is still wanted (the owner
  // dropped it, say, at the quit): once it answers no, the pause ends
  // without a wake, and the follower holds no thread until the next refusal;
  // a refusal that finds the work unwanted starts no pause.
  Task<void> follow(std::function<void()> wake, std::function<bool()> wanted = {}) const;

  static constexpr Clock::Duration wantedEvery = std::chrono::seconds(1);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace pelora

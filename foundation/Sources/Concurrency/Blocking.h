// Instrumented blocking points, and the hook that lets a test executor see
// them.
//
// Every wait in this library (a task's value, a continuation, a stream's next
// element, a clock's sleep, a limiter's slot, entering an actor) goes through
// one waiter. Such a wait
//   - tells the task pool that its thread is blocked, so the pool can start
//     another thread and blocking work never starves it;
//   - leaves the actor whose step is running on the thread, and enters it
//     again after waking (an actor is re-entrant at its waits);
//   - reports to the `BlockingObserver` of the work, if any.
//
// A `BlockingObserver` is bound like a task-local (`withBlockingObserver`) and
// follows every task started inside the binding, child tasks and detached
// tasks alike, and every job those tasks hand to a `SerialExecutor`. It sees
// one "unit" per running thread of that work: a unit becomes runnable when it
// is started or woken (reported by the starting or waking thread, before the
// unit can run), starts on its own thread, and stops when it waits or ends.
// A test executor can therefore know exactly when all effect bodies are
// blocked or finished: the count of runnable units falls to zero. The thread
// that binds the observer is not itself a unit.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

#include "Concurrency/TaskLocal.h"

namespace pelora {

class BlockingObserver {
 public:
  virtual ~BlockingObserver() = default;

  // A unit became runnable: a task was started or a waiter is being woken.
  // Called on the starting or waking thread, possibly under internal locks:
  // must not wait or use the primitives of this library (a short lock of the
  // observer's own is fine).
  virtual void workWillRun() noexcept = 0;

  // The unit is running on its own thread (after its start or wake), with no
  // internal lock held. May block, for example to take a baton.
  virtual void workDidStart() noexcept = 0;

  // The unit stops running: it is about to wait at an instrumented point, or
  // it ended. Called on its thread, possibly under internal locks: must not
  // wait or use the primitives of this library (releasing a baton is fine).
  virtual void workDidStop() noexcept = 0;

  // Called by a test clock after it woke sleepers of this observer, before it
  // moves time further: returns when the woken work has settled again.
  virtual void settle() {}
};

}  // namespace pelora

// Bindings of the observer are made in this module's source.
extern template class pelora::TaskLocal<std::shared_ptr<pelora::BlockingObserver>>;

namespace pelora {

namespace detail {
extern TaskLocal<std::shared_ptr<BlockingObserver>> blockingObserverLocal;
}

// Runs `body` with `observer` watching all work started inside it.
template <class F>
decltype(auto) withBlockingObserver(std::shared_ptr<BlockingObserver> observer, F&& body) {
  return detail::blockingObserverLocal.withValue(std::move(observer), std::forward<F>(body));
}

// A BlockingObserver that counts runnable units; for tests that must wait
// until everything they started is blocked or done, without sleeping.
class ActivityTracker final : public BlockingObserver,
                              public std::enable_shared_from_this<ActivityTracker> {
 public:
  static std::shared_ptr<ActivityTracker> make();

  // Runs `body` with this tracker watching the work started inside it.
  template <class F>
  decltype(auto) run(F&& body) {
    return withBlockingObserver(shared_from_this(), std::forward<F>(body));
  }

  // Blocks until no watched unit is runnable. Call it from a thread that is
  // not itself watched.
  void waitUntilIdle();
  // The same, giving up after `timeout`; answers whether it became idle.
  bool waitUntilIdle(std::chrono::steady_clock::duration timeout);
  int runningUnits() const;

  void workWillRun() noexcept override;
  void workDidStart() noexcept override {}
  void workDidStop() noexcept override;
  void settle() override { waitUntilIdle(); }

 private:
  mutable std::mutex mutex_;
  std::condition_variable idle_;
  int running_ = 0;
};

// Work handed from one thread to another (a job given to a serial executor)
// stays part of the caller's observed work: create the ticket where the work
// is handed over, and run the work through it on the serving thread.
class ObservedWork {
 public:
  // Captures the observer current on the calling thread; announces a
  // runnable unit to it.
  ObservedWork();
  ObservedWork(ObservedWork&& other) noexcept : observer_(std::move(other.observer_)) {}
  ObservedWork& operator=(ObservedWork&&) = delete;
  // A ticket that is never run still stops its unit.
  ~ObservedWork();

  // Runs `body` on the calling thread as the announced unit.
  template <class F>
  decltype(auto) run(F&& body) {
    Running running(*this);
    return std::forward<F>(body)();
  }

 private:
  struct Running {
    explicit Running(ObservedWork& work);
    ~Running();
    ObservedWork& work;
    BlockingObserver* previous;
  };
  std::shared_ptr<BlockingObserver> observer_;
};

// Marks a wait that this library does not see (a std::future, a blocking
// read): the task pool compensates for the blocked thread while `body` runs,
// and an actor whose step runs on this thread is left meanwhile. An observer
// still counts the thread as running: nothing would tell it of the wake.
template <class F>
decltype(auto) blockingWait(F&& body);

class Actor;

namespace detail {

// The observer of the unit running on this thread, if the thread runs
// observed work.
BlockingObserver* currentObservedUnit() noexcept;
void setCurrentObservedUnit(BlockingObserver* observer) noexcept;

// Calls `observer->workDidStart()`, which may block (a test executor's
// baton): on a pool worker the pool counts the thread as blocked meanwhile.
void startObservedUnit(BlockingObserver* observer) noexcept;

// One blocked thread. The owner registers it in its own list under its own
// mutex, then calls `wait` with that mutex locked; a waker finds it in the
// list and calls `wake` under the same mutex.
class Waiter {
 public:
  enum class Outcome { woken, cancelled, timedOut };

  Waiter() noexcept : observer_(currentObservedUnit()) {}
  Waiter(const Waiter&) = delete;
  Waiter& operator=(const Waiter&) = delete;

  // Blocks until woken, until `token` is cancelled, or until `deadline`.
  // `lock` is held on entry and on return, but released while blocked; the
  // state it guards may have changed. A waiter that was cancelled or timed
  // out is still in its owner's list: the owner removes it.
  Outcome wait(std::unique_lock<std::mutex>& lock, std::stop_token token = {},
               std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

  // Wakes the waiter; false when it was already woken, cancelled or timed
  // out (a waker handing over a resource then picks another waiter).
  bool wake() noexcept;

  bool isDone() const noexcept { return done_; }
  BlockingObserver* observer() const noexcept { return observer_; }

 private:
  void cancelFromCallback() noexcept;

  std::condition_variable condition_;
  std::mutex* mutex_ = nullptr;
  BlockingObserver* observer_;
  bool done_ = false;
  std::atomic<bool> doneHint_{false};  // done_, readable without the mutex
  Outcome outcome_ = Outcome::woken;
};

// Leaves the actor whose step runs on the calling thread, if any, and enters
// it again at the end: what every wait does, and work run in a wait's place.
struct ActorSuspension {
  ActorSuspension() noexcept;
  ~ActorSuspension();
  ActorSuspension(const ActorSuspension&) = delete;
  ActorSuspension& operator=(const ActorSuspension&) = delete;
  Actor* actor;
};

// Pool compensation and actor release around a wait the library does not
// instrument.
struct UninstrumentedWait {
  UninstrumentedWait();
  ~UninstrumentedWait();
  UninstrumentedWait(const UninstrumentedWait&) = delete;
  UninstrumentedWait& operator=(const UninstrumentedWait&) = delete;
  Actor* actor;
  bool onWorker;
};

}  // namespace detail

template <class F>
decltype(auto) blockingWait(F&& body) {
  detail::UninstrumentedWait wait;
  return std::forward<F>(body)();
}

}  // namespace pelora

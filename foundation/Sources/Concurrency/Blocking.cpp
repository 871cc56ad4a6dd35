#include "Concurrency/Blocking.h"

#include <chrono>
#include <optional>
#include <thread>

#include "Concurrency/Actor.h"
#include "Concurrency/TaskPool.h"

namespace pelora {

namespace detail {

TaskLocal<std::shared_ptr<BlockingObserver>> blockingObserverLocal;

namespace {
thread_local BlockingObserver* observedUnit = nullptr;

// A short wait (a hand-off to a thread that is running anyway) often ends
// within microseconds: watch for the wake briefly before sleeping in the
// kernel, which costs a futex round trip on both sides.
constexpr int blockingSpinIterations = 200;

inline void relaxWhileBlocking() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

void spinUntilDone(std::unique_lock<std::mutex>& lock, const std::atomic<bool>& done) {
  static const bool worthSpinning = std::thread::hardware_concurrency() > 1;
  if (!worthSpinning) return;
  lock.unlock();
  for (int i = 0; i < blockingSpinIterations && !done.load(std::memory_order_acquire); ++i) relaxWhileBlocking();
  lock.lock();
}

}  // namespace

BlockingObserver* currentObservedUnit() noexcept { return observedUnit; }
void setCurrentObservedUnit(BlockingObserver* observer) noexcept { observedUnit = observer; }

void startObservedUnit(BlockingObserver* observer) noexcept {
  if (observer == nullptr) return;
  const bool onWorker = TaskPool::isWorkerThread();
  if (onWorker) TaskPool::shared().workerWillBlock();
  observer->workDidStart();
  if (onWorker) TaskPool::shared().workerDidUnblock();
}

Waiter::Outcome Waiter::wait(std::unique_lock<std::mutex>& lock, std::stop_token token,
                             std::optional<std::chrono::steady_clock::time_point> deadline) {
  if (done_) return outcome_;
  if (token.stop_requested()) {
    done_ = true;
    outcome_ = Outcome::cancelled;
    return outcome_;
  }
  mutex_ = lock.mutex();

  // From here on the thread is blocked: tell the actor, the pool and then
  // the observer (below, in each branch). The observer and the actor only
  // take leaf locks of their own. The actor first: handing it to a waiting
  // entrant makes that entrant runnable before this unit stops, so an
  // observer never sees a moment without runnable work while the actor
  // passes from one to the other.
  Actor* actor = Actor::leaveForWait();
  const bool onWorker = TaskPool::isWorkerThread();
  // The pool may put off the thread it starts in this worker's place until
  // then: if this wait lasts that long it says so (see TaskPool::replaceLocked).
  std::optional<std::chrono::steady_clock::time_point> replacementsDue;
  if (onWorker) replacementsDue = TaskPool::shared().workerWillBlock(true);

  const auto waitUntilDone = [&] {
    while (!done_) {
      std::optional<std::chrono::steady_clock::time_point> until = deadline;
      if (replacementsDue && (!until || *replacementsDue < *until)) until = replacementsDue;
      if (!until) {
        condition_.wait(lock);
        continue;
      }
      if (condition_.wait_until(lock, *until) != std::cv_status::timeout || done_) continue;
      if (replacementsDue && std::chrono::steady_clock::now() >= *replacementsDue) {
        replacementsDue.reset();
        TaskPool::shared().workerWaitLasted();
        continue;
      }
      if (deadline && std::chrono::steady_clock::now() >= *deadline) {
        done_ = true;
        doneHint_.store(true, std::memory_order_release);
        outcome_ = Outcome::timedOut;
        if (observer_ != nullptr) observer_->workWillRun();
      }
    }
  };

  if (token.stop_possible()) {
    // The callback locks our mutex; it may run inline in its constructor,
    // so it is registered, and later removed, with the mutex released.
    lock.unlock();
    {
      std::stop_callback callback(token, [this]() noexcept { cancelFromCallback(); });
      lock.lock();
      // The observer hears that this unit stops only once the callback is in
      // place. A stop requested after the check above and before the
      // registration runs the callback inline, which announces the unit as
      // runnable again: told before, the observer would see a moment with
      // this unit stopped and nothing runnable, and take the work for idle
      // while the cancelled unit was about to run. Told after, a wake or
      // cancellation that came first only leaves the unit counted throughout.
      if (observer_ != nullptr) observer_->workDidStop();
      if (!deadline && !done_) spinUntilDone(lock, doneHint_);
      waitUntilDone();
      lock.unlock();
    }
  } else {
    if (observer_ != nullptr) observer_->workDidStop();
    if (!deadline) spinUntilDone(lock, doneHint_);
    waitUntilDone();
    lock.unlock();
  }

  // Running again; whatever may block here runs without our mutex.
  if (observer_ != nullptr) observer_->workDidStart();
  if (onWorker) TaskPool::shared().workerDidUnblock();
  Actor::returnAfterWait(actor);
  lock.lock();
  return outcome_;
}

bool Waiter::wake() noexcept {
  if (done_) return false;
  done_ = true;
  doneHint_.store(true, std::memory_order_release);
  outcome_ = Outcome::woken;
  if (observer_ != nullptr) observer_->workWillRun();
  condition_.notify_one();
  return true;
}

void Waiter::cancelFromCallback() noexcept {
  std::lock_guard guard(*mutex_);
  if (done_) return;
  done_ = true;
  doneHint_.store(true, std::memory_order_release);
  outcome_ = Outcome::cancelled;
  if (observer_ != nullptr) observer_->workWillRun();
  condition_.notify_one();
}

ActorSuspension::ActorSuspension() noexcept : actor(Actor::leaveForWait()) {}

ActorSuspension::~ActorSuspension() { Actor::returnAfterWait(actor); }

UninstrumentedWait::UninstrumentedWait() : actor(nullptr), onWorker(TaskPool::isWorkerThread()) {
  if (onWorker) TaskPool::shared().workerWillBlock();
  actor = Actor::leaveForWait();
}

UninstrumentedWait::~UninstrumentedWait() {
  if (onWorker) TaskPool::shared().workerDidUnblock();
  Actor::returnAfterWait(actor);
}

}  // namespace detail

std::shared_ptr<ActivityTracker> ActivityTracker::make() { return std::make_shared<ActivityTracker>(); }

void ActivityTracker::waitUntilIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return running_ == 0; });
}

bool ActivityTracker::waitUntilIdle(std::chrono::steady_clock::duration timeout) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, timeout, [&] { return running_ == 0; });
}

int ActivityTracker::runningUnits() const {
  std::lock_guard lock(mutex_);
  return running_;
}

void ActivityTracker::workWillRun() noexcept {
  std::lock_guard lock(mutex_);
  ++running_;
}

void ActivityTracker::workDidStop() noexcept {
  std::lock_guard lock(mutex_);
  if (--running_ == 0) idle_.notify_all();
}

ObservedWork::ObservedWork() : observer_(detail::blockingObserverLocal.get()) {
  if (observer_) observer_->workWillRun();
}

ObservedWork::~ObservedWork() {
  // A ticket dropped without running (its executor went away) ends its unit.
  if (observer_) observer_->workDidStop();
}

ObservedWork::Running::Running(ObservedWork& work)
    : work(work), previous(detail::currentObservedUnit()) {
  detail::setCurrentObservedUnit(work.observer_.get());
  detail::startObservedUnit(work.observer_.get());
}

ObservedWork::Running::~Running() {
  detail::setCurrentObservedUnit(previous);
  if (work.observer_) {
    work.observer_->workDidStop();
    work.observer_.reset();
  }
}

}  // namespace pelora

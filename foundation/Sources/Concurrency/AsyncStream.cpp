#include "Concurrency/AsyncStream.h"

#include "Concurrency/TaskPool.h"

namespace pelora::detail {

ThreadlessConsumer::ThreadlessConsumer()
    : state_(std::make_shared<TaskState<void>>()),
      token_(state_->stopSource.get_token()),
      context_(currentStopTokenLocal.contextWith(token_, inheritedTaskContext(false))),
      observer_(blockingObserverLocal.get()),
      interactive_(TaskPool::defaultPriority() == TaskPool::Priority::foreground) {}

ThreadlessConsumer::~ThreadlessConsumer() = default;

Task<void> ThreadlessConsumer::start() {
  auto task = taskOfState(state_);
  // A cancellation wakes the consumer, whose drain then ends the stream; the
  // callback only schedules, so it may run on any thread, under any lock.
  // Registered before the first drain, which may end the consumer at once.
  onStop_ = std::make_unique<std::stop_callback<std::function<void()>>>(
      token_, std::function<void()>([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->schedule();
      }));
  schedule();
  return task;
}

void ThreadlessConsumer::schedule() noexcept {
  if (requests_.fetch_add(1, std::memory_order_acq_rel) != 0) return;
  // Runnable from here, as a woken waiter is from its wake.
  if (observer_) observer_->workWillRun();
  TaskPool::shared().submit([self = shared_from_this()] { self->runDrains(); },
                            interactive_ ? TaskPool::Priority::interactive : TaskPool::Priority::background);
}

void ThreadlessConsumer::runDrains() {
  {
    TaskLocalContext::Scope scope(context_);
    setCurrentObservedUnit(observer_.get());
    startObservedUnit(observer_.get());
    for (;;) {
      const unsigned seen = requests_.load(std::memory_order_acquire);
      if (!ended_) drain();
      // Wakes that came during the drain may have found the stream empty
      // when it was not any more: look again.
      if (requests_.fetch_sub(seen, std::memory_order_acq_rel) == seen) break;
    }
  }
  setCurrentObservedUnit(nullptr);
  if (observer_) observer_->workDidStop();
}

void ThreadlessConsumer::end(std::exception_ptr error) {
  ended_ = true;
  // Dropped outside the state's lock; it may wait for a callback running on
  // another thread, which only schedules.
  onStop_.reset();
  std::lock_guard lock(state_->mutex);
  state_->error = std::move(error);
  state_->finishLocked();
}

}  // namespace pelora::detail

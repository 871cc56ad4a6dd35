#include "Concurrency/Task.h"

#include "Concurrency/TaskPool.h"

namespace pelora::detail {

void TaskStateBase::waitUntilFinished() {
  std::unique_lock lock(mutex);
  if (finished) return;
  if (start && TaskPool::isWorkerThread()) {
    auto pending = start;
    lock.unlock();
    pending->runHere();
    lock.lock();
    if (finished) return;
  }
  Waiter waiter;
  waiters.push_back(&waiter);
  waiter.wait(lock);
}

void TaskStateBase::finishLocked() {
  finished = true;
  // The start refers to the body, whose captures refer to this state.
  start.reset();
  for (auto* waiter : waiters) waiter->wake();
  waiters.clear();
}

TaskLocalContext inheritedTaskContext(bool detached) {
  if (!detached) return TaskLocalContext::current();
  if (auto observer = blockingObserverLocal.get()) {
    return blockingObserverLocal.contextWith(std::move(observer), TaskLocalContext());
  }
  return TaskLocalContext();
}

std::shared_ptr<TaskStart> startTask(TaskLocalContext context, std::stop_token token, Job body, bool queued) {
  auto start = std::make_shared<TaskStart>();
  start->observer_ = blockingObserverLocal.get();
  start->context_ = currentStopTokenLocal.contextWith(std::move(token), context);
  start->body_ = std::move(body);
  if (start->observer_) start->observer_->workWillRun();
  if (queued) TaskPool::shared().submit([start] { start->runFromPool(); });
  return start;
}

void TaskStart::runFromPool() {
  if (claimed_.exchange(true)) return;
  run(nullptr);
}

bool TaskStart::runHere() {
  if (claimed_.load(std::memory_order_relaxed) || claimed_.exchange(true)) return false;
  // As at a wait: the actor is left and the waiting unit stops before the
  // body's unit starts; it becomes runnable again before the body's unit
  // stops, as a wake from the body's end would make it, and starts after.
  ActorSuspension suspension;
  BlockingObserver* waiting = currentObservedUnit();
  if (waiting != nullptr) waiting->workDidStop();
  run(waiting);
  setCurrentObservedUnit(waiting);
  if (waiting != nullptr) waiting->workDidStart();
  return true;
}

void TaskStart::run(BlockingObserver* resumed) {
  Job body = std::move(body_);
  const TaskLocalContext context = std::move(context_);
  const std::shared_ptr<BlockingObserver> observer = std::move(observer_);
  {
    TaskLocalContext::Scope scope(context);
    setCurrentObservedUnit(observer.get());
    startObservedUnit(observer.get());
    body();
    // The body's captures end before the unit does, so whatever their
    // destruction wakes is seen while the unit still counts.
    body = Job();
  }
  setCurrentObservedUnit(nullptr);
  if (resumed != nullptr) resumed->workWillRun();
  if (observer) observer->workDidStop();
}

}  // namespace pelora::detail

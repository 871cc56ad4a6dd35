#include "Concurrency/Task.h"

#include "Concurrency/TaskPool.h"

namespace pelora::detail {

void TaskStateBase::waitUntilFinished() {
  std::unique_lock lock(mutex);
  if (finished) return;
  Waiter waiter;
  waiters.push_back(&waiter);
  waiter.wait(lock);
}

void TaskStateBase::finishLocked() {
  finished = true;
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

void startTask(TaskLocalContext context, std::stop_token token, Job body) {
  auto observer = blockingObserverLocal.get();
  auto taskContext = currentStopTokenLocal.contextWith(std::move(token), context);
  if (observer) observer->workWillRun();
  TaskPool::shared().submit(
      [taskContext = std::move(taskContext), observer = std::move(observer), body = std::move(body)]() mutable {
        {
          TaskLocalContext::Scope scope(taskContext);
          setCurrentObservedUnit(observer.get());
          startObservedUnit(observer.get());
          body();
          // The body's captures end before the unit does, so whatever their
          // destruction wakes is seen while the unit still counts.
          body = Job();
        }
        setCurrentObservedUnit(nullptr);
        if (observer) observer->workDidStop();
      });
}

}  // namespace pelora::detail

#include "Concurrency/Executor.h"

#include <exception>
#include <string>

#include "Concurrency/TaskPool.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {
namespace {
thread_local const SerialExecutor* currentSerialExecutor = nullptr;
// Jobs run per turn on a pool thread before the executor yields it, so one
// busy executor cannot hold a worker for ever.
constexpr int jobsPerTurn = 64;
}  // namespace

void Executor::enqueue(Job job) {
  execute([context = TaskLocalContext::current(), job = std::move(job)]() mutable {
    TaskLocalContext::Scope scope(context);
    job();
  });
}

std::shared_ptr<SerialExecutor> SerialExecutor::make() { return std::make_shared<SerialExecutor>(); }

bool SerialExecutor::isCurrent() const noexcept { return currentSerialExecutor == this; }

void SerialExecutor::execute(Job job) {
  std::lock_guard lock(mutex_);
  queue_.push_back(Entry{std::move(job), ObservedWork()});
  if (draining_) return;
  draining_ = true;
  TaskPool::shared().submit([self = shared_from_this()] { self->drain(); });
}

void SerialExecutor::drain() {
  for (int turn = 0; turn < jobsPerTurn; ++turn) {
    std::unique_lock lock(mutex_);
    if (queue_.empty()) {
      draining_ = false;
      return;
    }
    Entry entry = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    auto* previous = currentSerialExecutor;
    currentSerialExecutor = this;
    entry.work.run([&] {
      // A job that throws is reported; the jobs queued after it still run.
      try {
        entry.job();
      } catch (const std::exception& error) {
        reportIssue(std::string("A job of a serial executor threw; the queue goes on: ") + error.what());
      } catch (...) {
        reportIssue("A job of a serial executor threw an unknown exception; the queue goes on.");
      }
      entry.job = Job();  // its captures end inside the unit
    });
    currentSerialExecutor = previous;
  }
  TaskPool::shared().submit([self = shared_from_this()] { self->drain(); });
}

}  // namespace pelora

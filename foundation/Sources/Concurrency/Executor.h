// Executors run jobs somewhere else: the task pool, a serial queue, the main
// thread (the application binds one to the Qt event loop), a manual queue in
// tests. A job runs with the task-local values (and cancellation token) of
// the code that enqueued it, so a call served on another thread sees its
// caller's values.
#pragma once

#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include "Concurrency/Blocking.h"
#include "Concurrency/Continuation.h"
#include "Concurrency/Job.h"
#include "Concurrency/TaskLocal.h"

namespace pelora {

class Executor {
 public:
  virtual ~Executor() = default;

  // Queues `job`; it will run with the task-local context current here.
  void enqueue(Job job);

 protected:
  // Runs `job` at some later point; the job already carries its context.
  virtual void execute(Job job) = 0;
};

// Runs jobs one at a time, in the order they were enqueued, on pool threads.
// Jobs enqueued by observed work stay part of it (see Blocking.h). A job that
// throws is reported as a runtime issue and the queue goes on.
class SerialExecutor final : public Executor, public std::enable_shared_from_this<SerialExecutor> {
 public:
  static std::shared_ptr<SerialExecutor> make();

  // Whether the calling thread is running a job of this executor.
  bool isCurrent() const noexcept;

 protected:
  void execute(Job job) override;

 private:
  void drain();

  struct Entry {
    Job job;
    ObservedWork work;
  };
  std::mutex mutex_;
  std::deque<Entry> queue_;
  bool draining_ = false;
};

// Runs `body` on `executor` with the caller's task-locals and waits for its
// result (or rethrows its error). Calling it from a job of the same serial
// executor would wait for itself: run the body directly instead.
template <class F>
auto runOn(Executor& executor, F&& body) -> std::invoke_result_t<F&> {
  using R = std::invoke_result_t<F&>;
  return withContinuation<R>([&](Continuation<R> continuation) {
    executor.enqueue([&body, continuation]() {
      try {
        if constexpr (std::is_void_v<R>) {
          body();
          continuation.resume();
        } else {
          continuation.resume(body());
        }
      } catch (...) {
        continuation.resume(std::current_exception());
      }
    });
  });
}

}  // namespace pelora

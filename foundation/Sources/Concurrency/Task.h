// Tasks: asynchronous work on the task pool.
//
//   Task<Photo> load([id] { return readPhoto(id); });
//   ...
//   Photo photo = load.value();   // waits; rethrows the body's error
//
// A task starts at once. It inherits the task-local values (and so the
// dependencies) of the code that creates it, but not its cancellation: it has
// a cancellation token of its own, cancelled by `cancel()`. `Task::detached`
// starts from the empty context. The body may take a std::stop_token (its
// own token) or read it through `currentStopToken()`; it stops early by
// throwing `CancellationError` (`checkCancellation()`).
//
// A handle is a cheap shared reference: copies refer to the same task, any
// number of threads may wait for its value, and dropping every handle does not
// cancel the task. Waiting for the value is an instrumented wait: it never
// starves the pool and does not react to the waiter's own cancellation.
//
// A worker of the pool that waits for a task whose body has not started yet
// runs the body itself, in the task's own context (task-locals, token,
// observer), as if it had waited while another thread ran it: the body runs
// once either way. Work that waits for the tasks it started therefore never
// needs a thread per waiting level, even when the pool holds its ceiling.
#pragma once

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <vector>

#include "Concurrency/Blocking.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/Job.h"
#include "Concurrency/TaskLocal.h"

namespace pelora {

namespace detail {

// The start of one task body: run once, by the pool's worker that takes it
// from the queue, or earlier by a worker that waits for the task (`runHere`).
class TaskStart {
 public:
  // Runs the body on the calling worker unless it has started elsewhere;
  // answers whether it ran here. The caller is treated as waiting meanwhile:
  // it leaves its actor and its observed unit stops, and both resume after.
  bool runHere();
  // The pool's entry: runs the body unless a waiter took it.
  void runFromPool();
  bool hasStarted() const noexcept { return claimed_.load(std::memory_order_relaxed); }

 private:
  friend std::shared_ptr<TaskStart> startTask(TaskLocalContext, std::stop_token, Job, bool);
  void run(BlockingObserver* resumed);

  std::atomic<bool> claimed_{false};
  TaskLocalContext context_;
  std::shared_ptr<BlockingObserver> observer_;
  Job body_;
};

struct TaskStateBase {
  std::mutex mutex;
  bool finished = false;
  std::exception_ptr error;
  std::stop_source stopSource;
  std::vector<Waiter*> waiters;
  // Set once the body is queued; cleared when the task finishes.
  std::shared_ptr<TaskStart> start;

  // Waits until the task has finished (not cancellable); a worker runs a body
  // that has not started itself.
  void waitUntilFinished();
  // Marks the task finished and wakes every waiter; `mutex` held.
  void finishLocked();
};

template <class T>
struct TaskState : TaskStateBase {
  std::optional<T> value;
};

template <>
struct TaskState<void> : TaskStateBase {};

// Starts `body` on the pool in `context` (plus the task's own stop token),
// as a unit of the context's blocking observer; answers its start, which a
// waiting worker may run in its place. Not `queued`: only such a start runs it.
std::shared_ptr<TaskStart> startTask(TaskLocalContext context, std::stop_token token, Job body,
                                     bool queued = true);

// The context a task created here inherits: everything, or (detached) only
// the blocking observer, which follows all work for the sake of tests.
TaskLocalContext inheritedTaskContext(bool detached);

template <class F>
decltype(auto) invokeTaskBody(F& body, const std::stop_token& token) {
  if constexpr (std::is_invocable_v<F&, std::stop_token>) {
    return body(token);
  } else {
    return body();
  }
}

template <class F>
using TaskBodyResult = std::conditional_t<std::is_invocable_v<F&, std::stop_token>,
                                          std::invoke_result<F&, std::stop_token>,
                                          std::invoke_result<F&>>::type;

}  // namespace detail

template <class T>
class Task;

namespace detail {
// A task whose end is not a body's: whoever holds `state` finishes it (see
// `forEachValue`). Waiting for it never runs anything in its place.
Task<void> taskOfState(std::shared_ptr<TaskState<void>> state);
}  // namespace detail

template <class T = void>
class Task {
 public:
  using Value = T;

  // Starts `body` (callable as `T()` or `T(std::stop_token)`) on the pool.
  template <class F>
    requires(!std::is_same_v<std::decay_t<F>, Task>)
  explicit Task(F&& body) : Task(std::forward<F>(body), false) {}

  // Starts `body` with no task-local values and no dependencies overridden.
  template <class F>
  static Task detached(F&& body) {
    return Task(std::forward<F>(body), true);
  }

  // A task whose body is not queued on the pool: it runs when its maker
  // calls `runHere`, or earlier when a worker of the pool waits for it, in
  // the task's own context either way. For work that must keep its
  // caller's thread (a thread of its own, of lowered priority) while others
  // wait for it and cancel it as for any task; its maker must run it.
  template <class F>
  static Task deferred(F&& body) {
    return Task(std::forward<F>(body), false, false);
  }

  // Runs the body of a `deferred` task on the calling thread unless it has
  // started elsewhere; answers whether it ran here.
  bool runHere() const {
    std::shared_ptr<detail::TaskStart> start;
    {
      std::lock_guard lock(state_->mutex);
      start = state_->start;
    }
    return start && start->runHere();
  }

  // Waits for the task and answers its value (a copy; every waiter gets one),
  // or rethrows the error it ended with.
  T value() const {
    state_->waitUntilFinished();
    if (state_->error) std::rethrow_exception(state_->error);
    if constexpr (!std::is_void_v<T>) return *state_->value;
  }

  // Waits for the task to end, whether it answered or threw.
  void wait() const { state_->waitUntilFinished(); }

  // The error the task ended with, or null; waits for it to end.
  std::exception_ptr error() const {
    state_->waitUntilFinished();
    return state_->error;
  }

  // Requests cancellation; the body notices at its next check or wait.
  void cancel() const noexcept { state_->stopSource.request_stop(); }
  bool isCancelled() const noexcept { return state_->stopSource.stop_requested(); }
  bool isFinished() const {
    std::lock_guard lock(state_->mutex);
    return state_->finished;
  }

  friend bool operator==(const Task& a, const Task& b) noexcept { return a.state_ == b.state_; }

 private:
  friend Task<void> detail::taskOfState(std::shared_ptr<detail::TaskState<void>>);
  explicit Task(std::shared_ptr<detail::TaskState<T>> state) : state_(std::move(state)) {}

  template <class F>
  Task(F&& body, bool detached, bool queued = true) : state_(std::make_shared<detail::TaskState<T>>()) {
    using Body = std::decay_t<F>;
    static_assert(std::is_same_v<detail::TaskBodyResult<Body>, T>,
                  "the task body must answer the task's value type");
    auto token = state_->stopSource.get_token();
    auto start = detail::startTask(detail::inheritedTaskContext(detached), token,
                      [state = state_, body = Body(std::forward<F>(body)), token]() mutable {
                        try {
                          if constexpr (std::is_void_v<T>) {
                            detail::invokeTaskBody(body, token);
                            std::lock_guard lock(state->mutex);
                            state->finishLocked();
                          } else {
                            auto value = detail::invokeTaskBody(body, token);
                            std::lock_guard lock(state->mutex);
                            state->value.emplace(std::move(value));
                            state->finishLocked();
                          }
                        } catch (...) {
                          std::lock_guard lock(state->mutex);
                          state->error = std::current_exception();
                          state->finishLocked();
                        }
                      },
                      queued);
    std::lock_guard lock(state_->mutex);
    if (!state_->finished) state_->start = std::move(start);
  }

  std::shared_ptr<detail::TaskState<T>> state_;
};

template <class F>
Task(F&&) -> Task<detail::TaskBodyResult<std::decay_t<F>>>;

inline Task<void> detail::taskOfState(std::shared_ptr<TaskState<void>> state) { return Task<void>(std::move(state)); }

}  // namespace pelora

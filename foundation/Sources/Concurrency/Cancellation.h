// Cooperative cancellation. Every task carries a std::stop_token; the token
// of the running task is a task-local, so it also reaches calls that a task
// hands to another thread with its context. Code outside any task sees a
// token that is never cancelled.
//
// Cancelled work ends by throwing `CancellationError`, the one error that
// means "cancelled"; callers tell cancellation apart from failure by its type.
#pragma once

#include <exception>
#include <stop_token>
#include <utility>

#include "Concurrency/TaskLocal.h"

namespace pelora {

struct CancellationError : std::exception {
  const char* what() const noexcept override { return "The operation was cancelled."; }
};

namespace detail {
extern TaskLocal<std::stop_token> currentStopTokenLocal;
}

// The cancellation token of the running task (or of the context restored on
// this thread); a token that is never cancelled outside any task.
inline std::stop_token currentStopToken() noexcept { return detail::currentStopTokenLocal.get(); }

// Whether the running task has been cancelled.
inline bool isCancelled() noexcept { return currentStopToken().stop_requested(); }

// Throws `CancellationError` when the running task has been cancelled.
inline void checkCancellation() {
  if (isCancelled()) throw CancellationError();
}

// Runs `body` with `token` as the current cancellation token (for work run on
// a thread of one's own, a std::jthread for example).
template <class F>
decltype(auto) withStopToken(std::stop_token token, F&& body) {
  return detail::currentStopTokenLocal.withValue(std::move(token), std::forward<F>(body));
}

// Runs `operation`; if the current task is cancelled meanwhile, `onCancel`
// runs at once on the thread that cancels it, concurrently with `operation`.
// If the task is already cancelled, `onCancel` runs before `operation` starts.
// `onCancel` must be quick and must not wait: it typically resumes a waiter
// with `CancellationError` or starts a task that does.
template <class Operation, class OnCancel>
decltype(auto) withTaskCancellationHandler(Operation&& operation, OnCancel&& onCancel) {
  std::stop_callback callback(currentStopToken(), std::forward<OnCancel>(onCancel));
  return std::forward<Operation>(operation)();
}

}  // namespace pelora

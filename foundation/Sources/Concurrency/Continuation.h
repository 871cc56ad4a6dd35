// One-shot continuations: suspend the calling thread until some other code,
// on any thread, resumes it with a value or an error.
//
//   Bytes chunk = withContinuation<Bytes>([&](Continuation<Bytes> continuation) {
//     reader.onNextChunk([continuation](Bytes bytes) { continuation.resume(std::move(bytes)); });
//   });
//
// `start` runs on the calling thread before it waits; inside an actor step it
// runs isolated, so recording the continuation in the actor's state and
// suspending is one atomic step (see Actor.h). A continuation resumes once:
// a second resume is a runtime issue and is ignored. If every copy is
// dropped without a resume, that is a runtime issue too, and the waiter
// throws `ContinuationDroppedError` instead of hanging.
//
// The wait does not react to cancellation by itself; combine it with
// `withTaskCancellationHandler` to resume the continuation with
// `CancellationError` when the task is cancelled.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "Concurrency/Blocking.h"

namespace pelora {

struct ContinuationDroppedError : std::exception {
  const char* what() const noexcept override { return "A continuation was dropped without being resumed."; }
};

namespace detail {

void reportContinuationMisuse(bool resumedTwice);
std::uint64_t nextContinuationID() noexcept;

template <class T>
struct ContinuationState {
  using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;

  std::mutex mutex;
  bool resumed = false;
  std::optional<Stored> value;
  std::exception_ptr error;
  Waiter* waiter = nullptr;

  // `mutex` held.
  bool markResumed() {
    if (resumed) {
      reportContinuationMisuse(true);
      return false;
    }
    resumed = true;
    if (waiter != nullptr) waiter->wake();
    return true;
  }
};

// Shared by the copies of one continuation: notices when the last is dropped.
template <class T>
struct ContinuationHandle {
  explicit ContinuationHandle(std::shared_ptr<ContinuationState<T>> state) : state(std::move(state)) {}
  ~ContinuationHandle() {
    std::lock_guard lock(state->mutex);
    if (state->resumed) return;
    reportContinuationMisuse(false);
    state->error = std::make_exception_ptr(ContinuationDroppedError());
    state->markResumed();
  }
  std::shared_ptr<ContinuationState<T>> state;
  std::uint64_t id = nextContinuationID();
};

}  // namespace detail

template <class T>
class Continuation {
 public:
  // A process-unique identifier, for waiter lists keyed by continuation.
  std::uint64_t id() const noexcept { return handle_->id; }

  // Resumes the waiter with `value` (no argument for Continuation<void>).
  template <class U = T>
    requires(!std::is_void_v<U>)
  void resume(U value) const {
    auto& state = *handle_->state;
    std::lock_guard lock(state.mutex);
    if (state.resumed) {
      detail::reportContinuationMisuse(true);
      return;
    }
    state.value.emplace(std::move(value));
    state.markResumed();
  }

  template <class U = T>
    requires std::is_void_v<U>
  void resume() const {
    auto& state = *handle_->state;
    std::lock_guard lock(state.mutex);
    if (state.resumed) {
      detail::reportContinuationMisuse(true);
      return;
    }
    state.value.emplace(true);
    state.markResumed();
  }

  // Resumes the waiter by throwing `error`.
  void resume(std::exception_ptr error) const {
    auto& state = *handle_->state;
    std::lock_guard lock(state.mutex);
    if (state.resumed) {
      detail::reportContinuationMisuse(true);
      return;
    }
    state.error = std::move(error);
    state.markResumed();
  }

  template <class E>
    requires std::is_base_of_v<std::exception, std::decay_t<E>>
  void resumeThrowing(E&& error) const {
    resume(std::make_exception_ptr(std::forward<E>(error)));
  }

  // Whether some copy has resumed it already.
  bool isResumed() const {
    auto& state = *handle_->state;
    std::lock_guard lock(state.mutex);
    return state.resumed;
  }

 private:
  template <class U, class F>
  friend U withContinuation(F&& start);
  explicit Continuation(std::shared_ptr<detail::ContinuationHandle<T>> handle) : handle_(std::move(handle)) {}
  std::shared_ptr<detail::ContinuationHandle<T>> handle_;
};

// Calls `start` with a new continuation, then waits until it is resumed, and
// answers its value or throws its error.
template <class T, class F>
T withContinuation(F&& start) {
  auto state = std::make_shared<detail::ContinuationState<T>>();
  std::forward<F>(start)(Continuation<T>(std::make_shared<detail::ContinuationHandle<T>>(state)));
  {
    std::unique_lock lock(state->mutex);
    if (!state->resumed) {
      detail::Waiter waiter;
      state->waiter = &waiter;
      waiter.wait(lock);
      state->waiter = nullptr;
    }
  }
  if (state->error) std::rethrow_exception(state->error);
  if constexpr (!std::is_void_v<T>) return std::move(*state->value);
}

}  // namespace pelora

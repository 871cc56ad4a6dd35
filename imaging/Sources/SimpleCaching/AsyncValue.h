// One value computed once, asynchronously, and awaited by any number of
// callers. The first caller starts the computation on a task of its own
// (with the caller's task-locals, but not its cancellation) and waits for
// it whatever happens to its own task; later callers join it, and a joiner
// whose task is cancelled stops waiting at once with `CancellationError`
// while the computation goes on. A computation that fails with
// `CancellationError` cancels the value for good; any other result, value or
// error, stays for later callers.
//
// A first caller that could not stop waiting anyway (its task cannot be
// cancelled and it runs in no actor, whose other steps its wait would let
// in) runs the computation itself instead of holding its thread while a
// task runs it: a chain of values, each computed for the one before, takes
// one thread rather than one per link. A computation runs without a
// cancellation of its own, so the values it asks for are computed that way.
// With `AsyncValueWait::cancellable` the first caller waits as a joiner does
// instead: it stops waiting when its task is cancelled, the computation
// going on without it. While the system refuses the pool threads, a first
// caller on a worker computes the value itself however it waits: its value
// comes later than its cancellation would have let it go, but it comes.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "Concurrency/Actor.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/Continuation.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskPool.h"

namespace pelora {

namespace detail {
// Logs and stops the program: a broken invariant of the caches.
[[noreturn]] void simpleCachingInvariantFailure(const char* message);
bool isCancellationError(const std::exception_ptr& error);
}  // namespace detail

// How the caller that starts a value's computation waits for it.
enum class AsyncValueWait { whateverHappens, cancellable };

template <class T>
class AsyncValue : public std::enable_shared_from_this<AsyncValue<T>> {
 public:
  enum class Phase { idle, inProgress, ready, cancelled };

  static std::shared_ptr<AsyncValue> make() { return std::shared_ptr<AsyncValue>(new AsyncValue()); }

  // The value: computed by `operation` on the first call, awaited by later
  // ones (whose operations are not used). Copies `operation`, which may run
  // after this call has returned.
  T getValue(std::function<T()> operation, AsyncValueWait wait = AsyncValueWait::whateverHappens) {
    // Asked before the actor's step, which makes the actor current.
    const bool outsideActor = Actor::current() == nullptr;
    const bool uncancellable = wait == AsyncValueWait::whateverHappens && !currentStopToken().stop_possible();
    bool started = false;
    std::optional<T> answer = actor_.run([&]() -> std::optional<T> {
      switch (phase_) {
        case Phase::ready:
          if (error_) std::rethrow_exception(error_);
          return std::optional<T>(std::in_place, *value_);
        case Phase::cancelled:
          throw CancellationError();
        case Phase::idle: {
          phase_ = Phase::inProgress;
          // A first caller that could not stop waiting anyway computes the
          // value itself. So does one on a worker of a pool that has no
          // thread to give (the system refuses it more): a task of its own
          // would wait in the queue behind this very wait, which holds the
          // thread it needs. (Asked here, so that a value that is there
          // already costs no look at the pool.)
          if (outsideActor && (uncancellable || (TaskPool::isWorkerThread() && TaskPool::shared().isSaturated()))) {
            started = true;
            return std::nullopt;
          }
          if (wait == AsyncValueWait::cancellable) {
            startComputation(std::move(operation));
            break;
          }
          return std::optional<T>(std::in_place, withContinuation<T>([&](Continuation<T> continuation) {
            add(continuation);
            startComputation(std::move(operation));
          }));
        }
        case Phase::inProgress:
          break;
      }
      auto registered = std::make_shared<std::atomic<std::uint64_t>>(0);
      std::weak_ptr<AsyncValue> weak = this->shared_from_this();
      return std::optional<T>(std::in_place, withTaskCancellationHandler(
          [&] {
            return withContinuation<T>([&](Continuation<T> continuation) {
              if (isCancelled()) {
                continuation.resumeThrowing(CancellationError());
                return;
              }
              add(continuation);
              registered->store(continuation.id());
            });
          },
          [weak, registered] {
            Task<void>::detached([weak, registered] {
              if (auto self = weak.lock(); self && registered->load() != 0) self->cancelWaiter(registered->load());
            });
          }));
    });
    if (!started) return std::move(*answer);
    // Computed here, outside the step, so that joiners and `cancel` get in.
    Outcome outcome = attempt(operation);
    // A value cancelled meanwhile answers this caller as it answers a waiter.
    const bool cancelled = actor_.run([&] {
      const bool before = phase_ == Phase::cancelled;
      finish(outcome.value, outcome.error);
      return before;
    });
    if (cancelled) throw CancellationError();
    if (outcome.error) std::rethrow_exception(outcome.error);
    return std::move(*outcome.value);
  }

  // Cancels the value: waiters get `CancellationError`, and it never computes.
  void cancel() {
    actor_.run([&] { cancelAll(); });
  }

  // Releases one joining waiter with `CancellationError`, if it still waits.
  void cancelWaiter(std::uint64_t id) {
    actor_.run([&] {
      if (phase_ != Phase::inProgress) return;
      auto found = waiters_.find(id);
      if (found == waiters_.end()) return;
      auto waiter = std::move(found->second);
      waiters_.erase(found);
      waiter.resumeThrowing(CancellationError());
    });
  }

  Phase phase() const {
    return actor_.run([&] { return phase_; });
  }

 private:
  AsyncValue() = default;

  void add(const Continuation<T>& continuation) {
    switch (phase_) {
      case Phase::inProgress:
        waiters_.emplace(continuation.id(), continuation);
        return;
      case Phase::ready:
        detail::simpleCachingInvariantFailure("cannot add when ready");
      case Phase::idle:
        detail::simpleCachingInvariantFailure("cannot add when idle");
      case Phase::cancelled:
        detail::simpleCachingInvariantFailure("cannot add when cancelled");
    }
  }

  // Nobody can cancel a computation: it runs with no cancellation at all,
  // which lets the values it asks for be computed on its thread.
  static T compute(const std::function<T()>& operation) { return withStopToken(std::stop_token(), operation); }

  // The computation's value or what it threw.
  struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
  };
  static Outcome attempt(const std::function<T()>& operation) {
    Outcome outcome;
    try {
      outcome.value.emplace(compute(operation));
    } catch (...) {
      outcome.error = std::current_exception();
    }
    return outcome;
  }

  // The computation's end, in the actor.
  void finish(std::optional<T> value, std::exception_ptr error) {
    if (error && detail::isCancellationError(error)) {
      cancelAll();
    } else {
      complete(std::move(value), error);
    }
  }

  void startComputation(std::function<T()> operation) {
    auto self = this->shared_from_this();
    Task<void>([self, operation = std::move(operation)] {
      Outcome outcome = attempt(operation);
      self->actor_.run([&] { self->finish(std::move(outcome.value), outcome.error); });
    });
  }

  void cancelAll() {
    if (phase_ == Phase::inProgress) {
      auto waiters = std::exchange(waiters_, {});
      for (auto& [id, waiter] : waiters) waiter.resumeThrowing(CancellationError());
      phase_ = Phase::cancelled;
    } else if (phase_ == Phase::idle) {
      phase_ = Phase::cancelled;
    }
  }

  void complete(std::optional<T> value, std::exception_ptr error) {
    switch (phase_) {
      case Phase::ready:
        detail::simpleCachingInvariantFailure("cannot complete when ready");
      case Phase::idle:
      case Phase::cancelled:
        return;
      case Phase::inProgress:
        break;
    }
    auto waiters = std::exchange(waiters_, {});
    for (auto& [id, waiter] : waiters) {
      if (error) {
        waiter.resume(error);
      } else {
        waiter.resume(*value);
      }
    }
    value_ = std::move(value);
    error_ = error;
    phase_ = Phase::ready;
  }

  mutable Actor actor_;
  Phase phase_ = Phase::idle;
  std::map<std::uint64_t, Continuation<T>> waiters_;
  std::optional<T> value_;
  std::exception_ptr error_;
};

}  // namespace pelora

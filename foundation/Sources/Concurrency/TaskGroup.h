// Task groups: structured child tasks that end before their group does.
//
//   auto sizes = withTaskGroup<std::size_t>([&](TaskGroup<std::size_t>& group) {
//     for (auto& file : files) group.addTask([file] { return fileSize(file); });
//     std::size_t total = 0;
//     while (auto size = group.next()) total += *size;
//     return total;
//   });
//
// Children inherit the task-locals of the code that adds them, and are
// cancelled when the group is cancelled or when the task that created the
// group is. A worker of the pool waiting in `next` (or at the group's end)
// while the pool has no thread to give runs the oldest child that has not
// started itself (see Task.h and TaskPool.h), so a group never waits for a
// thread it cannot get. Only then: a child run in place keeps its parent
// from the results of its siblings until it ends. `next` answers results in the order the children finish and
// rethrows a child's error. A group waits for all its children before it is
// destroyed; if it is destroyed by an exception it cancels them first.
#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "Concurrency/Blocking.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskPool.h"

namespace pelora {

template <class T = void>
class TaskGroup {
 public:
  // For TaskGroup<void>, `next` answers whether a child finished.
  using NextResult = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;

  TaskGroup() : state_(std::make_shared<State>()) {
    parentCancellation_.emplace(currentStopToken(), Cancel{state_.get()});
  }
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;

  ~TaskGroup() {
    if (std::uncaught_exceptions() > uncaughtAtStart_) cancelAll();
    std::unique_lock lock(state_->mutex);
    while (state_->running > 0) waitLocked(lock);
  }

  // Starts a child running `body` (callable as `T()` or `T(std::stop_token)`).
  template <class F>
  void addTask(F&& body) {
    {
      std::lock_guard lock(state_->mutex);
      ++state_->running;
    }
    auto token = state_->stopSource.get_token();
    auto start = detail::startTask(detail::inheritedTaskContext(false), token,
                      [state = state_, body = std::decay_t<F>(std::forward<F>(body)), token]() mutable {
                        Result result;
                        try {
                          if constexpr (std::is_void_v<T>) {
                            detail::invokeTaskBody(body, token);
                            result.template emplace<1>();
                          } else {
                            result.template emplace<1>(detail::invokeTaskBody(body, token));
                          }
                        } catch (...) {
                          result.template emplace<2>(std::current_exception());
                        }
                        std::lock_guard lock(state->mutex);
                        --state->running;
                        state->finished.push_back(std::move(result));
                        if (state->waiter != nullptr) state->waiter->wake();
                      });
    std::lock_guard lock(state_->mutex);
    // Children mostly start in order: those in front that have started go.
    while (!state_->unstarted.empty() && state_->unstarted.front()->hasStarted()) state_->unstarted.pop_front();
    state_->unstarted.push_back(std::move(start));
  }

  // Waits for the next child to finish and answers its value, or rethrows its
  // error; answers nothing (false) when no child is left.
  NextResult next() {
    std::unique_lock lock(state_->mutex);
    while (state_->finished.empty()) {
      if (state_->running == 0) return NextResult{};
      waitLocked(lock);
    }
    Result result = std::move(state_->finished.front());
    state_->finished.pop_front();
    lock.unlock();
    if (result.index() == 2) std::rethrow_exception(std::get<2>(result));
    if constexpr (std::is_void_v<T>) {
      return true;
    } else {
      return std::move(std::get<1>(result));
    }
  }

  // Waits for every child; rethrows the first error among them (after all
  // have finished).
  void waitForAll() {
    std::exception_ptr first;
    for (bool more = true; more;) {
      try {
        more = static_cast<bool>(next());
      } catch (...) {
        if (!first) first = std::current_exception();
      }
    }
    if (first) std::rethrow_exception(first);
  }

  void cancelAll() noexcept { state_->stopSource.request_stop(); }
  bool isCancelled() const noexcept { return state_->stopSource.stop_requested(); }

  // Whether no child is running or waiting to be collected by `next`.
  bool isEmpty() const {
    std::lock_guard lock(state_->mutex);
    return state_->running == 0 && state_->finished.empty();
  }

 private:
  using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
  using Result = std::variant<std::monostate, Stored, std::exception_ptr>;

  struct State {
    std::mutex mutex;
    std::stop_source stopSource;
    int running = 0;
    std::deque<Result> finished;
    detail::Waiter* waiter = nullptr;
    // The starts of children, oldest first; some may have started.
    std::deque<std::shared_ptr<detail::TaskStart>> unstarted;
  };

  struct Cancel {
    State* state;
    void operator()() const noexcept { state->stopSource.request_stop(); }
  };

  void waitLocked(std::unique_lock<std::mutex>& lock) {
    if (TaskPool::isWorkerThread() && !state_->unstarted.empty() && TaskPool::shared().isSaturated()) {
      auto start = std::move(state_->unstarted.front());
      state_->unstarted.pop_front();
      lock.unlock();
      start->runHere();
      start.reset();
      lock.lock();
      // Whether it ran here or had started elsewhere, a child may have
      // ended while the lock was released, with nobody to wake: the caller
      // looks at the group again before it waits.
      return;
    }
    detail::Waiter waiter;
    state_->waiter = &waiter;
    waiter.wait(lock);
    state_->waiter = nullptr;
  }

  std::shared_ptr<State> state_;
  std::optional<std::stop_callback<Cancel>> parentCancellation_;
  int uncaughtAtStart_ = std::uncaught_exceptions();
};

// Runs `body` with a new group and answers what it answers, after every child
// has finished. If `body` throws, the children are cancelled first.
template <class T, class F>
decltype(auto) withTaskGroup(F&& body) {
  TaskGroup<T> group;
  return std::forward<F>(body)(group);
}

}  // namespace pelora

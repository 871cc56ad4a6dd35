// Running work that may use oneTBB off the task pool's threads. A pool thread
// that once ran oneTBB work stays attached to oneTBB's scheduler for the life
// of the pool, which keeps the scheduler's workers from being joined at exit.
// Work called on a pool thread therefore runs on a thread of its own, joined
// before the call returns, with the caller's task-locals (dependencies,
// cancellation, render context); elsewhere it runs in place.
#pragma once

#include <exception>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

#include "Concurrency/Blocking.h"
#include "Concurrency/TaskLocal.h"
#include "Concurrency/TaskPool.h"

namespace pelora {

template <class F>
std::invoke_result_t<F&> runOffTaskPool(F&& work) {
  using R = std::invoke_result_t<F&>;
  if (!TaskPool::isWorkerThread()) return work();
  const TaskLocalContext context = TaskLocalContext::current();
  std::exception_ptr failure;
  std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> result{};
  blockingWait([&] {
    // Joined when it goes out of scope, before the result is read.
    std::jthread thread([&] {
      const TaskLocalContext::Scope scope(context);
      try {
        if constexpr (std::is_void_v<R>) {
          work();
        } else {
          result.emplace(work());
        }
      } catch (...) {
        failure = std::current_exception();
      }
    });
  });
  if (failure) std::rethrow_exception(failure);
  if constexpr (!std::is_void_v<R>) return std::move(*result);
}

}  // namespace pelora

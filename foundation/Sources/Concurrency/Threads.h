// Threads of one's own, started where the system may refuse them.
//
// `std::thread` throws `std::system_error` when the system cannot start a
// thread: the process ids are used up, memory for a stack is lacking, or a
// limit on processes holds. Every thread the application starts goes through
// these functions, so that a refusal is an answer handled where the thread
// was asked for, never an exception that ends the program. A refusal is
// reported once, as a runtime issue; the next one is reported again only
// after some thread has started in between.
#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

#include "Concurrency/ObservationToken.h"
#include "Concurrency/TaskLocal.h"

namespace pelora {

// Starts `body` on a new thread held by `thread` (which must not hold one).
// Answers false, `body` dropped unrun and `thread` left empty, when the
// system refuses the thread.
template <class F>
[[nodiscard]] bool startThread(std::thread& thread, F&& body);

// Starts `body` on a detached thread; false when the system refuses it.
template <class F>
[[nodiscard]] bool startDetachedThread(F&& body);

// Runs `body` on a thread of its own, with the caller's task-locals (and so
// its cancellation), and waits for it: answers what `body` answers or
// rethrows what it throws. When the system refuses the thread, `body` runs
// on the calling thread instead. For work that must not run on a thread of
// the task pool (oneTBB keeps a thread that once ran its work attached to
// it). The thread is one of a few kept between such pieces (KeptThreads.h),
// not one started and ended for each: work that repeats for every photo
// starts no thread per photo. It runs at the caller's priority, as a thread
// the caller started would (a caller of lowered priority hands it to a
// thread kept at background priority); a piece that lowers its thread's
// priority ends that thread with it.
template <class F>
std::invoke_result_t<F&> runOnThreadOfItsOwn(F&& body);

// The same on a thread at the priority of work nobody waits for
// (`lowerThreadPriority`), one of a few kept for such work. When the system
// refuses the thread, `body` runs on the calling thread at its priority.
template <class F>
std::invoke_result_t<F&> runOnBackgroundThread(F&& body);

// The cores the calling thread may run on (its affinity, which the threads
// it starts inherit: taskset's or a CPU set's cores), at least 1.
int usableCores();

// The niceness that `lowerThreadPriority` gives.
inline constexpr int kBackgroundThreadNiceness = 10;

// Lowers the scheduling priority of the calling thread to that of work
// nobody waits for (niceness `kBackgroundThreadNiceness`, or its own when
// that is lower already), and so of the threads it starts from then on,
// which inherit it: the threads that draw and answer the photographer then
// run first whenever both want a core. An unprivileged thread cannot raise
// its priority again, so this is only for a thread of one's own that ends
// with the work, never for a thread of the task pool. Answers whether the
// priority is now that low.
// Why no lower: the scheduler weighs a process's threads among themselves
// and gives the process's share of each core by the weight of its threads
// there. Where a thread that draws is busy on one core, background threads
// of a far smaller weight (niceness 19: 15, the idle class: 3, against
// niceness 10's 110 and the drawing thread's 1024) get next to nothing of
// the cores they share with other programs: an import would stop whenever
// the photographer works while anything else runs, and the idle class
// draws other programs onto the cores such threads hold.
bool lowerThreadPriority();

// Whether the calling thread runs at a lower priority than the process's
// main thread: it lowered itself, or was started by a thread that had. A
// thread it starts would inherit that priority for good.
bool threadPriorityIsLowered();

// Calls `resumed` each time a thread starts through these functions after
// the start before it was refused: the system takes threads again, and work
// that waits for that may go on. It runs on the thread that started the
// thread, which may hold locks of its own: it must be quick, must not wait
// and must not start a thread. It is not called once the answered token has
// ended (and has returned when `cancel` returns).
[[nodiscard]] ObservationToken observeThreadStartsAfterRefusal(std::function<void()> resumed);

// For tests: while alive, the next `count` starts through these functions
// (the task pool's included) are refused as the system would refuse them.
class RefusedThreadStarts {
 public:
  explicit RefusedThreadStarts(int count);
  ~RefusedThreadStarts();
  RefusedThreadStarts(const RefusedThreadStarts&) = delete;
  RefusedThreadStarts& operator=(const RefusedThreadStarts&) = delete;

  // How many starts were refused so far.
  int refused() const;
  // Waits until `count` starts were refused, at most `guard`; answers
  // whether they were.
  bool waitUntilRefused(int count, std::chrono::milliseconds guard) const;
};

namespace detail {
// Calls `start`, which makes a std::thread; answers false when the system
// (or a test) refuses it, after reporting the refusal.
bool tryStartingThread(const std::function<void()>& start);
// Runs `body` on a kept thread and waits for it; false when none could
// start. The second at background priority.
bool runOnJoinedThread(const std::function<void()>& body);
bool runOnBackgroundThread(const std::function<void()>& body);

// Runs `body` through `handOver` (one of the two above) with the caller's
// task-locals; in place when it found no thread.
template <class F>
std::invoke_result_t<F&> runHandedOver(bool (*handOver)(const std::function<void()>&), F&& body) {
  using R = std::invoke_result_t<F&>;
  const TaskLocalContext context = TaskLocalContext::current();
  std::exception_ptr failure;
  std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> result{};
  const std::function<void()> run = [&] {
    try {
      if constexpr (std::is_void_v<R>) {
        body();
      } else {
        result.emplace(body());
      }
    } catch (...) {
      failure = std::current_exception();
    }
  };
  if (!handOver([&] {
        const TaskLocalContext::Scope scope(context);
        run();
      }))
    run();
  if (failure) std::rethrow_exception(failure);
  if constexpr (!std::is_void_v<R>) return std::move(*result);
}
}  // namespace detail

template <class F>
bool startThread(std::thread& thread, F&& body) {
  return detail::tryStartingThread([&] { thread = std::thread(std::forward<F>(body)); });
}

template <class F>
bool startDetachedThread(F&& body) {
  std::thread thread;
  if (!startThread(thread, std::forward<F>(body))) return false;
  thread.detach();
  return true;
}

template <class F>
std::invoke_result_t<F&> runOnThreadOfItsOwn(F&& body) {
  return detail::runHandedOver(&detail::runOnJoinedThread, body);
}

template <class F>
std::invoke_result_t<F&> runOnBackgroundThread(F&& body) {
  return detail::runHandedOver(&detail::runOnBackgroundThread, body);
}

}  // namespace pelora

// The driver shared by the two queues of an engine run (the batch queue and
// the image processing queue). On every wake-up it asks its conformer for at
// most `limit() - in flight` items and processes each in a child task of its
// own; a child that ends hands its result over, then frees its slot and
// wakes the driver, so that its result comes before that of any item taken
// into its slot (a batch's end is told before the end of the batch that
// took its place). Wake-ups come from the trigger stream (forwarded by a
// child task, which ends the wake-ups when the triggers end) and one at start;
// only the newest unconsumed wake-up is kept. Returns once the wake-ups
// have ended and every child has returned; cancelling the calling task
// cancels the children.
//
// A conformer has `std::vector<Item> take(std::int64_t count)`,
// `std::optional<Result> process(const Item&)` and `void handOver(Result)`,
// and may have `void idle()`, called on the driver's thread when a wake-up
// finds nothing to take and nothing in flight.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include "Concurrency/AsyncStream.h"
#include "Concurrency/LockIsolated.h"
#include "Concurrency/TaskGroup.h"
#include "ImportClient/Service/FolderWatches.h"

namespace pelora {

template <class Conformer>
void processItems(AsyncStream<ImportSignal> triggers, const std::function<std::int64_t()>& limit,
                  Conformer& conformer) {
  LockIsolated<std::int64_t> inFlight{0};
  auto [wakeUps, wake] = AsyncStream<ImportSignal>::makeStream(AsyncStreamBuffering::bufferingNewest(1));
  TaskGroup<void> group;
  // The triggers are forwarded without a thread of their own: they are rare
  // between imports.
  auto forwarding = forEachValue(
      std::move(triggers), [wake](ImportSignal signal) { wake.yield(signal); },
      [wake](std::exception_ptr) { wake.finish(); });
  // Also when `take` or the group throws: the forwarding ends with the driver.
  struct CancelOnExit {
    const Task<void>& task;
    ~CancelOnExit() { task.cancel(); }
  } cancelOnExit{forwarding};
  wake.yield(ImportSignal{});
  while (wakeUps.next()) {
    const std::int64_t free = limit() - inFlight.value();
    if (free <= 0) continue;
    auto items = conformer.take(free);
    if constexpr (requires { conformer.idle(); }) {
      if (items.empty() && inFlight.value() == 0) conformer.idle();
    }
    for (auto& item : items) {
      inFlight.withValue([](std::int64_t& count) { ++count; });
      group.addTask([&conformer, &inFlight, wake, item = std::move(item)] {
        // Also when the hand-over throws: the slot is freed.
        struct FreeSlot {
          LockIsolated<std::int64_t>& inFlight;
          const AsyncStream<ImportSignal>::Continuation& wake;
          ~FreeSlot() {
            inFlight.withValue([](std::int64_t& count) { --count; });
            wake.yield(ImportSignal{});
          }
        } freeSlot{inFlight, wake};
        auto result = conformer.process(item);
        if (result) conformer.handOver(std::move(*result));
      });
    }
  }
  // Leaving: the wake-ups ended (or this task was cancelled); the children
  // end before the group does.
  if (isCancelled()) {
    forwarding.cancel();
    group.cancelAll();
  }
  group.waitForAll();
  forwarding.wait();
}

}  // namespace pelora

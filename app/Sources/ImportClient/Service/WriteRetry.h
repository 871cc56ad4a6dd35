// Trying again after the project database refused a write of an engine run.
//
// A refused write (a full disk, most often) leaves work waiting for the next
// commit: items to claim, outcomes to store, a batch's end to record. But
// while the disk is full nothing else commits either, and once room is freed
// outside the program no commit need come at all. A queue notes each refusal
// here; `pause` later the retry wakes it, and it tries once more (refusing
// again notes another refusal). Refusals noted meanwhile count as one; a run
// whose writes work is never woken, and nothing sleeps on the clock.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "Clocks/Clock.h"
#include "Concurrency/AsyncStream.h"
#include "ImportClient/Service/FolderWatches.h"

namespace pelora {

class WriteRetry {
 public:
  static constexpr Clock::Duration pause = std::chrono::seconds(5);

  // On the registry's clock.
  WriteRetry();

  // Notes that a write was refused. Safe from any thread.
  void refused() const;

  // Until the answered task is cancelled, calls `wake` `pause` after each
  // refusal; holds a thread only during those pauses. One follower at a time.
  Task<void> follow(std::function<void()> wake) const;

 private:
  std::shared_ptr<Clock> clock_;
  AsyncStream<ImportSignal>::Pair refusals_;
};

}  // namespace pelora

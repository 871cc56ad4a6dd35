// Trying again after the project database refused a write of an engine run,
// or the system the thread or process an item needed.
//
// A refused write (a full disk, most often) leaves work waiting for the next
// commit: items to claim, outcomes to store, a batch's end to record. But
// while the disk is full nothing else commits either, and once room is freed
// outside the program no commit need come at all. A queue notes each refusal
// here; `pause` later the retry wakes it, and it tries once more (refusing
// again notes another refusal). Refusals noted meanwhile count as one; a run
// whose writes work is never woken, and nothing sleeps on the clock. The
// engine's retry is the general one (Clocks/RefusalRetry.h) with a pause that
// stays the same.
#pragma once

#include <chrono>

#include "Clocks/RefusalRetry.h"

namespace pelora {

class WriteRetry : public RefusalRetry {
 public:
  static constexpr Clock::Duration pause = std::chrono::seconds(5);

  // On the registry's clock.
  WriteRetry();
};

}  // namespace pelora

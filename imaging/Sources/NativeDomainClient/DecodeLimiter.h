// The process-wide bound on native-domain decodes under way at once.
//
// A decode holds one slot while it runs. Foreground requests (somebody waits
// for the result) may use every slot; background requests together may hold
// at most `backgroundMax` slots, which is total - 1 once the total exceeds
// two, so one slot stays free for foreground work:
//
//   backgroundMax(n) = n - 1  when n > 2,   n otherwise
//
// Queued requests are served foreground first (the most recently queued
// foreground request before older ones), then background requests in arrival
// order. A queued background request can be promoted to foreground. Lowering
// the total takes no held slot back.
//
// Reached only through `DecodeLimiterClient`. Debug log lines go to the
// category "NativeDomainDecodeLimiter".
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "Coding/UUID.h"
#include "Concurrency/AsyncStream.h"

namespace pelora {

enum class NativeDomainAccessPriority { foreground, background };

// "foreground" or "background".
std::string_view nativeDomainAccessPriorityName(NativeDomainAccessPriority priority);

struct DecodeLimiterUsage {
  std::int64_t inFlight = 0;  // slots held now
  std::int64_t waiting = 0;   // requests queued now
  bool operator==(const DecodeLimiterUsage&) const = default;
};

class DecodeLimiter {
 public:
  // Total 2, background maximum 2, nothing held.
  DecodeLimiter();
  ~DecodeLimiter();
  DecodeLimiter(const DecodeLimiter&) = delete;
  DecodeLimiter& operator=(const DecodeLimiter&) = delete;

  // Returns once a slot is held for `holder`. Throws `CancellationError`,
  // holding nothing, when the calling task is cancelled before its slot was
  // admitted (a task already cancelled still gets a slot that is free now).
  void acquire(NativeDomainAccessPriority priority, const UUID& holder);

  // Gives back the slot held for `holder`, then admits the next waiter. A
  // holder without a slot is a runtime issue and changes nothing.
  void release(const UUID& holder);

  // Raises a queued request of `holder` to foreground; false when `holder`
  // has no queued request (an admitted slot keeps its admission priority).
  bool promote(const UUID& holder);

  // Sets the total (a value below 1 is a runtime issue and counts as 1) and
  // admits as many waiters as the new limits allow.
  void setTotal(std::int64_t total);

  // The current total, then every new total, until the consumer stops.
  AsyncStream<std::int64_t> observeTotal();

  DecodeLimiterUsage usage() const;
  std::int64_t total() const;
  std::int64_t backgroundMax() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace pelora

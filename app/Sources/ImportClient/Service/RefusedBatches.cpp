#include "ImportClient/Service/RefusedBatches.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "Concurrency/Cancellation.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"

namespace pelora {

RefusedBatches::RefusedBatches()
    : clock_(dependency<ContinuousClockKey>()),
      pauses_(AsyncStream<ImportSignal>::makeStream(AsyncStreamBuffering::bufferingNewest(1))) {}

bool RefusedBatches::hold(std::int64_t importBatchId) {
  bool pauseStarts = false;
  bool isNew = false;
  {
    std::lock_guard lock(state_->mutex);
    auto [entry, inserted] = state_->refused.try_emplace(importBatchId, true);
    entry->second = true;
    isNew = inserted;
    if (!state_->pauseEnds) {
      state_->pauseEnds = Clock::later(clock_->now(), state_->nextPause);
      state_->nextPause = std::min<Clock::Duration>(2 * state_->nextPause, longestPause);
      pauseStarts = true;
    }
  }
  if (pauseStarts) pauses_.continuation.yield(ImportSignal{});
  return isNew;
}

void RefusedBatches::forget(std::int64_t importBatchId) {
  std::lock_guard lock(state_->mutex);
  state_->refused.erase(importBatchId);
  if (state_->refused.empty()) state_->nextPause = firstPause;
}

bool RefusedBatches::release(std::int64_t importBatchId) {
  std::function<void()> wake;
  {
    std::lock_guard lock(state_->mutex);
    auto found = state_->refused.find(importBatchId);
    if (found == state_->refused.end()) return false;
    found->second = false;
    wake = state_->wake;
  }
  if (wake) wake();
  return true;
}

std::set<std::int64_t> RefusedBatches::held() const {
  std::set<std::int64_t> ids;
  std::lock_guard lock(state_->mutex);
  // A pause that has ended holds nothing back, also before its follower
  // woke to say so.
  if (!state_->pauseEnds || clock_->now() >= *state_->pauseEnds) return ids;
  for (const auto& [id, isHeld] : state_->refused)
    if (isHeld) ids.insert(id);
  return ids;
}

Task<void> RefusedBatches::follow(std::function<void()> wake) {
  {
    std::lock_guard lock(state_->mutex);
    state_->wake = wake;
  }
  // Each pause is signalled once, when it starts; a pause starts only when
  // none runs, so the one slept until is the one that ends.
  return forEachValue(
      pauses_.stream,
      [state = state_, clock = clock_, wake = std::move(wake)](ImportSignal) {
        std::optional<Clock::Instant> ends;
        {
          std::lock_guard lock(state->mutex);
          ends = state->pauseEnds;
        }
        if (!ends) return;
        try {
          clock->sleepUntil(*ends);
        } catch (const CancellationError&) {
          return;
        }
        {
          std::lock_guard lock(state->mutex);
          state->pauseEnds.reset();
          for (auto& [id, isHeld] : state->refused) isHeld = false;
        }
        wake();
      },
      [](std::exception_ptr) {});  // the stream ends only with the follower's cancellation
}

}  // namespace pelora

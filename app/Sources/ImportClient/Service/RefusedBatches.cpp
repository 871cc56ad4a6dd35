#include "ImportClient/Service/RefusedBatches.h"

#include <utility>

#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"

namespace pelora {

RefusedBatches::RefusedBatches()
    : clock_(dependency<ContinuousClockKey>()), retry_(clock_, RefusalRetry::Pauses{firstPause, longestPause}) {}

bool RefusedBatches::hold(std::int64_t importBatchId) {
  bool pauseStarts = false;
  bool isNew = false;
  {
    std::lock_guard lock(state_->mutex);
    auto [entry, inserted] = state_->refused.try_emplace(importBatchId, true);
    entry->second = true;
    isNew = inserted;
    if (!state_->pauseEnds) {
      // The pause the retry takes for the refusal noted below.
      state_->pauseEnds = Clock::later(clock_->now(), retry_.nextPause());
      pauseStarts = true;
    }
  }
  if (pauseStarts) retry_.refused();
  return isNew;
}

void RefusedBatches::forget(std::int64_t importBatchId) {
  std::lock_guard lock(state_->mutex);
  state_->refused.erase(importBatchId);
  if (state_->refused.empty()) retry_.succeeded();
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
  // A pause starts only when none runs, so each wake ends the one pause
  // that was started.
  return retry_.follow([state = state_, wake = std::move(wake)] {
    {
      std::lock_guard lock(state->mutex);
      state->pauseEnds.reset();
      for (auto& [id, isHeld] : state->refused) isHeld = false;
    }
    wake();
  });
}

}  // namespace pelora

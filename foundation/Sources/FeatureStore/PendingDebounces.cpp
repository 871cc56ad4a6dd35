#include "FeatureStore/PendingDebounces.h"

#include <utility>
#include <vector>

namespace pelora {

std::size_t PendingDebounces::flush() {
  std::size_t started = 0;
  for (int round = 0; round < kMaximumRounds; ++round) {
    std::vector<std::pair<std::uint64_t, std::function<void()>>> listed;
    {
      std::lock_guard lock(mutex_);
      listed.assign(waiting_.begin(), waiting_.end());
    }
    if (listed.empty()) break;
    for (auto& [key, startNow] : listed) {
      // One started before may have cancelled this one (or its store went).
      {
        std::lock_guard lock(mutex_);
        if (waiting_.erase(key) == 0) continue;
      }
      // Called without the lock: the effect may debounce again, or cancel.
      startNow();
      ++started;
    }
  }
  return started;
}

std::size_t PendingDebounces::count() const {
  std::lock_guard lock(mutex_);
  return waiting_.size();
}

std::uint64_t PendingDebounces::add(std::function<void()> startNow) {
  std::lock_guard lock(mutex_);
  const std::uint64_t key = next_++;
  waiting_.emplace(key, std::move(startNow));
  return key;
}

void PendingDebounces::remove(std::uint64_t key) {
  std::lock_guard lock(mutex_);
  waiting_.erase(key);
}

}  // namespace pelora

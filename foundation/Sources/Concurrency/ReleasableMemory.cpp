/*
 * Keeps one process-wide list of weak references to release functions, while each registration
 * handle owns its function. Withdrawing a handle takes its entry out under the lock. A release
 * pass turns the live entries into owning references under that lock, then calls them after
 * letting it go.
 */
#include "Concurrency/ReleasableMemory.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <vector>

#include "Logging/Logger.h"

namespace pelora {

namespace {

struct Registry {
  std::mutex mutex;
  std::vector<std::weak_ptr<std::function<void()>>> releases;
};

// Never destroyed: holders may withdraw while the process ends.
Registry& registry() {
  static auto* instance = new Registry;
  return *instance;
}

}  // namespace

ReleasableMemoryRegistration registerReleasableMemory(std::function<void()> release) {
  auto shared = std::make_shared<std::function<void()>>(std::move(release));
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  std::erase_if(r.releases, [](const auto& weak) { return weak.expired(); });
  r.releases.push_back(shared);
  return ReleasableMemoryRegistration(std::move(shared));
}

void ReleasableMemoryRegistration::withdraw() noexcept {
  // A default-constructed or moved-from handle holds null, so destroying it takes no lock.
  if (!release_) return;
  Registry& r = registry();
  {
    const std::lock_guard lock(r.mutex);
    std::erase_if(r.releases, [&](const auto& weak) {
      const auto held = weak.lock();
      return !held || held == release_;
    });
  }
  // Dropped outside the lock: destroying the captures may withdraw another registration, which
  // locks the same non-recursive mutex.
  release_.reset();
}

ReleasableMemoryRegistration& ReleasableMemoryRegistration::operator=(ReleasableMemoryRegistration&& other) noexcept {
  // A self-move would otherwise withdraw the registration and leave the handle empty.
  if (this != &other) {
    withdraw();
    release_ = std::move(other.release_);
  }
  return *this;
}

ReleasableMemoryRegistration::~ReleasableMemoryRegistration() { withdraw(); }

void releaseReleasableMemory() {
  std::vector<std::shared_ptr<std::function<void()>>> due;
  {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    // Owning copies keep every collected function alive: if the first release withdraws the
    // second, the second still runs in this pass.
    for (const auto& weak : r.releases)
      if (auto held = weak.lock()) due.push_back(std::move(held));
  }
  for (const auto& release : due) {
    try {
      (*release)();
    } catch (const std::exception& error) {
      static const Logger kLogger("Memory");
      kLogger.error("Kept memory could not be given back: %s", error.what());
    } catch (...) {
    }
  }
}

}  // namespace pelora

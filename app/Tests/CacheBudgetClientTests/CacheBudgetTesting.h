// Stand-ins for the four services a cache-budget observer bounds, each
// recording what it is asked, a test clock, and a footprint the test sets;
// and a way to run an observer and wait until all its loops are idle.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CacheBudgetClient/CacheBudgetClient.h"
#include "Clocks/Clock.h"
#include "Concurrency/Blocking.h"
#include "Concurrency/LockIsolated.h"
#include "Concurrency/Task.h"
#include "Dependencies/BuiltinDependencies.h"
#include "NativeDomainClient/DecodeLimiterClient.h"
#include "NativeDomainRenderingProxyClient/NativeDomainRenderingProxyClient.h"
#include "PhotoRenderingClient/PhotoRenderingClient.h"
#include "SharedState/Shared.h"
#include "StaticImageView/Internal/PassiveDisplayImageCache.h"

namespace pelora {

struct BudgetServices {
  // Every call the services received, in order: "render 1 2" (tier limits),
  // "passive 1" (display-cache limit), "cleanup 5", "decodes 3",
  // "render clear", "passive clear".
  std::shared_ptr<LockIsolated<std::vector<std::string>>> calls =
      std::make_shared<LockIsolated<std::vector<std::string>>>();
  std::shared_ptr<LockIsolated<std::optional<std::int64_t>>> volumeCapacity =
      std::make_shared<LockIsolated<std::optional<std::int64_t>>>();
  std::shared_ptr<LockIsolated<int>> capacityReads = std::make_shared<LockIsolated<int>>(0);
  // What the next cleanups throw (popped one per cleanup); none: they succeed.
  std::shared_ptr<LockIsolated<std::vector<std::exception_ptr>>> cleanupErrors =
      std::make_shared<LockIsolated<std::vector<std::exception_ptr>>>();
  std::shared_ptr<LockIsolated<std::int64_t>> footprint = std::make_shared<LockIsolated<std::int64_t>>(0);
  std::shared_ptr<TestClock> clock = TestClock::make();

  // The calls so far that start with `prefix` (every one by default); all
  // are forgotten.
  std::vector<std::string> takeCalls(std::string_view prefix = "") {
    std::vector<std::string> taken;
    for (auto& call : calls->withValue([](std::vector<std::string>& list) { return std::exchange(list, {}); })) {
      if (call.starts_with(prefix)) taken.push_back(std::move(call));
    }
    return taken;
  }

  void record(std::string call) const {
    calls->withValue([&](std::vector<std::string>& list) { list.push_back(std::move(call)); });
  }

  // Installs the recording services and the clock.
  void install(DependencyValues& values) const {
    PhotoRenderingClient render;
    render.setCacheLimits = [this](const NativeDomainProxyCacheLimits& limits) {
      record("render " + std::to_string(limits.working1k) + " " + std::to_string(limits.larger));
    };
    render.clearCache = [this] { record("render clear"); };
    values.set<PhotoRenderingClient>(render);

    PassiveDisplayImageCacheClient passive = PassiveDisplayImageCacheClient::testValue();
    passive.setCacheLimits = [this](const PassiveDisplayImageCacheLimits& limits) {
      record("passive " + std::to_string(limits.bytes));
    };
    passive.clearCache = [this] { record("passive clear"); };
    values.set<PassiveDisplayImageCacheClient>(passive);

    NativeDomainRenderingProxyClient proxies = NativeDomainRenderingProxyClient::testValue();
    proxies.getVolumeCapacity = [this] {
      capacityReads->withValue([](int& count) { ++count; });
      return volumeCapacity->value();
    };
    proxies.cleanupProxies = [this](const ProxyCacheCleanupPolicy& policy) {
      record("cleanup " + std::to_string(policy.sizeBudget));
      auto error = cleanupErrors->withValue([](std::vector<std::exception_ptr>& errors) {
        if (errors.empty()) return std::exception_ptr();
        auto first = errors.front();
        errors.erase(errors.begin());
        return first;
      });
      if (error) std::rethrow_exception(error);
      return ProxyCacheCleanupResult{};
    };
    values.set<NativeDomainRenderingProxyClient>(proxies);

    DecodeLimiterClient decodes = DecodeLimiterClient::testValue();
    decodes.setTotal = [this](std::int64_t total) { record("decodes " + std::to_string(total)); };
    values.set<DecodeLimiterClient>(decodes);

    values.set<ContinuousClockKey>(clock);
  }

  // An observer over these services, for a machine with `physicalMemory`.
  CacheBudgetsObserver observer(std::int64_t physicalMemory) const {
    return withDependencies([this](DependencyValues& values) { install(values); },
                            [&] {
                              return CacheBudgetsObserver(physicalMemory, [footprint = footprint] {
                                return footprint->value();
                              });
                            });
  }
};

// One of the budget preference keys, as the settings pane writes it.
inline Shared<std::optional<std::int64_t>> budgetPreference(std::string_view key) {
  return Shared<std::optional<std::int64_t>>(SharedKey::preference(std::string(key)), std::nullopt);
}

// `run` of a client on a task of its own, watched so that the test can wait
// until every loop waits again; cancelled and awaited at the end.
class RunningBudgets {
 public:
  explicit RunningBudgets(const CacheBudgetClient& client)
      : tracker_(ActivityTracker::make()),
        task_(tracker_->run([&] { return Task<void>([run = client.run] { run(); }); })) {
    settle();
  }
  ~RunningBudgets() { stop(); }

  void settle() { tracker_->waitUntilIdle(); }
  // Cancels `run` and waits until it has returned.
  void stop() {
    task_.cancel();
    task_.wait();
  }
  bool isFinished() const { return task_.isFinished(); }
  // What `run` threw, or null when it returned; waits for it to end.
  std::exception_ptr error() const { return task_.error(); }

 private:
  std::shared_ptr<ActivityTracker> tracker_;
  Task<void> task_;
};

}  // namespace pelora

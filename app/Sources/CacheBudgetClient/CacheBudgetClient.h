// The upkeep of the image caches' byte budgets, started once at launch.
#pragma once

#include <functional>
#include <string_view>

namespace pelora {

struct CacheBudgetClient {
  // Keeps the budgets until the calling task is cancelled. With no cache yet
  // under a budget there is nothing to keep, so the live value only waits.
  std::function<void()> run;

  static constexpr std::string_view dependencyName = "cacheBudgetClient";
  static CacheBudgetClient liveValue();
  static CacheBudgetClient testValue();
};

}  // namespace pelora

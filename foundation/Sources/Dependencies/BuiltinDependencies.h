// The dependencies every part of the program may use: UUIDs, random numbers,
// the current date, the continuous clock and the main queue.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "Clocks/Clock.h"
#include "Clocks/Scheduler.h"
#include "Coding/Date.h"
#include "Coding/UUID.h"
#include "Dependencies/Dependencies.h"

namespace pelora {

// New UUIDs. Live: random (version 4). Test: incrementing from
// 00000000-0000-0000-0000-000000000000, fresh for each test.
struct UUIDGenerator {
  std::function<UUID()> generate;
  UUID operator()() const { return generate(); }

  static constexpr std::string_view dependencyName = "UUIDGenerator";
  static UUIDGenerator liveValue();
  static UUIDGenerator testValue() { return incrementing(); }

  // 0, 1, 2, ... in the last bytes; each generator counts on its own.
  static UUIDGenerator incrementing();
  static UUIDGenerator constant(UUID uuid);
};

// Random numbers: a double in the closed range [0, 1]. Test: unimplemented;
// tests that draw install `seeded` or `constant`.
struct RandomNumberGenerator {
  std::function<double()> nextDouble;
  double operator()() const { return nextDouble(); }

  static constexpr std::string_view dependencyName = "RandomNumberGenerator";
  static RandomNumberGenerator liveValue();
  static RandomNumberGenerator testValue();

  // A deterministic sequence for `seed`; thread-safe.
  static RandomNumberGenerator seeded(std::uint64_t seed);
  static RandomNumberGenerator constant(double value);
};

// The current date. Test: unimplemented (it reports, then answers the real
// date); tests install `constant`.
struct DateGenerator {
  std::function<Date()> now;
  Date operator()() const { return now(); }

  static constexpr std::string_view dependencyName = "DateGenerator";
  static DateGenerator liveValue();
  static DateGenerator testValue();

  static DateGenerator constant(Date date);
};

// The clock for waiting and measuring time. Live: the continuous clock.
// Test: a TestClock (a fresh one for each test).
struct ContinuousClockKey {
  using Value = std::shared_ptr<Clock>;
  static constexpr std::string_view dependencyName = "continuousClock";
  static Value liveValue();
  static Value testValue();
};

// The queue of the main thread, where stores and views live. Live: the
// application registers its Qt-bound scheduler at start-up
// (`registerLiveValue<MainQueueKey>`); until then a serial scheduler stands
// in. Test: a manual TestScheduler (a fresh one for each test).
struct MainQueueKey {
  using Value = std::shared_ptr<Scheduler>;
  static constexpr std::string_view dependencyName = "mainQueue";
  static Value liveValue();
  static Value testValue();
};

// The built-in keys' descriptions are made in this module's source.
namespace detail {
extern template const DependencyKeyInfo& dependencyKeyInfo<UUIDGenerator>();
extern template const DependencyKeyInfo& dependencyKeyInfo<RandomNumberGenerator>();
extern template const DependencyKeyInfo& dependencyKeyInfo<DateGenerator>();
extern template const DependencyKeyInfo& dependencyKeyInfo<ContinuousClockKey>();
extern template const DependencyKeyInfo& dependencyKeyInfo<MainQueueKey>();
}  // namespace detail

}  // namespace pelora

/*
 * Supplies the live, test and fixed values of the built-in dependencies, the generators among them
 * as structs around a closure. Closures with changing state hold it through a shared_ptr, so
 * copies of one generator continue the same sequence, while each factory call starts its own.
 */
#include "Dependencies/BuiltinDependencies.h"

#include <atomic>
#include <mutex>
#include <random>

namespace pelora {

UUIDGenerator UUIDGenerator::liveValue() { return {[] { return UUID::random(); }}; }

UUIDGenerator UUIDGenerator::incrementing() {
  auto counter = std::make_shared<std::atomic<std::uint64_t>>(0);
  // fetch_add returns the value before the increment, so the first UUID comes from 0, and
  // concurrent calls get distinct numbers.
  return {[counter] { return UUID::fromInteger(counter->fetch_add(1)); }};
}

UUIDGenerator UUIDGenerator::constant(UUID uuid) {
  return {[uuid] { return uuid; }};
}

namespace {

// A double drawn uniformly from [0, 1], both ends included: 2^53 + 1 evenly
// spaced values.
double closedUnitInterval(std::mt19937_64& engine) {
  // A double represents every integer up to 2^53 exactly, so the division maps 0 to 0.0, 2^52 to
  // 0.5 and 2^53 to 1.0.
  constexpr std::uint64_t steps = std::uint64_t{1} << 53;
  std::uniform_int_distribution<std::uint64_t> distribution(0, steps);
  return static_cast<double>(distribution(engine)) / static_cast<double>(steps);
}

RandomNumberGenerator fromEngine(std::mt19937_64 engine) {
  struct Shared {
    std::mutex mutex;
    std::mt19937_64 engine;
  };
  // std::function needs a copyable closure and a mutex cannot be copied, so both live behind a
  // shared pointer.
  auto shared = std::make_shared<Shared>();
  shared->engine = engine;
  return {[shared] {
    // Drawing changes the engine's state, so the lock covers the whole draw.
    std::lock_guard lock(shared->mutex);
    return closedUnitInterval(shared->engine);
  }};
}

}  // namespace

RandomNumberGenerator RandomNumberGenerator::liveValue() {
  std::random_device device;
  std::seed_seq seed{device(), device(), device(), device()};
  return fromEngine(std::mt19937_64(seed));
}

RandomNumberGenerator RandomNumberGenerator::testValue() {
  return {unimplemented<double()>("RandomNumberGenerator.nextDouble", 0.0)};
}

RandomNumberGenerator RandomNumberGenerator::seeded(std::uint64_t seed) {
  // Equal seeds repeat the sequence within one standard library; the algorithm of
  // uniform_int_distribution differs between implementations.
  return fromEngine(std::mt19937_64(seed));
}

RandomNumberGenerator RandomNumberGenerator::constant(double value) {
  return {[value] { return value; }};
}

DateGenerator DateGenerator::liveValue() { return {[] { return Date::now(); }}; }

DateGenerator DateGenerator::testValue() {
  return {[] {
    // Reports when the date is read, not when the generator is made.
    reportUnimplemented("DateGenerator.now");
    return Date::now();
  }};
}

DateGenerator DateGenerator::constant(Date date) {
  return {[date] { return date; }};
}

ContinuousClockKey::Value ContinuousClockKey::liveValue() { return ContinuousClock::make(); }
ContinuousClockKey::Value ContinuousClockKey::testValue() { return TestClock::make(); }

MainQueueKey::Value MainQueueKey::liveValue() { return SerialScheduler::make(); }
MainQueueKey::Value MainQueueKey::testValue() { return TestScheduler::make(); }

namespace detail {
// These definitions satisfy the header's extern template declarations; a key declared there needs
// its line here too.
template const DependencyKeyInfo& dependencyKeyInfo<UUIDGenerator>();
template const DependencyKeyInfo& dependencyKeyInfo<RandomNumberGenerator>();
template const DependencyKeyInfo& dependencyKeyInfo<DateGenerator>();
template const DependencyKeyInfo& dependencyKeyInfo<ContinuousClockKey>();
template const DependencyKeyInfo& dependencyKeyInfo<MainQueueKey>();
}  // namespace detail

}  // namespace pelora

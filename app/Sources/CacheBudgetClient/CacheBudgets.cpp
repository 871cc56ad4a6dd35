#include "CacheBudgetClient/CacheBudgets.h"

#include <algorithm>

namespace pelora {
namespace {

// `value` rounded towards zero to a multiple of `unit` (unit > 0): a
// division and a product that never leaves the range of `value`.
constexpr std::int64_t roundedDown(std::int64_t value, std::int64_t unit) { return value / unit * unit; }

// min(max(value, lowest), max(lowest, highest)): never below the lowest step,
// which wins where the highest choosable value is below it.
constexpr std::int64_t clamped(std::int64_t value, std::int64_t lowest, std::int64_t highest) {
  return std::min(std::max(value, lowest), std::max(lowest, highest));
}

}  // namespace

MemoryCacheBudget MemoryCacheBudgeter::budget(std::optional<std::int64_t> storedValue) const {
  const std::int64_t m = physicalMemoryBytes;
  const std::int64_t highest = std::min(roundedDown(m / 2, gibibyte), 32 * gibibyte);
  const std::int64_t fallback = m < 12 * gibibyte ? 2 * gibibyte : std::min(roundedDown(m / 4, gibibyte), 16 * gibibyte);
  return {.range = {gibibyte, std::max(2 * gibibyte, highest)},
          .step = gibibyte,
          .currentValue = clamped(storedValue.value_or(fallback), gibibyte, highest)};
}

DiskCacheBudget DiskCacheBudgeter::budget(std::optional<std::int64_t> storedValue) const {
  const std::int64_t c = volumeCapacityBytes;
  const std::int64_t step = 5 * gibibyte;
  const std::int64_t highest = std::min(roundedDown(c / 5, step), 100 * gibibyte);
  // The count of whole 50 GiB is capped before the product, so a capacity
  // near the end of int64 cannot overflow it.
  const std::int64_t fallback = c < 100 * gibibyte ? step : std::min(c / (50 * gibibyte), std::int64_t{10}) * step;
  return {.range = {step, std::max(2 * step, highest)},
          .step = step,
          .currentValue = clamped(storedValue.value_or(fallback), step, highest)};
}

ConcurrencyBudget ConcurrencyBudgeter::budget(std::optional<std::int64_t> storedValue) const {
  const std::int64_t m = physicalMemoryBytes;
  const std::int64_t highest = m < 20 * gibibyte ? 4 : std::min(m / (4 * gibibyte), std::int64_t{16});
  const std::int64_t fallback = m < 16 * gibibyte ? 1 : std::min(m / (8 * gibibyte), std::int64_t{12});
  return {.range = {1, highest}, .step = 1, .currentValue = clamped(storedValue.value_or(fallback), 1, highest)};
}

}  // namespace pelora

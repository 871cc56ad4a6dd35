/*
 * Checks the arithmetic that turns a measured size (physical memory or volume capacity) and an
 * optional stored preference into a budget. Each budgeter is a plain value built from the
 * measurement, and budget() answers with a range and the value in force, so the tests need no
 * services, clock or order of calls. The first two tables give the defaults, the third the
 * clamping of stored values and the rounding at thresholds, and the last test the sizes too small
 * for a normal range.
 */
#include "CacheBudgetClient/CacheBudgets.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace pelora {
namespace {

constexpr std::int64_t GiB = gibibyte;
constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();

TEST(CacheBudgets, MemoryAndConcurrencyFollowPhysicalMemory) {
  // The memory columns are in GiB, the decode columns plain counts.
  struct Case {
    std::int64_t memoryGiB;
    std::int64_t memoryHighestGiB;
    std::int64_t memoryDefaultGiB;
    std::int64_t decodesHighest;
    std::int64_t decodesDefault;
  };
  // The rows follow fractions of physical memory, rounded down. Memory: highest a half, up to 32
  // GiB, default a quarter, up to 16. Decodes: highest a quarter, held within 4 to 16, default an
  // eighth, held within 1 to 12. So 24 GiB gives 12, 6, 6 and 3, while 128 GiB meets all four
  // caps. At 3 GiB the half rounds down to 1, but the range still reaches 2.
  const Case cases[] = {
      {3, 2, 1, 4, 1},       {8, 4, 2, 4, 1},       {12, 6, 3, 4, 1},
      {16, 8, 4, 4, 2},      {24, 12, 6, 6, 3},     {32, 16, 8, 8, 4},
      {48, 24, 12, 12, 6},   {64, 32, 16, 16, 8},   {128, 32, 16, 16, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.memoryGiB << " GiB");
    // With nothing stored, the value in force (the last figure) is the default.
    EXPECT_EQ(MemoryCacheBudgeter{c.memoryGiB * GiB}.budget(std::nullopt),
              (MemoryCacheBudget{{GiB, c.memoryHighestGiB * GiB}, GiB, c.memoryDefaultGiB * GiB}));
    EXPECT_EQ(ConcurrencyBudgeter{c.memoryGiB * GiB}.budget(std::nullopt),
              (ConcurrencyBudget{{1, c.decodesHighest}, 1, c.decodesDefault}));
  }
}

TEST(CacheBudgets, DiskFollowsVolumeCapacity) {
  struct Case {
    std::int64_t capacity;
    std::int64_t highestGiB;
    std::int64_t defaultGiB;
  };
  // Highest is a fifth of the volume and default a tenth, both rounded down to a multiple of 5 GiB
  // and capped at 100 and 50. For example, 256,000,000,000 bytes are about 238.4 GiB: a fifth is
  // 47.7, so 45, and a tenth 23.8, so 20. On 32 GiB the range still reaches 10.
  const Case cases[] = {
      {32 * GiB, 10, 5},
      {99 * GiB, 15, 5},
      {100 * GiB, 20, 10},
      {256'000'000'000, 45, 20},
      {512'000'000'000, 95, 45},
      {1'000'000'000'000, 100, 50},
      {8'000'000'000'000, 100, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.capacity << " bytes");
    EXPECT_EQ(DiskCacheBudgeter{c.capacity}.budget(std::nullopt),
              (DiskCacheBudget{{5 * GiB, c.highestGiB * GiB}, 5 * GiB, c.defaultGiB * GiB}));
  }
}

// The value in force for a stored value, and at the thresholds.
TEST(CacheBudgets, ValueInForceIsClampedAtTheEdges) {
  struct Case {
    const char* name;
    std::int64_t measured;  // physical memory, or volume capacity for disk
    std::optional<std::int64_t> stored;
    std::int64_t memory;  // -1 where the row says nothing of this budget
    std::int64_t disk;
    std::int64_t decodes;
  };
  // One measurement and one stored number serve all three budgets, so a row can mix units: 5 GiB
  // stored on 32 GiB is in range for memory, but read as a count of decodes it is held at 8. The
  // "less a byte" rows show rounding down: a quarter of 12 GiB is 3 GiB, and one byte less gives
  // 2.
  const Case cases[] = {
      {"stored 0", 64 * GiB, 0, GiB, 5 * GiB, 1},
      {"stored negative", 64 * GiB, -3, GiB, 5 * GiB, 1},
      {"stored lowest int64", 64 * GiB, int64Min, GiB, 5 * GiB, 1},
      {"stored highest int64 on 64 GiB", 64 * GiB, int64Max, 32 * GiB, 10 * GiB, 16},
      {"stored highest int64 on a large volume", 8000 * GiB, int64Max, -1, 100 * GiB, -1},
      {"16 GiB, 40 GiB stored", 16 * GiB, 40 * GiB, 8 * GiB, -1, -1},
      {"32 GiB, 100 decodes stored", 32 * GiB, 100, -1, -1, 8},
      {"5 decodes within range", 32 * GiB, 5, -1, -1, 5},
      {"5 GiB within range", 32 * GiB, 5 * GiB, 5 * GiB, 5 * GiB, 8},
      {"12 GiB exactly", 12 * GiB, std::nullopt, 3 * GiB, -1, 1},
      {"12 GiB less a byte", 12 * GiB - 1, std::nullopt, 2 * GiB, -1, 1},
      {"16 GiB exactly", 16 * GiB, std::nullopt, 4 * GiB, -1, 2},
      {"16 GiB less a byte", 16 * GiB - 1, std::nullopt, 3 * GiB, -1, 1},
      {"volume of 32 GiB, 10 GiB stored", 32 * GiB, 10 * GiB, -1, 5 * GiB, -1},
      {"volume of 50 GiB, 200 GiB stored", 50 * GiB, 200 * GiB, -1, 10 * GiB, -1},
      {"volume of 100 GiB exactly", 100 * GiB, std::nullopt, -1, 10 * GiB, -1},
      {"volume of 100 GiB less a byte", 100 * GiB - 1, std::nullopt, -1, 5 * GiB, -1},
      {"highest int64 measured", int64Max, std::nullopt, 16 * GiB, 50 * GiB, 12},
      {"negative measured", -GiB, 7 * GiB, GiB, 5 * GiB, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.memory >= 0) {
      EXPECT_EQ(MemoryCacheBudgeter{c.measured}.budget(c.stored).currentValue, c.memory);
    }
    if (c.disk >= 0) {
      EXPECT_EQ(DiskCacheBudgeter{c.measured}.budget(c.stored).currentValue, c.disk);
    }
    if (c.decodes >= 0) {
      EXPECT_EQ(ConcurrencyBudgeter{c.measured}.budget(c.stored).currentValue, c.decodes);
    }
  }
}

TEST(CacheBudgets, SmallMachinesKeepTwoStepRanges) {
  // Below 2 GiB the highest choice is under the lowest step: the range still
  // offers 1...2 GiB, but 1 GiB is in force whatever is stored.
  for (std::optional<std::int64_t> stored : {std::optional<std::int64_t>(), std::optional<std::int64_t>(2 * GiB),
                                             std::optional<std::int64_t>(GiB), std::optional<std::int64_t>(0)}) {
    // Half of 2 GiB less a byte is just under 1 GiB and rounds down to nothing, so all three sizes
    // give the same budget.
    for (std::int64_t memory : {std::int64_t{0}, GiB, 2 * GiB - 1}) {
      EXPECT_EQ(MemoryCacheBudgeter{memory}.budget(stored), (MemoryCacheBudget{{GiB, 2 * GiB}, GiB, GiB}));
    }
  }
  // The disk budget behaves alike: 10 GiB is offered and stored, yet 5 GiB is in force.
  EXPECT_EQ(DiskCacheBudgeter{GiB}.budget(10 * GiB), (DiskCacheBudget{{5 * GiB, 10 * GiB}, 5 * GiB, 5 * GiB}));
  // 20 GiB opens the concurrency range beyond 4.
  EXPECT_EQ(ConcurrencyBudgeter{20 * GiB}.budget(std::nullopt).range, (BudgetRange{1, 5}));
  // A quarter of 20 GiB is 5; one byte less rounds down to 4.
  EXPECT_EQ(ConcurrencyBudgeter{20 * GiB - 1}.budget(std::nullopt).range, (BudgetRange{1, 4}));
}

}  // namespace
}  // namespace pelora

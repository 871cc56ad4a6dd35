/*
 * Pins how edit versions are made, ordered and printed. A generator is a callable that yields an
 * EditVersion per call: the preview one counts up from one, the test one answers zero, and the
 * live one turns seconds into whole nanoseconds. A ResolvedEditVersion pairs an item version with
 * an optional look version, and both parts count in its text, equality and hash.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <thread>
#include <unordered_set>
#include <vector>

#include "Dependencies/Dependencies.h"
#include "ProjectModel/Editing/EditVersion.h"

namespace pelora {
namespace {

TEST(EditVersion, TextFormIsTheLetterVAndTheDigits) {
  EXPECT_EQ(EditVersion{42}.text(), "v42");
  EXPECT_EQ((ResolvedEditVersion{EditVersion{5}, std::nullopt}.text()), "[item: v5, look: nil]");
  EXPECT_EQ((ResolvedEditVersion{EditVersion{5}, EditVersion{3}}.text()), "[item: v5, look: v3]");
}

TEST(EditVersionGenerator, PreviewCountsFromOnePerMadeValue) {
  auto first = EditVersionGenerator::previewValue();
  EXPECT_EQ(first().rawValue, 1u);
  EXPECT_EQ(first().rawValue, 2u);
  EXPECT_EQ(first().rawValue, 3u);
  EXPECT_EQ(EditVersionGenerator::previewValue()().rawValue, 1u);
}

TEST(EditVersionGenerator, PreviewCallsFromManyThreadsGetDistinctCounts) {
  auto generator = EditVersionGenerator::previewValue();
  std::vector<std::vector<std::uint64_t>> seen(4);
  std::vector<std::thread> threads;
  for (auto& out : seen)
    threads.emplace_back([&] {
      // Each thread appends to its own inner vector, so the generator is the one object they
      // share.
      for (int i = 0; i < 1000; ++i) out.push_back(generator().rawValue);
    });
  for (auto& t : threads) t.join();
  std::unordered_set<std::uint64_t> all;
  for (auto& out : seen) all.insert(out.begin(), out.end());
  // With a count that starts at one, 4000 distinct values and a maximum of 4000 mean that no
  // number was repeated or skipped.
  EXPECT_EQ(all.size(), 4000u);
  EXPECT_EQ(*std::max_element(all.begin(), all.end()), 4000u);
}

TEST(EditVersionGenerator, TestValueIsZeroAndTheRegistryAnswersIt) {
  EXPECT_EQ(EditVersionGenerator::testValue()().rawValue, 0u);
  EXPECT_EQ(dependency<EditVersionGenerator>()().rawValue, 0u);
}

TEST(EditVersionGenerator, LiveStampTruncatesNanosecondsAndSaturatesOutsideItsRange) {
  EXPECT_EQ(EditVersionGenerator::stamp(1.5).rawValue, 1'500'000'000u);
  EXPECT_EQ(EditVersionGenerator::stamp(0).rawValue, 0u);
  EXPECT_EQ(EditVersionGenerator::stamp(-10).rawValue, 0u);
  // 1e11 seconds would be 1e20 nanoseconds, above the 64-bit limit of about 1.8e19, so the result
  // stays at the maximum instead of wrapping.
  EXPECT_EQ(EditVersionGenerator::stamp(1e11).rawValue, std::numeric_limits<std::uint64_t>::max());
  auto live = EditVersionGenerator::liveValue()().rawValue;
  EXPECT_GT(live, 700'000'000ull * 1'000'000'000ull);  // after 2023
}

TEST(ResolvedEditVersion, OrderTableIncludingItsNonStrictCases) {
  using R = ResolvedEditVersion;
  auto none = std::optional<EditVersion>{};
  // Both directions are listed because they can both hold: v5 without a look and v5 with look v3
  // each come before the other. Such an order is not the strict weak ordering that std::sort
  // requires.
  struct Case {
    R a, b;
    bool aBeforeB, bBeforeA;
  } cases[] = {
      {{EditVersion{1}, none}, {EditVersion{2}, none}, true, false},
      {{EditVersion{3}, none}, {EditVersion{3}, none}, false, false},
      {{EditVersion{5}, none}, {EditVersion{5}, EditVersion{3}}, true, true},
      {{EditVersion{2}, EditVersion{1}}, {EditVersion{1}, EditVersion{2}}, true, true},
      {{EditVersion{1}, EditVersion{1}}, {EditVersion{1}, EditVersion{1}}, false, false},
      {{EditVersion{6}, none}, {EditVersion{5}, EditVersion{9}}, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isOrderedBefore(c.a, c.b), c.aBeforeB) << c.a.text() << " " << c.b.text();
    EXPECT_EQ(isOrderedBefore(c.b, c.a), c.bBeforeA) << c.b.text() << " " << c.a.text();
  }
  EXPECT_EQ((R{EditVersion{3}, none}), (R{EditVersion{3}, none}));
  EXPECT_NE((R{EditVersion{3}, none}), (R{EditVersion{3}, EditVersion{0}}));
  // A missing look and a look at v0 are different values, so the hash has to tell nil from zero.
  EXPECT_NE(std::hash<R>{}(R{EditVersion{3}, none}), std::hash<R>{}(R{EditVersion{3}, EditVersion{0}}));
}

}  // namespace
}  // namespace pelora

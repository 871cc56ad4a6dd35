/*
 * Checks that a key path built from a chain of member pointers reads and writes just the member at
 * its end, compares equal by the members it follows, and prints them as a dotted path.
 */
#include <gtest/gtest.h>

#include "EditorPanelsFeature/KeyPath.h"
#include "EditorPanelsTesting.h"
#include "EditsModel/Tools/Denoise.h"

namespace pelora {
namespace {

using testing::Balance;

TEST(KeyPathTests, NestedPathsReadAndWriteOnlyTheirMember) {
  auto strength = keyPath(&Denoise::blurRadius, &Control<Denoise::BlurRadius>::value, &Denoise::BlurRadius::amount);
  static_assert(std::is_same_v<decltype(strength), KeyPath<Denoise, double>>);
  Denoise denoise;
  // Moves a flag next to the written value off its default, to show that `set` changes `amount` to
  // 0.7 and leaves its neighbours alone.
  denoise.blurRadius.isEnabled = false;
  strength.set(denoise, 0.7);
  EXPECT_EQ(strength.get(denoise), 0.7);
  Denoise expected;
  expected.blurRadius = {Denoise::BlurRadius{0.7}, false};
  EXPECT_EQ(denoise, expected);
}

TEST(KeyPathTests, PathsAreEqualWhenTheyFollowTheSameMembers) {
  const auto temperature = keyPath(&Balance::temperature);
  const auto tint = keyPath(&Balance::tint);
  EXPECT_EQ(temperature, keyPath(&Balance::temperature));
  EXPECT_NE(temperature, tint);
  EXPECT_EQ(dumpValue(tint), "\\Balance.tint");
  const auto nested = keyPath(&Denoise::lumContribution, &Control<Denoise::LumContribution>::value,
                              &Denoise::LumContribution::amount);
  EXPECT_EQ(dumpValue(nested), "\\Denoise.lumContribution.value.amount");
}

}  // namespace
}  // namespace pelora

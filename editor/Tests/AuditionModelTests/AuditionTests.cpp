/*
 * Checks that the handles from sharedAudition() read and write one value, and that Audition
 * compares, hashes and encodes by its trigger.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "AuditionModel/Audition.h"
#include "Coding/Coding.h"

namespace pelora {
namespace {

TEST(AuditionTests, TheSharedAuditionStartsEmptyAndIsOneForEveryHolder) {
  auto firstWindow = sharedAudition();
  auto secondWindow = sharedAudition();
  EXPECT_EQ(firstWindow.get(), std::nullopt);

  firstWindow.set(Audition{Audition::Trigger::hold});
  // Writes must be visible in both directions, the reset to empty included.
  EXPECT_EQ(secondWindow.get(), Audition{Audition::Trigger::hold});
  secondWindow.set(std::nullopt);
  EXPECT_EQ(firstWindow.get(), std::nullopt);
  // A holder that comes later sees the value in force, not its default.
  firstWindow.set(Audition{Audition::Trigger::toggle});
  EXPECT_EQ(sharedAudition().get(), Audition{Audition::Trigger::toggle});
}

TEST(AuditionTests, AuditionsAreEqualAndHashAlikeByTrigger) {
  const Audition hold{Audition::Trigger::hold};
  const Audition toggle{Audition::Trigger::toggle};
  EXPECT_EQ(hold, Audition{Audition::Trigger::hold});
  EXPECT_NE(hold, toggle);
  // The third element repeats the first, so two remain; this needs equal auditions to have equal
  // hashes as well as compare equal.
  std::unordered_set<Audition> set{hold, toggle, Audition{Audition::Trigger::hold}};
  EXPECT_EQ(set.size(), 2u);
  EXPECT_EQ(encodeJSON(toggle), R"({"trigger":"toggle"})");
}

}  // namespace
}  // namespace pelora

/*
 * Checks that a release tag is written as channel, slash, version and read back from that text,
 * and that equality and hash follow both parts. Some checks are static assertions, so a mistake
 * there stops the build.
 */
#include <gtest/gtest.h>

#include "Coding/Hashing.h"
#include "DistributionClient/ReleaseChannel.h"

namespace pelora {
namespace {

TEST(ReleaseTag, FormatsAndParsesBack) {
  for (ReleaseTag tag : {ReleaseTag{ReleaseChannel::beta, {"1.2.3"}}, ReleaseTag{ReleaseChannel::dev, {"a/b"}}}) {
    EXPECT_EQ(ReleaseTag::parse(tag.description()), tag) << tag.description();
  }
  EXPECT_EQ((ReleaseTag{ReleaseChannel::beta, {"1.2.3"}}.description()), "beta/1.2.3");
  // Formatting accepts an empty version, but parsing refuses the resulting "beta/", so such a tag
  // does not survive the round trip.
  EXPECT_EQ((ReleaseTag{ReleaseChannel::beta, {""}}.description()), "beta/");
}

TEST(ReleaseTag, ParsesOnlyAChannelAndANonEmptyVersion) {
  EXPECT_EQ(ReleaseTag::parse("//beta/1.0"), (ReleaseTag{ReleaseChannel::beta, {"1.0"}}));
  // Slashes before the channel are dropped, but only the first one after it separates: the second
  // stays in the version, giving "/1.0".
  EXPECT_EQ(ReleaseTag::parse("beta//1.0"), (ReleaseTag{ReleaseChannel::beta, {"/1.0"}}));
  for (const char* text : {"/1.0.0", "beta", "beta/", "Beta/1.0.0", "nightly/1.0.0", "", "///"}) {
    EXPECT_EQ(ReleaseTag::parse(text), std::nullopt) << text;
  }
}

TEST(ReleaseTag, FixedTextsAreCheckedWhenBuilt) {
  static_assert(releaseChannel("release") == ReleaseChannel::release);
  static_assert(detail::splitReleaseTag("dev/42")->second == "42");
  EXPECT_EQ(ReleaseTag::fixed("beta/2.0.0"), (ReleaseTag{ReleaseChannel::beta, {"2.0.0"}}));
}

TEST(ReleaseTag, EqualityAndHashCoverChannelAndVersionText) {
  ReleaseTag tag{ReleaseChannel::beta, {"1.0"}};
  EXPECT_NE(tag, (ReleaseTag{ReleaseChannel::release, {"1.0"}}));
  EXPECT_NE(tag, (ReleaseTag{ReleaseChannel::beta, {"1.0.0"}}));
  EXPECT_EQ(hashValue(tag), hashValue(ReleaseTag{ReleaseChannel::beta, {"1.0"}}));
}

}  // namespace
}  // namespace pelora

/*
 * Checks how version texts are parsed, how parsed versions are ordered, and how a stored and a
 * current version compare under the rules of each channel. The tables hold accepted and refused
 * texts side by side, and an expected nullopt means that no answer can be given.
 */
#include <gtest/gtest.h>

#include <string>

#include "DistributionClient/SemanticVersion.h"

namespace pelora {
namespace {

using PreRelease = SemanticVersion::PreRelease;

TEST(SemanticVersion, Parses) {
  // Fifty digits are far more than a 64-bit integer holds, so this text probes overflow in each
  // numeric position.
  const std::string fifty(50, '9');
  struct Case {
    std::string text;
    std::optional<SemanticVersion> expected;
  };
  const SemanticVersion final{1, 2, 3, std::nullopt};
  // Empty parts between the dots of the main number are dropped, so "1..2.3" is 1.2.3, but exactly
  // three numbers must remain. After the hyphen only "beta.N", optionally followed by "-rc.N",
  // carries meaning: "1.2.3-beta.4-rc.1" gives beta 4, candidate 1, while "1.2.3-alpha.2" counts
  // as plain 1.2.3. Once "beta." or "rc." is there, its number must be valid. The largest accepted
  // number is 9223372036854775807; one more is refused.
  const Case cases[] = {
      {"1.2.3", final},
      {"1.2.3-beta.4", SemanticVersion{1, 2, 3, PreRelease{4, std::nullopt}}},
      {"1.2.3-beta.4-rc.1", SemanticVersion{1, 2, 3, PreRelease{4, 1}}},
      {"1.2.3-beta.4.rc.1", std::nullopt},
      {"1.2.3-rc.1", final},
      {"1.2.3-alpha.2", final},
      {"1.2.3-beta", final},
      {"1.2.3-", final},
      {"1.2.3-beta.4-build.7", SemanticVersion{1, 2, 3, PreRelease{4, std::nullopt}}},
      {"1.2.3-beta.4-rc.1-x", SemanticVersion{1, 2, 3, PreRelease{4, 1}}},
      {"1..2.3", final},
      {".1.2.3.", final},
      {"+1.2.3", final},
      {"007.2.3", SemanticVersion{7, 2, 3, std::nullopt}},
      {"1.2", std::nullopt},
      {"1.2.3.4", std::nullopt},
      {"V1.2.3", std::nullopt},
      {"1.2.x", std::nullopt},
      {"", std::nullopt},
      {"1.2.3-beta.", std::nullopt},
      {"1.2.3-beta.x", std::nullopt},
      {"1.2.3-beta.4-rc.", std::nullopt},
      {"1.2.3-beta.4-rc.x", std::nullopt},
      {"1.2. 3", std::nullopt},
      {"1.2.++3", std::nullopt},
      {"9223372036854775807.0.0", SemanticVersion{9223372036854775807, 0, 0, std::nullopt}},
      {"9223372036854775808.0.0", std::nullopt},
      {fifty + ".2.3", std::nullopt},
      {"1.2." + fifty, std::nullopt},
      {"1.2.3-beta." + fifty, std::nullopt},
      {"1.2.3-beta.1-rc." + fifty, std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(SemanticVersion::parse(text), expected) << text;
}

TEST(SemanticVersion, OrdersCandidatesBeforeBetasBeforeTheRelease) {
  // The texts stand in strictly ascending order. The last one, 1.10.0, follows 1.2.4 because parts
  // compare as numbers, not as text.
  const char* chain[] = {"1.2.3-beta.4-rc.1", "1.2.3-beta.4-rc.2", "1.2.3-beta.4", "1.2.3-beta.5-rc.1",
                         "1.2.3-beta.5",      "1.2.3",             "1.2.4-beta.1", "1.10.0"};
  // Each text is compared with each one, itself included, so both directions and equality are
  // covered: a < b must hold exactly when i < j.
  for (std::size_t i = 0; i < std::size(chain); ++i) {
    for (std::size_t j = 0; j < std::size(chain); ++j) {
      auto a = *SemanticVersion::parse(chain[i]);
      auto b = *SemanticVersion::parse(chain[j]);
      EXPECT_EQ(a < b, i < j) << chain[i] << " < " << chain[j];
      EXPECT_EQ(a == b, i == j) << chain[i] << " == " << chain[j];
    }
  }
}

TEST(VersionComparison, ComparesPerChannel) {
  // A number too long to be parsed still matches itself by its text, but cannot be ordered against
  // "42".
  const std::string fifty(50, '4');
  using enum ReleaseChannel;
  struct Case {
    ReleaseChannel channel;
    std::string stored, current;
    std::optional<VersionComparison::Case> expected;
  };
  // The result tells how the current version stands to the stored one: dev 41 to 42 is newer. Dev
  // compares whole numbers, so "042" equals "42". Beta compares complete versions, so 1.2.3 to
  // 1.2.9 is newer. Release looks at the first two numbers only, so the same pair is compatible
  // and 1.3.0 is newer. Identical texts are compatible even if they cannot be parsed, like "x" or
  // "2.0"; differing ones that cannot be parsed give nullopt.
  const Case cases[] = {
      {dev, "41", "42", VersionComparison::newer},
      {dev, "42", "42", VersionComparison::compatible},
      {dev, "042", "42", VersionComparison::compatible},
      {dev, "+42", "42", VersionComparison::compatible},
      {dev, "43", "42", VersionComparison::older},
      {dev, "local", "local", VersionComparison::compatible},
      {dev, "local", "42", std::nullopt},
      {dev, fifty, fifty, VersionComparison::compatible},
      {dev, fifty, "42", std::nullopt},
      {beta, "1.2.3-beta.4", "1.2.3-beta.4", VersionComparison::compatible},
      {beta, "1.2.3-beta.4", "1.2.3-beta.5", VersionComparison::newer},
      {beta, "1.2.3-beta.4", "1.2.3-beta.4-rc.1", VersionComparison::older},
      {beta, "1.2.3-beta.4", "1.2.3", VersionComparison::newer},
      {beta, "1.2.3-alpha.1", "1.2.3", VersionComparison::compatible},
      {beta, "1.2.3", "1.2.9", VersionComparison::newer},
      {beta, "x", "x", VersionComparison::compatible},
      {beta, "x", "y", std::nullopt},
      {release, "1.2.3", "1.2.9", VersionComparison::compatible},
      {release, "1.2.3", "1.2.3-beta.1", VersionComparison::compatible},
      {release, "1.2.3", "1.3.0", VersionComparison::newer},
      {release, "1.2.3", "1.1.9", VersionComparison::older},
      {release, "1.2.3", "2.0.0-beta.1", VersionComparison::newer},
      {release, "2.0", "2.0", VersionComparison::compatible},
      {release, "2.0", "2.0.0", std::nullopt},
  };
  for (const auto& [channel, stored, current, expected] : cases) {
    EXPECT_EQ(VersionComparison::compare({channel, {stored}}, {channel, {current}}), expected)
        << enumText(channel) << " " << stored << " -> " << current;
  }
  // Tags of different channels have no comparison at all, even with the same version text.
  EXPECT_EQ(VersionComparison::compare({beta, {"1.0.0"}}, {release, {"1.0.0"}}), std::nullopt);
}

}  // namespace
}  // namespace pelora

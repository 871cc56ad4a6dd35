/*
 * Checks the decision taken when a stored release tag meets the current one, and the JSON form
 * that decision is decoded from. One table runs pairs of tags through the evaluation; the other
 * test feeds JSON texts, good and bad, to the decoder.
 */
#include <gtest/gtest.h>

#include "Coding/CodingErrors.h"
#include "DistributionClient/ProjectOpenPolicy.h"

namespace pelora {
namespace {

using enum ReleaseChannel;
using Policy = ProjectOpenPolicy;

TEST(ProjectOpenPolicy, Evaluates) {
  struct Case {
    ReleaseTag stored, current;
    Policy expected;
  };
  // Inside one channel the versions decide: dev 41 under 42 migrates, 43 under 42 is blocked, and
  // release 1.2.9 under 1.2.3 proceeds because both are 1.2. Across channels, beta to release
  // migrates even when the number falls, as from 2.0.0-beta.3 to 1.9.0, while the other channel
  // changes listed ask for confirmation.
  const Case cases[] = {
      {{release, {"1.2.3"}}, {release, {"1.2.9"}}, Policy::proceed()},
      {{release, {"1.2.9"}}, {release, {"1.2.3"}}, Policy::proceed()},
      {{dev, {"local"}}, {dev, {"local"}}, Policy::proceed()},
      {{dev, {"41"}}, {dev, {"42"}}, Policy::migrateWithBackup(ReleaseVersion{"41"}, {"42"})},
      {{dev, {"43"}}, {dev, {"42"}}, Policy::blockedByNewerVersion({"42"})},
      {{dev, {"local"}}, {dev, {"42"}}, Policy::migrateWithBackup(ReleaseVersion{"local"}, {"42"})},
      {{beta, {"2.0.0-beta.3"}}, {release, {"1.9.0"}}, Policy::migrateWithBackup(ReleaseVersion{"2.0.0-beta.3"}, {"1.9.0"})},
      {{release, {"1.0.0"}}, {beta, {"1.0.0"}}, Policy::confirmChannelChange(release, beta)},
      {{beta, {"1.0.0"}}, {dev, {"1"}}, Policy::confirmChannelChange(beta, dev)},
      {{release, {"1.0.0"}}, {dev, {"1"}}, Policy::confirmChannelChange(release, dev)},
      {{dev, {"1"}}, {release, {"1.0.0"}}, Policy::confirmChannelChange(dev, release)},
  };
  for (const auto& [stored, current, expected] : cases) {
    EXPECT_EQ(Policy::evaluate(stored, current), expected) << stored.description() << " -> " << current.description();
  }
}

TEST(ProjectOpenPolicy, DecodesOneCaseMember) {
  // Unknown members inside a case are ignored, and so is an unknown key beside it, such as "other"
  // below; only known case names are counted.
  EXPECT_EQ(decodeJSON<Policy>(R"({"proceed":{"ignored":1}})"), Policy::proceed());
  EXPECT_EQ(decodeJSON<Policy>(R"({"other":1,"blockedByNewerVersion":{"currentVersion":"3"}})"),
            Policy::blockedByNewerVersion({"3"}));
  // A null "from" decodes to no version, whereas a missing "to" is an error, as the last table
  // shows.
  EXPECT_EQ(decodeJSON<Policy>(R"({"migrateWithBackup":{"from":null,"to":"2"}})"),
            Policy::migrateWithBackup(std::nullopt, {"2"}));
  EXPECT_NE(Policy::migrateWithBackup(std::nullopt, {"2"}), Policy::migrateWithBackup(ReleaseVersion{"1"}, {"2"}));
  EXPECT_NE(Policy::confirmChannelChange(beta, dev), Policy::confirmChannelChange(dev, beta));
  // The first text names no known case and the second names two; both must give the same message
  // about the number of keys.
  for (const char* text : {"{}", R"({"proceed":{},"migrateWithBackup":{"to":"2"}})"}) {
    try {
      decodeJSON<Policy>(text);
      // Reached only when decoding did not throw, which would otherwise pass unnoticed.
      ADD_FAILURE() << text;
    } catch (const DecodingError& error) {
      EXPECT_NE(std::string(error.what()).find("Invalid number of keys found, expected one."), std::string::npos);
    }
  }
  // A case's value must be an object with its required members: null, true, a missing "to", a
  // channel in the wrong letter case and an array at the top are all refused.
  for (const char* text : {R"({"proceed":null})", R"({"proceed":true})", R"({"migrateWithBackup":{"from":"1"}})",
                           R"({"confirmChannelChange":{"from":"Beta","to":"dev"}})", "[]"}) {
    EXPECT_THROW(decodeJSON<Policy>(text), DecodingError) << text;
  }
}

}  // namespace
}  // namespace pelora

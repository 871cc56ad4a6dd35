/*
 * Checks how the distribution environment, the machine identifier and the machine name are worked
 * out from application resources, machine-id files and hostname text. The environment tests pass
 * hand-built resources and compare the channel, version and application ID that come back. The
 * identifier tests work in temporary folders and pass a list of source files with a separate path
 * for a stored identifier, so that the order in which sources decide can be seen. The client tests
 * set the fixed test values against a default-constructed client, whose operations report an issue
 * and still answer.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Coding/CodingErrors.h"
#include "DistributionClient/DistributionEnvironment.h"
#include "IssueReporting/IssueReporting.h"
#include "ApplicationResources/ApplicationResources.h"
#include "TestSupport/SpecialFiles.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// Matching is by exact text: "Release" and " release" end up as dev, just like an unknown, empty
// or absent entry, so a mistyped entry cannot turn a build into a release.
TEST(DistributionEnvironment, OnlyTheExactChannelEntryDecidesTheChannel) {
  struct Case {
    std::optional<std::string> entry;
    ReleaseChannel channel;
  };
  for (const auto& [entry, channel] : std::vector<Case>{{"beta", ReleaseChannel::beta},
                                                        {"release", ReleaseChannel::release},
                                                        {"dev", ReleaseChannel::dev},
                                                        {"Release", ReleaseChannel::dev},
                                                        {" release", ReleaseChannel::dev},
                                                        {"1", ReleaseChannel::dev},
                                                        {"", ReleaseChannel::dev},
                                                        {std::nullopt, ReleaseChannel::dev}}) {
    ApplicationResources application{"co.example.App", {{"ShortVersion", "2.0.0-beta.1"}}};
    // The absent case leaves the key out of the map altogether, which is a different input from
    // the case of an empty string.
    if (entry) application.info.emplace("DistributionChannel", *entry);
    // The environment variable says "release" in every round, so the rounds that expect dev or
    // beta would fail if the variable had a say.
    testing::ScopedEnvironmentVariable variable("DistributionChannel", "release");
    auto environment = DistributionEnvironment::fromApplication(application);
    EXPECT_EQ(environment.channel, channel) << entry.value_or("(absent)");
    EXPECT_EQ(environment.version.rawValue, "2.0.0-beta.1");
    EXPECT_EQ(environment.applicationID, "co.example.App");
  }
  // Without a ShortVersion entry the version falls back to "0.0.0" rather than failing.
  EXPECT_EQ(DistributionEnvironment::fromApplication(ApplicationResources{"x", {}}).version.rawValue, "0.0.0");
}

TEST(DistributionEnvironment, TheBuildDeclaresADevChannelAndABuildNumberByDefault) {
  const auto& application = ApplicationResources::application();
  EXPECT_TRUE(application.infoString("DistributionChannel").has_value());
  EXPECT_TRUE(application.infoString("ShortVersion").has_value());
  EXPECT_EQ(application.infoString("Name"), "Pelora");
}

TEST(MachineID, DerivesTheApplicationSpecificIdentifier) {
  // The line break at the end is accepted, since a machine-id file ends with one.
  EXPECT_EQ(machine_identity::derive("0123456789abcdef0123456789abcdef\n"),
            MachineID{"B358019E-A1BA-4ABF-9653-E7CE4FF90763"});
  // Refused are empty text, 16 digits instead of 32, and 32 characters of which the last, "g", is
  // no hexadecimal digit.
  for (const char* text : {"", "0123456789abcdef", "0123456789abcdef0123456789abcdeg"}) {
    EXPECT_EQ(machine_identity::derive(text), std::nullopt) << text;
  }
}

TEST(MachineID, ResolvesFromTheFirstReadableMachineIDFile) {
  testing::TemporaryDirectory folder;
  std::ofstream(folder.path() / "dbus-id") << "0123456789abcdef0123456789abcdef\n";
  // The first path does not exist and is passed over; the second one decides.
  auto resolved = machine_identity::resolve({folder.path() / "missing", folder.path() / "dbus-id"},
                                            folder.path() / "state" / "machine-id");
  EXPECT_EQ(resolved, MachineID{"B358019E-A1BA-4ABF-9653-E7CE4FF90763"});
  // An identifier derived from a source file is not written to the stored path, so not even that
  // file comes into being.
  EXPECT_FALSE(fs::exists(folder.path() / "state" / "machine-id"));
}

TEST(MachineID, WithoutAMachineIDKeepsOneRandomIdentifierAcrossLaunches) {
  testing::TemporaryDirectory folder;
  auto stored = folder.path() / "state" / "machine-id";
  // The "state" folder does not exist yet, so this call has to make it as well as the file; the
  // second call then reads back what was stored.
  auto first = machine_identity::resolve({folder.path() / "missing"}, stored);
  auto second = machine_identity::resolve({folder.path() / "missing"}, stored);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first, second);
  // The text of a UUID has 32 hexadecimal digits and 4 hyphens, 36 characters in all.
  EXPECT_EQ(first->rawValue.size(), 36u);

  // An identifier another process stored first is the one answered.
  std::ofstream(stored, std::ios::trunc) << "6F2B0C1E-0D5A-4C3B-9E8F-112233445566\n";
  // With an empty source list only the stored file is left to answer, and its text is returned as
  // it is, without the line break and without a derivation.
  EXPECT_EQ(machine_identity::resolve({}, stored), MachineID{"6F2B0C1E-0D5A-4C3B-9E8F-112233445566"});
  // Where nothing can be stored there is no identifier to answer.
  std::ofstream(folder.path() / "file") << "";
  // "file" is a regular file, so no folder can be made in its place and "file/machine-id" can be
  // neither read nor written.
  EXPECT_EQ(machine_identity::resolve({}, folder.path() / "file" / "machine-id"), std::nullopt);
}

// A machine-id file or a stored identifier that is a FIFO, a link to
// /dev/zero, a folder or a file of gigabytes is refused at once: the next
// source decides, and a stored one that cannot be replaced gives none.
TEST(MachineID, FilesThatAreNoRegularFilesOfTheirSizeAreRefusedAtOnce) {
  testing::TemporaryDirectory folder;
  std::ofstream(folder.path() / "dbus-id") << "0123456789abcdef0123456789abcdef\n";
  for (testing::SpecialFile kind : testing::specialFiles()) {
    testing::placeSpecialFile(folder.path() / "machine-id", kind);
    // The refused file comes first in the list, so the expected identifier can only stem from the
    // regular file behind it.
    EXPECT_EQ(machine_identity::resolve({folder.path() / "machine-id", folder.path() / "dbus-id"},
                                        folder.path() / "state" / "machine-id"),
              MachineID{"B358019E-A1BA-4ABF-9653-E7CE4FF90763"})
        << describe(kind);
    testing::placeSpecialFile(folder.path() / "state" / "machine-id", kind);
    EXPECT_EQ(machine_identity::resolve({}, folder.path() / "state" / "machine-id"), std::nullopt) << describe(kind);
  }
}

TEST(MachineID, CodesAsABareCaseSensitiveString) {
  MachineID identifier{"Ab-1"};
  EXPECT_EQ(encodeJSON(identifier), "\"Ab-1\"");
  // Decoding keeps the case of the letters, and equality tells "Ab-1" from "AB-1": nothing is
  // normalised on the way in or out.
  EXPECT_EQ(decodeJSON<MachineID>("\"Ab-1\""), identifier);
  EXPECT_NE(identifier, MachineID{"AB-1"});
  // An object with a rawValue member is refused although it names the field, as is a number: the
  // coded form is the plain string alone.
  EXPECT_THROW(decodeJSON<MachineID>(R"({"rawValue":"Ab-1"})"), DecodingError);
  EXPECT_THROW(decodeJSON<MachineID>("12"), DecodingError);
}

TEST(MachineName, ReadsThePrettyHostname) {
  // The key is found on a later line, the surrounding quotes are taken off and the apostrophe
  // inside them stays.
  EXPECT_EQ(machine_identity::prettyHostname("CHASSIS=laptop\nPRETTY_HOSTNAME=\"Ana's Laptop\"\n"), "Ana's Laptop");
  EXPECT_EQ(machine_identity::prettyHostname("PRETTY_HOSTNAME=Studio"), "Studio");
  // An empty name counts as no name, the same answer as for text without the key.
  EXPECT_EQ(machine_identity::prettyHostname("PRETTY_HOSTNAME=\"\"\n"), std::nullopt);
  EXPECT_EQ(machine_identity::prettyHostname("CHASSIS=desktop"), std::nullopt);
}

TEST(DistibutionClient, TestValueAnswersFixedValuesAndReportsNothing) {
  auto client = DistibutionClient::testValue();
  EXPECT_EQ(client.currentDistributionEnvironment(),
            (DistributionEnvironment{ReleaseChannel::dev, {"test"}, "co.sorvanel.Pelora"}));
  EXPECT_EQ(client.machineID(), MachineID{"test-machine"});
  EXPECT_EQ(client.machineName(), std::nullopt);
  // The static accessor gives the test version too while tests run, not only the client built by
  // testValue.
  EXPECT_EQ(DistributionEnvironment::current().version.rawValue, "test");
}

TEST(DistibutionClient, AClientWithoutOperationsReportsEachAndAnswersPlaceholders) {
  DistibutionClient client;
  {
    // Each operation gets a scope and an expectation of its own, so that a count of 1 belongs to
    // that one call.
    ExpectedIssues issue("Unimplemented: 'DistibutionClient.currentDistributionEnvironment'");
    EXPECT_EQ(client.currentDistributionEnvironment(),
              (DistributionEnvironment{ReleaseChannel::dev, ReleaseVersion::local(), "co.sorvanel.Pelora"}));
    EXPECT_EQ(issue.matched(), 1);
  }
  {
    ExpectedIssues issue("Unimplemented: 'DistibutionClient.machineID'");
    // The placeholder here is the live answer, which differs between machines, so it is compared
    // with a second live call instead of a fixed text.
    EXPECT_EQ(client.machineID(), DistibutionClient::liveValue().machineID());
    EXPECT_EQ(issue.matched(), 1);
  }
  {
    ExpectedIssues issue("Unimplemented: 'DistibutionClient.machineName'");
    EXPECT_EQ(client.machineName(), std::nullopt);
    EXPECT_EQ(issue.matched(), 1);
  }
}

}  // namespace
}  // namespace pelora

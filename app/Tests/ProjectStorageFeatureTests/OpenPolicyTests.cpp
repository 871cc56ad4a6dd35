/*
 * Checks the verdict evaluateOpenPolicy reaches for a project database, given the tag of the build
 * that wants to open it. The tests prepare a database, call the evaluation inside a read and
 * compare the returned policy, mostly together with the captured log lines. Three sources for the
 * verdict are covered in turn: recorded openers, the applied migrations, and the project's
 * location when no history table exists. Databases are built anew within each test, so no history
 * carries over between tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "Coding/Date.h"
#include "DistributionClient/DistributionEnvironment.h"
#include "Logging/Logger.h"
#include "ProjectModel/Project.h"
#include "ProjectModel/Schema/ProjectDatabase.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"
#include "ProjectStorageFeature/OpenPolicy.h"

namespace pelora {
namespace {

using C = ReleaseChannel;

ProjectLocation standaloneAt(const std::string& path) {
  return ProjectLocation::standalone(ProjectPackage{*RootURL::fromRawValue("file://" + path)});
}

std::vector<std::string> policyLines(const LogCapture& capture) {
  return capture.messages("PhotoEditor", "ProjectStorageFeature");
}

// The version stays raw text, so a row can hold something that is no dotted number, such as
// "nightly".
struct Opener {
  C channel;
  std::string version;
  double openedAt;  // seconds since 1970
};

// Records the openers in the order given, then evaluates in a separate read once the write has
// finished. No root is passed, because the recorded rows supply the stored tag.
ProjectOpenPolicy evaluateWithHistory(const std::vector<Opener>& history, ReleaseTag current) {
  Database database = testing::openProjectFixtureDatabase();
  database.write([&](Connection& c) {
    for (const auto& opener : history)
      ProjectDatabaseHistory::record(c, opener.channel, {opener.version}, ProjectOpenPolicy::proceed(),
                                     Date::fromSecondsSince1970(opener.openedAt));
  });
  return database.read([&](Connection& c) {
    return evaluateOpenPolicy(c, projectDatabaseMigrator(), current, std::nullopt, standaloneAt("/P.peloraproject/"));
  });
}

TEST(OpenPolicy, VerdictFromTheLastOpenersTag) {
  struct Case {
    Opener stored;
    ReleaseTag current;
    ProjectOpenPolicy expected;
  };
  // On one channel, 1.2.0 to 1.2.7 proceeds, 1.3.0 migrates with a backup and 1.1.9 is blocked.
  // Channels matter too: a beta 1.3.0-beta.2 opened by release 1.2.0 migrates rather than being
  // blocked, while release to beta asks first, however high the new version is. Versions such as
  // "nightly" proceed when equal and migrate with a backup when they differ.
  const Case cases[] = {
      {{C::release, "1.2.0", 1.0e9}, {C::release, {"1.2.7"}}, ProjectOpenPolicy::proceed()},
      {{C::release, "1.2.0", 1.0e9},
       {C::release, {"1.3.0"}},
       ProjectOpenPolicy::migrateWithBackup(ReleaseVersion{"1.2.0"}, {"1.3.0"})},
      {{C::release, "1.2.0", 1.0e9},
       {C::release, {"1.1.9"}},
       ProjectOpenPolicy::blockedByNewerVersion({"1.1.9"})},
      {{C::beta, "1.3.0-beta.2", 1.0e9},
       {C::beta, {"1.3.0-beta.2-rc.1"}},
       ProjectOpenPolicy::blockedByNewerVersion({"1.3.0-beta.2-rc.1"})},
      {{C::beta, "1.3.0-beta.2", 1.0e9},
       {C::release, {"1.2.0"}},
       ProjectOpenPolicy::migrateWithBackup(ReleaseVersion{"1.3.0-beta.2"}, {"1.2.0"})},
      {{C::dev, "120", 1.0e9},
       {C::dev, {"121"}},
       ProjectOpenPolicy::migrateWithBackup(ReleaseVersion{"120"}, {"121"})},
      {{C::release, "1.2.0", 1.0e9},
       {C::beta, {"9.9.9-beta.1"}},
       ProjectOpenPolicy::confirmChannelChange(C::release, C::beta)},
      {{C::release, "nightly", 1.0e9}, {C::release, {"nightly"}}, ProjectOpenPolicy::proceed()},
      {{C::release, "nightly", 1.0e9},
       {C::release, {"weekly"}},
       ProjectOpenPolicy::migrateWithBackup(ReleaseVersion{"nightly"}, {"weekly"})},
  };
  for (const auto& c : cases) {
    // Made inside the loop so that the count of two below covers this case's messages alone.
    LogCapture capture;
    EXPECT_EQ(evaluateWithHistory({c.stored}, c.current), c.expected) << c.stored.version << " → " << c.current.description();
    auto lines = policyLines(capture);
    // Stops the test before the indexing below could run past the end of a shorter list.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Policy: stored=" + std::string(enumText(c.stored.channel)) + "/" + c.stored.version +
                            " current=" + c.current.description());
  }
}

TEST(OpenPolicy, TheLatestOfSeveralOpenersDecides) {
  // The later opener is inserted first, so picking the last row inserted would choose 1.1.0 and,
  // as with 1.2.0 to 1.3.0 above, ask for a migration. Picking by time gives 1.2.0, which lets
  // 1.2.1 proceed.
  auto policy = evaluateWithHistory(
      {{C::release, "1.2.0", 1.1e9}, {C::release, "1.1.0", 1.0e9}},
      {C::release, {"1.2.1"}});
  EXPECT_EQ(policy, ProjectOpenPolicy::proceed());
}

TEST(OpenPolicy, ANewEmptyDatabaseProceedsSilently) {
  LogCapture capture;
  // No migration has run here, so there is not even a history table to query.
  Database database = Database::inMemory();
  auto policy = database.read([](Connection& c) {
    return evaluateOpenPolicy(c, projectDatabaseMigrator(), {C::beta, {"2.0.0-beta.1"}}, std::nullopt,
                              standaloneAt("/P.peloraproject/"));
  });
  EXPECT_EQ(policy, ProjectOpenPolicy::proceed());
  EXPECT_TRUE(policyLines(capture).empty());
}

TEST(OpenPolicy, AnUnknownAppliedMigrationBlocksWhateverTheHistorySays) {
  LogCapture capture;
  Database database = testing::openProjectFixtureDatabase();
  database.write([](Connection& c) {
    ProjectDatabaseHistory::record(c, C::release, {"0.1.0"}, std::nullopt, Date::now());
    // The migrator does not know this identifier. The history alone, 0.1.0 opened by 1.0.0, would
    // not block, so the verdict can come only from this row.
    c.execute("INSERT INTO appliedMigrations (identifier) VALUES ('v99 from the future')");
  });
  auto policy = database.read([](Connection& c) {
    return evaluateOpenPolicy(c, projectDatabaseMigrator(), {C::release, {"1.0.0"}}, std::nullopt,
                              standaloneAt("/P.peloraproject/"));
  });
  EXPECT_EQ(policy, ProjectOpenPolicy::blockedByNewerVersion({"1.0.0"}));
  // Exact equality also shows that no stored/current comparison was logged.
  EXPECT_EQ(policyLines(capture), std::vector<std::string>{"Policy: superseded \u2192 blocked"});
}

// A database migrated by a build older than the history table.
Database databaseWithoutHistory() {
  Database database = Database::openSingle({}, projectDatabaseConfiguration());
  const auto& ids = projectDatabaseMigrator().identifiers();
  // The index of the migration that creates the history table is also the number of migrations
  // before it, which is the limit passed on. The identifier must match exactly: otherwise find
  // returns the end and the limit becomes the whole list.
  auto position = std::find(ids.begin(), ids.end(), "v27 create projectDatabaseHistory") - ids.begin();
  projectDatabaseMigrator(static_cast<std::size_t>(position)).migrate(database);
  return database;
}

TEST(OpenPolicy, WithoutHistoryTheTagIsInferredFromWhereTheProjectLies) {
  Database database = databaseWithoutHistory();
  struct Case {
    std::optional<std::string> root;
    ReleaseTag current;
    ProjectOpenPolicy expected;
    std::string line;
  };
  // The project lies in /Users/me/Pelora/. A root containing it yields the current tag, dev/42,
  // which proceeds. With no root or one elsewhere, release is assumed with the current version, so
  // beta and dev builds must confirm a channel change.
  const Case cases[] = {
      {std::nullopt, {C::beta, {"2.0.0-beta.1"}}, ProjectOpenPolicy::confirmChannelChange(C::release, C::beta),
       "resolveStoredTag: inferred without path match, assuming release/2.0.0-beta.1"},
      {"file:///Users/me/Pelora/", {C::dev, {"42"}}, ProjectOpenPolicy::proceed(),
       "resolveStoredTag: inferred from path dev/42"},
      {"file:///Elsewhere/", {C::dev, {"42"}}, ProjectOpenPolicy::confirmChannelChange(C::release, C::dev),
       "resolveStoredTag: inferred without path match, assuming release/42"},
  };
  for (const auto& c : cases) {
    LogCapture capture;
    auto policy = withDependencies(
        [&](DependencyValues& values) {
          DistibutionClient client = values.get<DistibutionClient>();
          // The environment reports the same channel and version as the tag passed in, so both
          // agree whichever one the inference reads. The values are captured by copy.
          client.currentDistributionEnvironment = [channel = c.current.channel, version = c.current.version] {
            DistributionEnvironment environment;
            environment.channel = channel;
            environment.version = version;
            return environment;
          };
          values.set<DistibutionClient>(client);
        },
        [&] {
          return database.read([&](Connection& connection) {
            return evaluateOpenPolicy(connection, projectDatabaseMigrator(), c.current, c.root,
                                      standaloneAt("/Users/me/Pelora/Trip.peloraproject/"));
          });
        });
    EXPECT_EQ(policy, c.expected) << c.line;
    auto lines = policyLines(capture);
    ASSERT_FALSE(lines.empty());
    // Only the first line is compared, as the inference is logged ahead of whatever the evaluation
    // logs next.
    EXPECT_EQ(lines.front(), c.line);
  }
}

}  // namespace
}  // namespace pelora

/*
 * Checks how project templates and the default settings get into the settings database, how a
 * change of folder prunes registrations, and how name templates resolve. The tests with a database
 * start from a fresh migrated one and run on a test machine. The tests of the defaults also set
 * the ProjectTemplateClient through which folders are created, live in a temporary home or
 * stubbed. Row counts then show that nothing was doubled or lost, and ExpectedIssues counts
 * failures that are reported rather than thrown.
 */
#include "SettingsModel/ProjectTemplates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Calendar/Locale.h"
#include "IssueReporting/IssueReporting.h"
#include "Calendar/TimeZone.h"
#include "SettingsModel/ExportPreset.h"
#include "SettingsModel/PathBindingClient.h"
#include "SettingsTestDatabase.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

using testing::onTestMachine;
using testing::TestMachine;

// The table name is joined into the SQL because SQLite cannot bind an identifier as a parameter.
// An aggregate without GROUP BY gives exactly one row, so the result can be dereferenced.
std::int64_t templateRowCount(Database& database, const std::string& table) {
  return *database.read([&](Connection& c) { return c.fetchOne<std::int64_t>("SELECT count(*) FROM " + table); });
}

TEST(ProjectTemplates, FirstLaunchCreatesTheChannelsProjectsFolderAndTheDefaultTemplateOnce) {
  testing::TemporaryDirectory home;
  // The live client works on the real file system, so both variables point into the temporary
  // folder before it is used.
  testing::ScopedEnvironmentVariable homeVariable("HOME", home.path().string());
  testing::ScopedEnvironmentVariable config("XDG_CONFIG_HOME", (home.path() / "config").string());
  std::filesystem::create_directories(home.path() / "config");
  // The unnamed stream closes at the end of the statement, so the file is complete before anything
  // reads it.
  std::ofstream(home.path() / "config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  Database database = testing::migratedSettingsDatabase();

  onTestMachine({.channel = ReleaseChannel::beta}, [&] {
    withDependencies(
        [](DependencyValues& values) { values.set<ProjectTemplateClient>(ProjectTemplateClient::liveValue()); },
        [&] {
          database.write([](Connection& c) { createDefaultProjectTemplateIfNeeded(c); });
          // "Bilder" comes from the user-dirs.dirs file written above and "Pelora Beta" from the
          // beta channel, so a fixed pictures folder or the wrong channel would fail here.
          std::filesystem::path folder = home.path() / "Bilder" / "Pelora Beta";
          EXPECT_TRUE(std::filesystem::is_directory(folder));

          auto templates = database.read([](Connection& c) { return Select<ProjectTemplate>::all().fetchAll(c); });
          // ASSERT_EQ leaves this lambda when the count is wrong, which keeps templates[0] below
          // from reading an empty vector.
          ASSERT_EQ(templates.size(), 1u);
          const auto& stored = templates[0];
          EXPECT_EQ(stored.name, "Default");
          EXPECT_EQ(stored.relativePathTemplate, ProjectPathTemplate{"{date} {name}"});
          EXPECT_FALSE(stored.askForNameEveryTime);
          // The optional defaults stay absent instead of being filled with a value at creation.
          EXPECT_EQ(stored.defaultCanvasColor, std::nullopt);
          EXPECT_EQ(stored.defaultGridColumns, std::nullopt);
          EXPECT_EQ(stored.defaultFilterFields, std::nullopt);
          EXPECT_EQ(stored.defaultSortOrder, std::nullopt);
          EXPECT_EQ(stored.defaultSortInvert, std::nullopt);
          auto registration = database.read([&](Connection& c) {
            return findByKey<PathRegistration>(c, stored.rootPathRegistrationId);
          });
          ASSERT_TRUE(registration);
          EXPECT_EQ(registration->originalUrl, RootURL::fromFileSystemPath(folder.string()));
          // The template names a registration, and the registration has a binding; both start out
          // at the folder just created.
          auto binding = database.read([&](Connection& c) { return localBinding(c, registration->id); });
          ASSERT_TRUE(binding);
          EXPECT_EQ(binding->currentUrl, registration->originalUrl);

          // The second call finds the template and adds no row to any of the three tables.
          database.write([](Connection& c) { createDefaultProjectTemplateIfNeeded(c); });
          EXPECT_EQ(templateRowCount(database, "projectTemplates"), 1);
          EXPECT_EQ(templateRowCount(database, "pathRegistrations"), 1);
          EXPECT_EQ(templateRowCount(database, "pathBindings"), 1);
        });
  });
}

TEST(ProjectTemplates, AFolderThatCannotBeCreatedIsReportedAndTheTemplateMadeAllTheSame) {
  Database database = testing::migratedSettingsDatabase();
  onTestMachine({}, [&] {
    withDependencies(
        [](DependencyValues& values) {
          // `fileExists` answers false so that the folder counts as missing, and `createDirectory`
          // then throws.
          values.set<ProjectTemplateClient>(
              {.createDirectory = [](const URL&) { throw std::runtime_error("read-only"); },
               .fileExists = [](const URL&) { return false; }});
        },
        [&] {
          ExpectedIssues expected("read-only");
          database.write([](Connection& c) { createDefaultProjectTemplateIfNeeded(c); });
          // The exception turns into one reported issue and does not leave the write, so the
          // template's row is still committed.
          EXPECT_EQ(expected.matched(), 1);
          EXPECT_EQ(templateRowCount(database, "projectTemplates"), 1);
        });
  });
}

TEST(ProjectTemplates, SettingTheProjectsFolderPrunesOnlyRegistrationsNothingElseUses) {
  Database database = testing::migratedSettingsDatabase();
  onTestMachine({}, [&] {
    auto created = database.write([](Connection& c) {
      return createProjectTemplate(c, {.name = "T", .folder = RootURL::fromFileSystemPath("/First")});
    });
    database.write([&](Connection& c) {
      auto current = *findByKey<ProjectTemplate>(c, created.id);
      auto binding = setProjectsFolder(c, current, RootURL::fromFileSystemPath("/Second"));
      // `current` still holds the registration id from before the change, so the template is read
      // again before it is passed on.
      auto again = *findByKey<ProjectTemplate>(c, created.id);
      EXPECT_EQ(findByKey<PathBinding>(c, binding)->pathRegistrationId, again.rootPathRegistrationId);
      // Setting the folder it already has must not add a registration or remove the one in use.
      setProjectsFolder(c, again, RootURL::fromFileSystemPath("/Second"));
    });
    // "/First" was pruned when the template moved to "/Second", since nothing else named it, which
    // leaves one registration.
    EXPECT_EQ(templateRowCount(database, "pathRegistrations"), 1);

    // A registration an export preset still names stays.
    database.write([&](Connection& c) {
      auto current = *findByKey<ProjectTemplate>(c, created.id);
      insertReturning(c, ExportPreset::Draft{.name = "P", .rootPathRegistrationId = current.rootPathRegistrationId});
      // The template moves to "/Third" while the preset holds on to the registration of "/Second",
      // so two registrations and their two bindings remain.
      setProjectsFolder(c, current, RootURL::fromFileSystemPath("/Third"));
    });
    EXPECT_EQ(templateRowCount(database, "pathRegistrations"), 2);
    EXPECT_EQ(templateRowCount(database, "pathBindings"), 2);
  });
}

TEST(ProjectTemplates, TheResolverSanitisesTheNameAndFormatsTheDateOfEachToken) {
  withDependencies(
      [](DependencyValues& values) {
        // 2025-06-14 23:30 UTC: already the 15th two hours east.
        values.set<DateGenerator>(DateGenerator::constant(Date::fromSecondsSince1970(1749943800)));
        // Two hours are 7200 seconds, so 23:30 UTC becomes 01:30 on the 15th; a resolver that
        // formatted in UTC would give day 14.
        values.set<TimeZoneKey>(*TimeZone::fromSecondsFromGMT(7200));
      },
      [] {
        // Outer spaces and leading dots go and a slash becomes a dash, so "../x" ends as "-x" and
        // cannot climb out of the folder. Keys match by exact case, so "Name" is unknown, as is
        // "time". A month keeps its leading zero.
        struct Case {
          std::string name, key;
          std::optional<std::string> value;
        } cases[] = {{"  .hidden ", "name", "hidden"}, {"../x", "name", "-x"}, {"a", "Name", std::nullopt},
                     {"a", "date", "2025-06-15"},      {"a", "year", "2025"},  {"a", "month", "06"},
                     {"a", "day", "15"},               {"a", "time", std::nullopt}};
        for (const auto& c : cases) EXPECT_EQ(ProjectTokenResolver(c.name).resolve(c.key), c.value) << c.key;
      });
}

TEST(ProjectTemplates, NameTemplatesAreCheckedAgainstTheProjectTokens) {
  EXPECT_FALSE(usesNameToken({"{date}"}));
  EXPECT_TRUE(usesNameToken({"{date} {name}"}));
  // Without the closing brace the text is not a token.
  EXPECT_TRUE(usesNameToken({"{name"}) == false);
  // One unknown token makes the whole template invalid, even beside a known one.
  EXPECT_FALSE(isValid({"{dat} {name}"}));
  EXPECT_TRUE(isValid({"{date}/{name}"}));
  EXPECT_EQ(issues({"{nmae}"}).front().message(), "Unknown token 'nmae'");
  // The list is exact, so a new project token has to be added here too.
  EXPECT_EQ(projectTokenSet().keys(), (std::set<std::string>{"name", "date", "year", "month", "day"}));
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

TEST(SettingsDefaults, LaunchCreatesTemplateAndPresetsInOneWriteAndReportsFailures) {
  Database database = testing::migratedSettingsDatabase();
  testing::onTestMachine({}, [&] {
    withDependencies(
        [](DependencyValues& values) {
          // The stub does nothing on creation, so the test leaves no folder on disk.
          values.set<ProjectTemplateClient>({.createDirectory = [](const URL&) {}, .fileExists = [](const URL&) { return false; }});
        },
        [&] {
          createSettingsDefaults(database);
          EXPECT_EQ(templateRowCount(database, "projectTemplates"), 1);
          EXPECT_EQ(templateRowCount(database, "exportPresets"), 3);

          // This database has the settings configuration but no migrations were run on it, so the
          // tables to write to do not exist.
          Database empty = Database::inMemory(settingsDatabaseConfiguration());
          ExpectedIssues expected("Could not create the default settings");
          createSettingsDefaults(empty);
          // One issue for the whole failure, and no exception reaches the caller.
          EXPECT_EQ(expected.matched(), 1);
        });
  });
}

}  // namespace
}  // namespace pelora

#include "SettingsModel/SettingsDatabase.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ApplicationDirectories/ApplicationDirectories.h"
#include "Database/DatabaseError.h"
#include "SettingsModel/ProjectTemplate.h"
#include "SettingsModel/TransferPreset.h"
#include "SettingsTestDatabase.h"
#include "TestSupport/TestSupport.h"
#include "URL/FileError.h"

namespace pelora {
namespace {

const std::vector<std::string> kMigrationNames{
    "Create initial tables",       "add transferPresets", "add project settings",
    "rename {event} to {tags} in transferPresets", "add importSources", "add project template filters and sort"};

std::vector<std::string> appliedNames(const Database& database) {
  return database.read([](Connection& c) {
    return c.fetchAll<std::string>(std::string("SELECT identifier FROM ") + DatabaseMigrator::bookkeepingTable +
                                   " ORDER BY rowid");
  });
}

// Runs `body` in the live context with the support folder inside `folder`.
template <class Body>
void inLiveSupportFolder(const std::filesystem::path& folder, Body&& body) {
  URL support = URL::fileURL(folder.string(), true);
  withDependencies(
      [&](DependencyValues& values) {
        values.setContext(DependencyContext::live);
        values.set<ApplicationDirectories>({[support] { return support; }, [support] { return support; }});
      },
      body);
}

TEST(SettingsDatabase, FirstOpeningCreatesTheFileWithEveryMigrationAndSaysWhere) {
  testing::TemporaryDirectory temporary;
  auto support = temporary.path() / "Application Support" / "Pelora";
  inLiveSupportFolder(support, [&] {
    EXPECT_FALSE(settingsDatabaseExists());
    EXPECT_FALSE(std::filesystem::exists(support)) << "asking creates nothing";

    DependencyValues values = DependencyValues::current();
    ::testing::internal::CaptureStdout();
    prepareSettingsDatabase(values);
    std::string printed = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(printed, "open \"" + (support / "Settings.sqlite").string() + "\"\n");
    EXPECT_TRUE(settingsDatabaseExists());
    Database database = values.get<SettingsDatabaseKey>();
    EXPECT_TRUE(database.isPool());
    EXPECT_EQ(appliedNames(database), kMigrationNames);
    auto strictTables = database.read([](Connection& c) {
      return c.fetchAll<std::string>(
          "SELECT name FROM pragma_table_list WHERE schema = 'main' AND strict AND name NOT LIKE 'sqlite%' "
          "ORDER BY name");
    });
    EXPECT_EQ(strictTables, (std::vector<std::string>{"exportPresets", "importSources", "lightroomCatalogRoots",
                                                      "pathBindings", "pathRegistrations", "projectTemplates",
                                                      "transferPresetDestinations", "transferPresets"}));
    EXPECT_EQ(database.read([](Connection& c) { return c.fetchOne<std::string>("PRAGMA journal_mode"); }), "wal");

    // A second opening runs nothing and keeps the rows.
    database.write([](Connection& c) { testing::insertRegistration(c, "/Photos"); });
    ::testing::internal::CaptureStdout();
    Database again = openSettingsDatabase();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(appliedNames(again), kMigrationNames);
    EXPECT_EQ(again.read([](Connection& c) { return Select<PathRegistration>::all().fetchCount(c); }), 1);
  });
}

TEST(SettingsDatabase, AFileWithTheFirstTwoMigrationsGetsTheRestInOneOpening) {
  testing::TemporaryDirectory temporary;
  auto file = temporary.path() / "Settings.sqlite";
  {
    // A file written by a build that knew only the first two migrations.
    Database old = Database::openSingle(file.string(), settingsDatabaseConfiguration());
    Database scratch = testing::migratedSettingsDatabase();
    auto schema = scratch.read([](Connection& c) {
      return c.fetchAll<std::string>(
          "SELECT sql FROM sqlite_master WHERE name IN ('pathRegistrations', 'pathBindings', 'projectTemplates', "
          "'exportPresets', 'transferPresets', 'transferPresetDestinations') ORDER BY rowid");
    });
    old.writeWithoutTransaction([&](Connection& c) {
      // The tables as the first two migrations left them.
      for (const auto& sql : schema) c.execute(sql);
      c.execute("ALTER TABLE projectTemplates DROP COLUMN defaultCanvasColor");
      c.execute("ALTER TABLE projectTemplates DROP COLUMN defaultGridColumns");
      c.execute("ALTER TABLE projectTemplates DROP COLUMN defaultFilterFields");
      c.execute("ALTER TABLE projectTemplates DROP COLUMN defaultSortOrder");
      c.execute("ALTER TABLE projectTemplates DROP COLUMN defaultSortInvert");
      c.execute("CREATE TABLE appliedMigrations (identifier TEXT NOT NULL PRIMARY KEY)");
      c.execute("INSERT INTO appliedMigrations VALUES ('Create initial tables'), ('add transferPresets')");
      c.execute(
          "INSERT INTO transferPresets (name, relativePathTemplate) VALUES "
          "('tagged', '{event}/{exif:year}/{event}'), ('plain', '{path}/{original}'), ('none', NULL)");
      c.execute("INSERT INTO pathRegistrations (originalUrl, machineId, createdAt) VALUES "
                "('file:///P/', 'm', '2024-01-01 00:00:00.000')");
      c.execute("INSERT INTO projectTemplates (name, rootPathRegistrationId) SELECT 'Old', id FROM pathRegistrations");
    });
  }
  std::optional<Database> opened;
  inLiveSupportFolder(temporary.path(), [&] {
    ::testing::internal::CaptureStdout();
    opened = openSettingsDatabase(URL::fileURL(file.string(), false));
    ::testing::internal::GetCapturedStdout();
  });
  Database database = *opened;
  EXPECT_EQ(appliedNames(database), kMigrationNames);

  auto templates = database.read([](Connection& c) {
    return Select<TransferPreset>::all().orderBy("\"name\"").fetchAll(c);
  });
  ASSERT_EQ(templates.size(), 3u);
  EXPECT_EQ(templates[0].relativePathTemplate, std::nullopt);
  EXPECT_EQ(templates[1].relativePathTemplate, TransferPathTemplate{"{path}/{original}"});
  EXPECT_EQ(templates[2].relativePathTemplate, TransferPathTemplate{"{tags}/{exif:year}/{tags}"});

  auto old = database.read([](Connection& c) { return Select<ProjectTemplate>::all().fetchOne(c); });
  ASSERT_TRUE(old);
  EXPECT_EQ(old->defaultCanvasColor, std::nullopt);
  EXPECT_EQ(old->defaultGridColumns, std::nullopt);
  EXPECT_EQ(old->defaultFilterFields, std::nullopt);
  EXPECT_EQ(old->defaultSortInvert, std::nullopt);
}

TEST(SettingsDatabase, AFailingMigrationLeavesTheEarlierOnesAndThrows) {
  testing::TemporaryDirectory temporary;
  auto file = temporary.path() / "Foreign.sqlite";
  Database::openSingle(file.string()).write([](Connection& c) { c.execute("CREATE TABLE transferPresets (x)"); });
  inLiveSupportFolder(temporary.path(), [&] {
    ::testing::internal::CaptureStdout();
    EXPECT_THROW(openSettingsDatabase(URL::fileURL(file.string(), false)), DatabaseError);
    ::testing::internal::GetCapturedStdout();
  });
  Database database = Database::openSingle(file.string());
  EXPECT_EQ(appliedNames(database), std::vector<std::string>{"Create initial tables"});
}

TEST(SettingsDatabase, ASupportFolderThatCannotBeMadeFailsBeforeAnythingIsOpened) {
  testing::TemporaryDirectory temporary;
  std::FILE* file = std::fopen((temporary.path() / "occupied").c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  inLiveSupportFolder(temporary.path() / "occupied" / "Pelora", [&] {
    EXPECT_FALSE(settingsDatabaseExists());
    EXPECT_THROW(settingsDatabaseURL(), FileError);
    ::testing::internal::CaptureStdout();
    EXPECT_THROW(openSettingsDatabase(), FileError);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  });
}

TEST(SettingsDatabase, OutsideTheLiveContextTheOpeningLeavesNoFileAtTheLocation) {
  testing::TemporaryDirectory temporary;
  auto file = temporary.path() / "Settings.sqlite";
  ::testing::internal::CaptureStdout();
  Database database = openSettingsDatabase(URL::fileURL(file.string(), false));
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(appliedNames(database), kMigrationNames);
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(SettingsDatabase, TheDefaultValueIsEmptyAndRefusesDoubleQuotedText) {
  Database database = dependency<SettingsDatabaseKey>();
  EXPECT_THROW(database.read([](Connection& c) { return Select<PathRegistration>::all().fetchAll(c); }),
               DatabaseError);
  EXPECT_THROW(database.read([](Connection& c) { return c.fetchOne<std::string>("SELECT \"text\""); }),
               DatabaseError);
  EXPECT_EQ(database.read([](Connection& c) { return c.fetchOne<int>("PRAGMA foreign_keys"); }), 1);
}

}  // namespace
}  // namespace pelora

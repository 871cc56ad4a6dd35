/*
 * Opens the settings database in different starting states: no file, an older schema, another
 * program's table, a damaged page and a folder that cannot be made. Most tests go through
 * inLiveSupportFolder, since outside the live context the opening leaves no file. Opening a
 * database may print a line, so the calls are wrapped in a capture of standard output. The list
 * from appliedNames, compared with kMigrationNames, shows how far the migrations of a file have
 * got.
 */
#include "SettingsModel/SettingsDatabase.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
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

// In the order in which they are applied. The comparisons are exact, so a new migration is added
// at the end of this list too.
const std::vector<std::string> kMigrationNames{
    "Create initial tables",       "add transferPresets", "add project settings",
    "rename {event} to {tags} in transferPresets", "add importSources", "add project template filters and sort"};

// Ordering by rowid gives the names in the order they were recorded. The read fails on a database
// that has no bookkeeping table.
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
  // The overrides hold while `body` runs. A database needed afterwards is carried out in a
  // variable of the caller, as the tests below do with std::optional.
  withDependencies(
      [&](DependencyValues& values) {
        // Without the live context the opening would not use the file at all.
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
    // This puts the opened database into `values`, from which it is taken below. `values` is a
    // copy, so the surrounding dependencies do not change.
    prepareSettingsDatabase(values);
    std::string printed = ::testing::internal::GetCapturedStdout();

    // The path is quoted because the support folder here has a space in its name.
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
    // Write-ahead logging lets readers go on while a write is under way, which suits a pool of
    // connections.
    EXPECT_EQ(database.read([](Connection& c) { return c.fetchOne<std::string>("PRAGMA journal_mode"); }), "wal");

    // A second opening runs nothing and keeps the rows.
    database.write([](Connection& c) { testing::insertRegistration(c, "/Photos"); });
    ::testing::internal::CaptureStdout();
    // The first database is still open here, so the second opening works on a file in use.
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
    // The SQL is copied from a fully migrated database and then cut back. The tables for import
    // sources and catalog roots are left out, as they belong to migrations that have yet to run.
    auto schema = scratch.read([](Connection& c) {
      return c.fetchAll<std::string>(
          "SELECT sql FROM sqlite_master WHERE name IN ('pathRegistrations', 'pathBindings', 'projectTemplates', "
          "'exportPresets', 'transferPresets', 'transferPresetDestinations') ORDER BY rowid");
    });
    old.writeWithoutTransaction([&](Connection& c) {
      // The tables as the first two migrations left them.
      for (const auto& sql : schema) c.execute(sql);
      // Later migrations add these five columns. If they stayed, adding them again would fail with
      // a duplicate column name.
      c.execute("ALTER TABLE projectTemplates DROP COLUMN defaultCanvasColor");
      c.execute("ALTER TABLE projectTemplates DROP COLUMN defaultGridColumns");
      c.execute("ALTER TABLE projectTemplates DROP COLUMN defaultFilterFields");
      c.execute("ALTER TABLE projectTemplates DROP COLUMN defaultSortOrder");
      c.execute("ALTER TABLE projectTemplates DROP COLUMN defaultSortInvert");
      c.execute("CREATE TABLE appliedMigrations (identifier TEXT NOT NULL PRIMARY KEY)");
      // The two recorded names make the migrator begin with the third migration.
      c.execute("INSERT INTO appliedMigrations VALUES ('Create initial tables'), ('add transferPresets')");
      // The rows cover the rename of {event}: a template with the token twice, one without it, and
      // NULL.
      c.execute(
          "INSERT INTO transferPresets (name, relativePathTemplate) VALUES "
          "('tagged', '{event}/{exif:year}/{event}'), ('plain', '{path}/{original}'), ('none', NULL)");
      c.execute("INSERT INTO pathRegistrations (originalUrl, machineId, createdAt) VALUES "
                "('file:///P/', 'm', '2024-01-01 00:00:00.000')");
      // The registration got its id from the table's default, so the id is selected instead of
      // being written out.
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
    // By name the order is "none", "plain", "tagged", which gives the indexes used below.
    return Select<TransferPreset>::all().orderBy("\"name\"").fetchAll(c);
  });
  ASSERT_EQ(templates.size(), 3u);
  EXPECT_EQ(templates[0].relativePathTemplate, std::nullopt);
  EXPECT_EQ(templates[1].relativePathTemplate, TransferPathTemplate{"{path}/{original}"});
  // Both occurrences were replaced and the other token was left alone.
  EXPECT_EQ(templates[2].relativePathTemplate, TransferPathTemplate{"{tags}/{exif:year}/{tags}"});

  auto old = database.read([](Connection& c) { return Select<ProjectTemplate>::all().fetchOne(c); });
  ASSERT_TRUE(old);
  // A template from before the migration reads the new columns as absent, not as some default.
  EXPECT_EQ(old->defaultCanvasColor, std::nullopt);
  EXPECT_EQ(old->defaultGridColumns, std::nullopt);
  EXPECT_EQ(old->defaultFilterFields, std::nullopt);
  EXPECT_EQ(old->defaultSortInvert, std::nullopt);
}

// A file the migrations cannot bring up to date (another program's table
// under one of the names) keeps no one out: it is set aside as the
// migrations left it, and a fresh file takes its place.
TEST(SettingsDatabase, AFileTheMigrationsCannotBringUpToDateIsSetAsideForAFreshOne) {
  testing::TemporaryDirectory temporary;
  auto file = temporary.path() / "Foreign.sqlite";
  // The name belongs to a table of the second migration, so the first migration succeeds and the
  // second fails on the existing table.
  Database::openSingle(file.string()).write([](Connection& c) { c.execute("CREATE TABLE transferPresets (x)"); });
  std::optional<Database> opened;
  inLiveSupportFolder(temporary.path(), [&] {
    ::testing::internal::CaptureStdout();
    opened = openSettingsDatabase(URL::fileURL(file.string(), false));
    ::testing::internal::GetCapturedStdout();
  });
  EXPECT_EQ(appliedNames(*opened), kMigrationNames);
  // Lets go of the fresh database before the folder is searched.
  opened.reset();
  std::vector<std::string> kept;
  for (const auto& entry : std::filesystem::directory_iterator(temporary.path()))
    if (entry.path().filename().string().starts_with("Foreign.sqlite.damaged-")) kept.push_back(entry.path());
  ASSERT_EQ(kept.size(), 1u);
  // The first migration stayed recorded although the second failed, so the migrations are not
  // undone as a whole.
  EXPECT_EQ(appliedNames(Database::openSingle(kept[0])), std::vector<std::string>{"Create initial tables"});
}

// What matters most in the settings are the photographer's folders and
// presets: a page of noise over one table loses that table's rows and those
// that refer to them, and nothing else.
TEST(SettingsDatabase, ADamagedFileIsSetAsideAndTheRowsItStillYieldsAreKept) {
  testing::TemporaryDirectory temporary;
  const auto file = temporary.path() / "Settings.sqlite";
  const URL url = URL::fileURL(file.string(), false);
  // Each call opens the file anew. Unless the caller keeps the result, the connections close at
  // the end of the calling statement.
  const auto open = [&] {
    std::optional<Database> database;
    inLiveSupportFolder(temporary.path(), [&] {
      ::testing::internal::CaptureStdout();
      database = openSettingsDatabase(url);
      ::testing::internal::GetCapturedStdout();
    });
    return *database;
  };
  // The rows hang together: one registration is named by the template, the "Web" preset, the
  // destination, the import source and the catalog root, and the last also names the import
  // source. "Print" names nothing.
  open().write([](Connection& c) {
    const auto folder = testing::insertRegistration(c, "/Photos");
    const std::string id = folder.id.lowercaseString();
    c.execute(R"(INSERT INTO projectTemplates (name, rootPathRegistrationId) VALUES ('Shoots', ?))", id);
    c.execute(R"(INSERT INTO exportPresets (name, rootPathRegistrationId) VALUES ('Web', ?), ('Print', NULL))", id);
    c.execute(R"(INSERT INTO transferPresets (id, name) VALUES ('t', 'Card'))");
    c.execute(R"(INSERT INTO transferPresetDestinations (transferPresetId, pathRegistrationId, position)
                 VALUES ('t', ?, 0))", id);
    c.execute(R"(INSERT INTO importSources (id, kind, name, pathRegistrationId, position)
                 VALUES ('s', 'lightroom', 'Catalog', ?, 0))", id);
    c.execute(R"(INSERT INTO lightroomCatalogRoots (importSourceId, absolutePath, pathRegistrationId)
                 VALUES ('s', '/Photos/2024', ?))", id);
  });
  // The last connection gone, the file holds every row.
  ASSERT_FALSE(std::filesystem::exists(file.string() + "-wal"));
  std::int64_t page = 0;
  {
    // `immutable=1` makes SQLite read the file without locks and without a log or shared-memory
    // file beside it, so looking up the page changes nothing.
    auto connection = Connection::open("file:" + file.string() + "?immutable=1", {.readonly = true});
    // The root page is where SQLite starts every read of the table, so damage there cuts off all
    // its rows.
    page = *connection->fetchOne<std::int64_t>("SELECT rootpage FROM sqlite_master WHERE name = 'importSources'");
  }
  {
    // Opening for input and output together keeps the existing content; output alone would empty
    // the file.
    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    // Pages are numbered from 1, so page 5 would start at byte 4 * 4096 = 16384. This counts on a
    // page size of 4096 bytes.
    out.seekp((page - 1) * 4096);
    out << std::string(4096, '\x5a');
  }

  // This opening finds the damage, sets the file aside and carries the readable rows over.
  const Database fresh = open();
  EXPECT_EQ(appliedNames(fresh), kMigrationNames);
  auto counts = fresh.read([](Connection& c) {
    std::vector<std::int64_t> counts;
    for (const char* table : {"pathRegistrations", "projectTemplates", "exportPresets", "transferPresets",
                              "transferPresetDestinations", "importSources", "lightroomCatalogRoots"})
      counts.push_back(*c.fetchOne<std::int64_t>(std::string("SELECT count(*) FROM ") + table));
    return counts;
  });
  // In the order of the tables above. The import source is lost with its page. The catalog root's
  // own page is intact, but its row names the lost source, so it goes too.
  EXPECT_EQ(counts, (std::vector<std::int64_t>{1, 1, 2, 1, 1, 0, 0}));
  // "Print" has a NULL folder and "Web" names the registration, so both kinds of row come over.
  EXPECT_EQ(fresh.read([](Connection& c) { return c.fetchAll<std::string>("SELECT name FROM exportPresets ORDER BY name"); }),
            (std::vector<std::string>{"Print", "Web"}));
  std::size_t kept = 0;
  // The text after "damaged-" is not fixed, so the file is found by the start of its name. Each
  // match adds 1.
  for (const auto& entry : std::filesystem::directory_iterator(temporary.path()))
    kept += entry.path().filename().string().starts_with("Settings.sqlite.damaged-");
  EXPECT_EQ(kept, 1u);
}

TEST(SettingsDatabase, ASupportFolderThatCannotBeMadeFailsBeforeAnythingIsOpened) {
  testing::TemporaryDirectory temporary;
  // A regular file stands where a folder is needed, so the support folder below it cannot be
  // created, whatever the user's rights.
  std::FILE* file = std::fopen((temporary.path() / "occupied").c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  inLiveSupportFolder(temporary.path() / "occupied" / "Pelora", [&] {
    // The question is answered with false, while asking for the location, which needs the folder,
    // throws.
    EXPECT_FALSE(settingsDatabaseExists());
    EXPECT_THROW(settingsDatabaseURL(), FileError);
    ::testing::internal::CaptureStdout();
    EXPECT_THROW(openSettingsDatabase(), FileError);
    // No output shows that the failure came before the line that announces the file.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  });
}

TEST(SettingsDatabase, OutsideTheLiveContextTheOpeningLeavesNoFileAtTheLocation) {
  testing::TemporaryDirectory temporary;
  auto file = temporary.path() / "Settings.sqlite";
  ::testing::internal::CaptureStdout();
  // Called without inLiveSupportFolder on purpose; the database still gets every migration.
  Database database = openSettingsDatabase(URL::fileURL(file.string(), false));
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(appliedNames(database), kMigrationNames);
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(SettingsDatabase, TheDefaultValueIsEmptyAndRefusesDoubleQuotedText) {
  Database database = dependency<SettingsDatabaseKey>();
  // No migration has run on the default value, so the table is missing and a test that forgets to
  // supply a database fails at its first query.
  EXPECT_THROW(database.read([](Connection& c) { return Select<PathRegistration>::all().fetchAll(c); }),
               DatabaseError);
  // By default SQLite may take an unknown double-quoted name for a string, which would turn a
  // misspelt column into text. Here it is an error.
  EXPECT_THROW(database.read([](Connection& c) { return c.fetchOne<std::string>("SELECT \"text\""); }),
               DatabaseError);
  // SQLite sets foreign keys for each connection, and they are commonly off by default, so the
  // setting is checked on the open connection.
  EXPECT_EQ(database.read([](Connection& c) { return c.fetchOne<int>("PRAGMA foreign_keys"); }), 1);
}

}  // namespace
}  // namespace pelora

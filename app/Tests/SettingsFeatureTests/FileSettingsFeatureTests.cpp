/*
 * Checks FileSettingsFeature, which sets the folder, path template and collision strategy of one
 * export preset, against a SQLite file. Choices go straight to the database, so most checks
 * re-read the row instead of looking at the state. The state catches up through deliver(), which
 * tests call between two choices when the second depends on the first. Folders live in path
 * registrations that presets share, and much of the checking is about when such a registration is
 * reused, kept or removed.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "Clocks/Scheduler.h"
#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "FeatureStoreTesting/TestStore.h"
#include "RootedPaths/RootedPaths.h"
#include "SettingsFeature/Export/FileSettingsFeature.h"
#include "SettingsTestDatabase.h"
#include "RevealInFileManager/RevealInFileManager.h"

namespace pelora {
namespace {

using FileF = FileSettingsFeature;

// The name becomes part of the SQL text, so pass literals. An empty table gives 0, not an empty
// result.
std::int64_t countFileRows(Database& database, const std::string& table) {
  return *database.read([&](Connection& c) { return c.fetchOne<std::int64_t>("SELECT count(*) FROM " + table); });
}

// The order of the members matters: file is constructed first, then database, whose initializer
// assigns file through a reference, then preset, which is written through the open database.
// Moving one of them would use a member before it exists.
class FileSettingsFeatureTest : public ::testing::Test {
 protected:
  // Observed queries fetch at once, so their results wait on the main queue
  // when a write returns.
  static Database immediateDatabase(std::filesystem::path& file) {
    DatabaseConfiguration configuration = settingsDatabaseConfiguration();
    configuration.observationExecutor = [](std::function<void()> job) { job(); };
    // A pool on a file: the re-fetch inside a write reads on its own connection.
    static int next = 0;
    const auto path = std::filesystem::temp_directory_path() /
                      ("file-settings-" + std::to_string(::getpid()) + "-" + std::to_string(next++) + ".sqlite");
    std::filesystem::remove(path);
    file = path;
    Database database = Database::openPool(path.string(), configuration);
    // Migrated before it is returned, because the initializer of preset writes to its tables at
    // once.
    settingsDatabaseMigrator().migrate(database);
    return database;
  }
  FileSettingsFeatureTest()
      : database(immediateDatabase(file)),
        preset(database.write([](Connection& c) { return createExportPreset(c, "Archival"); })) {}
  // The dependencies of every step: this database as the default one, on machine A.
  std::function<void(DependencyValues&)> prepare() {
    return [this](DependencyValues& values) {
      testing::TestMachine{}.install(values);
      values.set<DefaultDatabaseKey>(database);
      // Keeps the latest request instead of opening anything. An empty optional therefore means
      // that nothing was asked to be revealed.
      values.set<RevealInFileManagerKey>(RevealInFileManagerEffect{.handler = [this](std::vector<URL> urls) { revealed = urls; }});
    };
  }
  std::unique_ptr<TestStore<FileF>> makeStore() {
    // The state is given just the preset's id. Its configuration comes from the observed query,
    // which is why makeStore() delivers once before handing the store out.
    auto state = withDependencies(prepare(), [&] { return FileF::State(preset.id); });
    auto store = std::make_unique<TestStore<FileF>>(std::move(state), FileF{}, prepare());
    store->setExhaustivity(Exhaustivity::off);
    deliver(*store);  // the first configuration
    return store;
  }
  // Hands the configuration's new results to the state: they arrive on the
  // main queue of the context the state was made in.
  void deliver(TestStore<FileF>& store) {
    withDependencies(prepare(), [] { std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())->run(); });
    store.skipReceivedActions();
  }
  // Goes past the store, so it shows what was written even before a deliver(). The dereference
  // needs the row to exist, so the test that deletes the preset counts rows instead.
  ExportPreset reread() {
    return *database.read([&](Connection& c) { return findByKey<ExportPreset>(c, preset.id); });
  }
  // Wraps paths as the chooser's successful answer. A failure travels in the same action as an
  // exception pointer, as the last test shows.
  static FileF::fileImporterResult chosen(std::vector<std::string> paths) {
    std::vector<URL> urls;
    for (const auto& path : paths) urls.push_back(URL::fileURL(path, true));
    return FileF::fileImporterResult{{urls}};
  }

  // The database member is still open here, as members are destroyed after this body. POSIX allows
  // that: the names vanish at once and the data goes with the last open handle.
  ~FileSettingsFeatureTest() override {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
  }

  std::filesystem::path file;
  Database database;
  ExportPreset preset;
  std::optional<std::vector<URL>> revealed;
};

// Of A, B and C the registration records /Exports/A, and the other two are ignored without an
// issue being expected.
TEST_F(FileSettingsFeatureTest, OfSeveralChosenFoldersTheFirstCounts) {
  auto store = makeStore();
  store->send(FileF::chooseCustomFolderButtonTapped{}, [](FileF::State& s) { s.isDirectoryPickerPresented = true; });
  store->send(chosen({"/Exports/A", "/Exports/B", "/Exports/C"}), [](FileF::State& s) { s.isDirectoryPickerPresented = false; });
  const auto id = reread().rootPathRegistrationId;
  ASSERT_TRUE(id);
  const auto registration = database.read([&](Connection& c) { return findByKey<PathRegistration>(c, *id); });
  EXPECT_EQ(registration->originalUrl, RootURL::fromFileSystemPath("/Exports/A"));
}

// An empty list is no failure: the chooser closes, no registration is made and the row still
// equals the one the fixture created.
TEST_F(FileSettingsFeatureTest, AnEmptyChoiceOnlyClosesTheChooser) {
  auto store = makeStore();
  store->send(FileF::chooseCustomFolderButtonTapped{}, [](FileF::State& s) { s.isDirectoryPickerPresented = true; });
  store->send(chosen({}), [](FileF::State& s) { s.isDirectoryPickerPresented = false; });
  EXPECT_EQ(countFileRows(database, "pathRegistrations"), 0);
  EXPECT_EQ(reread(), preset);
}

// Folders are compared by location and not by spelling, so "/Exports/" counts as the current
// "/Exports" and the registration keeps its id. Without that check each repeated choice would
// register the folder anew.
TEST_F(FileSettingsFeatureTest, TheCurrentFolderAgainWritesNothingAndAnotherReplacesIt) {
  auto store = makeStore();
  store->send(chosen({"/Exports"}));
  const auto first = reread().rootPathRegistrationId;
  ASSERT_TRUE(first);
  deliver(*store);
  store->send(chosen({"/Exports/"}));
  EXPECT_EQ(reread().rootPathRegistrationId, first);
  EXPECT_EQ(countFileRows(database, "pathRegistrations"), 1);

  // A registration this machine has no binding for compares by its original URL.
  database.write([](Connection& c) { c.execute("DELETE FROM pathBindings"); });
  deliver(*store);
  store->send(chosen({"/Exports"}));
  EXPECT_EQ(reread().rootPathRegistrationId, first);
  deliver(*store);
  // A different folder gets a new registration, and the old one is removed because no preset
  // refers to it any more, so the count stays 1 instead of rising to 2. The one binding is the new
  // folder's, since the others were deleted above.
  store->send(chosen({"/Elsewhere"}));
  EXPECT_NE(reread().rootPathRegistrationId, first);
  EXPECT_EQ(countFileRows(database, "pathRegistrations"), 1);  // the old one was unused
  EXPECT_EQ(countFileRows(database, "pathBindings"), 1);
}

// A second preset refers to the same registration, so changing the first one's folder must not
// remove it. The old registration and the one for /Elsewhere make 2.
TEST_F(FileSettingsFeatureTest, ARegistrationStillInUseSurvivesAFolderChange) {
  auto store = makeStore();
  store->send(chosen({"/Exports"}));
  const auto first = reread().rootPathRegistrationId;
  database.write([&](Connection& c) {
    insertReturning(c, ExportPreset::Draft{.name = "Other", .rootPathRegistrationId = first});
  });
  deliver(*store);
  store->send(chosen({"/Elsewhere"}));
  EXPECT_EQ(countFileRows(database, "pathRegistrations"), 2);
}

// Clearing is tried first with no folder set, where there is nothing to undo, and then after a
// choice, where the registration is left unused and goes too.
TEST_F(FileSettingsFeatureTest, OrganizingInProjectsClearsTheFolderAndDeletesNothingElse) {
  auto store = makeStore();
  store->send(FileF::chooseProjectFolderButtonTapped{});
  EXPECT_EQ(reread().rootPathRegistrationId, std::nullopt);
  deliver(*store);
  store->send(chosen({"/Exports"}));
  deliver(*store);
  store->send(FileF::chooseProjectFolderButtonTapped{});
  EXPECT_EQ(reread().rootPathRegistrationId, std::nullopt);
  EXPECT_EQ(countFileRows(database, "pathRegistrations"), 0);
}

// A new preset starts with the template and strategy checked first. Afterwards the row is read
// before the delivery and the state after it, so both the write and its way back are covered.
TEST_F(FileSettingsFeatureTest, NamingAndStrategiesAreStoredAsGiven) {
  auto store = makeStore();
  EXPECT_EQ(store->state().filePath(), "{preset}/{filename}.{ext}");
  EXPECT_EQ(store->state().collisionStrategy(), CollisionStrategy::autoSuffix);
  store->send(FileF::filePathChanged{""});
  store->send(FileF::collisionStrategyChanged{CollisionStrategy::overwrite});
  EXPECT_EQ(reread().relativePathTemplate, ExportPathTemplate{""});
  EXPECT_EQ(reread().collisionStrategy, CollisionStrategy::overwrite);
  deliver(*store);
  EXPECT_EQ(store->state().filePath(), "");
  EXPECT_EQ(store->state().collisionStrategy(), CollisionStrategy::overwrite);
}

// Without a folder of its own the preset has nothing to reveal, so the handler must not be called
// at all.
TEST_F(FileSettingsFeatureTest, RevealInFileManagerRevealsTheFolderAndNothingInProjects) {
  auto store = makeStore();
  store->send(FileF::revealInFileManagerButtonTapped{});
  EXPECT_FALSE(revealed);
  store->send(chosen({"/Exports"}));
  deliver(*store);
  store->send(FileF::revealInFileManagerButtonTapped{});
  ASSERT_TRUE(revealed);
  EXPECT_EQ(revealed->front().fileSystemPath(), "/Exports");
}

// The store outlives its row and still holds the id. No action may bring the preset back, and
// choosing a folder must not leave a registration that nothing refers to.
TEST_F(FileSettingsFeatureTest, ADeletedRowMakesEveryChoiceDoNothing) {
  auto store = makeStore();
  database.write([&](Connection& c) { deleteExportPreset(c, preset); });
  deliver(*store);
  store->send(chosen({"/Exports"}));
  store->send(FileF::chooseProjectFolderButtonTapped{});
  store->send(FileF::revealInFileManagerButtonTapped{});
  store->send(FileF::filePathChanged{"{filename}"});
  EXPECT_EQ(countFileRows(database, "pathRegistrations"), 0);
  EXPECT_EQ(countFileRows(database, "exportPresets"), 0);
  EXPECT_FALSE(revealed);
}

// Covers two origins of failure, an error handed over by the chooser and an error from the
// database, which the dropped table provokes.
TEST_F(FileSettingsFeatureTest, FailuresAreRuntimeIssuesNamingTheFeature) {
  auto store = makeStore();
  {
    // The block ends this expectation before the next one starts, so each counts its own issue.
    ExpectedIssues expected("SettingsFeature/FileSettingsFeature");
    store->send(FileF::fileImporterResult{{std::make_exception_ptr(std::runtime_error("no access"))}});
    EXPECT_EQ(expected.matched(), 1);
  }
  database.write([](Connection& c) { c.execute("DROP TABLE exportPresets"); });
  {
    ExpectedIssues expected("SettingsFeature/FileSettingsFeature");
    store->send(FileF::filePathChanged{"x"});
    EXPECT_EQ(expected.matched(), 1);
  }
  deliver(*store);
}

}  // namespace
}  // namespace pelora

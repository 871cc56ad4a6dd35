// The first run as a newcomer goes through it, in the real executable
// started as a process of its own: the buttons are pressed by a plugin
// loaded into it (WidgetDriver/), and what the run left is read back from
// the disk afterwards, in this process.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Database/Connection.h"
#include "Database/Database.h"
#include "JourneySupport.h"
#include "ImportEngineFixtures/ImportEngineFixtures.h"
#include "LegacyDocumentFixtures/LegacyDocumentFixtures.h"
#include "ProjectModel/Schema/ProjectDatabase.h"
#include "TestSupport/TestSupport.h"
#include "WidgetDriver/DriverSteps.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

using journey::AppRun;

std::string readFile(const fs::path& path) {
  std::ifstream file(path);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

AppRun runApplication(const fs::path& home, const std::vector<std::string>& steps, const std::string& arguments = "",
                      const std::string& environment = "") {
  return journey::runWithDriver(PELORA_APP_PATH, PELORA_DRIVER_PLUGINS, home, steps, arguments, environment);
}

// What a project's database says of itself: its integrity and the
// migrations it records that this build does not know.
struct DatabaseFacts {
  std::string integrity;
  std::vector<std::string> unknownMigrations;
  std::size_t recordedMigrations = 0;
};

DatabaseFacts facts(const fs::path& file) {
  const Database database = Database::openSingle(file.string());
  DatabaseFacts facts;
  facts.integrity = journey::integrity(database);
  const auto& known = projectDatabaseMigrator().identifiers();
  const auto recorded = database.read(
      [](Connection& c) { return c.fetchAll<std::string>("SELECT identifier FROM appliedMigrations"); });
  facts.recordedMigrations = recorded.size();
  for (const auto& identifier : recorded) {
    if (std::find(known.begin(), known.end(), identifier) == known.end()) facts.unknownMigrations.push_back(identifier);
  }
  return facts;
}

// A home as a new installation finds it; the lens data comes from a server
// on the loopback that refuses it.
void writeNewInstallationPreferences(const fs::path& home, const std::string& lensRepository) {
  fs::create_directories(home / "config" / "Pelora");
  std::ofstream(home / "config" / "Pelora" / "preferences.json")
      << nlohmann::json{{"lensfunRepositoryURL", lensRepository}, {"openTransferWhenCameraCardDetected", false}}
             .dump();
}

// The finished step's button, and what the newcomer does next to have a
// project before them.
struct FinishingWay {
  const char* button;
  std::vector<std::string> next;
};

void PrintTo(const FinishingWay& way, std::ostream* out) { *out << way.button; }

class FirstRunJourney : public ::testing::TestWithParam<FinishingWay> {};

// Continue (the lens data download fails, its alert is answered), Skip the
// sources, then a button of the finished step: the application must stay
// and show the next window (the new project, or the projects window and
// then a new project made there); a second process opens the project again.
TEST_P(FirstRunJourney, EndsInAProjectThatOpensAgain) {
  testing::TemporaryDirectory temporary;
  const fs::path home = temporary.path();
  journey::RefusingServer lensServer;
  writeNewInstallationPreferences(home, lensServer.address() + "/lensfun");

  std::vector<std::string> steps = journey::refusedLensDownloadSteps();
  steps.insert(steps.end(), {"click skipButton", "show createProjectButton", std::string("click ") + GetParam().button});
  steps.insert(steps.end(), GetParam().next.begin(), GetParam().next.end());
  steps.insert(steps.end(), {"show ProjectView", "wait 1500", "show ProjectView", "quit"});
  const AppRun first = runApplication(home, steps);
  ASSERT_TRUE(first.finished()) << "the application ended before the journey did: " << describe(first);
  EXPECT_EQ(first.exitCode(), 0) << describe(first);
  EXPECT_EQ(first.output.find("Unimplemented"), std::string::npos) << describe(first);

  const auto databases = journey::projectDatabases(home);
  ASSERT_EQ(databases.size(), 1u) << describe(first);
  const DatabaseFacts made = facts(databases[0]);
  EXPECT_EQ(made.integrity, "ok");
  EXPECT_TRUE(made.unknownMigrations.empty()) << ::testing::PrintToString(made.unknownMigrations);
  EXPECT_EQ(made.recordedMigrations, projectDatabaseMigrator().identifiers().size());

  // The project folder holds the package; the second process opens it by
  // its folder as the desktop would, and shows it rather than an error.
  const fs::path projectFolder = databases[0].parent_path().parent_path();
  const AppRun second = runApplication(home, {"show ProjectView", "wait 1000", "show ProjectView", "quit"},
                                    "'" + projectFolder.string() + "'");
  ASSERT_TRUE(second.finished()) << describe(second);
  EXPECT_EQ(second.exitCode(), 0) << describe(second);
  EXPECT_EQ(second.output.find("newer version"), std::string::npos) << describe(second);
  const DatabaseFacts reopened = facts(databases[0]);
  EXPECT_EQ(reopened.integrity, "ok");
  EXPECT_TRUE(reopened.unknownMigrations.empty()) << ::testing::PrintToString(reopened.unknownMigrations);
  EXPECT_EQ(reopened.recordedMigrations, projectDatabaseMigrator().identifiers().size());
}

// A folder handed to the very first launch (a file manager's "Open With"):
// the launch sets up the default projects folder while the folder is taken
// up, and the folder's photos land in a new project there, at every launch,
// never behind an alert that asks for a projects folder.
TEST(FirstRunJourneyFolder, AFolderHandedToTheFirstLaunchIsImportedEveryTime) {
  constexpr int kLaunches = 4;
  for (int launch = 0; launch < kLaunches; ++launch) {
    SCOPED_TRACE("launch " + std::to_string(launch + 1));
    testing::TemporaryDirectory temporary;
    const fs::path home = temporary.path() / "home";
    journey::RefusingServer lensServer;
    writeNewInstallationPreferences(home, lensServer.address() + "/lensfun");
    // The application adds no photos from the temporary folders (where the
    // test's own folder lies): the card folder lies in shared memory, made
    // and removed here.
    std::string pattern = "/dev/shm/pelora-card-XXXXXX";
    if (!fs::is_directory("/dev/shm") || ::mkdtemp(pattern.data()) == nullptr)
      GTEST_SKIP() << "no folder outside the temporary folders can be made";
    struct Removed {
      fs::path path;
      ~Removed() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
      }
    } card{pattern};
    const fs::path folder = card.path / "Card";
    fs::create_directories(folder);
    testing::writeImportJPEG(folder / "IMG_0001.JPG", 64, 48, 1);
    testing::writeImportJPEG(folder / "IMG_0002.JPG", 64, 48, 2);

    const AppRun run = runApplication(home, {"show ProjectView", "noalert", "wait 3000", "noalert", "quit"},
                                      "'" + folder.string() + "'");
    ASSERT_TRUE(run.finished()) << describe(run);
    EXPECT_EQ(run.exitCode(), 0) << describe(run);
    EXPECT_EQ(run.output.find("no config"), std::string::npos) << describe(run);
    const auto databases = journey::projectDatabases(home);
    ASSERT_EQ(databases.size(), 1u) << describe(run);
    const Database database = Database::openSingle(databases[0].string());
    const auto items = database.read(
        [](Connection& c) { return c.fetchOne<std::int64_t>("SELECT count(*) FROM importItems").value_or(0); });
    EXPECT_EQ(items, 2) << describe(run);
  }
}

// Photos written by the earliest releases, to be upgraded row by row when
// the project opens next: their import items and edits at data version 0.
void addLegacyPhotos(const fs::path& databaseFile, std::int64_t photos, const std::string& folderName) {
  const Database database = Database::openSingle(databaseFile.string());
  database.write([&](Connection& c) {
    const auto project = c.fetchOne<std::int64_t>("SELECT id FROM projects LIMIT 1").value_or(1);
    c.execute("INSERT INTO imports (projectId, status, request) VALUES (?, 'completed', '{}')", project);
    const auto batch = c.lastInsertedRowID();
    c.execute("INSERT INTO importFolders (projectId, rootUrl) VALUES (?, ?)", project,
              "file:///home/photographer/Pictures/" + folderName + "/");
    const auto folder = c.lastInsertedRowID();
    using pelora::testing::LegacyDocumentKind;
    for (std::int64_t i = 1; i <= photos; ++i) {
      const auto seed = static_cast<std::uint64_t>(i);
      c.execute(
          "INSERT INTO importItems (importBatchId, importFolderId, relativeUrl, contentType, dataVersion)"
          " VALUES (?, ?, ?, 'com.nikon.raw-image', 0)",
          batch, folder, "DSC_" + std::to_string(i) + ".NEF");
      const auto item = c.lastInsertedRowID();
      c.execute("INSERT INTO projectItems (projectId) VALUES (?)", project);
      const auto projectItem = c.lastInsertedRowID();
      c.execute("INSERT INTO projectImages (importItemId, projectItemId) VALUES (?, ?)", item, projectItem);
      const auto image = c.lastInsertedRowID();
      c.execute("UPDATE projectItems SET primaryImageId = ? WHERE id = ?", image, projectItem);
      c.execute(
          "INSERT INTO projectEdits (projectImageId, status, dataVersion, _pipelineInputsDocument,"
          " _pipelineImageDocument, _pipelineLookDocument) VALUES (?, 'current', 0, ?, ?, ?)",
          image, pelora::testing::randomLegacyStoredRoot(LegacyDocumentKind::inputs, seed).text,
          pelora::testing::randomLegacyStoredRoot(LegacyDocumentKind::imageGraph, seed).text,
          pelora::testing::randomLegacyStoredRoot(LegacyDocumentKind::look, seed).text);
    }
  });
}

std::int64_t count(const fs::path& databaseFile, const std::string& query) {
  const Database database = Database::openSingle(databaseFile.string());
  return database.read([&](Connection& c) { return c.fetchOne<std::int64_t>(query).value_or(-1); });
}

// Quitting while the project's data is upgraded, by the menu or by a
// termination signal: the application ends (the upgrade stops between
// steps), the project is whole, and it opens again, the upgrade going on
// from where it stopped.
TEST(FirstRunJourneyQuit, QuittingWhileTheProjectMigratesLeavesItWhole) {
  testing::TemporaryDirectory temporary;
  const fs::path home = temporary.path();
  journey::RefusingServer lensServer;
  writeNewInstallationPreferences(home, lensServer.address() + "/lensfun");
  std::vector<std::string> steps = journey::refusedLensDownloadSteps();
  steps.insert(steps.end(),
               {"click skipButton", "show createProjectButton", "click createProjectButton", "show ProjectView", "quit"});
  const AppRun first = runApplication(home, steps);
  ASSERT_TRUE(first.finished()) << describe(first);
  const auto databases = journey::projectDatabases(home);
  ASSERT_EQ(databases.size(), 1u) << describe(first);
  const fs::path file = databases[0];
  const fs::path projectFolder = file.parent_path().parent_path();
  const std::string legacyEdits = "SELECT count(*) FROM projectEdits WHERE dataVersion = 0";
  constexpr std::int64_t photos = 3000;
  std::int64_t total = 0;
  std::int64_t left = 0;
  // The menu's Quit, and a termination signal (the session ending).
  for (const char* ending : {"quit", "terminate"}) {
    SCOPED_TRACE(ending);
    addLegacyPhotos(file, photos, ending);
    total += photos;
    ASSERT_EQ(count(file, legacyEdits), left + photos);
    const AppRun quitting =
        runApplication(home, {"show migratingLabel", ending}, "'" + projectFolder.string() + "'");
    ASSERT_TRUE(quitting.finished()) << "the migration never showed: " << describe(quitting);
    EXPECT_EQ(quitting.exitCode(), 0) << describe(quitting);
    EXPECT_EQ(quitting.output.find("were still running at"), std::string::npos) << describe(quitting);
    const DatabaseFacts cut = facts(file);
    EXPECT_EQ(cut.integrity, "ok");
    EXPECT_TRUE(cut.unknownMigrations.empty()) << ::testing::PrintToString(cut.unknownMigrations);
    EXPECT_EQ(count(file, "SELECT count(*) FROM projectEdits"), total);
    EXPECT_EQ(count(file, "SELECT count(*) FROM importItems"), total);
    left = count(file, legacyEdits);
    EXPECT_GT(left, 0) << "the upgrade was not cut short; the test shows nothing";
  }

  const AppRun reopened = runApplication(home, {"show ProjectView", "quit"}, "'" + projectFolder.string() + "'");
  ASSERT_TRUE(reopened.finished()) << describe(reopened);
  EXPECT_EQ(reopened.exitCode(), 0) << describe(reopened);
  EXPECT_EQ(facts(file).integrity, "ok");
  EXPECT_LT(count(file, legacyEdits), left);
  EXPECT_EQ(count(file, "SELECT count(*) FROM projectEdits"), total);
}

// A termination signal while the main thread is held by a long job: the
// event loop, which would take the quit up, does not run for a minute, and
// the process ends by the signal's own deadline instead, well before.
TEST(FirstRunJourneyQuit, ATerminationSignalEndsTheProcessWhileTheMainThreadIsBusy) {
  testing::TemporaryDirectory temporary;
  const fs::path home = temporary.path();
  journey::RefusingServer lensServer;
  writeNewInstallationPreferences(home, lensServer.address() + "/lensfun");
  const AppRun run = runApplication(home, {"wait 500", "terminate-busy 60000"});
  ASSERT_TRUE(run.finished()) << describe(run);
  EXPECT_EQ(run.exitCode(), EXIT_FAILURE) << describe(run);
  EXPECT_NE(run.output.find("did not end in time"), std::string::npos) << describe(run);
  EXPECT_EQ(run.output.find("Application terminated"), std::string::npos) << describe(run);
}

// The same with a project window open, which keeps a folder of its own in
// the temporary folder: the process ends past every destructor, and still
// leaves nothing there.
TEST(FirstRunJourneyQuit, AProcessEndedByTheSignalsDeadlineLeavesNothingInTheTemporaryFolder) {
  testing::TemporaryDirectory temporary;
  const fs::path home = temporary.path();
  const fs::path temporaryFolder = home / "tmp";
  fs::create_directories(temporaryFolder);
  journey::RefusingServer lensServer;
  writeNewInstallationPreferences(home, lensServer.address() + "/lensfun");
  std::vector<std::string> steps = journey::refusedLensDownloadSteps();
  steps.insert(steps.end(), {"click skipButton", "show createProjectButton", "click createProjectButton",
                             "show ProjectView", "wait 500", "terminate-busy 60000"});
  const AppRun run = runApplication(home, steps, "", "TMPDIR='" + temporaryFolder.string() + "'");
  ASSERT_TRUE(run.finished()) << describe(run);
  EXPECT_EQ(run.exitCode(), EXIT_FAILURE) << describe(run);
  EXPECT_NE(run.output.find("did not end in time"), std::string::npos) << describe(run);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(temporaryFolder)) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{}) << describe(run);
}

INSTANTIATE_TEST_SUITE_P(FinishedStepButtons, FirstRunJourney,
                         ::testing::Values(FinishingWay{"createProjectButton", {}},
                                           FinishingWay{"skipButton", {"window Projects", "wait 1500",
                                                                       "window Projects", "key Ctrl+N"}}),
                         [](const auto& info) { return std::string(info.param.button); });

}  // namespace
}  // namespace pelora

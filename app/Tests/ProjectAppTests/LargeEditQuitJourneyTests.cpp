// An edit of a large selection, and the application quit at once by its
// Quit shortcut or by a termination signal, before the writer has stored
// the edit: after the quit the edit is in the project, or the quit said it
// could not be written. The real executable runs as a process of its own,
// driven by the widget driver (WidgetDriver/), on a project of 100,000
// photos, every one selected.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Database/Connection.h"
#include "Database/Database.h"
#include "Database/JSONColumn.h"
#include "JourneySupport.h"
#include "LargeProjectFixture/LargeProjectFixture.h"
#include "ProjectModel/Browsing/SidebarItemID.h"
#include "RecentUpdateCheck.h"
#include "TestSupport/TestSupport.h"
#include "WidgetDriver/DriverSteps.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using journey::AppRun;

std::int64_t count(const Database& database, const std::string& sql) {
  return database.read([&](Connection& c) { return c.fetchOne<std::int64_t>(sql).value_or(-1); });
}

// The photos a selection of every photo edits: those All Photos shows,
// which leaves the rejected ones out.
constexpr const char* kShown = "SELECT count(*) FROM projectItems WHERE rating IS NOT -1";

// One edit of the whole selection: the menu item whose shortcut is pressed
// (or that is chosen), the steps that make it, the undo step the window
// registers, the project made ready for it, and whether it is stored.
struct Edit {
  std::string name;
  std::string item;
  std::vector<std::string> steps;
  std::string step;
  std::function<void(const Database&)> prepare;
  std::function<bool(const Database&)> stored;
};

const Edit kRating{"rating", "\u2605\u2605\u2605\u2605\u2605", {"key 5"}, "\u2605\u2605\u2605\u2605\u2605", {},
                   [](const Database& project) {
                     return count(project, "SELECT count(*) FROM projectItems WHERE rating = 5") == count(project, kShown);
                   }};

// Look 1 of the project's looks, by its shortcut (Ctrl+1 while the number
// row rates).
const Edit kLook{"look", "Avila", {"key Ctrl+1"}, "Set Look", {}, [](const Database& project) {
                   return count(project,
                                "SELECT count(*) FROM projectEdits JOIN projectItems ON projectItems.primaryImageId = "
                                "projectEdits.projectImageId WHERE projectEdits.status = 'current' AND "
                                "projectEdits.lookId = 1 AND projectItems.rating IS NOT -1") == count(project, kShown);
                 }};

// Every photo in the group "Keepers", shown in the sidebar; the group's
// shown photos removed from it.
const Edit kGroupRemoval{"group", "Remove from Group", {"menu Remove from Group"}, "Remove from Keepers",
                         [](const Database& project) {
                           project.write([](Connection& c) {
                             c.execute("INSERT INTO projectGroups (projectId, name, position) VALUES (1, 'Keepers', 0)");
                             const auto group = c.lastInsertedRowID();
                             c.execute("INSERT INTO projectGroupsItems SELECT ?, id FROM projectItems", group);
                             c.execute("UPDATE projects SET sidebarItemId = ? WHERE id = 1",
                                       encodeColumnJSON(SidebarItemID::group(group)));
                           });
                         },
                         [](const Database& project) {
                           return count(project, "SELECT count(*) FROM projectGroupsItems") ==
                                  count(project, "SELECT count(*) FROM projectItems WHERE rating = -1");
                         }};

struct Ending {
  std::string name;
  std::string step;
};
const Ending kQuitShortcut{"Ctrl+Q", "key Ctrl+Q"};
const Ending kSignal{"SIGTERM", "terminate"};

struct Case {
  const Edit* edit;
  const Ending* ending;
  // Time between the edit and the quit: none (the driver's next turn), or
  // a wait step.
  std::optional<std::string> pause;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.edit->name << " then " << c.ending->name << (c.pause ? " after " + *c.pause : "");
}

// The large project, written once for the whole run: its photos are
// written once, and each case gets a copy of the package. Under CTest one
// project serves every case's process (PELORA_LARGE_EDIT_QUIT_PROJECT, the
// folder its set-up test wrote, with every photo selected): nine copies of
// its 900 MB at once would fill a small disk.
class LargeEditQuit : public ::testing::TestWithParam<Case> {
 protected:
  static void SetUpTestSuite() {
    if (const char* written = std::getenv("PELORA_LARGE_EDIT_QUIT_PROJECT"); written && *written) {
      package_ = fs::path(written) / "Large.peloraproject";
      if (!fs::is_regular_file(package_ / "Project.sqlite"))
        throw std::runtime_error("the run's large project is not at " + package_.string());
      return;
    }
    fixture_ = std::make_unique<testing::TemporaryDirectory>();
    testing::LargeProjectOptions options;
    options.allSelected = true;
    package_ = testing::writeLargeProject(fixture_->path(), "Large", options).package;
  }
  static void TearDownTestSuite() { fixture_.reset(); }

  // A home that went through its first run, with a copy of the project.
  fs::path prepareHome(const fs::path& home, const std::function<void(const Database&)>& prepare) {
    fs::create_directories(home / "config" / "Pelora");
    std::ofstream(home / "config" / "Pelora" / "preferences.json")
        << nlohmann::json{{"onboardingPending", false}, {"openTransferWhenCameraCardDetected", false}}.dump();
    endtoend::recordRecentUpdateCheck(home);
    const fs::path copy = home / "Projects" / "Large.peloraproject";
    fs::create_directories(copy.parent_path());
    fs::copy(package_, copy, fs::copy_options::recursive);
    if (prepare) prepare(Database::openSingle((copy / "Project.sqlite").string()));
    return copy;
  }

  static AppRun run(const fs::path& home, const fs::path& package, const std::vector<std::string>& steps) {
    return journey::runWithDriver(PELORA_APP_PATH, PELORA_DRIVER_PLUGINS, home, steps, "'" + package.string() + "'");
  }

  static std::unique_ptr<testing::TemporaryDirectory> fixture_;
  static fs::path package_;
};

std::unique_ptr<testing::TemporaryDirectory> LargeEditQuit::fixture_;
fs::path LargeEditQuit::package_;

bool saidUnwritten(const AppRun& run, const std::string& step) {
  return run.output.find("Quitting before \u201c" + step + "\u201d") != std::string::npos;
}

TEST_P(LargeEditQuit, TheEditIsStoredOrTheQuitSaysItCouldNotBe) {
  const Case& c = GetParam();
  testing::TemporaryDirectory temporary;
  const fs::path home = temporary.path();
  const fs::path package = prepareHome(home, c.edit->prepare);
  {
    const Database before = Database::openSingle((package / "Project.sqlite").string());
    ASSERT_FALSE(c.edit->stored(before)) << "the project holds the edit already";
  }
  std::vector<std::string> steps{"show PhotoGridCollection", "enabled " + c.edit->item};
  steps.insert(steps.end(), c.edit->steps.begin(), c.edit->steps.end());
  if (c.pause) steps.push_back(*c.pause);
  steps.push_back(c.ending->step);
  const AppRun first = run(home, package, steps);
  ASSERT_TRUE(first.finished()) << describe(first);
  EXPECT_EQ(first.exitCode(), 0) << describe(first);
  // The window took the edit.
  ASSERT_NE(first.output.find("SQLiteUndo state after register \"" + c.edit->step + "\""), std::string::npos)
      << describe(first);

  const Database project = Database::openSingle((package / "Project.sqlite").string());
  EXPECT_EQ(journey::integrity(project), "ok");
  EXPECT_TRUE(c.edit->stored(project) || saidUnwritten(first, c.edit->step))
      << "the edit is lost without a word: " << describe(first);
}

INSTANTIATE_TEST_SUITE_P(
    AfterTheEdit, LargeEditQuit,
    ::testing::Values(Case{&kRating, &kQuitShortcut, std::nullopt}, Case{&kRating, &kQuitShortcut, "wait 300"},
                      Case{&kRating, &kSignal, std::nullopt}, Case{&kRating, &kSignal, "wait 300"},
                      Case{&kLook, &kQuitShortcut, std::nullopt}, Case{&kLook, &kSignal, std::nullopt},
                      Case{&kGroupRemoval, &kQuitShortcut, std::nullopt}, Case{&kGroupRemoval, &kSignal, std::nullopt}),
    [](const ::testing::TestParamInfo<Case>& info) {
      std::string name = info.param.edit->name + "_" + (info.param.ending == &kSignal ? "SIGTERM" : "CtrlQ");
      if (info.param.pause) name += "_AfterAPause";
      return name;
    });

// The project's file held by another program's write until after the quit
// (by its Quit shortcut or a termination signal): the rating cannot be
// stored, and the quit says so rather than ending without a word (the
// write's own failure, or the quit's end of the wait), and still ends.
TEST_F(LargeEditQuit, ARatingThatCannotBeWrittenBeforeTheQuitIsSaid) {
  for (const Ending* quit : {&kSignal, &kQuitShortcut}) {
    SCOPED_TRACE(quit->name);
    testing::TemporaryDirectory temporary;
    const fs::path home = temporary.path();
    const fs::path package = prepareHome(home, {});
    const fs::path steps = home / "driver-steps.txt";
    AppRun first;
    std::thread application([&] {
      first = run(home, package,
                  {"show PhotoGridCollection", "enabled " + kRating.item, "await locked", "key 5", quit->step});
    });
    // Should taking the lock fail, the driver still goes on and the
    // application is waited for before the test ends.
    struct Ending {
      const fs::path& steps;
      std::thread& application;
      ~Ending() {
        journey::releaseDriver(steps, "locked");
        if (application.joinable()) application.join();
      }
    } ending{steps, application};
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    auto reached = [&] {
      for (const auto& line : journey::driverLog(steps))
        if (line == "done enabled " + kRating.item) return true;
      return false;
    };
    while (!reached() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
    // The application may be writing as the lock is asked for (its proxies,
    // its window's state): the lock waits for that write.
    ConnectionOptions options;
    options.busyTimeout = 60s;
    auto holder = Connection::open((package / "Project.sqlite").string(), options);
    holder->execute("BEGIN IMMEDIATE");
    journey::releaseDriver(steps, "locked");
    application.join();
    holder->execute("ROLLBACK");
    ASSERT_TRUE(first.finished()) << describe(first);
    EXPECT_EQ(first.exitCode(), 0) << describe(first);
    const Database project = Database::openSingle((package / "Project.sqlite").string());
    EXPECT_FALSE(kRating.stored(project));
    EXPECT_TRUE(saidUnwritten(first, kRating.step) ||
                first.output.find("Setting the rating failed") != std::string::npos)
        << describe(first);
  }
}

}  // namespace
}  // namespace pelora

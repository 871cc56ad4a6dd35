// A launch that finds the application's own databases damaged (a header
// zeroed, a file cut in half by an interrupted copy, a page of noise, a FIFO,
// a folder or a text file in a file's place), or that this user may not use
// (another user's, read-only), goes on: the projects window shows, an alert
// names each file kept aside, and the next launch is clean. A project whose
// database is damaged opens with what SQLite still reads of it.
// The real executable runs as a process of its own; a plugin loaded into it
// (WidgetDriver/) looks at its windows and answers the alert.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Database/Connection.h"
#include "Database/Database.h"
#include "DatabaseFileDamage/DatabaseFileDamage.h"
#include "RecentUpdateCheck.h"
#include "TestSupport/FileModes.h"
#include "TestSupport/TestSupport.h"
#include "WidgetDriver/DriverSteps.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

using journey::AppRun;

using testing::fileBytes;

// Runs the executable with its folders inside `home`, the driver working
// through `steps`, with `arguments` on its command line; the update feed is
// left alone.
AppRun runApplication(const fs::path& home, const std::vector<std::string>& steps, const std::string& arguments = "") {
  endtoend::recordRecentUpdateCheck(home);
  return journey::runWithDriver(PELORA_APP_PATH, PELORA_DRIVER_PLUGINS, home, steps, arguments);
}

// Makes `home` one in which the application ran once, as a photographer's
// is: its three databases written and closed (their -wal checkpointed into
// them), the first run no longer owed, its projects folder inside it.
void runOnce(const fs::path& home) {
  const AppRun first = runApplication(home, {"quit"});
  EXPECT_EQ(first.exitCode(), 0) << describe(first);
  for (const char* name : {"Settings.sqlite", "Catalog.sqlite", "Transfer.sqlite"}) {
    // The last connection to close checkpoints the file and removes its -wal.
    Database::openSingle((home / "data" / "Pelora" / name).string())
        .read([](Connection& c) { return c.fetchOne<std::int64_t>("SELECT count(*) FROM sqlite_master"); });
    EXPECT_FALSE(fs::exists(home / "data" / "Pelora" / (std::string(name) + "-wal"))) << name;
  }
  const fs::path preferencesFile = home / "config" / "Pelora" / "preferences.json";
  nlohmann::json preferences = nlohmann::json::parse(fileBytes(preferencesFile), nullptr, false);
  EXPECT_TRUE(preferences.is_object()) << fileBytes(preferencesFile);
  preferences["onboardingPending"] = false;
  std::ofstream(preferencesFile, std::ios::trunc) << preferences.dump();
}

// One such home for the cases that copy its databases.
const fs::path& usedHome() {
  static testing::TemporaryDirectory home;
  static const bool made = [] {
    runOnce(home.path());
    return true;
  }();
  (void)made;
  return home.path();
}

enum class Damage { headerZeroed, half, noise, fifo, folder, text };

void damage(const fs::path& file, Damage kind) {
  switch (kind) {
    case Damage::headerZeroed: testing::overwriteBytes(file, 0, std::string(100, '\0')); return;
    case Damage::half: fs::resize_file(file, fs::file_size(file) / 2); return;
    // The second page: the first table's.
    case Damage::noise: testing::overwritePage(file, 2, 5); return;
    case Damage::fifo:
      fs::remove(file);
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
      return;
    case Damage::folder:
      fs::remove(file);
      fs::create_directories(file / "inside");
      return;
    case Damage::text: std::ofstream(file, std::ios::trunc) << "Settings\n========\nprojects: ~/Pictures\n"; return;
  }
}

// The items of the data folder set aside.
std::vector<fs::path> keptItems(const fs::path& home) {
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(home / "data" / "Pelora"))
    if (entry.path().filename().string().find(".damaged-") != std::string::npos) kept.push_back(entry.path());
  std::sort(kept.begin(), kept.end());
  return kept;
}

struct Case {
  std::string name;
  std::map<std::string, Damage> damaged;  // by file name
};

TEST(DamagedDatabasesJourney, EachDamagedDatabaseIsKeptAsideNamedInOneAlertAndTheNextLaunchIsClean) {
  const fs::path& used = usedHome();
  ASSERT_FALSE(HasFailure());
  const std::vector<Case> cases{
      {"settings with its header zeroed", {{"Settings.sqlite", Damage::headerZeroed}}},
      {"settings cut in half", {{"Settings.sqlite", Damage::half}}},
      {"a catalog with a page of noise", {{"Catalog.sqlite", Damage::noise}}},
      {"a FIFO in the settings' place", {{"Settings.sqlite", Damage::fifo}}},
      {"a folder in the ledger's place", {{"Transfer.sqlite", Damage::folder}}},
      {"a text file in the catalog's place", {{"Catalog.sqlite", Damage::text}}},
      {"all three at once",
       {{"Settings.sqlite", Damage::half}, {"Catalog.sqlite", Damage::noise}, {"Transfer.sqlite", Damage::text}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TemporaryDirectory temporary;
    const fs::path home = temporary.path();
    for (const char* folder : {"data", "config", "state"}) fs::copy(used / folder, home / folder, fs::copy_options::recursive);
    const fs::path support = home / "data" / "Pelora";
    std::map<std::string, std::string> bytes;
    std::string alert;
    for (const auto& [name, kind] : c.damaged) {
      damage(support / name, kind);
      if (fs::is_regular_file(support / name)) bytes[name] = fileBytes(support / name);
      alert += (alert.empty() ? "" : " | ") + (support / name).string() + ".damaged-";
    }

    const AppRun damaged = runApplication(home, {"show Projects", "alert " + alert, "quit"});
    ASSERT_TRUE(damaged.finished()) << describe(damaged);
    EXPECT_EQ(damaged.exitCode(), 0) << describe(damaged);
    const auto kept = keptItems(home);
    ASSERT_EQ(kept.size(), c.damaged.size()) << describe(damaged);
    for (const auto& [name, kind] : c.damaged) {
      const auto found = std::find_if(kept.begin(), kept.end(), [&](const fs::path& item) {
        return item.filename().string().starts_with(name + ".damaged-");
      });
      ASSERT_NE(found, kept.end()) << name;
      if (bytes.count(name)) {
        EXPECT_EQ(fileBytes(*found), bytes[name]) << name;
      }
      if (kind == Damage::fifo) {
        EXPECT_TRUE(fs::is_fifo(*found)) << name;
      }
      if (kind == Damage::folder) {
        EXPECT_TRUE(fs::is_directory(*found / "inside")) << name;
      }
      const Database fresh = Database::openSingle((support / name).string());
      EXPECT_EQ(fresh.read([](Connection& c) { return c.fetchOne<std::string>("PRAGMA integrity_check"); }), "ok")
          << name;
      EXPECT_GT(fresh.read([](Connection& c) { return *c.fetchOne<std::int64_t>("SELECT count(*) FROM appliedMigrations"); }),
                0)
          << name;
    }
    // The settings started afresh still have a projects folder to save in.
    if (c.damaged.count("Settings.sqlite")) {
      const Database settings = Database::openSingle((support / "Settings.sqlite").string());
      EXPECT_EQ(settings.read([](Connection& c) { return *c.fetchOne<std::int64_t>("SELECT count(*) FROM projectTemplates"); }),
                1);
    }

    const AppRun next = runApplication(home, {"show Projects", "noalert", "quit"});
    ASSERT_TRUE(next.finished()) << describe(next);
    EXPECT_EQ(next.exitCode(), 0) << describe(next);
    EXPECT_EQ(keptItems(home), kept) << describe(next);
  }
}


// A copy of the used home, for one case.
void copyUsedHome(const fs::path& home) {
  const fs::path& used = usedHome();
  for (const char* folder : {"data", "config", "state"}) fs::copy(used / folder, home / folder, fs::copy_options::recursive);
}

// The rating of each photo of the project database at `database`.
std::map<std::int64_t, std::int64_t> ratingsOf(const fs::path& database) {
  return Database::openSingle(database.string()).read([](Connection& c) {
    std::map<std::int64_t, std::int64_t> found;
    c.forEachRow("SELECT id, rating FROM projectItems", [&](RowReader& row) {
      auto [id, rating] = row.read<std::int64_t, std::int64_t>();
      found[id] = rating;
    });
    return found;
  });
}

// A project the application made in the projects folder of `home`, a new
// home it first runs in once (the project's first opening recorded in it),
// with seven photos rated by hand afterwards; answers its package and fills
// `ratings` by photo.
fs::path projectWithRatedPhotos(const fs::path& home, std::map<std::int64_t, std::int64_t>& ratings) {
  runOnce(home);
  const AppRun made = runApplication(home, {"show Projects", "menu New Project", "show ProjectView", "quit"});
  EXPECT_TRUE(made.finished()) << describe(made);
  const auto databases = journey::projectDatabases(home);
  EXPECT_EQ(databases.size(), 1u) << describe(made);
  if (databases.size() != 1) return {};
  {
    const Database project = Database::openSingle(databases[0].string());
    project.write([](Connection& c) {
      c.execute("INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{}')");
      const auto batch = c.lastInsertedRowID();
      c.execute("INSERT INTO importFolders (projectId, rootUrl) VALUES (1, 'file:///media/Card/DCIM/')");
      const auto folder = c.lastInsertedRowID();
      for (int i = 1; i <= 7; ++i) {
        c.execute("INSERT INTO importItems (id, importBatchId, importFolderId, relativeUrl, contentType, status) "
                  "VALUES (?, ?, ?, ?, 'public.jpeg', 'processed')",
                  i, batch, folder, "IMG_000" + std::to_string(i) + ".JPG");
        c.execute("INSERT INTO projectItems (id, projectId, rating) VALUES (?, 1, ?)", i, i % 6 - 1);
        c.execute("INSERT INTO projectImages (id, importItemId, projectItemId) VALUES (?, ?, ?)", i, i, i);
        c.execute("UPDATE projectItems SET primaryImageId = ? WHERE id = ?", i, i);
      }
    });
  }
  EXPECT_FALSE(fs::exists(databases[0].string() + "-wal"));
  ratings = ratingsOf(databases[0]);
  return databases[0].parent_path();
}

// The project's database with one page overwritten, or its header zeroed:
// the project opens from the command line with the photos and ratings SQLite
// had (all of them: the page being the record of the migrations, or the
// header, whose loss the reading of the file's pages outlives), an alert
// names the kept file, and the next opening is quiet.
TEST(DamagedProjectJourney, AProjectWithADamagedPageOpensWithItsPhotosAndRatingsAndAnAlertNamingTheKeptFile) {
  ASSERT_FALSE(HasFailure());
  struct Case {
    std::string name;
    Damage damage;
  };
  for (const Case& c : {Case{"its second page overwritten", Damage::noise},
                        Case{"its header zeroed", Damage::headerZeroed}}) {
    SCOPED_TRACE(c.name);
    testing::TemporaryDirectory temporary;
    const fs::path home = temporary.path();
    std::map<std::int64_t, std::int64_t> ratings;
    const fs::path package = projectWithRatedPhotos(home, ratings);
    ASSERT_FALSE(package.empty());
    ASSERT_EQ(ratings.size(), 7u);
    const fs::path file = package / "Project.sqlite";
    damage(file, c.damage);
    const std::string bytes = fileBytes(file);

    const AppRun damaged = runApplication(home, {"alert " + file.string() + ".damaged-", "show ProjectView", "wait 1000", "quit"},
                                          "'" + package.string() + "'");
    ASSERT_TRUE(damaged.finished()) << describe(damaged);
    EXPECT_EQ(damaged.exitCode(), 0) << describe(damaged);
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(package))
      if (entry.path().filename().string().starts_with("Project.sqlite.damaged-")) kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u) << describe(damaged);
    EXPECT_TRUE(fileBytes(kept[0]) == bytes) << "the kept file differs from the damaged one";
    EXPECT_EQ(ratingsOf(file), ratings);

    const AppRun next = runApplication(home, {"show ProjectView", "noalert", "wait 1000", "noalert", "quit"},
                                       "'" + package.string() + "'");
    ASSERT_TRUE(next.finished()) << describe(next);
    EXPECT_EQ(next.exitCode(), 0) << describe(next);
    EXPECT_EQ(ratingsOf(file), ratings);
  }
}

// Databases this user may not use (another user's, readable by them alone,
// or by all as a run under sudo leaves them), and a project whose database
// is another user's FIFO: each launch goes on, an alert names each file
// kept aside and why, the fresh files take writes, and the next launch is
// quiet.
TEST(DamagedDatabasesJourney, DatabasesTheUserMayNotUseAreSetAsideAndTheLaunchGoesOn) {
  PELORA_RUN_WHERE_FILE_MODES_BIND();
  ASSERT_FALSE(HasFailure());
  constexpr auto byThemAlone = fs::perms::owner_read | fs::perms::owner_write;
  constexpr auto byAll = byThemAlone | fs::perms::group_read | fs::perms::others_read;
  struct Case {
    std::string name;
    std::map<std::string, fs::perms> refused;  // by file name
    std::string reason;
    std::string keptAs;  // the suffix of the name it is kept under, for its cause
  };
  const std::vector<Case> cases{
      {"the settings another user's", {{"Settings.sqlite", byThemAlone}}, "Pelora may not read it", ".unreadable-"},
      {"the catalog left by a run under sudo", {{"Catalog.sqlite", byAll}}, "Pelora may not write to it",
       ".unwritable-"},
      {"the ledger another user's", {{"Transfer.sqlite", byThemAlone}}, "Pelora may not read it", ".unreadable-"},
      {"all three left by a run under sudo",
       {{"Settings.sqlite", byAll}, {"Catalog.sqlite", byAll}, {"Transfer.sqlite", byAll}},
       "Pelora may not write to it", ".unwritable-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TemporaryDirectory temporary;
    const fs::path home = temporary.path();
    copyUsedHome(home);
    const fs::path support = home / "data" / "Pelora";
    std::string alert;
    for (const auto& [name, mode] : c.refused) {
      testing::giveToAnotherUser(support / name, mode);
      alert += (alert.empty() ? "" : " | ") + (support / name).string() + c.keptAs;
    }
    alert += " | " + c.reason;
    const AppRun refused = runApplication(home, {"show Projects", "alert " + alert, "quit"});
    ASSERT_TRUE(refused.finished()) << describe(refused);
    EXPECT_EQ(refused.exitCode(), 0) << describe(refused);
    for (const auto& [name, mode] : c.refused) {
      EXPECT_TRUE(fs::exists(support / name)) << name;
      EXPECT_EQ(::access((support / name).c_str(), R_OK | W_OK), 0) << name << " is not this user's to use";
    }
    const AppRun next = runApplication(home, {"show Projects", "noalert", "quit"});
    ASSERT_TRUE(next.finished()) << describe(next);
    EXPECT_EQ(next.exitCode(), 0) << describe(next);
  }

  // Another user's FIFO that this user may read, in the place of a
  // project's database: the opening never waits on it.
  testing::TemporaryDirectory temporary;
  const fs::path home = temporary.path();
  std::map<std::int64_t, std::int64_t> ratings;
  const fs::path package = projectWithRatedPhotos(home, ratings);
  ASSERT_FALSE(package.empty());
  const fs::path file = package / "Project.sqlite";
  fs::remove(file);
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  testing::giveToAnotherUser(file, byAll);
  const AppRun piped = runApplication(
      home, {"alert " + file.string() + ".damaged- | it is a named pipe (FIFO), not a file", "show ProjectView", "quit"},
      "'" + package.string() + "'");
  ASSERT_TRUE(piped.finished()) << describe(piped);
  EXPECT_EQ(piped.exitCode(), 0) << describe(piped);
  EXPECT_TRUE(fs::is_regular_file(file));
}

}  // namespace
}  // namespace pelora

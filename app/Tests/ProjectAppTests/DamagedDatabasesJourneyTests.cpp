// A launch that finds the application's own databases damaged (a header
// zeroed, a file cut in half by an interrupted copy, a page of noise, a FIFO,
// a folder or a text file in a file's place) goes on: the projects window
// shows, an alert names each file kept aside, and the next launch is clean.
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
#include "RecentUpdateCheck.h"
#include "TestSupport/TestSupport.h"
#include "WidgetDriver/DriverSteps.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

using journey::AppRun;

std::string readFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Runs the executable with its folders inside `home`, the driver working
// through `steps`; the update feed is left alone.
AppRun runApplication(const fs::path& home, const std::vector<std::string>& steps) {
  endtoend::recordRecentUpdateCheck(home);
  return journey::runWithDriver(PELORA_APP_PATH, PELORA_DRIVER_PLUGINS, home, steps);
}

// A home in which the application ran once, as a photographer's is: its
// three databases written and closed (their -wal checkpointed into them),
// the first run no longer owed.
const fs::path& usedHome() {
  static testing::TemporaryDirectory home;
  static const bool made = [] {
    const AppRun first = runApplication(home.path(), {"quit"});
    EXPECT_EQ(first.exitCode(), 0) << describe(first);
    for (const char* name : {"Settings.sqlite", "Catalog.sqlite", "Transfer.sqlite"}) {
      // The last connection to close checkpoints the file and removes its -wal.
      Database::openSingle((home.path() / "data" / "Pelora" / name).string())
          .read([](Connection& c) { return c.fetchOne<std::int64_t>("SELECT count(*) FROM sqlite_master"); });
      EXPECT_FALSE(fs::exists(home.path() / "data" / "Pelora" / (std::string(name) + "-wal"))) << name;
    }
    const fs::path preferencesFile = home.path() / "config" / "Pelora" / "preferences.json";
    nlohmann::json preferences = nlohmann::json::parse(readFile(preferencesFile), nullptr, false);
    EXPECT_TRUE(preferences.is_object()) << readFile(preferencesFile);
    preferences["onboardingPending"] = false;
    std::ofstream(preferencesFile, std::ios::trunc) << preferences.dump();
    return true;
  }();
  (void)made;
  return home.path();
}

std::string noise(std::size_t size) {
  std::mt19937 random(5);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

void overwrite(const fs::path& file, std::int64_t offset, const std::string& bytes) {
  std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(offset);
  out << bytes;
}

enum class Damage { headerZeroed, half, noise, fifo, folder, text };

void damage(const fs::path& file, Damage kind) {
  switch (kind) {
    case Damage::headerZeroed: overwrite(file, 0, std::string(100, '\0')); return;
    case Damage::half: fs::resize_file(file, fs::file_size(file) / 2); return;
    // The second page: the first table's.
    case Damage::noise: overwrite(file, 4096, noise(4096)); return;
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
      if (fs::is_regular_file(support / name)) bytes[name] = readFile(support / name);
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
        EXPECT_EQ(readFile(*found), bytes[name]) << name;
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

}  // namespace
}  // namespace pelora

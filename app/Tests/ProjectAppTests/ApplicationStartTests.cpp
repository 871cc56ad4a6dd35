#include <gtest/gtest.h>

#include <libheif/heif.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>
#include <tuple>
#include <vector>

#include <QThreadPool>
#include <atomic>
#include <thread>

#include "Concurrency/ReservedThreads.h"
#include "Database/Connection.h"
#include "Database/Database.h"
#include "ExifTool/ExifToolStayOpen.h"
#include "ImageEngine/KeptHEVCEncoders.h"
#include "ProjectApp/ProcessExit.h"
#include "RecentUpdateCheck.h"
#include "TestSupport/AnnouncingServer.h"
#include "TestSupport/PidsLimit.h"
#include "TestSupport/TestSupport.h"

namespace {

// Runs the executable with its data, configuration, state, cache and
// runtime folders inside `home` (so no other instance is found); answers its
// exit status and standard output.
std::pair<int, std::string> runApplication(const std::filesystem::path& home, const std::string& arguments = "",
                                           int quitAfterMs = 200, const std::string& errors = "2>/dev/null") {
  std::filesystem::create_directories(home / "run");
  std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
  pelora::endtoend::recordRecentUpdateCheck(home);
  std::string command = "HOME='" + home.string() + "' XDG_DATA_HOME='" + (home / "data").string() +
                        "' XDG_CONFIG_HOME='" + (home / "config").string() + "' XDG_STATE_HOME='" +
                        (home / "state").string() + "' XDG_CACHE_HOME='" + (home / "cache").string() +
                        "' XDG_RUNTIME_DIR='" + (home / "run").string() +
                        "' QT_QPA_PLATFORM=offscreen PELORA_QUIT_AFTER_MS=" + std::to_string(quitAfterMs) + " '" +
                        PELORA_APP_PATH + "' " + arguments + " " + errors;
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {-1, output};
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  return {pclose(pipe), output};
}

nlohmann::json preferences(const std::filesystem::path& home) {
  std::ifstream file(home / "config" / "Pelora" / "preferences.json");
  return nlohmann::json::parse(file, nullptr, false);
}

// Starts the real executable on the offscreen platform and lets it quit by
// itself once its event loop has run. The first launch opens the settings,
// catalog and transfer databases in this order, makes the default projects
// folder and writes the two one-time markers and the pending first run; the
// second finds the databases, writes none of the three preferences, and
// closes a transfer run that an earlier process left running.
TEST(ApplicationStart, StartsAndQuitsCleanlyOffscreenWithItsDatabases) {
  pelora::testing::TemporaryDirectory home;
  auto support = home.path() / "data" / "Pelora";
  auto [status, output] = runApplication(home.path());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string expected = "open \"" + (support / "Settings.sqlite").string() + "\"\nopen \"" +
                               (support / "Catalog.sqlite").string() + "\"\nopen \"" +
                               (support / "Transfer.sqlite").string() + "\"\n";
  EXPECT_NE(output.find(expected), std::string::npos) << output;
  EXPECT_TRUE(std::filesystem::is_directory(home.path() / "Pictures" / "Pelora Dev"));
  auto first = preferences(home.path());
  EXPECT_EQ(first.value("numberRowModeSet", false), true) << first.dump();
  EXPECT_EQ(first.value("toggleLookOnRepeatSet", false), true) << first.dump();
  // A new installation owes the first-run flow a run; quitting it midway
  // (as here) leaves it owed.
  EXPECT_EQ(first.value("onboardingPending", false), true) << first.dump();
  for (const char* untouched : {"numberRowMode", "toggleLookOnRepeat", "toggleRatingOnRepeat"}) {
    EXPECT_FALSE(first.contains(untouched)) << untouched;
  }

  // The quit moved the databases' logs into their files: a copy of a file
  // alone, as a backup makes it, holds what was written.
  for (const char* name : {"Settings.sqlite", "Catalog.sqlite", "Transfer.sqlite"}) {
    std::error_code error;
    const auto log = std::filesystem::file_size(support / (std::string(name) + "-wal"), error);
    EXPECT_TRUE(error || log == 0) << name << " keeps " << log << " bytes in its log";
  }
  {
    pelora::testing::TemporaryDirectory copy;
    std::filesystem::copy_file(support / "Settings.sqlite", copy.path() / "Settings.sqlite");
    pelora::Database settings = pelora::Database::openSingle((copy.path() / "Settings.sqlite").string());
    EXPECT_EQ(settings.read([](pelora::Connection& c) { return c.fetchOne<int>("SELECT count(*) FROM projectTemplates"); }),
              1);
  }

  // A run left "running" by a process that ended during a copy.
  {
    pelora::Database ledger = pelora::Database::openSingle((support / "Transfer.sqlite").string());
    ledger.write([](pelora::Connection& c) {
      c.execute(R"(INSERT INTO "transferRuns" ("id", "kind", "status", "startedAt") VALUES
        ('r', 'card', 'running', '2026-01-01 10:00:00.000'), ('d', 'card', 'completed', '2026-01-01 09:00:00.000'))");
    });
  }
  std::tie(status, output) = runApplication(home.path());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(output.find(expected), std::string::npos) << output;
  EXPECT_EQ(preferences(home.path()), first);
  pelora::Database ledger = pelora::Database::openSingle((support / "Transfer.sqlite").string());
  auto rows = ledger.read([](pelora::Connection& c) {
    return c.fetchAll<std::string>(R"(SELECT id || ' ' || status || ' ' || ("endedAt" IS NOT NULL) FROM "transferRuns" ORDER BY id)");
  });
  EXPECT_EQ(rows, (std::vector<std::string>{"d completed 0", "r cancelled 1"}));
}

// A session quit with the projects window open brings it back, and the
// first run, still owed, closes it for its own window: the application
// stays through the hand-over, until it is asked to quit. It used to end
// right there, at launch, showing nothing. What ended it is read from its
// log: the quit it was asked for, and no last window closed before.
TEST(ApplicationStart, TheFirstRunsWindowTakesOverFromTheRestoredProjectsWindow) {
  pelora::testing::TemporaryDirectory home;
  std::filesystem::create_directories(home.path() / "state" / "Pelora");
  std::ofstream(home.path() / "state" / "Pelora" / "restorable-windows.json") << R"(["Projects"])";
  auto [status, output] = runApplication(home.path(), "", 2000, "2>&1");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;
  EXPECT_NE(output.find("restoreWindow id: Projects"), std::string::npos) << output;
  EXPECT_NE(output.find("Quitting as PELORA_QUIT_AFTER_MS asked"), std::string::npos)
      << "ended before it was asked to\n" << output;
  EXPECT_EQ(output.find("The last window closed: quitting"), std::string::npos) << output;
  EXPECT_EQ(preferences(home.path()).value("onboardingPending", false), true);
}

// The staging files of a copy cut off by the end of its process go at the
// next launch, from under the roots of the run it left running; other files
// and other roots stay.
TEST(ApplicationStart, RemovesTheStagingLeftoversOfARunLeftRunning) {
  pelora::testing::TemporaryDirectory home;
  auto support = home.path() / "data" / "Pelora";
  auto [status, output] = runApplication(home.path());
  ASSERT_TRUE(WIFEXITED(status));
  const auto backup = home.path() / "Backup";
  const auto done = home.path() / "Done";
  for (const auto& file : {backup / "D1" / "IMG_0004.JPG.partial-c5ca8f4f", backup / "D1" / "IMG_0004.JPG",
                           done / "IMG_0001.JPG.partial-0a1b2c3d"}) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "bytes";
  }
  {
    pelora::Database ledger = pelora::Database::openSingle((support / "Transfer.sqlite").string());
    ledger.write([&](pelora::Connection& c) {
      c.execute(R"(INSERT INTO "transferRuns" ("id", "kind", "status", "startedAt") VALUES
        ('r', 'card', 'running', '2026-01-01 10:00:00.000'), ('d', 'card', 'completed', '2026-01-01 09:00:00.000'))");
      c.execute(R"(INSERT INTO "transferDestinations" ("runID", "rootUrl") VALUES (?, ?), (?, ?))", std::string("r"),
                "file://" + backup.string() + "/", std::string("d"), "file://" + done.string() + "/");
    });
  }
  std::tie(status, output) = runApplication(home.path(), "", 1000);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(std::filesystem::exists(backup / "D1" / "IMG_0004.JPG.partial-c5ca8f4f"));
  EXPECT_TRUE(std::filesystem::exists(backup / "D1" / "IMG_0004.JPG"));
  EXPECT_TRUE(std::filesystem::exists(done / "IMG_0001.JPG.partial-0a1b2c3d"));
}

// A damaged transfer ledger keeps no one out of their projects: it is set
// aside, never deleted, and a fresh one takes its place.
TEST(ApplicationStart, SetsADamagedTransferLedgerAsideAndStartsWithAFreshOne) {
  pelora::testing::TemporaryDirectory home;
  auto support = home.path() / "data" / "Pelora";
  std::filesystem::create_directories(support);
  std::string garbage(4096, '\0');
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 2654435761u) >> 13);
  std::ofstream(support / "Transfer.sqlite", std::ios::binary) << garbage;
  auto [status, output] = runApplication(home.path(), "", 200, "2>&1");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;
  std::vector<std::filesystem::path> kept;
  for (const auto& entry : std::filesystem::directory_iterator(support))
    if (entry.path().filename().string().starts_with("Transfer.sqlite.damaged-")) kept.push_back(entry.path());
  ASSERT_EQ(kept.size(), 1u) << output;
  std::ifstream in(kept[0], std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), garbage);
  EXPECT_NE(output.find("was kept as " + kept[0].string()), std::string::npos) << output;
  pelora::Database ledger = pelora::Database::openSingle((support / "Transfer.sqlite").string());
  auto tables = ledger.read([](pelora::Connection& c) {
    return c.fetchAll<std::string>(R"(SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'transfer%' ORDER BY name)");
  });
  EXPECT_EQ(tables, (std::vector<std::string>{"transferDestinationFiles", "transferDestinations", "transferRuns",
                                              "transferSourceFiles"}));
}

// A failure that says nothing of the databases' content (their folder
// cannot be made: a file stands in its place) still ends the launch, before
// any database is opened, and moves nothing.
TEST(ApplicationStart, EndsWhenTheDatabasesFolderCannotBeMade) {
  pelora::testing::TemporaryDirectory home;
  std::filesystem::create_directories(home.path() / "data");
  std::ofstream(home.path() / "data" / "Pelora") << "a file where the folder should be";
  auto [status, output] = runApplication(home.path(), "", 200, "2>&1");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_NE(output.find("Pelora cannot start"), std::string::npos) << output;
  EXPECT_EQ(output.find("Settings.sqlite"), std::string::npos) << output;
  std::ifstream kept(home.path() / "data" / "Pelora");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()),
            "a file where the folder should be");
  EXPECT_FALSE(std::filesystem::exists(home.path() / "state" / "Pelora" / "restorable-windows.json"));
}

// The toolkit's own options (a platform, a style) are the toolkit's: only
// what is left of the command line is paths to open.
TEST(ApplicationStart, TheToolkitsOwnOptionsAreNotOpenedAsFiles) {
  pelora::testing::TemporaryDirectory home;
  auto [status, output] = runApplication(home.path(), "-style Fusion", 200, "2>&1");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(output.find("Settings.sqlite"), std::string::npos) << output;
  EXPECT_EQ(output.find("application(_:open:)"), std::string::npos) << output;
}

// The executable started in `home` (its folders inside it, as
// runApplication sets them), with `environment` added, its standard output
// and errors read as one log.
class LaunchedApplication {
 public:
  LaunchedApplication(const std::filesystem::path& home, const std::vector<std::string>& environment,
                      const std::vector<std::string>& arguments = {}) {
    std::filesystem::create_directories(home / "run");
    std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
    pelora::endtoend::recordRecentUpdateCheck(home);
    std::vector<std::string> variables{"HOME=" + home.string(),
                                       "XDG_DATA_HOME=" + (home / "data").string(),
                                       "XDG_CONFIG_HOME=" + (home / "config").string(),
                                       "XDG_STATE_HOME=" + (home / "state").string(),
                                       "XDG_CACHE_HOME=" + (home / "cache").string(),
                                       "XDG_RUNTIME_DIR=" + (home / "run").string()};
    variables.insert(variables.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (auto& entry : variables) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> words{PELORA_APP_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    output_ = output[0];
  }
  ~LaunchedApplication() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) ::close(output_);
  }
  LaunchedApplication(const LaunchedApplication&) = delete;
  LaunchedApplication& operator=(const LaunchedApplication&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  const std::string& log() const { return log_; }

  // Reads what the program writes until `done` holds, looking at least
  // once a second (none: until it closes its end); a guard of two minutes
  // against a program that hangs.
  bool readUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while ((!done || !done()) && std::chrono::steady_clock::now() < deadline) {
      pollfd ready{output_, POLLIN, 0};
      if (::poll(&ready, 1, 1000) <= 0) continue;
      char buffer[4096];
      const auto count = ::read(output_, buffer, sizeof buffer);
      if (count <= 0) return false;
      log_.append(buffer, static_cast<std::size_t>(count));
    }
    return done && done();
  }
  bool readUntil(const std::string& text) {
    return readUntil([&] { return log_.find(text) != std::string::npos; });
  }
  // Reads the rest of the log and answers the exit status.
  int wait() {
    readUntil(std::function<bool()>());
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) status = -1;
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  std::string log_;
};

// A termination signal quits as the Quit command does, through the bounded
// way out: the event loop ends, the work is waited for, and the process
// ends with status 0 and its last line.
TEST(ApplicationStart, ATerminationSignalQuitsThroughTheWayOut) {
  pelora::testing::TemporaryDirectory home;
  LaunchedApplication application(home.path(), {"QT_QPA_PLATFORM=offscreen"});
  ASSERT_TRUE(application.started());
  // Its event loop runs, with the handlers of the signals in place.
  const bool launched = application.readUntil("Start Updater");
  EXPECT_TRUE(launched) << application.log();
  ::kill(application.pid(), launched ? SIGHUP : SIGKILL);
  const int status = application.wait();
  const std::string& log = application.log();
  ASSERT_TRUE(WIFEXITED(status)) << log;
  EXPECT_EQ(WEXITSTATUS(status), 0) << log;
  EXPECT_NE(log.find("Quitting on a termination signal"), std::string::npos) << log;
  EXPECT_NE(log.find("Application terminated with status 0"), std::string::npos) << log;
}

// The lines of a log that begin as the application's own and are not
// whole: a name read after it was freed shows as bytes of no name.
std::vector<std::string> damagedLogLines(const std::string& log) {
  static const std::regex own(R"(^\d\d:\d\d:\d\d\.\d{3} \[)");
  static const std::regex whole(
      R"(^\d\d:\d\d:\d\d\.\d{3} \[[A-Za-z][A-Za-z0-9]*:[A-Za-z][A-Za-z0-9_.]*\] (debug|info|notice|error|fault): .*)");
  std::vector<std::string> damaged;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
    if (std::regex_search(line, own) && !std::regex_match(line, whole)) damaged.push_back(line);
  return damaged;
}

// The display server goes away under a project window (the X server killed,
// as at the end of a session): the application leaves through its bounded
// way out, with status 0, a log whose every line is whole, and nothing left
// in the temporary folder (the window's own folder there included).
TEST(ApplicationStart, ALostDisplayEndsTheApplicationThroughItsWayOut) {
  if (!std::filesystem::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed (xvfb)";
  pelora::testing::TemporaryDirectory home;
  const auto temporary = home.path() / "tmp";
  const auto photos = home.path() / "Photos";
  std::filesystem::create_directories(temporary);
  std::filesystem::create_directories(photos);
  std::filesystem::create_directories(home.path() / "config" / "Pelora");
  std::ofstream(home.path() / "config" / "Pelora" / "preferences.json") << R"({"onboardingPending": false})";
  pelora::testing::AnnouncingServer display(
      {"/usr/bin/Xvfb", "-displayfd", "{fd}", "-nolisten", "tcp", "-screen", "0", "1280x800x24"});
  ASSERT_FALSE(display.announced.empty()) << "Xvfb did not start";
  // A folder handed over at launch opens in a project window of its own.
  LaunchedApplication application(
      home.path(), {"DISPLAY=:" + display.announced, "QT_QPA_PLATFORM=xcb", "TMPDIR=" + temporary.string()},
      {photos.string()});
  ASSERT_TRUE(application.started());
  auto leftovers = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(temporary)) names.push_back(entry.path().filename());
    return names;
  };
  ASSERT_TRUE(application.readUntil("makeWindowControllers")) << application.log();
  ASSERT_TRUE(application.readUntil([&] { return !leftovers().empty(); }))
      << "the project window made no folder of its own in " << temporary << "\n" << application.log();
  ASSERT_TRUE(application.readUntil("Start Updater")) << application.log();

  // Ended as a session's end ends it; it takes down its socket and lock.
  ::kill(display.pid, SIGTERM);
  const int status = application.wait();
  const std::string& log = application.log();
  ASSERT_TRUE(WIFEXITED(status)) << log;
  EXPECT_EQ(WEXITSTATUS(status), 0) << log;
  EXPECT_NE(log.find("The display went away: quitting"), std::string::npos) << log;
  EXPECT_NE(log.find("Application terminated with status 0"), std::string::npos) << log;
  EXPECT_EQ(damagedLogLines(log), std::vector<std::string>{}) << log;
  EXPECT_EQ(leftovers(), std::vector<std::string>{}) << log;
}

// The way out with work still running at the end of the waits ends the
// process at once: oneTBB's finalisation, which would wait for the workers
// such work may hold, is never reached. With the work ended, the workers
// are joined under a deadline and `main` returns.
TEST(ProcessExit, WorkStillRunningEndsTheProcessBeforeAnythingCanWait) {
  struct Run {
    std::vector<std::string> steps;
    int endedWith = -1;
    int deadlineFor = -1;
  };
  auto steps = [](Run& run, bool tasksEnd) {
    return pelora::ExitSteps{
        .cancelledEffectsEnded = [&run] { run.steps.push_back("effects"); return true; },
        .endIdleWork = [&run] { run.steps.push_back("idle"); },
        .tasksEnded = [&run, tasksEnd] { run.steps.push_back("tasks"); return tasksEnd; },
        .joinWorkers = [&run] { run.steps.push_back("workers"); return true; },
        .armDeadline = [&run](int status) { run.steps.push_back("deadline"); run.deadlineFor = status; },
        .checkpointDatabases = [&run] { run.steps.push_back("checkpoint"); },
        .endNow = [&run](int status) { run.steps.push_back("end"); run.endedWith = status; },
    };
  };
  Run stuck;
  EXPECT_EQ(pelora::leaveApplication(3, steps(stuck, false)), 3);
  EXPECT_EQ(stuck.steps, (std::vector<std::string>{"effects", "idle", "tasks", "end"}));
  EXPECT_EQ(stuck.endedWith, 3);
  Run quiet;
  EXPECT_EQ(pelora::leaveApplication(0, steps(quiet, true)), 0);
  EXPECT_EQ(quiet.steps, (std::vector<std::string>{"effects", "idle", "tasks", "deadline", "checkpoint", "workers"}));
  EXPECT_EQ(quiet.deadlineFor, 0);
  EXPECT_EQ(quiet.endedWith, -1);
}

// A quit right after an import: ExifTool read the photos, its shared
// runner's idle release would sleep for a minute. The live way out, with
// waits of one second, finds the task pool quiet within them and ends
// normally, the ExifTool processes gone; it does not end through the
// branch for work still running.
TEST(ProcessExitDeathTest, AQuitRightAfterExifToolReadFilesFindsThePoolQuietWithinASecond) {
  if (!std::filesystem::exists("/usr/bin/exiftool")) GTEST_SKIP() << "ExifTool is not installed at /usr/bin";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const auto& exifTool = pelora::ExifToolStayOpen::shared();
        exifTool->execute({"-ver"});
        auto steps = pelora::liveExitSteps(std::chrono::seconds(1), std::chrono::seconds(30), [] { return true; });
        steps.armDeadline = [](int) {};
        steps.endNow = [](int) { std::_Exit(3); };
        const int status = pelora::leaveApplication(0, steps);
        std::_Exit(status == 0 && exifTool->processCount() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A quit right after proxies were written: their x265 encoders wait idle
// for more proxies of their size, each with its thread, and a thread waits
// to close them. The live way out closes them, and ends that thread, at
// once, and ends normally.
TEST(ProcessExitDeathTest, AQuitRightAfterProxiesWereWrittenClosesTheirIdleEncodersAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // The threads of the process but the calling one.
        const auto otherThreads = [] {
          std::set<std::string> threads;
          for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
            if (task.path().filename() != std::to_string(::gettid())) threads.insert(task.path().filename());
          return threads;
        };
        // A proxy's picture, 64 × 48 of grey, coded as the proxies are.
        heif_image* image = nullptr;
        heif_image_create(64, 48, heif_colorspace_YCbCr, heif_chroma_420, &image);
        for (const auto [channel, width, height] : {std::tuple{heif_channel_Y, 64, 48},
                                                    std::tuple{heif_channel_Cb, 32, 24},
                                                    std::tuple{heif_channel_Cr, 32, 24}}) {
          heif_image_add_plane(image, channel, width, height, 10);
          int stride = 0;
          std::uint8_t* plane = heif_image_get_plane(image, channel, &stride);
          const std::uint16_t grey = 512;
          for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) std::memcpy(plane + y * stride + 2 * x, &grey, 2);
        }
        heif_context* context = heif_context_alloc();
        heif_encoder* encoder = nullptr;
        if (pelora::getKeptHEVCEncoder(context, &encoder).code != heif_error_Ok) std::_Exit(2);
        heif_encoder_set_parameter(encoder, "preset", "ultrafast");
        heif_encoder_set_parameter(encoder, "x265:frame-threads", "1");
        heif_encoder_set_parameter(encoder, "x265:pools", "none");
        if (heif_context_encode_image(context, image, encoder, nullptr, nullptr).code != heif_error_Ok) std::_Exit(2);
        heif_encoder_release(encoder);
        heif_context_free(context);
        heif_image_release(image);
        if (pelora::keptHEVCEncoderCounts().idle != 1) std::_Exit(2);
        // The encoder's frame thread and the closing thread, the only others.
        const auto atQuit = otherThreads();
        if (atQuit.size() != 2) std::_Exit(2);
        auto steps = pelora::liveExitSteps(std::chrono::seconds(1), std::chrono::seconds(30), [] { return true; });
        steps.armDeadline = [](int) {};
        steps.endNow = [](int) { std::_Exit(3); };
        const int status = pelora::leaveApplication(0, steps);
        if (status != 0 || pelora::keptHEVCEncoderCounts().idle != 0) std::_Exit(1);
        // Joined, each leaves /proc a moment after its join returns.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
          const auto after = otherThreads();
          if (std::none_of(atQuit.begin(), atQuit.end(), [&](const auto& thread) { return after.contains(thread); }))
            std::_Exit(0);
          if (std::chrono::steady_clock::now() > deadline) std::_Exit(1);
          ::usleep(1000);
        }
      },
      ::testing::ExitedWithCode(0), "");
}

// What is left of the exit deadline armed in this process (0 when none).
std::chrono::milliseconds armedExitDeadline() {
  itimerval timer{};
  ::getitimer(ITIMER_REAL, &timer);
  return std::chrono::milliseconds(timer.it_value.tv_sec * 1000 + timer.it_value.tv_usec / 1000);
}

// The deadline of a quit counts from the moment the quit was taken up, not
// from when it is armed (as the windows close, or when the way out's waits
// end), and it goes with a quit that is dropped, unless a termination
// signal asked for the quit. Read off the process's timer, in a copy of the
// test process (the executable's bound stays set once set).
TEST(ProcessExitDeathTest, AQuitsDeadlineCountsFromTheQuitsTakingUp) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  using namespace std::chrono;
  EXPECT_EXIT(
      {
        int failed = 0;
        const auto check = [&](bool holds, const char* what) {
          if (holds) return;
          std::fprintf(stderr, "%s: %lld ms armed\n", what, static_cast<long long>(armedExitDeadline().count()));
          failed = 1;
        };
        pelora::boundQuitsByTheirDeadline();
        pelora::setQuitCause(pelora::QuitCause::command);
        // The windows take a while to close.
        std::this_thread::sleep_for(300ms);
        pelora::armQuitDeadline();
        check(armedExitDeadline() <= pelora::kQuitDeadline - 300ms && armedExitDeadline() > pelora::kQuitDeadline - 3s,
              "the quit's deadline counts from its taking up");
        pelora::liveExitSteps(pelora::kExitWorkBound, pelora::kQuitDeadline, [] { return true; }).armDeadline(0);
        check(armedExitDeadline() <= pelora::kQuitDeadline - 300ms && armedExitDeadline() > pelora::kQuitDeadline - 3s,
              "the teardown's deadline is the quit's");
        pelora::dropQuitDeadline();
        check(armedExitDeadline() == 0ms, "a dropped quit leaves no deadline");
        pelora::setQuitCause(pelora::QuitCause::none);

        pelora::prepareSignalExitDeadline(5s, EXIT_FAILURE);
        pelora::armSignalExitDeadline();
        check(armedExitDeadline() > 4s && armedExitDeadline() <= 5s, "a signal arms its own deadline");
        pelora::setQuitCause(pelora::QuitCause::signal);
        pelora::armQuitDeadline();
        check(armedExitDeadline() > pelora::kQuitDeadline - 3s && armedExitDeadline() <= pelora::kQuitDeadline,
              "the signal's deadline gives way to the quit's");
        pelora::dropQuitDeadline();
        check(armedExitDeadline() > pelora::kQuitDeadline - 3s, "a quit a signal asked for keeps its deadline when dropped");
        const itimerval disarmed{};
        ::setitimer(ITIMER_REAL, &disarmed, nullptr);
        std::_Exit(failed);
      },
      ::testing::ExitedWithCode(0), "");
}

// A termination signal that comes while a quit is handled, which a window
// then refuses, asks for a quit of its own: the deadline its handler armed
// stays, so that a main thread that does not get back to the event loop
// still ends. In a copy of the test process.
TEST(ProcessExitDeathTest, ASignalWhileAQuitIsHandledKeepsItsDeadlineWhenThatQuitIsDropped) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  using namespace std::chrono;
  EXPECT_EXIT(
      {
        pelora::boundQuitsByTheirDeadline();
        pelora::prepareSignalExitDeadline(5s, EXIT_FAILURE);
        pelora::setQuitCause(pelora::QuitCause::command);
        pelora::armQuitDeadline();
        pelora::armSignalExitDeadline();
        pelora::dropQuitDeadline();
        pelora::setQuitCause(pelora::QuitCause::none);
        const auto left = armedExitDeadline();
        const itimerval disarmed{};
        ::setitimer(ITIMER_REAL, &disarmed, nullptr);
        if (left <= 4s || left > 5s) std::fprintf(stderr, "%lld ms armed\n", static_cast<long long>(left.count()));
        std::_Exit(left > 4s && left <= 5s ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Qt's thread pool loses the work it queued for a thread the system
// refused to start (a painting of the raster engine that waits for such work
// never ends). The application's start makes Qt's thread starts wait out a
// refusal: in a copy of the test process that may start no thread for a
// while, the pool's work runs once the system lets it.
TEST(ApplicationStartDeathTest, QtsThreadStartsWaitOutARefusalSoThatTheirWorkRuns) {
  std::string whyNot;
  if (!pelora::testing::PidsLimit::available(whyNot)) GTEST_SKIP() << whyNot;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::alarm(120);  // a hang fails the test
        pelora::ThreadReserve::waitOutRefusalsOf("libQt6Core.so");  // as the application's main does
        QThreadPool pool;
        std::atomic<bool> ran{false};
        std::string reason;
        const auto limit = pelora::testing::PidsLimit::hold(1, reason);
        if (!limit) std::_Exit(3);
        // Started within the limit's room, it lifts the limit once a start
        // was refused.
        std::thread lifter([&] {
          while (limit->refusals() == 0) std::this_thread::yield();
          limit->lift();
        });
        pool.start([&] { ran = true; });
        const bool done = pool.waitForDone(60000);
        lifter.join();
        std::_Exit(done && ran ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
  pelora::testing::PidsLimit::removeGroupsOfChildren();
}

}  // namespace

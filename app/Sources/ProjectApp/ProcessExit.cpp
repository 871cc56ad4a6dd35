#include "ProjectApp/ProcessExit.h"

#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "CatalogDatabase/Schema.h"
#include "Concurrency/KeptThreads.h"
#include "Concurrency/TaskPool.h"
#include "Database/Connection.h"
#include "Database/Database.h"
#include "Dependencies/Dependencies.h"
#include "ExifTool/ExifToolStayOpen.h"
#include "FeatureStore/Store.h"
#include "ImageEngine/KeptHEVCEncoders.h"
#include "Logging/Logger.h"
#include "SettingsModel/SettingsDatabase.h"
#include "TransferDatabase/TransferDatabase.h"
#include "TemporaryFolders/TemporaryFolders.h"

namespace pelora {

namespace {

const Logger& exitLogger() {
  static const Logger instance("ProjectApp");
  return instance;
}

volatile std::sig_atomic_t deadlineStatus = EXIT_FAILURE;

void deadlinePassed(int) {
  static const char message[] = "Pelora: the way out did not end in time; the process ends now\n";
  [[maybe_unused]] const auto written = ::write(STDERR_FILENO, message, sizeof message - 1);
  // No destructor runs past this point: what the process made in the
  // temporary folder goes now.
  removeTemporaryFoldersNow();
  ::_exit(deadlineStatus);
}

void installDeadlineHandler() {
  struct sigaction action {};
  action.sa_handler = deadlinePassed;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGALRM, &action, nullptr);
}

volatile std::sig_atomic_t signalDeadlineSeconds = 0;
volatile std::sig_atomic_t signalDeadlineArmed = 0;
// Main thread only.
bool quitsBounded = false;
bool quitDeadlineArmed = false;
bool signalAskedForTheQuit = false;
constexpr itimerval kDisarmed{};
std::atomic<QuitCause> currentQuitCause{QuitCause::none};
std::atomic<std::chrono::steady_clock::rep> quitTakenUpTicks{0};

// The settings, the catalog and the transfer ledger stay open until the
// process ends, so no last close moves their logs into their files. A
// failure (a reader still in a snapshot, a full disk) leaves the log, which
// SQLite reads at the next opening: nothing is lost either way.
void checkpointApplicationDatabases() {
  const auto checkpoint = [](const char* name, const Database& database) {
    try {
      database.writeWithoutTransaction([](Connection& c) { c.execute("PRAGMA wal_checkpoint(TRUNCATE)"); });
    } catch (const std::exception& error) {
      exitLogger().notice("The %s database kept its write-ahead log: %s", name, error.what());
    }
  };
  checkpoint("settings", dependency<SettingsDatabaseKey>());
  checkpoint("catalog", dependency<CatalogDatabaseKey>());
  checkpoint("transfer", dependency<TransferDatabaseKey>());
}

}  // namespace

void armExitDeadline(std::chrono::milliseconds time, int status) {
  deadlineStatus = status;
  installDeadlineHandler();
  // A time of 0 would disarm the timer instead.
  const auto left = std::max(time, std::chrono::milliseconds(1));
  itimerval timer{};
  timer.it_value.tv_sec = static_cast<time_t>(left.count() / 1000);
  timer.it_value.tv_usec = static_cast<suseconds_t>(left.count() % 1000 * 1000);
  ::setitimer(ITIMER_REAL, &timer, nullptr);
}

void prepareSignalExitDeadline(std::chrono::seconds seconds, int status) {
  deadlineStatus = status;
  installDeadlineHandler();
  signalDeadlineSeconds = static_cast<std::sig_atomic_t>(seconds.count());
}

void armSignalExitDeadline() noexcept {
  const auto seconds = static_cast<unsigned>(signalDeadlineSeconds);
  if (seconds == 0) return;
  // A deadline already nearer (the way out's own) stays.
  const unsigned left = ::alarm(seconds);
  if (left != 0 && left < seconds) ::alarm(left);
  signalDeadlineArmed = 1;
}

void boundQuitsByTheirDeadline() { quitsBounded = true; }

void armQuitDeadline() {
  if (signalDeadlineArmed) {
    signalDeadlineArmed = 0;
    signalAskedForTheQuit = true;
  } else if (!quitsBounded) {
    return;
  }
  quitDeadlineArmed = true;
  armExitDeadline(quitTimeLeft(kQuitDeadline), EXIT_FAILURE);
}

void dropQuitDeadline() {
  // A signal that came while the quit was handled asks for a quit of its
  // own, which its deadline bounds until the event loop takes it up.
  if (!quitDeadlineArmed || signalAskedForTheQuit || signalDeadlineArmed) return;
  quitDeadlineArmed = false;
  ::setitimer(ITIMER_REAL, &kDisarmed, nullptr);
}

void setQuitCause(QuitCause cause) {
  const QuitCause former = currentQuitCause.exchange(cause);
  if (former == QuitCause::none && cause != QuitCause::none)
    quitTakenUpTicks.store(std::chrono::steady_clock::now().time_since_epoch().count());
}

std::chrono::steady_clock::time_point quitTakenUp() {
  return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(quitTakenUpTicks.load()));
}

QuitCause quitCause() { return currentQuitCause.load(); }

std::chrono::milliseconds quitTimeLeft(std::chrono::milliseconds bound, std::chrono::steady_clock::time_point now) {
  if (quitCause() == QuitCause::none) return bound;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(quitTakenUp() + bound - now);
  return std::clamp(left, std::chrono::milliseconds(0), bound);
}

int leaveApplication(int status, const ExitSteps& steps) {
  // Effects cancelled at quit may still be finishing; they must end before
  // the statics they read are torn down.
  if (!steps.cancelledEffectsEnded()) exitLogger().error("Cancelled effects were still running at exit");
  // So must the databases' last reads and writes (an observation's fetch
  // that a closing window's commit scheduled), which run on the task pool.
  // ExifTool's idle release would keep a task asleep for a minute.
  steps.endIdleWork();
  if (!steps.tasksEnded()) {
    exitLogger().error("Tasks were still running at exit");
    exitLogger().info("Application terminated with status %d", status);
    // Tearing down the statics under running tasks would crash in them, and
    // oneTBB's finalisation would wait for the workers they may hold.
    steps.endNow(status);
    return status;
  }
  steps.armDeadline(status);
  if (steps.checkpointDatabases) steps.checkpointDatabases();
  if (!steps.joinWorkers()) exitLogger().error("Worker threads were still in use at exit");
  exitLogger().info("Application terminated with status %d", status);
  return status;
}

void leaveWithoutReturning(int status, const ExitSteps& steps) {
  leaveApplication(status, steps);
  steps.endNow(status);
  std::_Exit(status);
}

ExitSteps liveExitSteps(std::chrono::milliseconds bound, std::chrono::milliseconds deadline,
                        std::function<bool()> joinWorkers) {
  return ExitSteps{
      .cancelledEffectsEnded = [bound] { return waitForCancelledEffects(quitTimeLeft(bound)); },
      // The proxies' idle HEVC encoders go too, their threads with them,
      // rather than wait out their lifetime through the teardown.
      .endIdleWork =
          [] {
            ExifToolStayOpen::quitAll();
            closeIdleHEVCEncoders();
          },
      .tasksEnded = [bound] { return TaskPool::shared().waitUntilQuiet(quitTimeLeft(bound)); },
      .joinWorkers =
          [joinWorkers = std::move(joinWorkers)] {
            // A kept thread that ran parallel work holds oneTBB's workers
            // while it lives.
            endThreadsOfTheirOwn();
            return joinWorkers();
          },
      .armDeadline = [deadline](int status) { armExitDeadline(quitTimeLeft(deadline), status); },
      .checkpointDatabases = checkpointApplicationDatabases,
      .endNow =
          [](int status) {
            std::fflush(nullptr);
            removeTemporaryFoldersNow();
            std::_Exit(status);
          },
  };
}

}  // namespace pelora

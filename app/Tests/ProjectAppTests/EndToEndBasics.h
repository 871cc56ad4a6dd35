// What the end-to-end runs share that needs no project document: a
// watchdog, a driver of modal dialogs, waiting on conditions with deadlines,
// a temporary home, rows counted in a database, and menu items found by title. Sources that only drive
// windows and read databases (the journeys' helpers) include this header;
// EndToEndSupport.h adds the documents, which bring the whole application's
// features with them.
#pragma once

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ApplicationDirectories/ApplicationDirectories.h"
#include "ApplicationResources/ApplicationResources.h"
#include "Database/Connection.h"
#include "Database/Database.h"
#include "Dependencies/Dependencies.h"
#include "RecentUpdateCheck.h"
#include "TestSupport/TestSupport.h"
#include "URL/URL.h"
#include "WidgetDriver/FilePanelAnswer.h"
#include "XDGDirectories/XDGDirectories.h"

namespace pelora::endtoend {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Ends the process when the run has not finished by the deadline: a wait
// outside the event loop cannot be bounded from inside it.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit)
      : thread_([this, limit] {
          std::unique_lock lock(mutex_);
          if (!finished_.wait_for(lock, limit, [this] { return done_; })) {
            std::fprintf(stderr, "The end-to-end run did not finish within %lld s\n", (long long)limit.count());
            std::fflush(stderr);
            // The run's files go with it: no teardown runs after this.
            pelora::testing::removeTestRunDirectory();
            std::_Exit(3);
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    finished_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable finished_;
  bool done_ = false;
  std::thread thread_;
};

// Looks at the modal dialogs while the application runs: the open panel is
// given the folder it is expected to choose; any other dialog is recorded
// and dismissed, so a refusal or error shows up as a failure, not a hang.
class ModalDriver : public QObject {
 public:
  ModalDriver() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
    timer_.start();
  }

  void choose(fs::path folder) { choice_ = std::move(folder); }
  // Dialogs `handles` answers true for are the test's own to drive.
  void expect(std::function<bool(QWidget*)> handles) { expected_ = std::move(handles); }
  std::vector<std::string> unexpected;

 private:
  void look() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == dismissed_) return;
    if (auto* panel = qobject_cast<QFileDialog*>(modal); panel && !choice_.empty()) {
      journey::answerFilePanel(panel, std::exchange(choice_, {}));
      return;
    }
    if (expected_ && expected_(modal)) return;
    dismissed_ = modal;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      unexpected.push_back(box->text().toStdString() + " " + box->informativeText().toStdString());
    } else {
      unexpected.push_back(modal->metaObject()->className());
    }
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
    } else {
      modal->close();
    }
  }

  QTimer timer_;
  fs::path choice_;
  std::function<bool(QWidget*)> expected_;
  QPointer<QWidget> dismissed_;
};

// The item titled `title` in the menus or their submenus.
inline QAction* findMenuAction(const QList<QAction*>& actions, const QString& title) {
  for (QAction* action : actions) {
    if (action->menu()) {
      if (QAction* found = findMenuAction(action->menu()->actions(), title)) return found;
    } else if (action->text() == title) {
      return action;
    }
  }
  return nullptr;
}
inline QAction* findMenuAction(QMenuBar* bar, const QString& title) { return findMenuAction(bar->actions(), title); }

// Runs the event loop until `condition` holds; false at the deadline.
inline bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// The application decides its data and cache folders once per process, as
// a home does not move under a running application. A run that follows
// another in the same process (a second sitting, a repeated test) has a home
// of its own, so the rule is registered again and the folders are those of
// the home set now.
inline void followHomeWithApplicationFolders() {
  registerLiveValue<ApplicationDirectories>([] {
    return ApplicationDirectories::live(false, ApplicationResources::application(), URL::fileURL(xdg::dataHome(), true),
                                        URL::fileURL(xdg::cacheHome(), true));
  });
}

inline void setHome(const fs::path& home) {
  fs::create_directories(home / "run");
  fs::permissions(home / "run", fs::perms::owner_all);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  unsetenv("PELORA_QUIT_AFTER_MS");
  // An installation that went through its first run: these runs start on
  // the projects window, not on the first-run flow.
  fs::create_directories(home / "config" / "Pelora");
  std::ofstream(home / "config" / "Pelora" / "preferences.json") << R"({"onboardingPending": false})";
  recordRecentUpdateCheck(home);
  followHomeWithApplicationFolders();
}

inline int count(const Database& database, const std::string& sql) {
  return database.read([&](Connection& c) { return c.fetchOne<int>(sql).value_or(-1); });
}

}  // namespace pelora::endtoend

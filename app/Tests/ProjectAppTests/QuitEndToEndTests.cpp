// Quitting the application right after an edit: started through its start
// function in a temporary home with its live services, a preset renamed in
// the settings window and the application quit at once, the way Ctrl+Q
// does, before the rename's debounce has run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <semaphore>
#include <string>

#include "Concurrency/Blocking.h"
#include "Database/Connection.h"
#include "Database/Database.h"
#include "FeatureStore/Store.h"
#include "Logging/Logger.h"
#include "MenuSupport/MenuSupport.h"
#include "ProjectApp/AppDelegate.h"
#include "ProjectApp/ProcessExit.h"
#include "ProjectApp/WindowControllers.h"
#include "ProjectsFeatureViews/ProjectsWindowController.h"
#include "SettingsFeatureViews/SettingsWindowController.h"
#include "SettingsFeature/SettingsFeature.h"
#include "SettingsModel/ExportConfiguration.h"
#include "SettingsModel/SettingsDatabase.h"
#include "TestSupport/TestSupport.h"
#include "EndToEndSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace endtoend;

TEST(PeloraQuit, ARenameTypedJustBeforeTheQuitIsKept) {
  Watchdog watchdog(120s);
  testing::TemporaryDirectory temporary;
  const fs::path home = temporary.path();
  setHome(home);
  std::optional<ExportPreset::ID> presetId;
  bool stillWaitingAtTheQuit = false;

  static char name[] = "Pelora";
  static char* argv[] = {name, nullptr};
  const int status = withDependencies([](DependencyValues& v) { v.setContext(DependencyContext::live); }, [&] {
    return runPeloraApplication(1, argv, [&](AppDelegate& appDelegate) {
      struct QuitAtEnd {
        ~QuitAtEnd() { QApplication::quit(); }
      } quitAtEnd;
      ModalDriver modals;
      ASSERT_TRUE(eventually([] { return appStore().state().defaultProjectConfiguration.value().has_value(); }));
      ASSERT_TRUE(eventually([&] { return appDelegate.windows && appDelegate.windows->projects()->isVisible(); }));
      const Database settings = dependency<SettingsDatabaseKey>();
      const ExportPreset preset = settings.write([](Connection& c) { return createExportPreset(c, "Web"); });
      presetId = preset.id;

      ASSERT_TRUE(sendApplicationAction("openSettings:"));
      using Path = StackAction<ExportPresetListPath::State, ExportPresetListPath::Action>;
      const auto push = withDependencies([&](DependencyValues& v) { v.set<DefaultDatabaseKey>(settings); }, [&] {
        return Path::pushing(ExportPresetListPath::State(ExportPresetRowFeature::State(preset, false)));
      });
      const StackElementID id = std::get<Path::push>(push.value).id;
      auto row = [&](ExportPresetRowFeature::Action action) {
        appStore().send(AppFeature::settings{SettingsFeature::exports{
            ExportPresetListFeature::path{Path::elementAction(id, ExportPresetListPath::preset{std::move(action)})}}});
      };
      appStore().send(AppFeature::settings{SettingsFeature::exports{ExportPresetListFeature::path{push}}});
      row(ExportPresetRowFeature::onAppear{});
      row(ExportPresetRowFeature::settings{ExportPresetFeature::nameChanged{"Web Quick"}});
      // The new preset's name as made (the defaults may hold a "Web" already).
      stillWaitingAtTheQuit =
          settings.read([&](Connection& c) { return findByKey<ExportPreset>(c, preset.id)->name; }) == preset.name;
      // "Quit": the application's own action, at once.
      ASSERT_TRUE(sendApplicationAction("terminate:"));
    });
  });
  EXPECT_EQ(status, 0);
  ASSERT_TRUE(presetId);
  EXPECT_TRUE(stillWaitingAtTheQuit);
  std::optional<fs::path> file;
  for (const auto& entry : fs::recursive_directory_iterator(home))
    if (entry.path().filename() == "Settings.sqlite") file = entry.path();
  ASSERT_TRUE(file) << "no settings database under " << home;
  Database stored = Database::openSingle(file->string());
  EXPECT_EQ(stored.read([&](Connection& c) { return findByKey<ExportPreset>(c, *presetId)->name; }), "Web Quick");
}

// How the last window is closed: the File menu's "Close" (Ctrl+W) on the
// active window, or the window manager's close button.
enum class Closing { closeCommand, windowManager };

void close(QWidget* window, Closing closing) {
  if (closing == Closing::closeCommand) {
    window->activateWindow();
    ASSERT_TRUE(eventually([&] { return QApplication::activeWindow() == window; }, 5s));
    ASSERT_TRUE(sendApplicationAction("performClose:"));
  } else {
    // As the window manager asks: through the platform window.
    ASSERT_NE(window->windowHandle(), nullptr);
    window->windowHandle()->close();
  }
}

// The projects window closed while it is the only window ends the
// application, as the last project window's close does; while the settings
// window still shows, it does not, and closing that one then does. The
// application is left to end by itself (a deadline stands in for a hang).
void closeEveryWindow(Closing closing, bool withSettings) {
  Watchdog watchdog(120s);
  testing::TemporaryDirectory temporary;
  setHome(temporary.path());
  bool closedEveryWindow = false;
  bool leftRunning = false;
  bool stayedWithSettings = false;
  static char name[] = "Pelora";
  static char* argv[] = {name, nullptr};
  const int status = withDependencies([](DependencyValues& v) { v.setContext(DependencyContext::live); }, [&] {
    return runPeloraApplication(1, argv, [&](AppDelegate& appDelegate) {
      QTimer::singleShot(60s, qApp, [&] {
        leftRunning = true;
        QApplication::quit();
      });
      ASSERT_TRUE(eventually([] { return appStore().state().defaultProjectConfiguration.value().has_value(); }));
      ASSERT_TRUE(eventually([&] { return appDelegate.windows && appDelegate.windows->projects()->isVisible(); }));
      QWidget* projects = appDelegate.windows->projects();
      QWidget* settings = appDelegate.windows->settings();
      if (withSettings) {
        ASSERT_TRUE(sendApplicationAction("openSettings:"));
        ASSERT_TRUE(eventually([&] { return settings->isVisible(); }));
      }
      ASSERT_NO_FATAL_FAILURE(close(projects, closing));
      if (withSettings) {
        ASSERT_TRUE(eventually([&] { return !projects->isVisible(); }));
        // A few turns of the event loop: a quit would have begun.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        stayedWithSettings = settings->isVisible();
        ASSERT_NO_FATAL_FAILURE(close(settings, closing));
      }
      closedEveryWindow = true;
    });
  });
  EXPECT_TRUE(closedEveryWindow);
  if (withSettings) {
    EXPECT_TRUE(stayedWithSettings) << "closing the projects window beside the settings window ended the application";
  }
  EXPECT_FALSE(leftRunning) << "the application went on without a window";
  EXPECT_EQ(status, 0);
}

TEST(PeloraQuit, CloseOnTheOnlyWindowTheProjectsWindowQuits) { closeEveryWindow(Closing::closeCommand, false); }

TEST(PeloraQuit, TheWindowManagersCloseOfTheOnlyWindowTheProjectsWindowQuits) {
  closeEveryWindow(Closing::windowManager, false);
}

TEST(PeloraQuit, TheProjectsWindowClosedBesideTheSettingsWindowLeavesItAndItsCloseQuits) {
  closeEveryWindow(Closing::windowManager, true);
}

// A window that refuses its close (the transfer window asks first while a
// copy runs) makes Qt drop the quit. That quit is over: the application
// goes on with no quit under way, and the next quit is taken up anew, with
// the whole of its bounds rather than what the first one left.
TEST(PeloraQuit, AQuitAWindowRefusesIsOverAndTheNextHasBoundsOfItsOwn) {
  Watchdog watchdog(120s);
  testing::TemporaryDirectory temporary;
  setHome(temporary.path());
  struct Refusing : QWidget {
    bool refuses = true;
    void closeEvent(QCloseEvent* event) override {
      if (refuses) event->ignore();
      else QWidget::closeEvent(event);
    }
  };
  LogCapture log;
  std::optional<std::chrono::steady_clock::time_point> droppedTakenUp;
  bool stayed = false;
  bool said = false;
  std::optional<QuitCause> causeAfterTheDrop;
  std::optional<std::chrono::milliseconds> leftAfterTheDrop;
  QPointer<Refusing> refusing;
  const int status = runLiveApplication([&](AppDelegate& appDelegate) {
    // Whatever happens, the window lets the quit at the end go through.
    struct Letting {
      QPointer<Refusing>& refusing;
      ~Letting() {
        if (refusing) refusing->refuses = false;
      }
    } letting{refusing};
    ASSERT_TRUE(eventually([&] { return appDelegate.windows && appDelegate.windows->projects()->isVisible(); }));
    refusing = new Refusing;
    refusing->setAttribute(Qt::WA_DeleteOnClose);
    refusing->show();
    ASSERT_TRUE(eventually([&] { return refusing->isVisible(); }));
    ASSERT_TRUE(sendApplicationAction("terminate:"));
    // The quit closed the other windows.
    ASSERT_TRUE(eventually([&] { return !appDelegate.windows->projects()->isVisible(); }));
    droppedTakenUp = quitTakenUp();
    // A few turns of the event loop: the application goes on.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    for (const auto& record : log.records()) said = said || record.message == "A window stayed open: the quit is dropped";
    stayed = refusing->isVisible();
    causeAfterTheDrop = quitCause();
    leftAfterTheDrop = quitTimeLeft(kExitWaitBound);
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(stayed) << "the window that refused its close went";
  EXPECT_TRUE(said);
  EXPECT_EQ(causeAfterTheDrop, QuitCause::none) << "the dropped quit still counts as under way";
  EXPECT_EQ(leftAfterTheDrop, kExitWaitBound) << "a window closed after the dropped quit waits its whole bound";
  ASSERT_TRUE(droppedTakenUp);
  EXPECT_GT(quitTakenUp(), *droppedTakenUp) << "the quit that ended the application was taken up anew";
  setQuitCause(QuitCause::none);
}

// Work that never ends (a read blocked in the system, which its
// cancellation does not reach) holds the quit no longer than its bound:
// the closed stores' work and the task pool are waited for until
// kExitWorkBound after the quit was taken up, all the waits on the way out
// together, and the way out then ends the process at once, within
// kQuitDeadline. In a copy of the test process, which the way out ends.
struct NeverEnding {
  struct State {
    int started = 0;
    PELORA_RECORD(State, started)
  };
  struct start {
    PELORA_EMPTY_CASE(start, "start")
  };
  using Action = std::variant<start>;
  Effect<Action> reduce(State& state, const Action&) const {
    ++state.started;
    return Effect<Action>::run([](Send<Action>) {
      static std::binary_semaphore never{0};
      blockingWait([] { never.acquire(); });
    });
  }
};

// The application run with such work, then its way out, which ends the
// process: with status 0 if it did so within the quit's bound, 2 if later,
// 3 if the work ended after all.
[[noreturn]] void quitWithWorkThatNeverEnds() {
  const char* temporary = std::getenv("TMPDIR");
  const fs::path home = fs::path(temporary ? temporary : "/tmp") / ("quit-bound-" + std::to_string(::getpid()));
  fs::create_directories(home);
  setHome(home);
  const int status = runLiveApplication([](AppDelegate& appDelegate) {
    if (!eventually([&] { return appDelegate.windows && appDelegate.windows->projects()->isVisible(); })) return;
    // The work goes with its store, as a closed project's does.
    Store<NeverEnding>(NeverEnding::State{}).send(NeverEnding::start{});
  });
  auto steps = liveExitSteps(kExitWorkBound, kQuitDeadline, [] { return true; });
  steps.endNow = [&](int ended) {
    const auto took = std::chrono::steady_clock::now() - quitTakenUp();
    std::fprintf(stderr, "the way out ended %.2f s after the quit was taken up\n",
                 std::chrono::duration<double>(took).count());
    std::error_code error;
    fs::remove_all(home, error);
    std::_Exit(ended == 0 && took < kQuitDeadline ? 0 : 2);
  };
  leaveApplication(status, steps);
  std::_Exit(3);
}

TEST(PeloraQuitDeathTest, WorkThatNeverEndsHoldsTheQuitNoLongerThanItsBound) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(quitWithWorkThatNeverEnds(), ::testing::ExitedWithCode(0),
              "Work of closed projects was still running at shutdown(.|\n)*Tasks were still running at exit");
}

}  // namespace
}  // namespace pelora

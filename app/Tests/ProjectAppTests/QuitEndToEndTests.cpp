// Quitting the application right after an edit: started through its start
// function in a temporary home with its live services, a preset renamed in
// the settings window and the application quit at once, the way Ctrl+Q
// does, before the rename's debounce has run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "Database/Connection.h"
#include "Database/Database.h"
#include "MenuSupport/MenuSupport.h"
#include "ProjectApp/AppDelegate.h"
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
  if (withSettings)
    EXPECT_TRUE(stayedWithSettings) << "closing the projects window beside the settings window ended the application";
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

}  // namespace
}  // namespace pelora

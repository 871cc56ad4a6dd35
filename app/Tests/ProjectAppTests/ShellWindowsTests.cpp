/*
 * Checks the parts of the application that exist without a project: the menu bar each window gets,
 * the About window, the auxiliary windows and the list of those to restore, and the socket through
 * which a later start reaches the running one. The tests call these parts directly instead of
 * running the application's start function, so nothing turns the event loop except the lines that
 * ask for it. All of them share one QApplication, while databases, stores and clients are made
 * anew in each test that needs them. Tests that touch state or runtime files point the XDG
 * variables at a temporary folder first and unset them at their end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <fstream>
#include <QMenuBar>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWidget>
#include <QSysInfo>
#include <chrono>
#include <map>
#include <thread>

#include "CatalogDatabase/Schema.h"
#include "MenuSupport/MenuSupport.h"
#include "ProjectApp/AboutWindow.h"
#include "ProjectApp/AppClient.h"
#include "ProjectApp/AppDelegate.h"
#include "ProjectApp/AppMenuBuilder.h"
#include "ProjectApp/SingleInstance.h"
#include "ProjectApp/WindowControllers.h"
#include "ProjectsFeatureViews/ProjectsWindowController.h"
#include "SettingsFeatureViews/SettingsWindowController.h"
#include "SettingsFeature/SettingsFeature.h"
#include "SettingsModel/ExportConfiguration.h"
#include "SettingsModel/PathBindingsObserverClient.h"
#include "SettingsModel/ProjectTemplates.h"
#include "SettingsModel/SettingsDatabase.h"
#include "TestSupport/SpecialFiles.h"
#include "TestSupport/TestSupport.h"
#include "TransferModel/SourceCameraClient.h"
#include "TransferModel/SourceVolumeClient.h"

namespace pelora {
namespace {

// Makes the QApplication on the first call and returns the same one afterwards, since Qt allows
// one per process and widgets need it to exist first. Qt keeps references to argc and argv, so
// these are static too. The object is never deleted, so no test can outlive it.
QApplication& shellApplication() {
  static int argc = 1;
  static char name[] = "ShellWindowsTests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Flattens a menu or bar to its texts in order, with "-" for a separator, so that one comparison
// covers wording, order and grouping.
std::vector<std::string> titles(const QList<QAction*>& actions) {
  std::vector<std::string> result;
  for (auto* a : actions) result.push_back(a->isSeparator() ? "-" : a->text().toStdString());
  return result;
}

TEST(AppMenus, EveryWindowGetsTheMenusInOrderWithTheFileItems) {
  shellApplication();
  withDependencies(
      [](DependencyValues& v) { v.set<SettingsDatabaseKey>(openSettingsDatabase()); },
      [] {
        Store<AppFeature> store(AppFeature::State(), AppFeature{}, [](DependencyValues& v) {
          v.set<AppClient>(AppClient{});
        });
        // Each installation is recorded with its window. The callback takes the place of the
        // builder's own installing, so it must call install itself, or the bar would never reach
        // the window's layout, which is checked further down.
        std::vector<std::pair<QWidget*, AppMenus>> installed;
        AppMenuBuilder builder(store.view(), [&](QWidget* window, const AppMenus& menus) {
          installed.emplace_back(window, menus);
          AppMenuBuilder::install(window, menus);
        });
        QWidget window;
        // The bar is placed through the window's layout, so the layout has to exist before attach.
        new QVBoxLayout(&window);
        builder.attach(&window);
        ASSERT_EQ(installed.size(), 1u);
        QMenuBar* bar = installed[0].second.mainMenu;
        EXPECT_EQ(titles(bar->actions()), (std::vector<std::string>{"Pelora", "File", "Edit", "View", "Photo", "Organize",
                                                                     "Window", "Help"}));
        EXPECT_EQ(installed[0].second.windowsMenu, MenuBarMenus::windowsMenu(bar));
        EXPECT_EQ(installed[0].second.helpMenu->title(), "Help");
        QMenu* file = MenuBarMenus::menu(bar, "File");
        EXPECT_EQ(titles(file->actions()),
                  (std::vector<std::string>{"New Project", "Open Project…", "Open Recent", "Projects…", "-", "Close",
                                            "-", "Add Images…", "Add Images from Last Source…",
                                            "Add Images from Files…", "Import Looks…", "-", "Export Selected",
                                            "Change Export Preset", "-", "Transfer from Card…"}));
        // Gives "?" for a title that is not in the menu, which keeps a missing item apart from one
        // without a shortcut: "Import Looks…" must give "", and would give "?" if it were gone.
        auto shortcut = [&](const char* title) {
          for (auto* a : file->actions())
            if (a->text() == title) return a->shortcut().toString().toStdString();
          return std::string("?");
        };
        EXPECT_EQ(shortcut("New Project"), "Ctrl+N");
        EXPECT_EQ(shortcut("Open Project…"), "Ctrl+O");
        EXPECT_EQ(shortcut("Projects…"), "Ctrl+Shift+O");
        EXPECT_EQ(shortcut("Close"), "Ctrl+W");
        EXPECT_EQ(shortcut("Transfer from Card…"), "Ctrl+Shift+T");
        EXPECT_EQ(shortcut("Add Images…"), "Ctrl+I");
        EXPECT_EQ(shortcut("Add Images from Files…"), "Ctrl+Shift+I");
        EXPECT_EQ(shortcut("Add Images from Last Source…"), "Ctrl+Alt+I");
        EXPECT_EQ(shortcut("Import Looks…"), "");
        EXPECT_EQ(shortcut("Export Selected"), "Ctrl+E");
        for (auto* a : file->actions()) {
          if (a->text().startsWith("Add Images") || a->text().contains("Export") || a->text() == "Import Looks…") {
            EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();  // no project in this window
          }
        }
        EXPECT_EQ(titles(MenuBarMenus::menu(bar, "Pelora")->actions()),
                  (std::vector<std::string>{"About Pelora", "Check for Updates…", "-", "Settings…", "-", "Hide Pelora",
                                            "-", "Quit"}));
        EXPECT_EQ(window.layout()->menuBar(), bar);

        // A bar built for no window cannot close one.
        AppMenus orphan = buildAppMainMenu(store.view(), nullptr, {}, nullptr);
        QMenu* orphanFile = MenuBarMenus::menu(orphan.mainMenu, "File");
        for (auto* a : orphanFile->actions()) {
          if (a->text() == "Close") {
            EXPECT_FALSE(a->isEnabled());
          }
        }
        // Nothing installed this bar in a window, so the test deletes it itself.
        delete orphan.mainMenu;

        // A rebuild makes a whole new bar.
        builder.rebuild(&window);
        // The rebuild goes through the same callback, hence a second record. The old bar is
        // compared by address only and not read again, as the rebuild has replaced it.
        ASSERT_EQ(installed.size(), 2u);
        EXPECT_NE(installed[1].second.mainMenu, bar);
        // One build from attach and one from rebuild; the bar made by calling buildAppMainMenu
        // directly does not pass through the builder and is not counted.
        EXPECT_EQ(builder.buildCount(), 2);
      });
}

// The About window is as wide as the menu bar every window gets, so the
// bar shows each menu, "Help" last, with no overflow button; its lines keep
// their room below the bar.
TEST(AppMenus, TheAboutWindowShowsEveryMenuOfItsBar) {
  shellApplication();
  withDependencies(
      [](DependencyValues& v) { v.set<SettingsDatabaseKey>(openSettingsDatabase()); },
      [] {
        Store<AppFeature> store(AppFeature::State(), AppFeature{}, [](DependencyValues& v) {
          v.set<AppClient>(AppClient{});
        });
        AboutWindow about({"Pelora", "Version 1.2.3 (456)", "\u00a9 Sorvanel"}, [] {});
        // The size before any bar is attached, the baseline for the width and height checks below.
        const QSize alone = about.size();
        AppMenuBuilder builder(store.view());
        builder.attach(&about);
        about.show();
        // Layout requests and resizes are posted events; without delivering them the geometry read
        // below could still be that from before the bar was laid out.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        auto* bar = qobject_cast<QMenuBar*>(about.layout()->menuBar());
        ASSERT_NE(bar, nullptr);
        QAction* help = MenuBarMenus::helpMenu(bar)->menuAction();
        EXPECT_TRUE(bar->actionGeometry(help).isValid());
        // QRect::right() is left + width - 1, so in a bar 400 wide the last column inside is 399.
        // The same holds for bottom() and the height below.
        EXPECT_LE(bar->actionGeometry(help).right(), bar->width() - 1) << "Help lies inside the bar";
        // Qt's internal name for the button that holds the menus that do not fit. The button may
        // exist while hidden, so only a visible one fails.
        if (auto* overflow = bar->findChild<QWidget*>("qt_menubar_ext_button")) {
          EXPECT_FALSE(overflow->isVisible());
        }
        EXPECT_GE(about.width(), alone.width());
        EXPECT_GE(about.height(), alone.height() + bar->height()) << "the lines keep their room below the bar";
        const QWidget* button = about.findChild<QWidget*>("acknowledgements");
        ASSERT_NE(button, nullptr);
        EXPECT_LE(button->geometry().bottom(), about.height() - 1);
        // Saves a picture only when the variable names a folder; the checks do not depend on it.
        if (const char* out = std::getenv("PELORA_GRAB_DIR")) about.grab().save(QString(out) + "/about-with-menus.png");
      });
}

// Triggers the items of the File and Window menus against a recorder in place of the real
// application actions, so nothing is opened or closed and only the names sent are compared.
TEST(AppMenus, ItemsSendTheirApplicationActionsByName) {
  shellApplication();
  std::vector<std::string> sent;
  withDependencies(
      [&](DependencyValues& v) {
        v.set<SettingsDatabaseKey>(openSettingsDatabase());
        // Returning true reports the action as handled.
        v.set<ApplicationActions>({.send = [&](std::string_view s) {
          sent.emplace_back(s);
          return true;
        }});
      },
      [&] {
        Store<AppFeature> store{AppFeature::State()};
        QWidget window;
        AppMenus menus = buildAppMainMenu(store.view(), &window, {}, nullptr);
        for (const char* menu : {"File", "Window"}) {
          // Separators and items with a submenu have nothing to send, and the transfer and "Add
          // Images" items are left out by title. The import and export items are disabled in a
          // window without a project, and triggering a disabled QAction emits nothing, so they add
          // no name to the list.
          for (auto* a : MenuBarMenus::menu(menus.mainMenu, menu)->actions()) {
            if (!a->isSeparator() && !a->menu() && a->text() != "Transfer from Card…" &&
                !a->text().startsWith("Add Images"))
              a->trigger();
          }
        }
        // The bar goes before the window and the store it was built on, which are destroyed at the
        // end of this block.
        delete menus.mainMenu;
      });
  // The first four names come from File and the last three from Window, in menu order.
  // "performClose:" is there because the bar was built for a window; built for none, its "Close"
  // is disabled.
  EXPECT_EQ(sent, (std::vector<std::string>{"newDocument:", "openDocument:", "openProjects:", "performClose:",
                                            "performMiniaturize:", "performZoom:", "arrangeInFront:"}));
}

TEST(AppMenus, TheFeedbackMailEndsWithTheSystemsName) {
  QUrl mail = feedbackMailURL();
  EXPECT_EQ(mail.scheme(), "mailto");
  // Values are read fully decoded below, so line breaks and the dash are compared as characters
  // and not as percent escapes.
  QUrlQuery query(mail);
  EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded), "Pelora Feedback");
  QString body = query.queryItemValue("body", QUrl::FullyDecoded);
  EXPECT_TRUE(body.startsWith(QStringLiteral("\n\n\n") + QChar(0x2014) + "\nPelora ")) << body.toStdString();
  EXPECT_TRUE(body.endsWith("\n" + QSysInfo::prettyProductName())) << body.toStdString();
  EXPECT_EQ(documentationURL().path(), "/docs/");
  EXPECT_EQ(documentationURL().scheme(), "https");
}

TEST(WindowControllers, OnlyTheProjectsWindowIsRestoredAndClosedWindowsShowAgain) {
  shellApplication();
  testing::TemporaryDirectory state;
  // The list of restorable windows is kept under this folder, so the test neither reads nor
  // replaces the one in the user's own home.
  setenv("XDG_STATE_HOME", state.path().c_str(), 1);
  withDependencies(
      [](DependencyValues& v) {
        v.set<SettingsDatabaseKey>(openSettingsDatabase());
        // The projects window lists the catalog when it shows.
        v.set<CatalogDatabaseKey>(openCatalogDatabase());
      },
      [] {
        Store<AppFeature> store(AppFeature::State(), AppFeature{}, [](DependencyValues& v) {
          v.set<AppClient>(AppClient{});
          // The transfer window watches for cards and cameras from the start.
          v.set<DateGenerator>(DateGenerator::constant(Date(800'000'000)));
          SourceVolumeClient volumes;
          volumes.mountedVolumes = [] { return std::vector<SourceVolume>{}; };
          // A stream that has already finished ends the watching at once, so no task is left
          // waiting for a volume or, below, a camera.
          volumes.changes = [] { return AsyncStream<SourceVolumeClient::Change>::finished(); };
          v.set<SourceVolumeClient>(volumes);
          auto cameras = SourceCameraClient::testValue();
          cameras.connectedCameras = [] { return std::vector<ConnectedCamera>{}; };
          cameras.changes = [] { return AsyncStream<SourceCameraClient::Change>::finished(); };
          v.set<SourceCameraClient>(cameras);
        });
        WindowControllers windows(store.view());
        QWidget* projects = windows.restoreWindow("Projects");
        EXPECT_EQ(projects, static_cast<QWidget*>(windows.projects()));
        // Asking again gives the same widget: restoring looks up a window that WindowControllers
        // holds and does not make another.
        EXPECT_EQ(windows.restoreWindow("Projects"), projects);
        // The identifier must match exactly, including its case, and windows that do exist, such
        // as Settings and About, are refused as well.
        for (const char* other : {"About", "projects", "Settings", ""}) EXPECT_EQ(windows.restoreWindow(other), nullptr);

        auto all = windows.allControllers();
        ASSERT_EQ(all.size(), 6u);
        // Only visible windows are listed, and none has been shown yet.
        EXPECT_TRUE(windows.restorableIdentifiers().empty());
        WindowControllers::show(projects);
        WindowControllers::show(windows.about());
        // About is visible too but is left out, since only the projects window is restored.
        EXPECT_EQ(windows.restorableIdentifiers(), (std::vector<std::string>{"Projects"}));
        windows.closeAll();
        // closeAll hides the windows without destroying them, so the pointers taken earlier stay
        // valid and the projects window can be shown again.
        for (QWidget* w : all) EXPECT_FALSE(w->isVisible());
        WindowControllers::show(projects);
        EXPECT_TRUE(projects->isVisible());
        windows.closeAll();
      });
  writeRestorableWindows({"Projects"});
  EXPECT_EQ(readRestorableWindows(), (std::vector<std::string>{"Projects"}));
  // A list that is a FIFO (which would hold the launch), a link to
  // /dev/zero, a folder or a file of gigabytes is refused at once: nothing
  // is restored, and the next list written takes its place (a folder stays).
  const auto list = state.path() / "Pelora" / "restorable-windows.json";
  for (testing::SpecialFile kind : testing::specialFiles()) {
    testing::placeSpecialFile(list, kind);
    // Reading must come back at once with an empty list; opening a FIFO without a writer would
    // otherwise block here for good.
    EXPECT_TRUE(readRestorableWindows().empty()) << describe(kind);
    writeRestorableWindows({"Projects"});
    // Writing replaces each kind but the folder, so one name is read back in those cases and none
    // for the folder.
    EXPECT_EQ(readRestorableWindows().size(), kind == testing::SpecialFile::folder ? 0u : 1u) << describe(kind);
  }
  unsetenv("XDG_STATE_HOME");
}

// The quit closes every auxiliary window before the databases close (the
// application's quit watcher calls closeAll): an export preset's rename
// typed just before, still waiting on its debounce, is in the settings
// database once that returns, before any time passes.
TEST(WindowControllers, ClosingThemAllAsTheQuitDoesWritesARenameStillWaiting) {
  shellApplication();
  testing::TemporaryDirectory state;
  Database settings = openSettingsDatabase(URL::fileURL((state.path() / "Settings.sqlite").string(), false));
  const ExportPreset preset = settings.write([](Connection& c) { return createExportPreset(c, "Web"); });
  // Reads the name from the database and not from the store's state, which may already hold the
  // typed name while the write is still waiting.
  auto storedName = [&] {
    return settings.read([&](Connection& c) { return findByKey<ExportPreset>(c, preset.id)->name; });
  };
  using Path = StackAction<ExportPresetListPath::State, ExportPresetListPath::Action>;
  withDependencies(
      [&](DependencyValues& v) {
        v.set<SettingsDatabaseKey>(settings);
        v.set<CatalogDatabaseKey>(openCatalogDatabase(URL::fileURL((state.path() / "Catalog.sqlite").string(), false)));
      },
      [&] {
        Store<AppFeature> store(AppFeature::State(), AppFeature{}, [](DependencyValues& v) {
          v.set<AppClient>(AppClient{});
          v.set<DateGenerator>(DateGenerator::constant(Date(800'000'000)));
          SourceVolumeClient volumes;
          volumes.mountedVolumes = [] { return std::vector<SourceVolume>{}; };
          volumes.changes = [] { return AsyncStream<SourceVolumeClient::Change>::finished(); };
          v.set<SourceVolumeClient>(volumes);
          auto cameras = SourceCameraClient::testValue();
          cameras.connectedCameras = [] { return std::vector<ConnectedCamera>{}; };
          cameras.changes = [] { return AsyncStream<SourceCameraClient::Change>::finished(); };
          v.set<SourceCameraClient>(cameras);
          // The new projects pane, shown first, makes its default template.
          v.set<ProjectTemplateClient>(ProjectTemplateClient{.createDirectory = [](const URL&) {},
                                                             .fileExists = [](const URL&) { return false; }});
          PathBindingsObserverClient paths;
          paths.pathBindingStates = [](const PathBinding::ID&) {
            auto [stream, continuation] = AsyncStream<PathBindingState>::makeStream();
            // Finished before it is returned, so the observer sees a stream that ends without
            // delivering a state.
            continuation.finish();
            return stream;
          };
          v.set<PathBindingsObserverClient>(paths);
        });
        WindowControllers windows(store.view());
        WindowControllers::show(windows.settings());
        const auto push = withDependencies(
            [&](DependencyValues& v) { v.set<DefaultDatabaseKey>(settings); },
            [&] { return Path::pushing(ExportPresetListPath::State(ExportPresetRowFeature::State(preset, false))); });
        // The push action already carries the identifier of the new path element. The row actions
        // must use that one to reach the pushed preset, so the action is built first and sent
        // later.
        const StackElementID id = std::get<Path::push>(push.value).id;
        auto row = [&](ExportPresetRowFeature::Action action) {
          store.send(AppFeature::settings{SettingsFeature::exports{ExportPresetListFeature::path{
              Path::elementAction(id, ExportPresetListPath::preset{std::move(action)})}}});
        };
        // The order matters: the element has to be on the path before actions addressed to its
        // identifier can reach it.
        store.send(AppFeature::settings{SettingsFeature::exports{ExportPresetListFeature::path{push}}});
        row(ExportPresetRowFeature::onAppear{});
        row(ExportPresetRowFeature::settings{ExportPresetFeature::nameChanged{"Web Quick"}});
        // Shows that the rename has not been written yet; without this check the last one could
        // pass even if closeAll wrote nothing.
        EXPECT_EQ(storedName(), "Web");  // still waiting on its debounce
        windows.closeAll();
        // No event loop turn lies between closeAll and this read, so the write must have completed
        // inside closeAll.
        EXPECT_EQ(storedName(), "Web Quick");
      });
}

TEST(SingleInstance, ALaterStartHandsItsPathsToTheRunningOne) {
  shellApplication();
  testing::TemporaryDirectory runtime;
  // The socket lives under this folder, which keeps the test away from an application the user may
  // have running.
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  EXPECT_FALSE(SingleInstance::handOff({"/a"}));  // nobody listens yet
  // Filled by the callback on this thread while the loop below processes events, so it needs no
  // lock.
  std::vector<std::vector<std::string>> requests;
  {
    SingleInstance instance([&](std::vector<std::string> paths) { requests.push_back(std::move(paths)); });
    ASSERT_TRUE(instance.isListening());
    // The hand-off blocks while the server side runs on this thread's loop,
    // so the client runs on another thread.
    std::thread client([] {
      EXPECT_TRUE(SingleInstance::handOff({"/photos/a b.jpg", "/photos/c.jpg"}));
      EXPECT_TRUE(SingleInstance::handOff({}));
      // A Latin-1 name from an old card: its bytes arrive as they are.
      EXPECT_TRUE(SingleInstance::handOff({"/photos/Caf\xE9.pelora"}));
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The server answers only while events are processed here. Three requests end the loop early,
    // and the deadline ends it if one is lost.
    while (requests.size() < 3 && std::chrono::steady_clock::now() < deadline) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    client.join();
  }
  // The count is asserted first, because the lines below index into the list.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0], (std::vector<std::string>{"/photos/a b.jpg", "/photos/c.jpg"}));
  // A start without paths still arrives, as a request with an empty list.
  EXPECT_TRUE(requests[1].empty());
  // A lone 0xE9 is not valid UTF-8, so a detour through decoded text would have changed the name.
  EXPECT_EQ(requests[2], (std::vector<std::string>{"/photos/Caf\xE9.pelora"}));
  unsetenv("XDG_RUNTIME_DIR");
}

// A start that finds the socket taken by a live instance must leave it to
// that instance: taking it over would make the running one unreachable and
// let two processes share the databases.
TEST(SingleInstance, ASecondServerNeverTakesTheSocketOfALiveOne) {
  shellApplication();
  testing::TemporaryDirectory runtime;
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  // One list for each server, so that the end of the test can tell which of them received the
  // paths.
  std::vector<std::vector<std::string>> first, second;
  {
    SingleInstance running([&](std::vector<std::string> paths) { first.push_back(std::move(paths)); });
    ASSERT_TRUE(running.isListening());
    SingleInstance later([&](std::vector<std::string> paths) { second.push_back(std::move(paths)); });
    // The second server must notice that the first is alive and give up listening, without
    // removing its socket.
    EXPECT_FALSE(later.isListening());
    std::thread client([] { EXPECT_TRUE(SingleInstance::handOff({"/photos/a.jpg"})); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Counts both lists, so a request that reached the wrong server ends the wait at once and
    // fails the comparisons below.
    while (first.size() + second.size() < 1 && std::chrono::steady_clock::now() < deadline) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    client.join();
  }
  EXPECT_EQ(first, (std::vector<std::vector<std::string>>{{"/photos/a.jpg"}}));
  EXPECT_TRUE(second.empty());
  // A socket file nobody serves any more (left by a process that ended
  // without removing it) is taken over.
  std::ofstream(SingleInstance::socketPath()) << "left over";
  {
    // Both earlier servers are gone by now, and a plain file lies at the socket's path, which no
    // one answers on.
    SingleInstance again([](std::vector<std::string>) {});
    EXPECT_TRUE(again.isListening());
  }
  unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace pelora

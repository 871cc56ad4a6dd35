// The application end to end: started through its start function in a
// temporary home with its live services, driven through its application
// actions, waiting on conditions with deadlines. A dialog nobody expected
// is recorded and dismissed instead of blocking the run, and a watchdog ends
// the process should anything block outside the event loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CatalogDatabase/Schema.h"
#include "Database/Connection.h"
#include "Database/Database.h"
#include "DocumentArchitecture/DocumentController.h"
#include "DocumentArchitecture/RecentDocuments.h"
#include "Logging/Logger.h"
#include "MenuSupport/MenuSupport.h"
#include "ProjectApp/AppDelegate.h"
#include "ProjectApp/AppDocumentController.h"
#include "ProjectApp/ProjectDocument.h"
#include "ProjectApp/WindowControllers.h"
#include "ProjectFeature/Primary/PrimaryFeature.h"
#include "ProjectsFeatureViews/ProjectsWindowController.h"
#include "ProjectModel/Schema/ProjectDatabase.h"
#include "ProjectStorageClient/Service.h"
#include "RootedPaths/RootedPaths.h"
#include "SettingsFeature/SettingsFeature.h"
#include "TestSupport/TestSupport.h"
#include "EndToEndSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace endtoend;

TEST(PeloraEndToEnd, ANewProjectIsCreatedClosedListedReopenedAndOpenedFromTheCommandLine) {
  Watchdog watchdog(120s);
  testing::TemporaryDirectory temporary;
  const fs::path home = temporary.path();
  setHome(home);
  fs::path projectFolder;
  bool driven = false;

  static char name[] = "Pelora";
  static char* argv[] = {name, nullptr};
  const int status = withDependencies([](DependencyValues& v) { v.setContext(DependencyContext::live); }, [&] {
    return runPeloraApplication(1, argv, [&](AppDelegate& appDelegate) {
      // Whatever happens below, the event loop ends.
      struct QuitAtEnd {
        ~QuitAtEnd() { QApplication::quit(); }
      } quitAtEnd;
      ModalDriver modals;
      auto* controller = dynamic_cast<AppDocumentController*>(DocumentController::shared());
      ASSERT_NE(controller, nullptr);
      // The launch seeds this machine's default projects folder and, with no
      // document open, shows the projects window. It counts the documents on
      // a worker: a project made before it has counted would keep the window
      // away, so the launch is seen through first.
      ASSERT_TRUE(eventually([] { return appStore().state().defaultProjectConfiguration.value().has_value(); }));
      ASSERT_TRUE(eventually([&] { return appDelegate.windows && appDelegate.windows->projects()->isVisible(); }));

      // "New Project".
      ASSERT_TRUE(sendApplicationAction("newDocument:"));
      auto document = onlyDocument(*controller);
      ASSERT_TRUE(document && document->fileURL());
      projectFolder = document->fileURL()->fileSystemPath();
      EXPECT_EQ(projectFolder.parent_path(), home / "Pictures" / "Pelora Dev");
      EXPECT_NE(projectFolder.filename().string().find(" Untitled"), std::string::npos) << projectFolder;
      EXPECT_TRUE(fs::is_directory(projectFolder / "Exports"));
      const fs::path package = projectFolder / (projectFolder.filename().string() + ".peloraproject");
      EXPECT_TRUE(fs::exists(package / "Project.sqlite"));
      ASSERT_TRUE(eventually([&] { return document->store().state().preparedStorage.has_value(); }));
      EXPECT_TRUE(hasVisibleWindow(*document));
      // The project window has its own menu bar.
      auto* projectWindow = qobject_cast<QMainWindow*>(document->windowControllers().front()->window());
      ASSERT_NE(projectWindow, nullptr);
      QStringList titles;
      for (QAction* menu : projectWindow->menuBar()->actions()) titles << menu->text();
      EXPECT_EQ(titles, (QStringList{"Pelora", "File", "Edit", "View", "Photo", "Organize", "Window", "Help"}));

      // A request the project window's own reducers raise reaches the
      // application through the document: the settings show their keyboard
      // section.
      document->store().send(ProjectStorageFeature::project{ConfiguredProject::editor{
          PresentationAction<ProjectFeature::Action>::presented(ProjectFeature::primary{PrimaryFeature::delegate{
              PrimaryFeature::Delegate{PrimaryFeature::Delegate::didRequestOpenKeyboardSettings{}}}})}});
      EXPECT_TRUE(eventually([] {
        const auto& settings = *appStore().state().settings;
        return settings.selection == SettingsFeature::Section::keyboard && settings.performance.isWindowVisible;
      }));

      {
        Database project = Database::openSingle((package / "Project.sqlite").string());
        EXPECT_EQ(projectDatabaseMigrator().appliedIdentifiers(project), projectDatabaseMigrator().identifiers());
        EXPECT_EQ(count(project, R"(SELECT count(*) FROM "projects" WHERE "name" != '')"), 1);
        EXPECT_EQ(count(project, R"(SELECT count(*) FROM "projectLooks")"), 14);
        EXPECT_EQ(count(project, R"(SELECT count(*) FROM "projectDatabaseHistory")"), 1);
      }
      EXPECT_TRUE(eventually([&] { return fs::exists(package / "Project.json"); }));
      // The catalog lists the package under its path in the projects folder.
      const std::string packagePath = (projectFolder.filename() / package.filename()).string();
      auto catalogued = [&] {
        auto paths = dependency<CatalogDatabaseKey>().read(
            [](Connection& c) { return c.fetchAll<std::string>(R"(SELECT "packagePath" FROM "catalogProjects")"); });
        std::vector<std::string> decoded;
        for (const auto& raw : paths) decoded.push_back(RelativeURL::fromRawValue(raw).value_or(RelativeURL()).path());
        return decoded;
      };
      EXPECT_TRUE(eventually([&] { return catalogued() == std::vector<std::string>{packagePath}; }))
          << ::testing::PrintToString(catalogued()) << " " << packagePath;

      // "Close": the storage closes and the session's scratch file goes
      // (it is there while the project is open, so its going is seen).
      EXPECT_FALSE(scratchIsEmpty()) << HostScratch::directoryURL().fileSystemPath();
      ASSERT_TRUE(closeWindow(*document));
      ASSERT_TRUE(eventually([&] { return controller->documents().empty(); }));
      document.reset();
      EXPECT_TRUE(eventually(scratchIsEmpty)) << scratchListing();

      // "Open Recent" and the projects window list it.
      auto recent = controller->recentDocuments().urls();
      ASSERT_FALSE(recent.empty());
      EXPECT_EQ(fs::path(recent.front().fileSystemPath()), projectFolder);
      EXPECT_TRUE(eventually([&] {
        for (const auto& row : appStore().state().projects.rows) {
          if (row.key.packagePath.path() == packagePath) return true;
        }
        return false;
      }));

      // "Open Project…": the panel chooses the folder.
      modals.choose(projectFolder);
      ASSERT_TRUE(sendApplicationAction("openDocument:"));
      ASSERT_TRUE(eventually([&] { return controller->documents().size() == 1; }));
      auto reopened = onlyDocument(*controller);
      ASSERT_NE(reopened, nullptr);
      ASSERT_TRUE(reopened->fileURL());
      EXPECT_EQ(fs::path(reopened->fileURL()->fileSystemPath()), projectFolder);
      ASSERT_TRUE(eventually([&] { return reopened->store().state().preparedStorage.has_value(); }));
      EXPECT_TRUE(hasVisibleWindow(*reopened));
      ASSERT_TRUE(appDelegate.windows->projects()->isVisible());
      EXPECT_FALSE(scratchIsEmpty());

      // One project, however it is named, is one document with one window
      // and one writer: its folder and its package, each with and without a
      // trailing "/" (a shell or a file manager gives none), then the same
      // handed over by a later start of the application.
      auto isTheOneDocument = [&] {
        return controller->documents().size() == 1 && controller->documents().front() == reopened &&
               reopened->windowControllers().size() == 1;
      };
      auto sessions = [] {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(HostScratch::directoryURL().fileSystemPath()))
          count += entry.path().extension() == ".sqlite";
        return count;
      };
      for (const std::string& spelling : {projectFolder.string(), projectFolder.string() + "/", package.string(),
                                          package.string() + "/"}) {
        controller->openDocuments({URL::fileURL(spelling, DirectoryHint::inferFromPath)});
        EXPECT_TRUE(isTheOneDocument()) << spelling;
      }
      {
        const LogLevel level = minimumLogLevel();
        setMinimumLogLevel(LogLevel::debug);
        LogCapture logs;
        auto handedOver = [&] {
          const auto messages = logs.messages("PhotoEditor", "AppFeature");
          return std::count_if(messages.begin(), messages.end(), [](const std::string& m) {
            return m.starts_with("openDocument - already open: ");
          });
        };
        const std::string later = std::string("timeout -s KILL 30 '") + PELORA_APP_PATH + "' '" +
                                  projectFolder.string() + "' '" + package.string() + "/' >/dev/null 2>&1";
        EXPECT_EQ(std::system(later.c_str()), 0);
        EXPECT_TRUE(eventually([&] { return handedOver() == 2; })) << handedOver();
        setMinimumLogLevel(level);
      }
      EXPECT_TRUE(isTheOneDocument());
      EXPECT_EQ(sessions(), 1);
      // Open Recent holds it once, by the folder it was opened at.
      const auto recentNow = controller->recentDocuments().urls();
      ASSERT_EQ(recentNow.size(), 1u) << ::testing::PrintToString(recentNow.size());
      EXPECT_EQ(fs::path(recentNow.front().fileSystemPath()), projectFolder);

      // "Quit" with the project and the projects window open closes the
      // project's window and storage, whichever window Qt meets first.
      ASSERT_TRUE(sendApplicationAction("terminate:"));
      EXPECT_TRUE(eventually([&] { return controller->documents().empty(); }));
      reopened.reset();
      EXPECT_TRUE(eventually(scratchIsEmpty)) << scratchListing();
      EXPECT_TRUE(modals.unexpected.empty()) << ::testing::PrintToString(modals.unexpected);
      driven = true;
    });
  });
  EXPECT_EQ(status, 0);
  ASSERT_TRUE(driven);
  // What was shown when the quit began comes back next time.
  EXPECT_EQ(readRestorableWindows(), std::vector<std::string>{"Projects"});

  // The executable, given the project folder, opens it and lists it first.
  fs::remove(home / "state" / "Pelora" / "recent-documents.json");
  const fs::path log = home / "command-line.log";
  const std::string command = std::string("PELORA_QUIT_AFTER_MS=2000 timeout -s KILL 60 '") + PELORA_APP_PATH + "' '" +
                              projectFolder.string() + "' >'" + log.string() + "' 2>&1";
  const int exitStatus = std::system(command.c_str());
  auto output = [&] {
    std::ifstream file(log);
    return std::string(std::istreambuf_iterator<char>(file), {});
  };
  ASSERT_TRUE(WIFEXITED(exitStatus)) << output();
  EXPECT_EQ(WEXITSTATUS(exitStatus), 0) << output();
  RecentDocuments recentAfter(home / "state" / "Pelora" / "recent-documents.json");
  ASSERT_FALSE(recentAfter.urls().empty());
  EXPECT_EQ(fs::path(recentAfter.urls().front().fileSystemPath()), projectFolder);
}

}  // namespace
}  // namespace pelora

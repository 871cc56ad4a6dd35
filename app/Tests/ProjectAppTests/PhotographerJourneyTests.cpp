// The photographer's sittings, end to end on the real application. The
// first: a new installation's first run (a projects folder chosen, the lens
// data download refused by a local server), a new project, a shoot's folder
// imported, photos rated, rejected, grouped and filtered, the selection
// exported with a preset, the application quit; then a second process
// opens the project again and finds everything as it was left. Keys and
// clicks go to the windows as events; each step checks what was
// stored. Every wait is on a condition with a deadline.
//
// The develop sitting, which looks into the editors' views, is a source of
// its own (DevelopJourneyTests.cpp), and so is a card's transfer handed to a
// new project (CardJourneyTests.cpp), so that no unit compiles another's
// windows or the transfer engine; the steps the sittings share are declared in
// JourneySitting.h and defined in JourneySitting.cpp, the second sitting's
// run here.
#include "JourneySitting.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "ApplicationDirectories/ApplicationDirectories.h"
#include "EndToEndSupport.h"
#include "IssueReporting/IssueReporting.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "JourneyFixtures/JourneyFixtures.h"
#include "JourneySupport.h"
#include "LensfunDatabaseUpdater/LensfunDatabaseUpdater.h"
#include "OnboardingFeature/SettingsSetupFeature.h"
#include "OnboardingFeatureViews/OnboardingWindowController.h"
#include "PhotoGridFeatureViews/Internal/CustomCollectionView.h"
#include "ProjectApp/AppDelegate.h"
#include "ProjectApp/AppDocumentController.h"
#include "ProjectApp/WindowControllers.h"
#include "ProjectFeature/Primary/WorkingSetRequest.h"
#include "ProjectFeatureViews/ProjectView.h"
#include "TestSupport/TestSupport.h"
#include "XDGDirectories/XDGDirectories.h"

namespace pelora::journey {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace endtoend;

// Whether the window's working set holds what the project's filter and sort
// give now, in that order: the grid follows the project on its own throttled
// schedule, so a key that moves through the grid waits for it.
bool workingSetIsCurrent(const Database& project) {
  return project.read([](Connection& c) {
    const auto projectId = c.fetchOne<std::int64_t>("SELECT id FROM projects LIMIT 1");
    if (!projectId) return false;
    const auto value = WorkingSetRequest{.projectId = *projectId}.fetch(c);
    return c.fetchAll<std::int64_t>("SELECT projectItemId FROM itemSet ORDER BY position") == *value.filteredIds;
  });
}

void reopenAndCompare(const fs::path& home, const fs::path& projectFolder) {
  Watchdog watchdog(60s);
  std::string expected;
  {
    std::ifstream file(home / "expected-truth.txt");
    expected.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  bool driven = false;
  static char name[] = "Pelora";
  static std::string path;
  path = projectFolder.string();
  static char* argv[] = {name, path.data(), nullptr};
  const int status = withDependencies([](DependencyValues& v) { v.setContext(DependencyContext::live); }, [&] {
    return runPeloraApplication(2, argv, [&](AppDelegate& appDelegate) {
      struct QuitAtEnd {
        ~QuitAtEnd() { QApplication::quit(); }
      } quitAtEnd;
      ModalDriver modals;
      auto* controller = dynamic_cast<AppDocumentController*>(DocumentController::shared());
      ASSERT_NE(controller, nullptr);
      ASSERT_TRUE(eventually([&] { return controller->documents().size() == 1; })) << "the project did not open";
      auto document = onlyDocument(*controller);
      ASSERT_TRUE(document);
      ASSERT_TRUE(eventually([&] { return document->store().state().preparedStorage.has_value(); }));
      EXPECT_FALSE(appDelegate.windows->onboarding()->isVisible()) << "the first run came back";
      const Database project = Database::openSingle((packageOf(projectFolder) / "Project.sqlite").string());
      EXPECT_TRUE(eventually([&] {
        return ::testing::PrintToString(projectTruth(project)) + "\n" + ::testing::PrintToString(shownPhotos(project)) ==
               expected;
      }, 30s)) << ::testing::PrintToString(projectTruth(project)) << "\n"
               << ::testing::PrintToString(shownPhotos(project)) << "\nexpected\n" << expected;
      ASSERT_TRUE(closeWindow(*document));
      EXPECT_TRUE(eventually([&] { return controller->documents().empty(); }));
      document.reset();
      EXPECT_TRUE(eventually(scratchIsEmpty)) << scratchListing();
      EXPECT_TRUE(modals.unexpected.empty()) << ::testing::PrintToString(modals.unexpected);
      driven = true;
    });
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(driven);
}

}  // namespace pelora::journey

namespace pelora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace endtoend;
using namespace journey;

TEST(PhotographerJourney, FirstRunImportCullExportQuitAndReopen) {
  if (const char* home = std::getenv(kSecondSittingHome)) {
    LiveByDefault liveByDefault;
    reopenAndCompare(home, std::getenv("PELORA_JOURNEY_PROJECT"));
    return;
  }
  // Without the shared fixtures the shoot is made by the generators alone.
  const auto fixtures = testing::sharedFixturesDirectory();
  Watchdog watchdog(110s);
  LiveByDefault liveByDefault;
  PhotographerHome temporary;
  const fs::path home = temporary.path();
  RefusingServer lensServer;
  setNewInstallationHome(home, lensServer.address() + "/lensfun");
  const fs::path projectsFolder = home / "Photography" / "Projects";
  fs::create_directories(projectsFolder);
  const testing::ShootFolder shoot = testing::writeShootFolder(home / "Shoots" / "Harbour", fixtures);
  fs::path projectFolder;
  ProjectTruth truthBeforeQuit;
  std::set<std::int64_t> shownBeforeQuit;
  bool driven = false;

  static char name[] = "Pelora";
  static char* argv[] = {name, nullptr};
  const int status = withDependencies([](DependencyValues& v) { v.setContext(DependencyContext::live); }, [&] {
    return runPeloraApplication(1, argv, [&](AppDelegate& appDelegate) {
      struct QuitAtEnd {
        ~QuitAtEnd() { QApplication::quit(); }
      } quitAtEnd;
      ModalDriver modals;
      QStringList handled{QString::fromStdString(refusedLensDownloadAlert()), "Some images weren\u2019t added"};
      modals.expect([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        return (box && handled.contains(box->text())) || modal->objectName() == "textFieldAlert";
      });
      auto* controller = dynamic_cast<AppDocumentController*>(DocumentController::shared());
      ASSERT_NE(controller, nullptr);

      // 1. The first run: the flow shows instead of the projects window.
      QWidget* onboarding = appDelegate.windows->onboarding();
      ASSERT_TRUE(eventually([&] { return onboarding->isVisible(); })) << "the first-run flow did not show";
      ASSERT_TRUE(controller->documents().empty());

      // The projects folder, chosen in its panel.
      modals.choose(projectsFolder);
      ASSERT_TRUE(clickWhenEnabled(onboarding, "locationButton"));
      auto* location = visibleButton(onboarding, "locationButton");
      const QString shown = "~/" + QString::fromStdString(fs::relative(projectsFolder, home).string());
      EXPECT_TRUE(eventually([&] { return location->text().contains(shown) || location->toolTip().contains(shown) ||
                                          location->accessibleName().contains(shown); }, 30s))
          << location->text().toStdString() << " / " << shown.toStdString();

      // Its status is checked before the step goes on: the finished step
      // offers a project only for a folder found usable.
      EXPECT_TRUE(eventually([] {
        const auto* step = std::get_if<SettingsSetupFeature::State>(&appStore().state().onboarding.destination);
        return step && step->project.isReady();
      }, 30s)) << "the projects folder was not found usable";

      // The lens data: installing stays on (where the system has Lensfun's
      // data, its update is asked for); the download is refused, the flow
      // says so and goes on.
      auto* install = onboarding->findChild<QCheckBox*>("installLensfunToggle");
      ASSERT_NE(install, nullptr);
      if (systemHasLensData()) {
        ASSERT_TRUE(eventually([&] { return install->text() == "Update Lensfun"; }, 30s))
            << "the system's Lensfun data was not found in use";
        EXPECT_FALSE(install->isChecked());
        install->click();
      }
      EXPECT_TRUE(install->isChecked());
      ExpectedIssues refusedDownload("install lensfun: Failed to download Lensfun database");
      ASSERT_TRUE(clickWhenEnabled(onboarding, "continueButton"));
      QMessageBox* failed = messageBox(QString::fromStdString(refusedLensDownloadAlert()));
      ASSERT_NE(failed, nullptr) << "no alert for the refused download";
      EXPECT_TRUE((failed->informativeText().isEmpty() ? failed->text() : failed->informativeText())
                      .endsWith("You can try again later in Settings"));
      const auto requests = lensServer.requests();
      ASSERT_EQ(requests.size(), 1u) << ::testing::PrintToString(requests);
      EXPECT_EQ(requests[0], "GET /lensfun/archive/" + LensfunDatabaseUpdater::Ref::pinned().value + ".tar.gz HTTP/1.1");
      failed->buttons().front()->click();
      EXPECT_EQ(refusedDownload.matched(), 1);
      EXPECT_FALSE(LensfunDatabaseUpdater::isInstalled(
          LensfunDatabaseUpdater::databaseDirectory(LensfunDatabaseUpdater::Ref::pinned())));

      // No import sources to add; then a project.
      ASSERT_TRUE(clickWhenEnabled(onboarding, "skipButton"));
      ASSERT_TRUE(clickWhenEnabled(onboarding, "createProjectButton"));
      ASSERT_TRUE(eventually([&] { return controller->documents().size() == 1; })) << "no project after the first run";
      EXPECT_TRUE(eventually([&] { return !onboarding->isVisible(); }));
      auto document = onlyDocument(*controller);
      ASSERT_TRUE(document && document->fileURL());
      projectFolder = document->fileURL()->fileSystemPath();
      EXPECT_EQ(projectFolder.parent_path(), projectsFolder);
      ASSERT_TRUE(eventually([&] { return document->store().state().preparedStorage.has_value(); }));
      {
        std::ifstream file(home / "config" / "Pelora" / "preferences.json");
        const auto preferences = nlohmann::json::parse(file, nullptr, false);
        EXPECT_EQ(preferences.value("onboardingPending", true), false) << preferences.dump();
      }
      auto* window = qobject_cast<QMainWindow*>(document->windowControllers().front()->window());
      ASSERT_NE(window, nullptr);
      ASSERT_TRUE(eventually([&] { return window->isVisible() && window->findChild<ProjectView*>(); }));
      window->activateWindow();
      ASSERT_TRUE(eventually([&] { return QApplication::activeWindow() == window; }, 20s));
      const Database project = Database::openSingle((packageOf(projectFolder) / "Project.sqlite").string());

      // 2. A mail attachment saved in the temporary folder is refused, and
      // the window says why; nothing is imported.
      const fs::path attachments = temporaryFolderOf(home) / "Attachments";
      fs::create_directories(attachments);
      testing::writeJPEG(attachments / "IMG_0900.JPG", testing::JPEGFixture{.width = 16, .height = 16});
      modals.choose(attachments / "IMG_0900.JPG");
      ASSERT_TRUE(chooseMenuItem(window->menuBar(), "Add Images from Files\u2026"));
      QMessageBox* refused = messageBox("Some images weren\u2019t added");
      ASSERT_NE(refused, nullptr) << "the temporary folder was not refused";
      EXPECT_EQ(refused->informativeText(),
                "Images in temporary folders (such as /tmp) or inside a photo library can\u2019t be added. Move them "
                "to a folder of your own first.");
      refused->buttons().front()->click();
      EXPECT_TRUE(eventually([&] { return !refused->isVisible(); }, 20s));
      EXPECT_EQ(count(project, "SELECT count(*) FROM imports"), 0);
      window->activateWindow();
      ASSERT_TRUE(eventually([&] { return QApplication::activeWindow() == window; }, 20s));

      // The shoot's folder, through "Add Images from Files…".
      modals.choose(shoot.root);
      ASSERT_TRUE(chooseMenuItem(window->menuBar(), "Add Images from Files\u2026"));
      EXPECT_TRUE(eventually([&] {
        return count(project, "SELECT count(*) FROM imports WHERE status IN ('completed', 'failed')") == 1;
      }, 60s)) << count(project, "SELECT count(*) FROM imports");
      // A photo per RAW and JPEG pair, per lone file the engine can read,
      // and one for the cut-off JPEG (its headers say it is a JPEG); the
      // text file is no photo.
      const auto photos = photosByName(project);
      EXPECT_EQ(photos.size(), 5u) << ::testing::PrintToString(photos);
      for (const auto& name : {shoot.pairRaw, shoot.moreRaws[0], shoot.moreRaws[1], shoot.gpsJpeg, shoot.truncatedJpeg})
        EXPECT_TRUE(photos.contains(name)) << name << " " << ::testing::PrintToString(photos);
      EXPECT_FALSE(photos.contains(shoot.textFile));
      EXPECT_EQ(count(project, "SELECT count(*) FROM projectImages"), 6) << "the pair is one photo of two images";
      EXPECT_EQ(count(project, "SELECT count(*) FROM importItems WHERE relativeUrl LIKE '%notes.txt'"), 0);
      EXPECT_EQ(integrity(project), "ok");
      // The grid shows the five, in their capture order, before a key
      // moves through them (as a photographer sees them first).
      EXPECT_TRUE(eventually([&] { return shownPhotos(project).size() == 5u && workingSetIsCurrent(project); }, 20s))
          << ::testing::PrintToString(shownPhotos(project));

      // 3. Culling by keys in the grid: two photos rated, one rejected.
      // The offscreen platform activates no window when a modal panel
      // closes (a window manager would give its window back).
      window->activateWindow();
      ASSERT_TRUE(eventually([&] { return QApplication::activeWindow() == window; }, 20s));
      std::vector<std::int64_t> visited;
      auto step = [&](int key, Qt::KeyboardModifiers modifiers = {}) {
        const auto before = primaryPhoto(project);
        press(window, key, modifiers);
        EXPECT_TRUE(eventually([&] { return primaryPhoto(project) && primaryPhoto(project) != before; }, 20s))
            << "primary " << primaryPhoto(project).value_or(-1) << " before " << before.value_or(-1) << ", selected "
            << ::testing::PrintToString(selectedPhotos(project)) << ", shown " << ::testing::PrintToString(shownPhotos(project));
        return primaryPhoto(project).value_or(-1);
      };
      QAction* twoStars = findMenuAction(window->menuBar(), QString(2, QChar(0x2605)));
      ASSERT_NE(twoStars, nullptr);
      const std::int64_t first = step(Qt::Key_Right);
      EXPECT_TRUE(eventually([&] { return twoStars->isEnabled(); }, 20s));
      press(window, Qt::Key_2);
      EXPECT_TRUE(eventually([&] { return ratingOf(project, first) == 2; }, 20s)) << ratingOf(project, first);
      EXPECT_TRUE(eventually([&] { return undoTitle(window->menuBar()).startsWith("Undo "); }, 20s));
      const QString ratingUndo = undoTitle(window->menuBar());
      const std::int64_t second = step(Qt::Key_Right);
      press(window, Qt::Key_4);
      EXPECT_TRUE(eventually([&] { return ratingOf(project, second) == 4; }, 20s)) << ratingOf(project, second);
      const std::int64_t third = step(Qt::Key_Right);
      QAction* reject = findMenuAction(window->menuBar(), "Reject");
      ASSERT_NE(reject, nullptr);
      EXPECT_TRUE(eventually([&] { return reject->isEnabled(); }, 20s));
      pressShortcut(window, reject);
      EXPECT_TRUE(eventually([&] { return ratingOf(project, third) == -1; }, 20s)) << ratingOf(project, third);
      EXPECT_EQ(ratingUndo.toStdString(), "Undo \u2605\u2605");
      EXPECT_TRUE(eventually([&] { return undoTitle(window->menuBar()) == "Undo Reject"; }, 20s))
          << undoTitle(window->menuBar()).toStdString();
      // The reject undone and redone, by the Edit menu's keys.
      QAction* undo = editMenuItem(window->menuBar(), "Undo");
      ASSERT_NE(undo, nullptr);
      pressShortcut(window, undo);
      EXPECT_TRUE(eventually([&] { return ratingOf(project, third) == 0; }, 20s)) << ratingOf(project, third);
      EXPECT_TRUE(eventually([&] { return undoTitle(window->menuBar()) == "Undo Select Next"; }, 20s))
          << undoTitle(window->menuBar()).toStdString();
      QAction* redo = editMenuItem(window->menuBar(), "Redo");
      ASSERT_NE(redo, nullptr);
      EXPECT_EQ(redo->text().toStdString(), "Redo Reject");
      pressShortcut(window, redo);
      EXPECT_TRUE(eventually([&] { return ratingOf(project, third) == -1; }, 20s)) << ratingOf(project, third);
      EXPECT_TRUE(eventually([&] { return undoTitle(window->menuBar()) == "Undo Reject"; }, 20s));
      EXPECT_EQ(integrity(project), "ok");

      // 4. The two rated photos, clicked in the grid (the second with
      // Control), collected into a new group named in its prompt.
      CustomCollectionView* gridView = nullptr;
      for (auto* area : window->findChildren<QAbstractScrollArea*>())
        if (auto* view = dynamic_cast<CustomCollectionView*>(area); view && view->isVisible()) gridView = view;
      ASSERT_NE(gridView, nullptr);
      auto cellCentre = [&](std::int64_t id) {
        const auto frame = gridView->frame(id);
        return frame ? QPoint(int(frame->midX()), int(frame->midY() - gridView->visibleTop())) : QPoint(-1, -1);
      };
      ASSERT_TRUE(eventually([&] { return gridView->frame(first) && gridView->frame(second); }, 20s));
      QTest::mouseClick(gridView->viewport(), Qt::LeftButton, {}, cellCentre(first));
      EXPECT_TRUE(eventually([&] { return selectedPhotos(project) == std::set<std::int64_t>{first}; }, 20s))
          << ::testing::PrintToString(selectedPhotos(project));
      QTest::mouseClick(gridView->viewport(), Qt::LeftButton, Qt::ControlModifier, cellCentre(second));
      EXPECT_TRUE(eventually([&] { return selectedPhotos(project) == std::set<std::int64_t>{first, second}; }, 20s))
          << ::testing::PrintToString(selectedPhotos(project));
      QAction* collect = findMenuAction(window->menuBar(), "Collect into Group\u2026");
      ASSERT_NE(collect, nullptr);
      EXPECT_TRUE(eventually([&] { return collect->isEnabled(); }, 20s));
      pressShortcut(window, collect);
      QDialog* prompt = nullptr;
      ASSERT_TRUE(eventually([&] {
        for (auto* widget : QApplication::allWidgets())
          if (widget->objectName() == "textFieldAlert" && widget->isVisible()) prompt = qobject_cast<QDialog*>(widget);
        return prompt != nullptr;
      }, 20s)) << "no prompt for the group's name";
      auto* groupName = prompt->findChild<QLineEdit*>("textField");
      ASSERT_NE(groupName, nullptr);
      groupName->selectAll();
      QTest::keyClicks(groupName, "Keepers");
      QTest::mouseClick(prompt->findChild<QPushButton*>("confirmButton"), Qt::LeftButton);
      EXPECT_TRUE(eventually([&] { return groupsOf(project) == Groups{{"Keepers", {first, second}}}; }, 20s))
          << ::testing::PrintToString(groupsOf(project));
      EXPECT_TRUE(eventually([&] { return undoTitle(window->menuBar()) == "Undo Collect into Group"; }, 20s))
          << undoTitle(window->menuBar()).toStdString();

      // 5. Filtered by rating: the window shows the rated photos only.
      // (All Photos leaves the rejected one out already.)
      // The working set follows the reject on its own, throttled, schedule.
      EXPECT_TRUE(eventually([&] { return shownPhotos(project).size() == 4u; }, 20s))
          << ::testing::PrintToString(shownPhotos(project));
      EXPECT_FALSE(shownPhotos(project).contains(third));
      QAction* twoStarsAndUp = menuPath(window->menuBar(), {"Organize", "Filter", QString(2, QChar(0x2605))});
      ASSERT_NE(twoStarsAndUp, nullptr);
      EXPECT_TRUE(eventually([&] { return twoStarsAndUp->isEnabled(); }, 20s));
      twoStarsAndUp->trigger();
      EXPECT_TRUE(eventually([&] { return shownPhotos(project) == std::set<std::int64_t>{first, second}; }, 30s))
          << ::testing::PrintToString(shownPhotos(project));
      EXPECT_EQ(storedText(project, "SELECT ratingFilter FROM projects"), R"({"atLeast":{"_0":2}})");
      EXPECT_EQ(undoTitle(window->menuBar()).toStdString(), "Undo Filter to \u2605\u2605");

      // 6. The selection exported with the "Web" preset, whose template
      // names the files by preset, file name and sequence.
      ASSERT_NO_FATAL_FAILURE(exportSelectionWithWebPreset(window));
      const fs::path exportFolder = projectFolder / "Exports" / "Web";
      const fs::path firstExport = exportFolder / (fs::path(nameOf(photos, first)).stem().string() + "-001.jpg");
      const fs::path secondExport = exportFolder / (fs::path(nameOf(photos, second)).stem().string() + "-002.jpg");
      const std::vector<std::string> expectedExports{fs::relative(firstExport, projectFolder / "Exports").string(),
                                                     fs::relative(secondExport, projectFolder / "Exports").string()};
      EXPECT_TRUE(eventually([&] { return filesIn(projectFolder / "Exports") == expectedExports; }, 60s))
          << ::testing::PrintToString(filesIn(projectFolder / "Exports"));
      // Read back: whole JPEGs of the photos' size (under the preset's long
      // edge), upright, tagged sRGB, carrying their camera's metadata.
      ASSERT_TRUE(eventually([&] { return leftoverFiles({projectFolder}).empty() && exiftoolTag(secondExport, "FileType") == "JPEG"; }, 20s))
          << ::testing::PrintToString(leftoverFiles({projectFolder}));
      for (const auto& [file, id] : {std::pair{firstExport, first}, std::pair{secondExport, second}}) {
        SCOPED_TRACE(file.string());
        EXPECT_EQ(exiftoolTag(file, "FileType"), "JPEG");
        EXPECT_NE(exiftoolTag(file, "ProfileDescription").find("sRGB"), std::string::npos)
            << exiftoolTag(file, "ProfileDescription");
        const std::string orientation = exiftoolTag(file, "Orientation", true);
        EXPECT_TRUE(orientation.empty() || orientation == "1") << orientation;
        const fs::path original = shoot.root / nameOf(photos, id);
        EXPECT_EQ(exiftoolTag(file, "ImageSize"), exiftoolTag(original, "ImageSize")) << original;
        EXPECT_EQ(exiftoolTag(file, "Model"), exiftoolTag(original, "Model")) << original;
        EXPECT_GT(fs::file_size(file), 0u);
      }
      EXPECT_EQ(integrity(project), "ok");

      // 7. Quit: the window closes with its storage; nothing half-written
      // is left behind.
      window->activateWindow();
      ASSERT_TRUE(eventually([&] { return QApplication::activeWindow() == window; }, 20s));
      truthBeforeQuit = projectTruth(project);
      shownBeforeQuit = shownPhotos(project);
      press(window, Qt::Key_W, Qt::ControlModifier);
      EXPECT_TRUE(eventually([&] { return controller->documents().empty(); }));
      document.reset();
      // The closed window releases its project, imports and all.
      EXPECT_TRUE(eventually(scratchIsEmpty)) << "the closed window still holds its project: " << scratchListing();
      // The closing's recent copy of the project is written on a thread of its
      // own: its partial file is there until the copy is kept.
      EXPECT_TRUE(eventually([&] { return leftoverFiles({home}).empty(); }))
          << ::testing::PrintToString(leftoverFiles({home}));

      EXPECT_TRUE(modals.unexpected.empty()) << ::testing::PrintToString(modals.unexpected);
      driven = true;
    });
  });
  EXPECT_EQ(status, 0);
  ASSERT_TRUE(driven);
  EXPECT_EQ(truthBeforeQuit.photos, 5);
  EXPECT_EQ(truthBeforeQuit.integrity, "ok");

  // 8. Reopened by a new process of the application, as a person starts it
  // again: the same truth, the same filtered view.
  expectReopenedAsLeft(home, projectFolder, truthBeforeQuit, shownBeforeQuit);
}

}  // namespace
}  // namespace pelora

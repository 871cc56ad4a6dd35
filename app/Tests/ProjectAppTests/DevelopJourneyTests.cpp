// The photographer's develop sitting, end to end on the real application:
// one RAW developed by keys and sliders, a look, a crop straightened, each
// step undone and redone, the photo exported; then a second process opens
// the project again and finds the edits as they were stored. What the
// sittings share is JourneySitting.h.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "CropEditorFeature/GeometryEditorView.h"
#include "CropEditorFeature/Modes/CropModeViews.h"
#include "CropEditorFeature/Modes/StraightenModeViews.h"
#include "DetailEditorFeature/EditList/RowLayerViewTypes.h"
#include "DetailEditorFeature/ExpandableRows.h"
#include "EditorControls/ResettableSliderWidget.h"
#include "EditorPanelsFeature/BalanceSlider.h"
#include "EditorPanelsFeature/Editors/BalanceEditorView.h"
#include "DevelopSitting.h"
#include "EndToEndSupport.h"
#include "JourneyFixtures/JourneyFixtures.h"
#include "JourneySitting.h"
#include "JourneySupport.h"
#include "PeloraStyles/ChicletButtons.h"
#include "PhotoEditorFeatureViews/PhotoEditorViewTypes.h"
#include "PhotoGridFeatureViews/Internal/CustomCollectionView.h"
#include "ProjectApp/AppDelegate.h"
#include "ProjectApp/AppDocumentController.h"
#include "ProjectFeatureViews/ProjectView.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace endtoend;
using namespace journey;

// The item titled `title` of a menu, shown as a person opens it.
QAction* menuEntry(QMenu* menu, const QString& title) {
  Q_EMIT menu->aboutToShow();
  for (QAction* action : menu->actions())
    if (action->text() == title && !action->isSeparator()) return action;
  return nullptr;
}

// Developing one RAW in the sitting: exposure by its key and by its
// slider, a look by its number key, a 3:2 crop straightened by 2°, each
// undone and redone by the Edit menu's keys; then the photo exported, the
// window closed and the project opened again by a second process, which
// finds the edits as they were stored.
TEST(PhotographerJourney, DevelopARawByKeysAndSlidersThenCropAndStraighten) {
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
  setSittingHome(home);
  const testing::ShootFolder shoot = testing::writeShootFolder(home / "Shoots" / "Harbour", fixtures);
  fs::path projectFolder;
  ProjectTruth truthBeforeQuit;
  std::set<std::int64_t> shownBeforeQuit;
  bool driven = false;

  static char name[] = "Pelora";
  static char* argv[] = {name, nullptr};
  const int status = withDependencies([](DependencyValues& v) { v.setContext(DependencyContext::live); }, [&] {
    return runPeloraApplication(1, argv, [&](AppDelegate&) {
      struct QuitAtEnd {
        ~QuitAtEnd() { QApplication::quit(); }
      } quitAtEnd;
      ModalDriver modals;
      auto* controller = dynamic_cast<AppDocumentController*>(DocumentController::shared());
      ASSERT_NE(controller, nullptr);
      ASSERT_TRUE(eventually([] { return appStore().state().defaultProjectConfiguration.value().has_value(); }));
      ASSERT_TRUE(sendApplicationAction("newDocument:"));
      auto document = onlyDocument(*controller);
      ASSERT_TRUE(document && document->fileURL());
      projectFolder = document->fileURL()->fileSystemPath();
      ASSERT_TRUE(eventually([&] { return document->store().state().preparedStorage.has_value(); }));
      auto* window = qobject_cast<QMainWindow*>(document->windowControllers().front()->window());
      ASSERT_NE(window, nullptr);
      ASSERT_TRUE(eventually([&] { return window->isVisible() && window->findChild<ProjectView*>(); }));
      const Database project = Database::openSingle((packageOf(projectFolder) / "Project.sqlite").string());

      // The shoot, imported.
      modals.choose(shoot.root);
      ASSERT_TRUE(chooseMenuItem(window->menuBar(), "Add Images from Files\u2026"));
      ASSERT_TRUE(eventually([&] {
        return count(project, "SELECT count(*) FROM imports WHERE status IN ('completed', 'failed')") == 1;
      }, 60s)) << count(project, "SELECT count(*) FROM imports");
      const auto photos = photosByName(project);
      ASSERT_TRUE(photos.contains(shoot.moreRaws[0])) << ::testing::PrintToString(photos);
      const std::int64_t raw = photos.at(shoot.moreRaws[0]);
      window->activateWindow();
      ASSERT_TRUE(eventually([&] { return QApplication::activeWindow() == window; }, 5s));

      // 1. The RAW, clicked in the grid and opened in develop by Return.
      CustomCollectionView* gridView = nullptr;
      ASSERT_TRUE(eventually([&] {
        for (auto* area : window->findChildren<QAbstractScrollArea*>())
          if (auto* view = dynamic_cast<CustomCollectionView*>(area); view && view->isVisible()) gridView = view;
        return gridView && gridView->frame(raw);
      }, 10s));
      const auto frame = gridView->frame(raw);
      QTest::mouseClick(gridView->viewport(), Qt::LeftButton, {},
                        QPoint(int(frame->midX()), int(frame->midY() - gridView->visibleTop())));
      ASSERT_TRUE(eventually([&] { return selectedPhotos(project) == std::set<std::int64_t>{raw}; }, 5s))
          << ::testing::PrintToString(selectedPhotos(project));
      EXPECT_EQ(primaryPhoto(project), std::optional<std::int64_t>(raw));
      press(window, Qt::Key_Return);
      PhotoEditorDevelopView* develop = nullptr;
      ASSERT_TRUE(eventually([&] {
        develop = visibleChild<PhotoEditorDevelopView>(window);
        return develop && !develop->isLoading() && develop->editorView();
      }, 20s)) << "the develop editor did not show";
      ASSERT_EQ(primaryPhoto(project), std::optional<std::int64_t>(raw)) << "develop took another photo";

      // Each step is stored; Undo by its key stores what was before, Redo
      // by its key the step again, each named in the Edit menu. Where an
      // editor shows the step, `shows(done)` tells whether it shows it done
      // or undone: after Undo it shows it undone, after Redo done, and the
      // journey waits for that before the next key, as a photographer
      // would look.
      auto undoAndRedo = [&](const StoredEdit& before, const StoredEdit& after, const std::string& step,
                             const std::function<bool(bool)>& shows = {}) {
        SCOPED_TRACE(step);
        EXPECT_TRUE(eventually([&] { return undoTitle(window->menuBar()).toStdString() == "Undo " + step; }, 5s))
            << undoTitle(window->menuBar()).toStdString();
        QAction* undo = editMenuItem(window->menuBar(), "Undo");
        ASSERT_NE(undo, nullptr);
        pressShortcut(window, undo);
        EXPECT_TRUE(eventually([&] { return storedEdit(project, raw) == before; }, 10s))
            << ::testing::PrintToString(storedEdit(project, raw)) << " not " << ::testing::PrintToString(before);
        if (shows) {
          EXPECT_TRUE(eventually([&] { return shows(false); }, 10s)) << "the editor still shows " << step;
        }
        QAction* redo = editMenuItem(window->menuBar(), "Redo");
        ASSERT_NE(redo, nullptr);
        EXPECT_EQ(redo->text().toStdString(), "Redo " + step);
        pressShortcut(window, redo);
        EXPECT_TRUE(eventually([&] { return storedEdit(project, raw) == after; }, 10s))
            << ::testing::PrintToString(storedEdit(project, raw)) << " not " << ::testing::PrintToString(after);
        if (shows) {
          EXPECT_TRUE(eventually([&] { return shows(true); }, 10s)) << "the editor does not show " << step;
        }
        EXPECT_EQ(integrity(project), "ok");
      };
      const StoredEdit untouched = storedEdit(project, raw);

      // 2. Exposure up by its key (Q steps it up).
      press(window, Qt::Key_Q);
      EXPECT_TRUE(eventually([&] { return storedEdit(project, raw).exposure.value_or(0) > 0; }, 10s))
          << ::testing::PrintToString(storedEdit(project, raw));
      const StoredEdit byKey = storedEdit(project, raw);
      undoAndRedo(untouched, byKey, "Step Balance");

      // 3. Exposure by its slider, in the edit list's balance row.
      BalanceLayerView* balanceRow = nullptr;
      ASSERT_TRUE(eventually([&] { return (balanceRow = visibleChild<BalanceLayerView>(develop)) != nullptr; }, 10s));
      if (!balanceRow->row()->isExpanded())
        QTest::mouseClick(balanceRow->row()->header(), Qt::LeftButton, {}, QPoint(20, balanceRow->row()->header()->height() / 2));
      BalanceEditorView* balanceEditor = nullptr;
      ASSERT_TRUE(eventually([&] { return (balanceEditor = visibleChild<BalanceEditorView>(develop)) != nullptr; }, 10s))
          << "the balance row did not open";
      ResettableSliderWidget* exposureSlider = nullptr;
      ASSERT_TRUE(eventually([&] {
        exposureSlider = visibleChild<ResettableSliderWidget>(balanceEditor->slider(BalanceID::exposure));
        return exposureSlider && exposureSlider->width() > 40;
      }, 5s));
      {
        const QPoint from(exposureSlider->width() / 2, exposureSlider->height() / 2);
        const QPoint to(exposureSlider->width() * 3 / 4, exposureSlider->height() / 2);
        QTest::mousePress(exposureSlider, Qt::LeftButton, {}, from);
        for (int x = from.x(); x <= to.x(); x += 4) QTest::mouseMove(exposureSlider, QPoint(x, from.y()));
        QTest::mouseRelease(exposureSlider, Qt::LeftButton, {}, to);
      }
      EXPECT_TRUE(eventually([&] { return storedEdit(project, raw).exposure.value_or(0) > byKey.exposure.value_or(0) + 0.5; }, 10s))
          << ::testing::PrintToString(storedEdit(project, raw));
      const StoredEdit bySlider = storedEdit(project, raw);
      undoAndRedo(byKey, bySlider, "Adjust Balance");

      // 4. A look by its number key.
      press(window, Qt::Key_1, Qt::ControlModifier);
      EXPECT_TRUE(eventually([&] { return storedEdit(project, raw).look == "Avila"; }, 10s))
          << ::testing::PrintToString(storedEdit(project, raw));
      const StoredEdit withLook = storedEdit(project, raw);
      EXPECT_EQ(withLook.exposure, bySlider.exposure);
      undoAndRedo(bySlider, withLook, "Set Look");

      if (const char* out = std::getenv("PELORA_GRAB_DIR")) window->grab().save(QString(out) + "/develop.png");

      // 5. Crop mode by its key; the ratio 3:2 from its picker.
      press(window, Qt::Key_K);
      PhotoEditorCropView* crop = nullptr;
      ASSERT_TRUE(eventually([&] {
        // One crop view once the stage's change of layer has ended.
        std::vector<PhotoEditorCropView*> shown;
        for (QWidget* child : window->findChildren<QWidget*>())
          if (auto* view = dynamic_cast<PhotoEditorCropView*>(child); view && view->isVisible()) shown.push_back(view);
        crop = shown.size() == 1 ? shown.front() : nullptr;
        return crop && !crop->isLoading() && crop->editorView() && crop->editorView()->toolBar()->cropTools() &&
               crop->editorView()->canvas()->fitSize() && crop->editorView()->canvas()->editingView();
      }, 20s)) << "the crop editor did not show " << [&] {
        std::string out;
        for (QWidget* child : window->findChildren<QWidget*>())
          if (auto* view = dynamic_cast<PhotoEditorCropView*>(child); view && view->isVisible())
            out += std::string(" [loading ") + (view->isLoading() ? "1" : "0") + " editor " + (view->editorView() ? "1" : "0") +
                   (view->editorView() ? std::string(" tools ") + (view->editorView()->toolBar()->cropTools() ? "1" : "0") +
                                             " fit " + (view->editorView()->canvas()->fitSize() ? "1" : "0") + " editing " +
                                             (view->editorView()->canvas()->editingView() ? "1" : "0") + " overlay " +
                                             (view->editorView()->canvas()->modeOverlay() ? "1" : "0")
                                       : std::string()) + "]";
        if (const char* out2 = std::getenv("PELORA_GRAB_DIR")) window->grab().save(QString(out2) + "/crop.png");
        return out;
      }();
      GeometryToolsView* tools = crop->editorView()->toolBar();
      QAction* threeTwo = menuEntry(tools->cropTools()->pickerMenu(), "3:2");
      ASSERT_NE(threeTwo, nullptr);
      threeTwo->trigger();
      EXPECT_TRUE(eventually([&] { return storedEdit(project, raw).cropRatio == "[3,2]"; }, 10s))
          << ::testing::PrintToString(storedEdit(project, raw));
      const StoredEdit cropped = storedEdit(project, raw);
      EXPECT_EQ(cropped.look, "Avila");
      undoAndRedo(withLook, cropped, "Crop", [&](bool shown) {
        return tools->cropTools()->picker()->text().startsWith("3:2") == shown;
      });

      // 6. Straightened by 2°, typed in the straighten tool's field.
      QTest::mouseClick(tools->modeButton(1), Qt::LeftButton);
      StraightenModeToolView* straighten = nullptr;
      ASSERT_TRUE(eventually([&] { return (straighten = visibleChild<StraightenModeToolView>(tools)) != nullptr; }, 10s));
      QLineEdit* angle = straighten->input()->field();
      window->activateWindow();
      ASSERT_TRUE(eventually([&] { return QApplication::activeWindow() == window; }, 5s));
      QTest::mouseClick(angle, Qt::LeftButton);
      ASSERT_TRUE(eventually([&] { return angle->hasFocus(); }, 5s)) << "the angle field took no focus";
      angle->selectAll();
      QTest::keyClicks(angle, "2");
      QTest::keyClick(angle, Qt::Key_Return);
      EXPECT_TRUE(eventually([&] { return storedEdit(project, raw).cropRotation.value_or(0) != 0; }, 10s))
          << ::testing::PrintToString(storedEdit(project, raw));
      const StoredEdit straightened = storedEdit(project, raw);
      EXPECT_NEAR(straightened.cropRotation.value_or(0), 2 * std::numbers::pi / 180, 1e-6);
      EXPECT_EQ(straightened.cropRatio, "[3,2]") << "straightening keeps the ratio picked";
      undoAndRedo(cropped, straightened, "Straighten");
      if (const char* out = std::getenv("PELORA_GRAB_DIR")) window->grab().save(QString(out) + "/crop.png");

      // 7. The photo exported with the "Web" preset: a JPEG of the crop,
      // 3:2 and smaller than the photo (the straightened crop fits inside).
      ASSERT_NO_FATAL_FAILURE(exportSelectionWithWebPreset(window));
      const fs::path exported =
          projectFolder / "Exports" / "Web" / (fs::path(shoot.moreRaws[0]).stem().string() + "-001.jpg");
      EXPECT_TRUE(eventually([&] {
        return filesIn(projectFolder / "Exports") ==
               std::vector<std::string>{fs::relative(exported, projectFolder / "Exports").string()};
      }, 30s)) << ::testing::PrintToString(filesIn(projectFolder / "Exports"));
      ASSERT_TRUE(eventually([&] { return leftoverFiles({projectFolder}).empty() && exiftoolTag(exported, "FileType") == "JPEG"; }, 20s))
          << ::testing::PrintToString(leftoverFiles({projectFolder}));
      const int width = std::atoi(exiftoolTag(exported, "ImageWidth").c_str());
      const int height = std::atoi(exiftoolTag(exported, "ImageHeight").c_str());
      const int originalWidth = std::atoi(exiftoolTag(shoot.root / shoot.moreRaws[0], "ImageWidth").c_str());
      EXPECT_GT(height, 0);
      EXPECT_NEAR(double(width) / std::max(height, 1), 1.5, 0.05) << width << " x " << height;
      EXPECT_LT(width, originalWidth) << "the straightened crop lies inside the photo";
      EXPECT_NE(exiftoolTag(exported, "ProfileDescription").find("sRGB"), std::string::npos);
      EXPECT_EQ(integrity(project), "ok");

      // 8. The window closed; what it stored stays.
      window->activateWindow();
      ASSERT_TRUE(eventually([&] { return QApplication::activeWindow() == window; }, 5s));
      truthBeforeQuit = projectTruth(project);
      shownBeforeQuit = shownPhotos(project);
      ASSERT_TRUE(closeWindow(*document));
      EXPECT_TRUE(eventually([&] { return controller->documents().empty(); }));
      document.reset();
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
  EXPECT_EQ(truthBeforeQuit.edits[shoot.moreRaws[0]].look, "Avila");

  // 9. Reopened by a new process: the edit row as it was left.
  expectReopenedAsLeft(home, projectFolder, truthBeforeQuit, shownBeforeQuit);
}

}  // namespace
}  // namespace pelora

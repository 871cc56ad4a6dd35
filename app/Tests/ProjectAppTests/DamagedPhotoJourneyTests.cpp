// A photo's DNG overwritten in place, after its import, by a copy that no
// reader takes (its compression changed): the project opens again, in
// develop on that photo, and the stage shows the photo failed with the
// reader's sentence, as the grid's cell does (its badge, the sentence as its
// tooltip), while the photo stays processed in the project. The sound file
// put back, the photo shows again in develop and in the grid, without
// anything asked of the photographer.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMainWindow>
#include <QTest>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "DevelopSitting.h"
#include "EndToEndSupport.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "InteractiveImageView/InteractiveImageView.h"
#include "JourneySitting.h"
#include "PhotoDisplayFeature/PhotoDisplayViews.h"
#include "PhotoEditorFeatureViews/PhotoEditorViewTypes.h"
#include "PhotoGridFeatureViews/Internal/CollectionCellWidget.h"
#include "PhotoGridFeatureViews/Internal/CustomCollectionView.h"
#include "PhotoInfoFeatureViews/ImportItemStatusView.h"
#include "ProjectApp/AppDelegate.h"
#include "ProjectApp/AppDocumentController.h"
#include "ProjectFeatureViews/Primary/ModeViews.h"
#include "Concurrency/TaskPool.h"
#include "TestSupport/SpecialFiles.h"
#include "TestSupport/TestSupport.h"
#include "TiledDisplayView/DisplayImageView.h"

namespace pelora {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace endtoend;
using namespace journey;

constexpr const char* kNotRead = "The file could not be read as an image: the file is not a RAW file of a kind Pelora reads.";

fs::path shootOf(const fs::path& home) { return home / "Shoots" / "Pier"; }
fs::path soundCopyOf(const fs::path& home) { return home / "IMG_0001.sound.DNG"; }

// The visible stage, its badge and its display.
PhotoEditorsView* visibleStage(QWidget* window) {
  for (auto* stage : window->findChildren<QWidget*>("PhotoEditorsStageView"))
    if (stage->isVisible()) return dynamic_cast<PhotoEditorsView*>(stage);
  return nullptr;
}
ImportItemStatusView* stageBadge(QWidget* window) {
  PhotoEditorsView* stage = visibleStage(window);
  return stage ? stage->overlay()->statusView() : nullptr;
}
ActivePhotoDisplayView* stageDisplay(QWidget* window) {
  PhotoEditorsView* stage = visibleStage(window);
  return stage ? visibleChild<ActivePhotoDisplayView>(stage) : nullptr;
}

void saveGrab(QWidget& window, const std::string& name) {
  if (auto grabs = testing::testGrabsDirectory()) window.grab().save(QString::fromStdString((*grabs / (name + ".png")).string()));
}

CustomCollectionView* visibleGrid(QWidget* window) {
  for (auto* area : window->findChildren<QAbstractScrollArea*>())
    if (auto* view = dynamic_cast<CustomCollectionView*>(area); view && view->isVisible()) return view;
  return nullptr;
}

// The photo's cell in the visible grid.
CollectionCellWidget* cellOf(QWidget* window, std::int64_t photo) {
  CustomCollectionView* grid = visibleGrid(window);
  CollectionCellItem* item = grid ? grid->item(photo) : nullptr;
  return item ? &item->view() : nullptr;
}

// The stage's badge once it says the photo is unreadable; null when it
// does not within the bound, the test failed with what it says instead.
ImportItemStatusView* unreadableStage(QWidget* window) {
  ImportItemStatusView* badge = nullptr;
  const bool shown = eventually(
      [&] {
        badge = stageBadge(window);
        return badge && badge->isVisible() && badge->text() == QString("Unreadable");
      },
      30s);
  EXPECT_TRUE(shown) << "the stage shows no failure: " << (badge && badge->text() ? badge->text()->toStdString() : "none");
  return shown ? badge : nullptr;
}

// Whether develop shows the photo: a picture painted, no badge.
bool stageShowsThePhoto(QWidget* window) {
  ActivePhotoDisplayView* display = stageDisplay(window);
  ImportItemStatusView* badge = stageBadge(window);
  return display && display->imageView()->displayView()->paintedGeneration() > 0 && badge && !badge->text();
}

// The first sitting: the two DNGs of the pier, shot an hour ago (a file
// overwritten within the second it was written, at the same size, reads as
// the same content: its proxies would show it), imported into a new project
// left in develop on IMG_0001.DNG. Answers the project's folder.
fs::path importedPier(const fs::path& home) {
  fs::create_directories(shootOf(home));
  testing::writeLossyDNG(shootOf(home) / "IMG_0001.DNG", {.width = 512, .height = 512, .tileSize = 256});
  testing::writeLossyDNG(shootOf(home) / "IMG_0002.DNG", {.width = 256, .height = 256, .tileSize = 128, .seed = 2});
  for (const char* name : {"IMG_0001.DNG", "IMG_0002.DNG"})
    fs::last_write_time(shootOf(home) / name, fs::file_time_type::clock::now() - 1h);
  fs::path projectFolder;
  inLivePelora({}, [&] {
    ModalDriver modals;
    DevelopWindow sitting;
    ASSERT_NO_FATAL_FAILURE(openInDevelop(modals, shootOf(home), "IMG_0001.DNG", sitting));
    projectFolder = sitting.projectFolder;
    ASSERT_EQ(storedText(*sitting.project, "SELECT group_concat(status) FROM importItems"), "processed,processed");
    sitting.document.reset();
    ASSERT_TRUE(sendApplicationAction("terminate:"));
  });
  return projectFolder;
}

// The second sitting: the project opens from the command line, in develop
// on the damaged photo.
void reopenDamaged(const fs::path& home, const fs::path& projectFolder) {
  Watchdog watchdog(90s);
  bool driven = false;
  const int status = inLivePelora({projectFolder.string()}, [&] {
    ModalDriver modals;
    auto* controller = dynamic_cast<AppDocumentController*>(DocumentController::shared());
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(eventually([&] { return controller->documents().size() == 1; })) << "the project did not open";
    auto document = onlyDocument(*controller);
    ASSERT_TRUE(document);
    auto* window = qobject_cast<QMainWindow*>(document->windowControllers().front()->window());
    ASSERT_NE(window, nullptr);
    const Database project = Database::openSingle((packageOf(projectFolder) / "Project.sqlite").string());
    const std::int64_t photo = photosByName(project).at("IMG_0001.DNG");

    // Develop: the stage says the photo failed, and why.
    ImportItemStatusView* badge = unreadableStage(window);
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->sentence(), QString(kNotRead));
    saveGrab(*window, "damaged-photo-develop");

    // The grid: the photo's cell shows its badge, the sentence its tooltip.
    window->activateWindow();
    ASSERT_TRUE(eventually([&] { return QApplication::activeWindow() == window; }, 5s));
    press(window, Qt::Key_Escape);
    const auto cell = [&] { return cellOf(window, photo); };
    EXPECT_TRUE(eventually([&] { return cell() && cell()->unreadableSentence() == std::string(kNotRead); }, 20s))
        << "the grid's cell does not show the failure";
    if (CollectionCellWidget* shown = cell()) {
      EXPECT_TRUE(shown->isStatusBadgeShown());
      EXPECT_EQ(shown->toolTip(), QString(kNotRead));
    }
    saveGrab(*window, "damaged-photo-grid");
    // The photo stays processed: only its render failed.
    EXPECT_EQ(storedText(project, "SELECT group_concat(status) FROM importItems"), "processed,processed");

    // The sound file back, the photo clicked in the grid and opened in
    // develop again: it shows, and so does its cell.
    fs::copy_file(soundCopyOf(home), shootOf(home) / "IMG_0001.DNG", fs::copy_options::overwrite_existing);
    CustomCollectionView* grid = visibleGrid(window);
    ASSERT_TRUE(grid);
    const auto frame = grid->frame(photo);
    ASSERT_TRUE(frame);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      QPoint(int(frame->midX()), int(frame->midY() - grid->visibleTop())));
    ASSERT_TRUE(eventually([&] { return selectedPhotos(project) == std::set<std::int64_t>{photo}; }, 5s));
    press(window, Qt::Key_Return);
    EXPECT_TRUE(eventually([&] { return stageShowsThePhoto(window); }, 30s)) << "the repaired photo does not show in develop";
    press(window, Qt::Key_Escape);
    EXPECT_TRUE(eventually(
        [&] { return cell() && !cell()->unreadableSentence() && cell()->staticImageView().hasImage(); }, 20s))
        << "the repaired photo's cell shows no picture";

    ASSERT_TRUE(closeWindow(*document));
    EXPECT_TRUE(eventually([&] { return controller->documents().empty(); }));
    document.reset();
    EXPECT_TRUE(modals.unexpected.empty()) << ::testing::PrintToString(modals.unexpected);
    driven = true;
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(driven);
}

TEST(PhotographerJourney, ADNGDamagedInPlaceShowsItsPhotoFailedWithItsSentenceUntilTheFileIsPutBack) {
  if (const char* home = std::getenv(kSecondSittingHome)) {
    LiveByDefault liveByDefault;
    reopenDamaged(home, std::getenv("PELORA_JOURNEY_PROJECT"));
    return;
  }
  Watchdog watchdog(110s);
  LiveByDefault liveByDefault;
  PhotographerHome temporary;
  const fs::path home = temporary.path();
  setSittingHome(home);
  const fs::path projectFolder = importedPier(home);
  ASSERT_FALSE(projectFolder.empty());
  // Overwritten in place: the directory's compression becomes one no
  // reader knows, as a bad copy or a tool gone wrong leaves it.
  fs::copy_file(shootOf(home) / "IMG_0001.DNG", soundCopyOf(home));
  testing::rewriteTIFFTag(shootOf(home) / "IMG_0001.DNG", 259, 9999);
  expectSecondSittingPasses(home, projectFolder);
}

// The second sitting of a FIFO in the DNG's place: the project opens in
// develop on that photo, which says what stands there at once; in the grid
// its cell says so too. The sound file renamed into place, the cell shows
// its picture by itself, and so does develop. The quit ends every wait.
void reopenWithAFIFO(const fs::path& home, const fs::path& projectFolder) {
  Watchdog watchdog(90s);
  bool driven = false;
  const std::string sentence = "\u201cIMG_0001.DNG\u201d is a named pipe (FIFO), not a photo.";
  const int status = inLivePelora({projectFolder.string()}, [&] {
    ModalDriver modals;
    auto* controller = dynamic_cast<AppDocumentController*>(DocumentController::shared());
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(eventually([&] { return controller->documents().size() == 1; })) << "the project did not open";
    auto document = onlyDocument(*controller);
    ASSERT_TRUE(document);
    auto* window = qobject_cast<QMainWindow*>(document->windowControllers().front()->window());
    ASSERT_NE(window, nullptr);
    const Database project = Database::openSingle((packageOf(projectFolder) / "Project.sqlite").string());
    const std::int64_t photo = photosByName(project).at("IMG_0001.DNG");

    ImportItemStatusView* badge = unreadableStage(window);
    ASSERT_TRUE(badge) << "the stage does not say what stands in the photo's place";
    EXPECT_EQ(badge->sentence(), QString::fromStdString(sentence));
    saveGrab(*window, "fifo-photo-develop");

    window->activateWindow();
    ASSERT_TRUE(eventually([&] { return QApplication::activeWindow() == window; }, 5s));
    press(window, Qt::Key_Escape);
    const auto cell = [&] { return cellOf(window, photo); };
    EXPECT_TRUE(eventually([&] { return cell() && cell()->unreadableSentence() == sentence; }, 20s))
        << "the grid's cell does not say what stands in the photo's place";
    saveGrab(*window, "fifo-photo-grid");

    // The sound file put back in the FIFO's place: nothing is asked of the
    // photographer.
    fs::rename(soundCopyOf(home), shootOf(home) / "IMG_0001.DNG");
    EXPECT_TRUE(eventually(
        [&] { return cell() && !cell()->unreadableSentence() && cell()->staticImageView().hasImage(); }, 20s))
        << "the photo put back does not show in the grid";
    press(window, Qt::Key_Return);
    EXPECT_TRUE(eventually([&] { return stageShowsThePhoto(window); }, 30s)) << "the photo put back does not show in develop";
    document.reset();
    EXPECT_TRUE(modals.unexpected.empty()) << ::testing::PrintToString(modals.unexpected);
    ASSERT_TRUE(sendApplicationAction("terminate:"));
    driven = true;
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(driven);
  // Nothing the project started waits on the FIFO it met.
  EXPECT_TRUE(TaskPool::shared().waitUntilQuiet(std::chrono::seconds(5)));
}

TEST(PhotographerJourney, AFIFOInADNGsPlaceSaysSoAtOnceAndTheFilePutBackShowsByItself) {
  if (const char* home = std::getenv(kSecondSittingHome)) {
    LiveByDefault liveByDefault;
    reopenWithAFIFO(home, std::getenv("PELORA_JOURNEY_PROJECT"));
    return;
  }
  Watchdog watchdog(110s);
  LiveByDefault liveByDefault;
  PhotographerHome temporary;
  const fs::path home = temporary.path();
  setSittingHome(home);
  const fs::path projectFolder = importedPier(home);
  ASSERT_FALSE(projectFolder.empty());
  fs::rename(shootOf(home) / "IMG_0001.DNG", soundCopyOf(home));
  testing::placeSpecialFile(shootOf(home) / "IMG_0001.DNG", testing::SpecialFile::fifo);
  expectSecondSittingPasses(home, projectFolder);
}

}  // namespace
}  // namespace pelora

// A denoise slider dragged in develop, and the window closed or the
// application quit at once, before the slider's write has waited out its
// debounce: what was dragged is stored.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QTest>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "Coding/Coding.h"
#include "DetailEditorFeature/EditList/RowLayerViewTypes.h"
#include "DetailEditorFeature/ExpandableRows.h"
#include "EditorControls/ResettableSliderWidget.h"
#include "EditorPanelsFeature/DenoiseToolView.h"
#include "EditsModel/Edits.h"
#include "DevelopSitting.h"
#include "EndToEndSupport.h"
#include "JourneyFixtures/JourneyFixtures.h"
#include "JourneySitting.h"
#include "PhotoEditorFeatureViews/PhotoEditorViewTypes.h"
#include "ProjectApp/AppDelegate.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace endtoend;
using namespace journey;

// The denoise strength stored in a photo's current edit; none without one.
std::optional<double> storedDenoiseStrength(const Database& project, std::int64_t photo) {
  const auto inputs = project.read([&](Connection& c) {
    return c.fetchOne<std::optional<std::string>>(
        "SELECT editsInputs FROM projectEdits "
        "JOIN projectItems ON projectItems.primaryImageId = projectEdits.projectImageId "
        "WHERE projectItems.id = ? AND projectEdits.status = 'current'",
        photo);
  });
  if (!inputs || !*inputs) return std::nullopt;
  return decodeJSON<EditInputs>(**inputs).denoise.value.blurRadius.value.amount;
}

enum class Ending { closeWindow, quit };

// A new project with the shoot's camera DNG in develop, its input row open,
// the denoise strength dragged; then `ending` at once.
void dragDenoiseThen(Ending ending) {
  // Without the shared fixtures the shoot is made by the generators alone.
  const auto fixtures = testing::sharedFixturesDirectory();
  LiveByDefault liveByDefault;
  PhotographerHome temporary;
  const fs::path home = temporary.path();
  setSittingHome(home);
  const testing::ShootFolder shoot = testing::writeShootFolder(home / "Shoots" / "Harbour", fixtures);
  fs::path projectFolder;
  std::int64_t raw = 0;
  double dragged = 0;
  std::optional<double> storedAtTheEnd;
  inLivePelora({}, [&] {
    ModalDriver modals;
    DevelopWindow sitting;
    ASSERT_NO_FATAL_FAILURE(openInDevelop(modals, shoot.root, shoot.moreRaws[1], sitting));
    QMainWindow* window = sitting.window;
    PhotoEditorDevelopView* develop = sitting.develop;
    const Database& project = *sitting.project;
    projectFolder = sitting.projectFolder;
    raw = sitting.photo;

    InputLayerView* inputRow = nullptr;
    ASSERT_TRUE(eventually([&] { return (inputRow = visibleChild<InputLayerView>(develop)) != nullptr; }, 10s));
    if (!inputRow->row()->isExpanded())
      QTest::mouseClick(inputRow->row()->header(), Qt::LeftButton, {},
                        QPoint(20, inputRow->row()->header()->height() / 2));
    ResettableSliderWidget* strength = nullptr;
    ASSERT_TRUE(eventually(
        [&] {
          auto* denoise = visibleChild<DenoiseToolView>(develop);
          strength = denoise ? visibleChild<ResettableSliderWidget>(denoise) : nullptr;
          return strength && strength->isEnabled() && strength->width() > 60;
        },
        10s));
    const std::optional<double> before = storedDenoiseStrength(project, raw);

    // A short drag, with a pass of the event loop between its steps.
    const int y = strength->height() / 2, from = strength->width() / 8, to = strength->width() * 5 / 8;
    QTest::mousePress(strength, Qt::LeftButton, {}, QPoint(from, y));
    for (int step = 1; step <= 5; ++step) {
      QTest::mouseMove(strength, QPoint(from + (to - from) * step / 5, y));
      QCoreApplication::processEvents();
    }
    QTest::mouseRelease(strength, Qt::LeftButton, {}, QPoint(to, y));
    dragged = strength->doubleValue();
    ASSERT_GT(std::abs(dragged - before.value_or(0)), 1e-6) << "the drag moved nothing";
    // The write still waits on its debounce.
    ASSERT_EQ(storedDenoiseStrength(project, raw), before);

    if (ending == Ending::closeWindow) {
      // The File menu's "Close", at once.
      ASSERT_EQ(QApplication::activeWindow(), window);
      ASSERT_TRUE(sendApplicationAction("performClose:"));
      ASSERT_TRUE(eventually([&] { return DocumentController::shared()->documents().empty(); }, 10s));
      sitting.document.reset();
      storedAtTheEnd = storedDenoiseStrength(project, raw);
    } else {
      // "Quit": the application's own action, at once.
      sitting.document.reset();
      ASSERT_TRUE(sendApplicationAction("terminate:"));
    }
  });
  ASSERT_NE(raw, 0);
  if (ending == Ending::quit) {
    const Database project = Database::openSingle((packageOf(projectFolder) / "Project.sqlite").string());
    storedAtTheEnd = storedDenoiseStrength(project, raw);
  }
  ASSERT_TRUE(storedAtTheEnd) << "the photo's edit holds no input component";
  EXPECT_NEAR(*storedAtTheEnd, dragged, 1e-9);
}

TEST(PhotographerJourney, ADenoiseDragFollowedAtOnceByClosingTheWindowIsStored) { dragDenoiseThen(Ending::closeWindow); }

TEST(PhotographerJourney, ADenoiseDragFollowedAtOnceByTheQuitIsStored) { dragDenoiseThen(Ending::quit); }

}  // namespace
}  // namespace pelora

// A quick drag in develop: the display keeps up with a burst of slider steps
// without ever going back to an older picture, and ends on the last one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "DetailEditorFeature/EditList/RowLayerViewTypes.h"
#include "DetailEditorFeature/ExpandableRows.h"
#include "EditorControls/ResettableSliderWidget.h"
#include "EditorPanelsFeature/BalanceSlider.h"
#include "EditorPanelsFeature/Editors/BalanceEditorView.h"
#include "DevelopSitting.h"
#include "EndToEndSupport.h"
#include "InteractiveImageView/InteractiveImageView.h"
#include "JourneyFixtures/JourneyFixtures.h"
#include "JourneySitting.h"
#include "PhotoEditorFeatureViews/PhotoEditorViewTypes.h"
#include "ProjectApp/AppDelegate.h"
#include "TestSupport/TestSupport.h"
#include "TiledDisplayView/DisplayImageView.h"

namespace pelora {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace endtoend;
using namespace journey;

TEST(PhotographerJourney, ABurstOfSliderStepsEndsOnTheLastStepAndNeverShowsAnOlderPicture) {
  // Without the shared fixtures the shoot is made by the generators alone.
  const auto fixtures = testing::sharedFixturesDirectory();
  LiveByDefault liveByDefault;
  PhotographerHome temporary;
  const fs::path home = temporary.path();
  setSittingHome(home);
  const testing::ShootFolder shoot = testing::writeShootFolder(home / "Shoots" / "Harbour", fixtures);
  inLivePelora({}, [&] {
    ModalDriver modals;
    DevelopWindow sitting;
    ASSERT_NO_FATAL_FAILURE(openInDevelop(modals, shoot.root, shoot.moreRaws[1], sitting));
    QMainWindow* window = sitting.window;
    PhotoEditorDevelopView* develop = sitting.develop;
    const Database& project = *sitting.project;
    const std::int64_t raw = sitting.photo;
    InteractiveImageView* view = nullptr;
    ASSERT_TRUE(eventually(
        [&] {
          view = nullptr;
          for (QWidget* c : window->findChildren<QWidget*>())
            if (auto* f = dynamic_cast<InteractiveImageView*>(c); f && c->isVisible() && c->width() > 300) view = f;
          return view && view->model()->didRenderToView();
        },
        20s));
    DisplayImageView* display = view->displayView();
    const DisplayImageGeneratorService& service = *view->model()->drawer->service;

    BalanceLayerView* balanceRow = nullptr;
    ASSERT_TRUE(eventually([&] { return (balanceRow = visibleChild<BalanceLayerView>(develop)) != nullptr; }, 10s));
    if (!balanceRow->row()->isExpanded())
      QTest::mouseClick(balanceRow->row()->header(), Qt::LeftButton, {},
                        QPoint(20, balanceRow->row()->header()->height() / 2));
    BalanceEditorView* balanceEditor = nullptr;
    ASSERT_TRUE(eventually([&] { return (balanceEditor = visibleChild<BalanceEditorView>(develop)) != nullptr; }, 10s));
    ResettableSliderWidget* slider = nullptr;
    ASSERT_TRUE(eventually(
        [&] {
          slider = visibleChild<ResettableSliderWidget>(balanceEditor->slider(BalanceID::exposure));
          return slider && slider->width() > 60;
        },
        5s));

    // 30 steps with a pass of the event loop between them, frames painting
    // while the steps come.
    std::vector<std::uint64_t> painted;
    display->framePainted = [&](std::uint64_t generation) { painted.push_back(generation); };
    const int y = slider->height() / 2, from = slider->width() / 4, to = slider->width() * 3 / 4;
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(from, y));
    for (int step = 1; step <= 30; ++step) {
      QTest::mouseMove(slider, QPoint(from + (to - from) * step / 30, y));
      QCoreApplication::processEvents();
    }
    const double lastValue = slider->doubleValue();
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(to, y));

    // The last step is stored, and the display settles on its picture.
    EXPECT_TRUE(eventually([&] { return std::abs(storedEdit(project, raw).exposure.value_or(0) - lastValue) < 1e-9; }, 10s))
        << ::testing::PrintToString(storedEdit(project, raw)) << " not " << lastValue;
    EXPECT_GT(lastValue, 0.5);
    ASSERT_TRUE(eventually(
        [&] {
          return !view->model()->drawer->hasFramesInFlight() && !service.isGenerating() &&
                 display->paintedGeneration() == service.generatorGeneration();
        },
        10s))
        << "painted " << display->paintedGeneration() << ", newest " << service.generatorGeneration();
    // Nothing older lands late: a stale frame still on its way would paint
    // within this pass of the event loop.
    eventually([] { return false; }, 300ms);
    EXPECT_EQ(display->paintedGeneration(), service.generatorGeneration());
    display->framePainted = nullptr;
    ASSERT_FALSE(painted.empty());
    EXPECT_TRUE(std::is_sorted(painted.begin(), painted.end())) << ::testing::PrintToString(painted);
    sitting.document.reset();
  });
}

}  // namespace
}  // namespace pelora

// A sitting on a machine of one core and of two: a copy of the test process
// confined to those cores before it starts (so that its task pool, its
// decode limiter and its libraries' threads are sized from them) exports a
// few photos from the grid, opens one in develop, sees it drawn on the
// stage, sets a look by its key and sees the photo drawn again, and quits.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sched.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMainWindow>
#include <QTest>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Concurrency/Threads.h"
#include "DevelopSitting.h"
#include "EndToEndSupport.h"
#include "JourneyFixtures/JourneyFixtures.h"
#include "JourneySitting.h"
#include "JourneySupport.h"
#include "PhotoGridFeatureViews/Internal/CustomCollectionView.h"
#include "StageSupport.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace endtoend;
using namespace journey;

CustomCollectionView* gridOf(QWidget* window) {
  CustomCollectionView* grid = nullptr;
  for (auto* area : window->findChildren<QAbstractScrollArea*>())
    if (auto* view = dynamic_cast<CustomCollectionView*>(area); view && view->isVisible()) grid = view;
  return grid;
}

void clickInGrid(CustomCollectionView* grid, std::int64_t photo, Qt::KeyboardModifiers modifiers) {
  const auto frame = grid->frame(photo);
  ASSERT_TRUE(frame) << "photo " << photo << " has no cell";
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers,
                    QPoint(int(frame->midX()), int(frame->midY() - grid->visibleTop())));
}

// The sitting, in the confined process.
void exportThenDevelop(int cores) {
  ASSERT_EQ(usableCores(), cores) << "the process was not confined before it started";
  const auto fixtures = testing::sharedFixturesDirectory();
  Watchdog watchdog(150s);
  LiveByDefault liveByDefault;
  PhotographerHome temporary;
  const fs::path home = temporary.path();
  setSittingHome(home);
  const testing::ShootFolder shoot = testing::writeShootFolder(home / "Shoots" / "Harbour", fixtures);
  const std::vector<std::string> exported{shoot.moreRaws[0], shoot.moreRaws[1], shoot.gpsJpeg};
  const int status = inLivePelora({}, [&] {
    ModalDriver modals;
    DevelopWindow sitting;
    ASSERT_NO_FATAL_FAILURE(selectInGrid(modals, shoot.root, shoot.moreRaws[0], sitting));
    QMainWindow* window = sitting.window;
    const Database& project = *sitting.project;
    const auto photos = photosByName(project);
    std::set<std::int64_t> chosen;
    for (const auto& name : exported) {
      ASSERT_TRUE(photos.contains(name)) << name << " " << ::testing::PrintToString(photos);
      chosen.insert(photos.at(name));
    }
    CustomCollectionView* grid = gridOf(window);
    ASSERT_NE(grid, nullptr);

    // A few photos, chosen by Ctrl+click, exported with the "Web" preset:
    // a JPEG written for each.
    for (const auto& name : {shoot.moreRaws[1], shoot.gpsJpeg})
      ASSERT_NO_FATAL_FAILURE(clickInGrid(grid, photos.at(name), Qt::ControlModifier));
    ASSERT_TRUE(eventually([&] { return selectedPhotos(project) == chosen; }, 10s))
        << ::testing::PrintToString(selectedPhotos(project));
    ASSERT_NO_FATAL_FAILURE(exportSelectionWithWebPreset(window));
    const fs::path exports = sitting.projectFolder / "Exports";
    EXPECT_TRUE(eventually([&] { return filesIn(exports).size() == exported.size(); }, 90s))
        << ::testing::PrintToString(filesIn(exports));
    EXPECT_TRUE(eventually([&] { return leftoverFiles({sitting.projectFolder}).empty(); }, 20s))
        << ::testing::PrintToString(leftoverFiles({sitting.projectFolder}));
    for (const auto& name : exported) {
      const std::string stem = fs::path(name).stem().string();
      bool found = false;
      for (const auto& file : filesIn(exports))
        if (fs::path(file).filename().string().starts_with(stem + "-")) {
          found = true;
          EXPECT_EQ(exiftoolTag(exports / file, "FileType"), "JPEG") << file;
        }
      EXPECT_TRUE(found) << name << " was not exported: " << ::testing::PrintToString(filesIn(exports));
    }

    // One of them alone, opened in develop by Return: the stage draws it;
    // a look by its key, stored, and the stage draws the photo again.
    window->activateWindow();
    ASSERT_TRUE(eventually([&] { return QApplication::activeWindow() == window; }, 20s));
    // The two added by Ctrl+click taken out of the selection the same way.
    const std::int64_t raw = photos.at(shoot.moreRaws[0]);
    for (const auto& name : {shoot.moreRaws[1], shoot.gpsJpeg})
      ASSERT_NO_FATAL_FAILURE(clickInGrid(grid, photos.at(name), Qt::ControlModifier));
    ASSERT_TRUE(eventually([&] { return selectedPhotos(project) == std::set<std::int64_t>{raw}; }, 10s))
        << ::testing::PrintToString(selectedPhotos(project));
    ASSERT_TRUE(eventually([&] { return primaryPhoto(project) == std::optional<std::int64_t>(raw); }, 10s));
    press(window, Qt::Key_Return);
    InteractiveImageView* stage = nullptr;
    ASSERT_TRUE(eventually([&] { return showsAPictureOtherThan(stage = stageOf(window), nullptr); }, 60s))
        << "the stage never drew the photo";
    const DisplayImageGeneratorPtr opened = stage->model()->drawer->service->generator.get();
    press(window, Qt::Key_1, Qt::ControlModifier);
    EXPECT_TRUE(eventually([&] { return storedEdit(project, raw).look == "Avila"; }, 30s))
        << ::testing::PrintToString(storedEdit(project, raw));
    EXPECT_TRUE(eventually([&] { return showsAPictureOtherThan(stage = stageOf(window), opened); }, 60s))
        << "the stage never drew the photo with its look";
    EXPECT_TRUE(modals.unexpected.empty()) << ::testing::PrintToString(modals.unexpected);
    sitting.document.reset();
  });
  EXPECT_EQ(status, 0);
}

// Runs the sitting in the confined copy and ends it: 0 when nothing failed,
// 1 after writing each failure to its standard error, which the test that
// started it shows (a copy's listeners report nothing).
[[noreturn]] void exportThenDevelopAndExit(int cores) {
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter intercepted(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
    exportThenDevelop(cores);
  }
  bool failed = false;
  for (int i = 0; i < results.size(); ++i) {
    const ::testing::TestPartResult& result = results.GetTestPartResult(i);
    if (!result.failed()) continue;
    failed = true;
    std::fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "?", result.line_number(),
                 result.message());
  }
  std::fflush(stderr);
  std::_Exit(failed ? 1 : 0);
}

struct Cores {
  const char* name;
  int count;
};

class FewCoresSitting : public ::testing::TestWithParam<Cores> {};

TEST_P(FewCoresSitting, ExportsAFewPhotosAndDevelopsOneToItsFrame) {
  const int count = GetParam().count;
  const auto cores = firstCores(count);
  if (!cores) GTEST_SKIP() << "this process may use fewer than " << count << " cores";
  cpu_set_t before;
  ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
  // The copy of the process inherits the affinity of the thread that starts
  // it; this thread's own is given back after.
  ASSERT_EQ(::sched_setaffinity(0, sizeof *cores, &*cores), 0);
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exportThenDevelopAndExit(count), ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
  ASSERT_EQ(::sched_setaffinity(0, sizeof before, &before), 0);
}

INSTANTIATE_TEST_SUITE_P(OneAndTwo, FewCoresSitting, ::testing::Values(Cores{"OneCore", 1}, Cores{"TwoCores", 2}),
                         [](const ::testing::TestParamInfo<Cores>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pelora

// Develop on a machine that lets the application start no thread more: the
// process held at the threads it has, a photo opened from the grid and the
// next and the last one stepped to by keys each show on the stage at once,
// and stepping leaves no view reading an editor that is gone (an issue fails
// the test).
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QWidget>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "DevelopSitting.h"
#include "EndToEndSupport.h"
#include "IssueReporting/IssueReporting.h"
#include "JourneyFixtures/JourneyFixtures.h"
#include "JourneySitting.h"
#include "TestSupport/PidsLimit.h"
#include "StageSupport.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace endtoend;
using namespace journey;

// The process held at the threads it has plus `headroom`, for `limit` at
// most: a wait for a thread the hold refuses ends in a failed test instead
// of a hung run. The guard's own thread starts before the hold.
class HeldThreads {
 public:
  HeldThreads(int headroom, std::chrono::seconds limit)
      : guard_([this, limit] {
          std::unique_lock lock(mutex_);
          if (ended_.wait_for(lock, limit, [this] { return done_; })) return;
          lifted_ = true;
          if (hold_) hold_->lift();
        }) {
    std::lock_guard lock(mutex_);
    hold_ = testing::PidsLimit::hold(headroom, whyNot_);
  }
  ~HeldThreads() { end(); }
  // Whether the process is held, and why not.
  bool holds() const { return hold_ != nullptr; }
  const std::string& whyNot() const { return whyNot_; }
  // Ends the hold; answers whether the guard had to lift it before.
  bool end() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    ended_.notify_all();
    if (guard_.joinable()) guard_.join();
    hold_.reset();
    return lifted_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  bool lifted_ = false;
  std::string whyNot_;
  std::unique_ptr<testing::PidsLimit> hold_;
  std::thread guard_;
};

TEST(PhotographerJourney, InDevelopWhileNoThreadCanStartEachPhotoShowsWithinASecond) {
  std::string whyNot;
  if (!testing::PidsLimit::available(whyNot)) GTEST_SKIP() << whyNot;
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
    ASSERT_NO_FATAL_FAILURE(selectInGrid(modals, shoot.root, shoot.gpsJpeg, sitting));
    QMainWindow* window = sitting.window;

    // Not one thread more from here on.
    ExpectedIssues refusals("refused to start another thread");
    HeldThreads held(0, 30s);
    ASSERT_TRUE(held.holds()) << held.whyNot();
    DisplayImageGeneratorPtr shown;
    for (const auto& [step, key] : {std::pair{"opened in develop", Qt::Key_Return},
                                    std::pair{"the next photo", Qt::Key_Right},
                                    std::pair{"the last photo again", Qt::Key_Left}}) {
      press(window, key);
      InteractiveImageView* stage = nullptr;
      EXPECT_TRUE(eventually([&] { return showsAPictureOtherThan(stage = stageOf(window), shown); }, 1s))
          << step << ": the stage shows no new picture within a second";
      ASSERT_TRUE(eventually([&] { return showsAPictureOtherThan(stage = stageOf(window), shown); }, 20s))
          << step << ": the stage shows no new picture";
      shown = stage->model()->drawer->service->generator.get();
    }
    EXPECT_FALSE(held.end()) << "the hold had to be lifted for the sitting to go on";
    sitting.document.reset();
  });
}

}  // namespace
}  // namespace pelora

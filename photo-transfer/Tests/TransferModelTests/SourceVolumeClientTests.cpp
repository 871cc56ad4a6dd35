// The source volume client over a mount table and watches of the test's
// own, on temporary folders: which volumes are sources and how each is
// described, and newest-only change signals that stop with their consumer.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "Concurrency/Blocking.h"
#include "Concurrency/Task.h"
#include "Dependencies/Dependencies.h"
#include "IssueReporting/IssueReporting.h"
#include "Clocks/Clock.h"
#include "TestSupport/TestSupport.h"
#include "TransferCamera/CameraBrowser.h"
#include "TransferCamera/FakeCameraDevice.h"
#include "TransferCamera/GPhotoCameraDevice.h"
#include "TransferModel/SourceCameraClient.h"
#include "TransferModel/SourceVolumeClient.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// A mount table watch that changes when the test says so.
class FakeWatch final : public MountTableWatch {
 public:
  bool waitForChange() override {
    std::unique_lock lock(mutex_);
    ++waits_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return pending_ > 0 || stopped_; });
    if (stopped_) return false;
    --pending_;
    return true;
  }
  void stop() override {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    changed_.notify_all();
  }
  void change() {
    {
      std::lock_guard lock(mutex_);
      ++pending_;
    }
    changed_.notify_all();
  }
  bool isStopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
  }
  // Blocks until the watcher has asked for a change `count` times, that is
  // until it has passed on every change before its last question.
  void waitForQuestions(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return waits_ >= count; });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int pending_ = 0;
  int waits_ = 0;
  bool stopped_ = false;
};

class SourceVolumeClientTest : public ::testing::Test {
 protected:
  MountedVolume mountAt(const fs::path& path, std::string source = "tmpfs") {
    return {path.string(), "/", std::move(source), "vfat", 0, std::nullopt, std::nullopt};
  }
  fs::path media() const { return temporary.path() / "media"; }
  // Mounts one more change on every watch made so far.
  void mountSomething() {
    for (const auto& watch : watches) watch->change();
  }

  pelora::testing::TemporaryDirectory temporary;
  std::vector<MountedVolume> table;
  std::vector<std::shared_ptr<FakeWatch>> watches;
  SourceVolumeClient client = SourceVolumeClient::over(
      [this] { return table; },
      [this] {
        watches.push_back(std::make_shared<FakeWatch>());
        return watches.back();
      },
      {media().string()});
};

TEST_F(SourceVolumeClientTest, CardsBelowTheMediaRootAreListedWithTheirValues) {
  fs::create_directories(media() / "u" / "Card A" / "DCIM");
  fs::create_directories(media() / "u" / "STICK");
  fs::create_directories(media() / "u" / "ODD");
  std::ofstream(media() / "u" / "ODD" / "DCIM") << "not a folder";
  table = {mountAt("/"), mountAt(media() / "u" / "Card A"), mountAt(media() / "u" / "GONE"),
           mountAt(media() / "u" / "STICK"), mountAt(media() / "u" / "ODD"), mountAt(temporary.path())};
  auto volumes = client.mountedVolumes();
  ASSERT_EQ(volumes.size(), 3u);
  EXPECT_EQ(volumes[0].name, "Card A");
  EXPECT_TRUE(volumes[0].isCameraCard);
  EXPECT_TRUE(volumes[0].isEjectable);
  EXPECT_GT(*volumes[0].totalCapacity, 0);
  EXPECT_LE(*volumes[0].availableCapacity, *volumes[0].totalCapacity);
  EXPECT_EQ(volumes[1].name, "STICK");
  EXPECT_FALSE(volumes[1].isCameraCard);
  EXPECT_TRUE(volumes[2].isCameraCard);

  // "/" is a source only as a removable device; its name is none either way.
  auto root = SourceVolumeClient::describe(mountAt("/"), {});
  ASSERT_TRUE(root);
  EXPECT_EQ(root->name, std::nullopt);
  EXPECT_FALSE(SourceVolumeClient::isSource(mountAt("/"), {media().string()}));
}

// libgphoto2 also reports a mounted card as a "Mass Storage Camera" on its
// disk: port; the sources are then the card alone.
TEST_F(SourceVolumeClientTest, ACardThatLibgphotoAlsoReportsAsACameraIsOneSourceACard) {
  const fs::path card = media() / "u" / "EOS_DIGITAL";
  fs::create_directories(card / "DCIM" / "100CANON");
  table = {mountAt("/"), mountAt(card, "/dev/sdb1")};
  auto devices = FakeCameraDeviceBrowser::make();
  auto browser = CameraBrowser::make(devices, TestClock::make());
  auto cameras = SourceCameraClient::over(browser);
  browser->startIfNeeded();
  devices->attach(GPhotoCameraDevice::make("Mass Storage Camera", "disk:" + card.string()));

  auto volumes = client.mountedVolumes();
  ASSERT_EQ(volumes.size(), 1u);
  EXPECT_EQ(volumes[0].name, "EOS_DIGITAL");
  EXPECT_TRUE(volumes[0].isCameraCard);
  EXPECT_TRUE(cameras.connectedCameras().empty());
}

TEST_F(SourceVolumeClientTest, EveryOpenStreamGetsOnePendingChange) {
  auto first = client.changes();
  auto second = client.changes();
  mountSomething();
  EXPECT_TRUE(first.next().has_value());
  EXPECT_TRUE(second.next().has_value());
  // A mount and an unmount before the consumer reads leave one element.
  mountSomething();
  mountSomething();
  watches[0]->waitForQuestions(4);
  EXPECT_TRUE(first.next().has_value());
  auto tracker = ActivityTracker::make();
  auto reading = tracker->run([&] { return Task<std::optional<SourceVolumeClient::Change>>([&] { return first.next(); }); });
  tracker->waitUntilIdle();
  EXPECT_FALSE(reading.isFinished());
  first.cancel();
  EXPECT_EQ(reading.value(), std::nullopt);
  EXPECT_TRUE(watches[0]->isStopped());
  EXPECT_FALSE(watches[1]->isStopped());
  mountSomething();
  EXPECT_TRUE(second.next().has_value());
}

TEST(SourceVolumeClientValuesTest, PreviewAndTestValues) {
  auto preview = SourceVolumeClient::previewValue().mountedVolumes();
  ASSERT_EQ(preview.size(), 1u);
  EXPECT_EQ(preview[0].url, URL::fileURL("/media/UNTITLED", true));
  EXPECT_EQ(preview[0].name, std::nullopt);
  EXPECT_TRUE(preview[0].isCameraCard);
  EXPECT_EQ(preview[0].totalCapacity, 512'000'000'000);
  EXPECT_EQ(preview[0].availableCapacity, 348'000'000'000);
  EXPECT_TRUE(SourceVolumeClient::previewValue().changes().next().has_value());

  auto test = SourceVolumeClient::testValue();
  {
    ExpectedIssues issues("Unimplemented: 'SourceVolumeClient.mountedVolumes'");
    EXPECT_THROW(test.mountedVolumes(), UnimplementedError);
  }
  ExpectedIssues issues("Unimplemented: 'SourceVolumeClient.changes'");
  EXPECT_EQ(test.changes().next(), std::nullopt);
}

}  // namespace
}  // namespace pelora

// Naming a file's volume from its path, the mounted volume paths, and the
// stream of mount-table changes.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "IssueReporting/IssueReporting.h"
#include "TestSupport/TestSupport.h"
#include "VolumeClient/VolumeClient.h"

namespace pelora {
namespace {

URL at(const std::string& path) { return URL::fileURL(path); }

// Fixes USER to "jo" for these tests, because the user's name decides whether a folder under
// /media is a volume or the parent of that user's volumes.
class VolumeNames : public ::testing::Test {
 protected:
  testing::ScopedEnvironmentVariable user{"USER", "jo"};
};

TEST_F(VolumeNames, AreReadFromThePath) {
  // The user's folder is skipped, so /media/jo/Card/DCIM/x.CR3 gives "Card", while /media/jo alone
  // names no volume. The mount point itself counts, as /Volumes/Card shows, but its bare parent
  // does not. Another user's folder under /run/media gives nothing.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"/media/jo/Card/DCIM/x.CR3", "Card"}, {"/run/media/jo/Card/a.jpg", "Card"}, {"/media/Card/a.jpg", "Card"},
      {"/Volumes/Card/DCIM/100/IMG_1.CR3", "Card"}, {"/Volumes/Card", "Card"}, {"/Volumes", std::nullopt},
      {"/media/jo", std::nullopt},           {"/run/media/jo", std::nullopt},  {"/home/jo/a.jpg", std::nullopt},
      {"/run/media/bo/Card/a.jpg", std::nullopt},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(VolumeClient::volumeName(at(path)), name) << path;
  EXPECT_EQ(VolumeClient::volumePath(at("/media/jo/Card/DCIM/x.CR3")), "/media/jo/Card");
}

TEST_F(VolumeNames, DecideWhetherAFileIsOnAMountedVolume) {
  // The accented name is stored here with a precomposed e-acute. The last check spells it as "e"
  // plus a combining accent, so the comparison has to treat both UTF-8 forms as equal.
  std::set<std::string> mounted{"/", "/media/jo/Card", "/media/jo/Caf\xC3\xA9"};
  // A path that names no volume counts as mounted, even though the file is missing: the question
  // is about the volume, not the file.
  EXPECT_TRUE(VolumeClient::isOnMountedVolume(at("/home/jo/missing/a.jpg"), mounted));
  EXPECT_TRUE(VolumeClient::isOnMountedVolume(at("/media/jo/Card/a.jpg"), mounted));
  // Unlike the accent, letter case does matter: "card" is not "Card".
  EXPECT_FALSE(VolumeClient::isOnMountedVolume(at("/media/jo/card/a.jpg"), mounted));
  EXPECT_FALSE(VolumeClient::isOnMountedVolume(at("/media/jo/Other/a.jpg"), mounted));
  EXPECT_FALSE(VolumeClient::isOnMountedVolume(at("/Volumes/Card/a.jpg"), mounted));
  EXPECT_TRUE(VolumeClient::isOnMountedVolume(at("/media/jo/Cafe\xCC\x81/a.jpg"), mounted));
}

TEST_F(VolumeNames, MountPointsOfVolumesMakeTheMountedPaths) {
  auto volume = [](const char* mountPoint) { return MountedVolume{mountPoint, "/", "/dev/x", "ext4", 0, {}, {}}; };
  // Eight mounts go in and four paths come out. /home and /proc are no volumes, the hidden folder
  // is dropped, and the mount inside Card adds no path of its own.
  auto paths = VolumeClient::volumePaths({volume("/"), volume("/home"), volume("/media/jo/Card"),
                                          volume("/run/media/jo/SD"), volume("/media/Disk"),
                                          volume("/media/jo/.hidden"), volume("/media/jo/Card/inner"),
                                          volume("/proc")});
  EXPECT_EQ(paths, (std::set<std::string>{"/", "/media/jo/Card", "/run/media/jo/SD", "/media/Disk"}));
  EXPECT_TRUE(VolumeClient::liveValue().mountedVolumePaths().count("/"));
}

// A watch that reports the changes it is given, then ends.
class ScriptedWatch final : public MountTableWatch {
 public:
  explicit ScriptedWatch(int changes) : changes_(changes) {}
  bool waitForChange() override {
    std::unique_lock lock(mutex_);
    if (changes_ > 0) {
      --changes_;
      return true;
    }
    // Set on the first call after the scripted changes run out, which shows that the reader of
    // this watch has come back for more after the last change.
    drained_ = true;
    condition_.notify_all();
    return false;
  }
  void stop() override {}
  void waitUntilDrained() {
    std::unique_lock lock(mutex_);
    // The predicate also covers a watch that drained before this call, when the notification has
    // already passed.
    condition_.wait(lock, [&] { return drained_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable condition_;
  int changes_;
  bool drained_ = false;
};

TEST(VolumeChanges, ChangesBeforeTheConsumerReadsCollapseIntoOne) {
  auto watch = std::make_shared<ScriptedWatch>(2);
  auto client = VolumeClient::live([] { return std::vector<MountedVolume>{}; }, [watch] { return watch; });
  auto stream = client.changes();
  // Without this wait the consumer could read between the two changes and receive both separately.
  watch->waitUntilDrained();
  EXPECT_EQ(stream.next(), VolumeChange{});
  EXPECT_EQ(stream.next(), std::nullopt);
}

// A watch that waits for real until stopped.
class BlockingWatch final : public MountTableWatch {
 public:
  bool waitForChange() override {
    std::unique_lock lock(mutex_);
    condition_.wait(lock, [&] { return stopped_; });
    // Returned only once stopped, as the sign that no more changes will come.
    return false;
  }
  void stop() override {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    condition_.notify_all();
  }
  bool stopped() {
    std::lock_guard lock(mutex_);
    return stopped_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable condition_;
  bool stopped_ = false;
};

TEST(VolumeChanges, TheWatchStopsWithItsConsumer) {
  auto watch = std::make_shared<BlockingWatch>();
  auto client = VolumeClient::live([] { return std::vector<MountedVolume>{}; }, [watch] { return watch; });
  {
    auto stream = client.changes();
    EXPECT_FALSE(watch->stopped());
  }
  // Checked right after the scope closes, so destroying the stream must itself have called stop()
  // by then.
  EXPECT_TRUE(watch->stopped());

  // The live watch of the mount table stops the same way.
  auto live = MountTableWatch::open();
  live->stop();
  // The stop came before the wait, so it has to be remembered; otherwise this call would block
  // until the mount table next changed.
  EXPECT_FALSE(live->waitForChange());
}

TEST(VolumeChanges, TheTestValueReportsEachOperation) {
  auto client = VolumeClient::testValue();
  // Has to exist before the calls below. Each of the two operations reports one issue and still
  // returns something harmless: an empty set and a stream that has ended.
  ExpectedIssues issues("Unimplemented: 'VolumeClient.");
  EXPECT_TRUE(client.mountedVolumePaths().empty());
  EXPECT_EQ(client.changes().next(), std::nullopt);
  EXPECT_EQ(issues.matched(), 2);
}

}  // namespace
}  // namespace pelora

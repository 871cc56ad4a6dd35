// Copy runs on temporary folders with a placement and a content provider of
// the test's own: the order of events, cancellation, failed files and a
// source that went away, run-wide progress, the names taken beside other
// files and the ledger consulted on them, unusable paths, and the recording
// of every event into a ledger.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Concurrency/Blocking.h"
#include "Concurrency/Cancellation.h"
#include "ContentFakes.h"
#include "LedgerFakes.h"
#include "Logging/Logger.h"
#include "ScratchVolumes/ScratchVolume.h"
#include "TestSupport/TestSupport.h"
#include "TransferCore/DestinationFileWriter.h"
#include "TransferCore/SourceOrigin.h"
#include "TransferCore/StagedFileSweep.h"
#include "TransferCore/TransferRecorder.h"
#include "TransferCore/TransferRunner.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using testing::MemoryContent;
using testing::patternBytes;
using Outcome = DestinationCopyResult::Outcome;
constexpr std::int64_t kRunnerMiB = 1 << 20;

// Places a file at its name below the roots, or where `paths` says; fails
// the files named in `failing`.
struct TablePlacement {
  struct Inputs {
    bool operator==(const Inputs&) const = default;
  };
  std::map<std::string, std::string> paths;
  std::set<std::string> failing;
  // Runs first for every file, as the run reaches it.
  std::function<void(const SourceFile&)> reached;

  Inputs inputs(const SourceFile& file) const {
    if (reached) reached(file);
    if (failing.contains(file.fileName())) throw PlacementError(file.url(), "No capture date could be read");
    return {};
  }
  std::string relativePath(const SourceFile& file, const SourceSurvey&, const Inputs&) const {
    auto found = paths.find(file.fileName());
    return found == paths.end() ? file.fileName() : found->second;
  }
};

// A card whose files are bytes in memory; it can lose files, be pulled
// (no longer available), or run a hook when a file is opened.
class FakeCard final : public SourceContentProviding {
 public:
  std::shared_ptr<const SourceFileContent> content(const SourceFile& file) const override {
    std::lock_guard lock(mutex_);
    auto found = contents_.find(file.fileName());
    return found == contents_.end() ? nullptr : found->second;
  }
  bool isAvailable(const SourceRoot&) const override {
    std::lock_guard lock(mutex_);
    return available_;
  }

  std::shared_ptr<MemoryContent> add(const std::string& name, std::vector<std::uint8_t> bytes) {
    auto content = std::make_shared<MemoryContent>(std::move(bytes));
    std::lock_guard lock(mutex_);
    contents_[name] = content;
    return content;
  }
  void pull() {
    std::lock_guard lock(mutex_);
    available_ = false;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const SourceFileContent>> contents_;
  bool available_ = true;
};

std::string describe(const TransferEvent& event) {
  if (event.as<TransferEvent::Opened>()) return "opened";
  if (const auto* e = event.as<TransferEvent::Started>()) return "started " + e->file.fileName();
  if (const auto* e = event.as<TransferEvent::Progress>())
    return "progress " + e->file.fileName() + " " + std::to_string(e->progress.byteCount);
  if (const auto* e = event.as<TransferEvent::Finished>()) return "finished " + e->delivery.file.fileName();
  if (const auto* e = event.as<TransferEvent::Delivered>())
    return "delivered " + std::string(enumText(e->delivery.status));
  const auto& failure = event.as<TransferEvent::Unrecorded>()->failure;
  if (const auto* record = std::get_if<TransferRecordingFailure::Step::Record>(&failure.step.value))
    return "unrecorded record " + record->file.fileName();
  return std::holds_alternative<TransferRecordingFailure::Step::Open>(failure.step.value) ? "unrecorded open"
                                                                                          : "unrecorded close";
}

class TransferRunnerTest : public ::testing::Test {
 protected:
  RootURL cardRoot() const { return RootURL::fromFileSystemPath((temporary_.path() / "card").string()); }
  RootURL destination(const std::string& name) const {
    return RootURL::fromFileSystemPath((temporary_.path() / name).string());
  }
  SourceFile file(const std::string& name, std::int64_t byteCount) const {
    return {SourceRoot::folder(cardRoot()), *RelativeURL::fromPath(name), byteCount, std::nullopt};
  }
  // A file on the card of `size` seeded bytes.
  SourceFile onCard(const std::string& name, std::size_t size = 1000) {
    card->add(name, patternBytes(size, static_cast<std::uint32_t>(std::hash<std::string>()(name))));
    return file(name, static_cast<std::int64_t>(size));
  }
  SourceSurvey survey(std::vector<SourceFile> included, std::vector<SourceFile> excluded = {}) const {
    return SourceSurvey(SourceRoot::folder(cardRoot()), std::move(included), std::move(excluded), {}, {});
  }
  TransferRunner runner(ExistingFilePolicy existing = ExistingFilePolicy::verifyBySize,
                        std::int64_t chunkSize = 64 * 1024, std::int64_t progressInterval = 8 * kRunnerMiB) const {
    return TransferRunner(FileCopier{CopiedFilePolicy::verifyDestination, existing, chunkSize, makeSHA256Hasher()},
                          progressInterval, placement, card);
  }
  // The run's events, as texts.
  std::vector<std::string> events;
  TransferDelivery run(const TransferRunner& r, const SourceSurvey& s, const std::vector<RootURL>& roots) {
    return r.run(s, roots, TransferRunID::random(), [&](const TransferEvent& event) {
      {
        std::lock_guard lock(eventsMutex_);
        events.push_back(describe(event));
      }
      told_.notify_all();
    });
  }
  // Waits until the run has told `event`: files overlap, so a hook of a
  // later file that needs an earlier one ended waits for it.
  void awaitEvent(const std::string& event) {
    blockingWait([&] {
      std::unique_lock lock(eventsMutex_);
      told_.wait(lock, [&] { return std::find(events.begin(), events.end(), event) != events.end(); });
    });
  }
  std::vector<std::string> filesUnder(const std::string& name) const {
    std::vector<std::string> names;
    fs::path folder = temporary_.path() / name;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TablePlacement placement;
  std::shared_ptr<FakeCard> card = std::make_shared<FakeCard>();

 private:
  std::mutex eventsMutex_;
  std::condition_variable told_;
  testing::TemporaryDirectory temporary_;
};

TEST_F(TransferRunnerTest, AnEmptySurveyOpensAndProbesEveryRootAndDeliversNothing) {
  std::vector<RootURL> roots{destination("A/Photos"), destination("B")};
  auto delivery = run(runner(), survey({}, {onCard("excluded.JPG")}), roots);
  EXPECT_EQ(events, (std::vector<std::string>{"opened", "delivered completed"}));
  EXPECT_EQ(delivery.status, TransferRunStatus::completed);
  EXPECT_TRUE(delivery.deliveries.empty());
  ASSERT_EQ(delivery.opening.destinations.size(), 2u);
  for (const auto& opened : delivery.opening.destinations) {
    EXPECT_TRUE(fs::is_directory(opened.root.path()));
    EXPECT_TRUE(opened.openedAt);  // the probe ran, and left nothing behind
    EXPECT_TRUE(fs::is_empty(opened.root.path()));
  }
  EXPECT_EQ(delivery.opening.destinations[0].root, roots[0]);
}

TEST_F(TransferRunnerTest, CopiesEachIncludedFileToEveryRootInOrder) {
  auto a = onCard("A.JPG"), b = onCard("B.JPG");
  auto delivery = run(runner(), survey({a, b}, {onCard("C.JPG")}), {destination("X"), destination("Y")});
  EXPECT_EQ(events, (std::vector<std::string>{"opened", "started A.JPG", "finished A.JPG", "started B.JPG",
                                              "finished B.JPG", "delivered completed"}));
  ASSERT_EQ(delivery.deliveries.size(), 2u);
  EXPECT_EQ(delivery.deliveries[1].verdict, FileDelivery::Verdict::copied());
  EXPECT_EQ(delivery.deliveries[1].destinations.size(), 2u);
  EXPECT_EQ(filesUnder("Y"), (std::vector<std::string>{"A.JPG", "B.JPG"}));
}

// The copies go on past a file that waits long on its source or its device
// while it is the next to be told: the first file is held at its opening
// until twenty files after it have been opened, which copies kept within
// the eight at work would never do. The events stay in the card's order.
TEST_F(TransferRunnerTest, CopiesGoOnPastAFileThatWaitsWhileItIsNextToBeTold) {
  constexpr int later = 20;
  std::mutex mutex;
  std::condition_variable opened;
  int openings = 0;
  bool reached = false;
  std::vector<SourceFile> files;
  std::vector<std::string> expected{"opened"};
  for (int i = 0; i < 30; ++i) {
    const std::string name = "F" + std::to_string(10 + i) + ".JPG";
    auto content = card->add(name, patternBytes(1000, static_cast<std::uint32_t>(i)));
    if (i == 0) {
      content->beforeOpen = [&](int) {
        blockingWait([&] {
          std::unique_lock lock(mutex);
          // Bounded only so that a run that never gets there fails rather
          // than hangs.
          reached = opened.wait_for(lock, std::chrono::seconds(60), [&] { return openings >= later; });
        });
      };
    } else {
      content->beforeOpen = [&](int) {
        {
          std::lock_guard lock(mutex);
          ++openings;
        }
        opened.notify_all();
      };
    }
    files.push_back(file(name, 1000));
    expected.push_back("started " + name);
    expected.push_back("finished " + name);
  }
  expected.push_back("delivered completed");
  auto delivery = run(runner(), survey(files), {destination("X")});
  EXPECT_TRUE(reached);
  EXPECT_EQ(events, expected);
  EXPECT_EQ(filesUnder("X").size(), files.size());
  for (const auto& done : delivery.deliveries) EXPECT_EQ(done.verdict, FileDelivery::Verdict::copied());
}

TEST_F(TransferRunnerTest, ARunCancelledBeforeItsFirstFileStillOpensAndDelivers) {
  std::stop_source stop;
  stop.request_stop();
  withStopToken(stop.get_token(), [&] { run(runner(), survey({onCard("A.JPG")}), {destination("X")}); });
  EXPECT_EQ(events, (std::vector<std::string>{"opened", "delivered cancelled"}));
  EXPECT_TRUE(filesUnder("X").empty());
}

TEST_F(TransferRunnerTest, ACopyCancelledWhileReadingGetsNoFinishedAndLeavesNothing) {
  auto first = onCard("A.JPG");
  auto second = file("B.JPG", 4 * 64 * 1024);
  std::stop_source stop;
  auto content = card->add("B.JPG", patternBytes(4 * 64 * 1024));
  content->beforeOpen = [&](int) {
    awaitEvent("started B.JPG");
    stop.request_stop();
  };
  TransferDelivery delivery;
  withStopToken(stop.get_token(), [&] { delivery = run(runner(), survey({first, second}), {destination("X")}); });
  EXPECT_EQ(events, (std::vector<std::string>{"opened", "started A.JPG", "finished A.JPG", "started B.JPG",
                                              "delivered cancelled"}));
  ASSERT_EQ(delivery.deliveries.size(), 1u);
  EXPECT_EQ(filesUnder("X"), (std::vector<std::string>{"A.JPG"}));
}

TEST_F(TransferRunnerTest, AFailedFileIsFollowedByTheNextUntilTheSourceIsGone) {
  auto good = onCard("A.JPG");
  auto missing = file("GONE.JPG", 10);
  auto broken = file("BROKEN.JPG", 3 * 64 * 1024);
  card->add("BROKEN.JPG", patternBytes(3 * 64 * 1024))->failingRead = 2;
  auto after = onCard("AFTER.JPG");

  auto delivery = run(runner(), survey({missing, good, broken, after}), {destination("X")});
  EXPECT_EQ(events, (std::vector<std::string>{"opened", "started GONE.JPG", "finished GONE.JPG", "started A.JPG",
                                              "finished A.JPG", "started BROKEN.JPG", "finished BROKEN.JPG",
                                              "started AFTER.JPG", "finished AFTER.JPG", "delivered completed"}));
  EXPECT_EQ(delivery.deliveries[0].verdict,
            FileDelivery::Verdict::failed(
                FileCopyError::sourceUnreadable(missing.url(), "The source does not hold this file.")));
  EXPECT_EQ(delivery.deliveries[2].verdict,
            FileDelivery::Verdict::failed(FileCopyError::sourceUnreadable(broken.url(), "The card went away.")));

  // The card is pulled while the second file is read: that file fails and
  // the run ends there, with no partial copy anywhere.
  events.clear();
  card->pull();
  auto pulled = run(runner(), survey({good, broken, after}), {destination("Y")});
  EXPECT_EQ(events, (std::vector<std::string>{"opened", "started A.JPG", "finished A.JPG", "started BROKEN.JPG",
                                              "finished BROKEN.JPG", "delivered sourceRemoved"}));
  EXPECT_EQ(pulled.deliveries.size(), 2u);
  EXPECT_EQ(filesUnder("Y"), (std::vector<std::string>{"A.JPG"}));
}

// Returns once the kernel's file clock has moved past the last change of
// the file at `path`, as it has for any file left a while ago (so that no
// rule by dates could tell it from a file of a copy cut off).
void waitForTheClockToPass(const fs::path& path) {
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  for (;;) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (now.tv_sec > status.st_ctim.tv_sec ||
        (now.tv_sec == status.st_ctim.tv_sec && now.tv_nsec > status.st_ctim.tv_nsec))
      return;
    std::this_thread::yield();
  }
}

// Makes a file as a copy cut off left it, with no writer holding it.
void leaveFile(const fs::path& path, const std::string& text = "half a photo") {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
  waitForTheClockToPass(path);
}

TEST_F(TransferRunnerTest, StagingLeftoversOfAKilledRunAreSweptBeforeTheNextCopies) {
  const fs::path root = destination("X").path();
  leaveFile(fs::path(root) / "D1/IMG_0004.JPG.partial-c5ca8f4f");
  leaveFile(fs::path(root) / "D2/deep/IMG_0009.CR3.partial-0A1B2C3D");
  // Not this application's staging names, or a photo: they stay.
  leaveFile(fs::path(root) / "D1/IMG_0004.JPG.partial-zz");
  leaveFile(fs::path(root) / "D1/IMG_0003.JPG");
  leaveFile(fs::path(destination("Y").path()) / "IMG_0001.JPG.partial-00000000");

  auto delivery = run(runner(), survey({onCard("A.JPG")}), {destination("X")});
  EXPECT_EQ(delivery.status, TransferRunStatus::completed);
  EXPECT_EQ(filesUnder("X"), (std::vector<std::string>{"A.JPG", "D1/IMG_0003.JPG", "D1/IMG_0004.JPG.partial-zz"}));
  // A root the run does not write to is left alone.
  EXPECT_EQ(filesUnder("Y"), (std::vector<std::string>{"IMG_0001.JPG.partial-00000000"}));
}

TEST_F(TransferRunnerTest, AStagingFileOfACopyStillGoingIsNeverSwept) {
  const fs::path root = destination("X").path();
  // A copy of another window, half written when this run starts.
  std::optional<DestinationFileWriter> going(std::in_place, URL::fileURL((fs::path(root) / "IMG_0007.JPG").string()));
  going->write(patternBytes(100));
  ASSERT_FALSE(going->error());
  const std::string staged = fs::path(going->stagingURL().fileSystemPath()).filename().string();
  waitForTheClockToPass(going->stagingURL().fileSystemPath());
  run(runner(), survey({onCard("A.JPG")}), {destination("X")});
  EXPECT_EQ(filesUnder("X"), (std::vector<std::string>{"A.JPG", staged}));
  // A writer let go without finishing leaves its file to the next sweep.
  going.reset();
  run(runner(), survey({onCard("B.JPG")}), {destination("X")});
  EXPECT_EQ(filesUnder("X"), (std::vector<std::string>{"A.JPG", "B.JPG"}));
}

// A card on a file system of its own, reached through its mount point; a
// symbolic link stands for the mount, so that the test can "unmount" it and
// leave the mount point's folder behind, on the file system below.
class MountedCard {
 public:
  explicit MountedCard(const fs::path& mountPoint) : mountPoint_(mountPoint) {
    std::string pattern = "/dev/shm/pelora-card-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) volume_ = pattern;
    fs::create_directories(mountPoint.parent_path() / "mountpoint");
    if (!volume_.empty()) fs::create_directory_symlink(volume_, mountPoint);
  }
  ~MountedCard() {
    std::error_code ignored;
    if (!volume_.empty()) fs::remove_all(volume_, ignored);
  }
  // None when the machine has no second file system to test with.
  std::optional<std::string> unusable() const {
    struct stat shm {}, below {};
    if (volume_.empty() || ::stat(volume_.c_str(), &shm) != 0 ||
        ::stat(mountPoint_.parent_path().c_str(), &below) != 0 || shm.st_dev == below.st_dev)
      return "no file system apart from the temporary folder's at /dev/shm";
    return std::nullopt;
  }
  void write(const std::string& name, std::size_t size) {
    std::ofstream(fs::path(volume_) / name, std::ios::binary) << std::string(size, 'x');
  }
  // The card leaves; an empty folder stays at the mount point.
  void unmount() {
    fs::remove(mountPoint_);
    fs::create_directory_symlink(mountPoint_.parent_path() / "mountpoint", mountPoint_);
  }

 private:
  fs::path mountPoint_;
  std::string volume_;
};

TEST_F(TransferRunnerTest, ACardUnmountedFromAMountPointThatStaysEndsTheRunAsSourceRemoved) {
  MountedCard mounted(fs::path(cardRoot().path()));
  if (auto reason = mounted.unusable()) GTEST_SKIP() << *reason;
  for (const char* name : {"A.JPG", "B.JPG", "C.JPG"}) mounted.write(name, 1000);
  placement.reached = [&](const SourceFile& file) {
    if (file.fileName() != "B.JPG") return;
    awaitEvent("finished A.JPG");
    mounted.unmount();
  };
  const auto provider = std::make_shared<FolderContentProvider>();
  const TransferRunner folderRunner(
      FileCopier{CopiedFilePolicy::verifyDestination, ExistingFilePolicy::verifyBySize, 64 * 1024, makeSHA256Hasher()},
      8 * kRunnerMiB, placement, provider);
  auto delivery = run(folderRunner, survey({file("A.JPG", 1000), file("B.JPG", 1000), file("C.JPG", 1000)}),
                      {destination("X")});
  EXPECT_EQ(events, (std::vector<std::string>{"opened", "started A.JPG", "finished A.JPG", "started B.JPG",
                                              "finished B.JPG", "delivered sourceRemoved"}));
  EXPECT_EQ(delivery.status, TransferRunStatus::sourceRemoved);
  EXPECT_EQ(filesUnder("X"), (std::vector<std::string>{"A.JPG"}));
  // The folder is still there, on another file system.
  EXPECT_TRUE(fs::is_directory(cardRoot().path()));
  EXPECT_FALSE(provider->isAvailable(SourceRoot::folder(cardRoot())));
  // A provider that never read the root knows no other file system for it.
  EXPECT_TRUE(FolderContentProvider().isAvailable(SourceRoot::folder(cardRoot())));
}

// The same with a real mount: the card's file system is detached mid-run and
// its mount point stays behind as an empty folder.
TEST_F(TransferRunnerTest, ACardWhoseFileSystemIsUnmountedMidRunEndsAsSourceRemoved) {
  if (auto reason = testing::ScratchVolume::unavailable()) GTEST_SKIP() << *reason;
  testing::ScratchVolume card;
  for (const char* name : {"A.JPG", "B.JPG"}) std::ofstream(card.path() / name, std::ios::binary) << std::string(1000, 'x');
  const RootURL root = RootURL::fromFileSystemPath(card.path().string());
  auto onTheCard = [&](const std::string& name) {
    return SourceFile{SourceRoot::folder(root), *RelativeURL::fromPath(name), 1000, std::nullopt};
  };
  placement.reached = [&](const SourceFile& file) {
    if (file.fileName() != "B.JPG") return;
    awaitEvent("finished A.JPG");
    ASSERT_EQ(::umount2(card.path().c_str(), MNT_DETACH), 0);
  };
  const TransferRunner folderRunner(
      FileCopier{CopiedFilePolicy::verifyDestination, ExistingFilePolicy::verifyBySize, 64 * 1024, makeSHA256Hasher()},
      8 * kRunnerMiB, placement, std::make_shared<FolderContentProvider>());
  auto delivery = run(folderRunner, SourceSurvey(SourceRoot::folder(root), {onTheCard("A.JPG"), onTheCard("B.JPG")}, {}, {}, {}),
                      {destination("X")});
  EXPECT_TRUE(fs::is_directory(card.path()));
  EXPECT_EQ(delivery.status, TransferRunStatus::sourceRemoved);
  EXPECT_EQ(filesUnder("X"), (std::vector<std::string>{"A.JPG"}));
}

// A card pulled from under a driver that keeps its file system mounted (a
// FUSE FAT driver, a mount not yet undone): the folder is still there on
// the card's file system, its files are gone, and so is the card's device.
// Files gone from a card that is still there are that card's failures.
TEST_F(TransferRunnerTest, ACardWhoseDeviceGoesWhileItsFileSystemStaysMountedEndsAsSourceRemoved) {
  if (auto reason = testing::ScratchVolume::unavailable()) GTEST_SKIP() << *reason;
  struct Case {
    const char* what;
    bool deviceGoes;
    TransferRunStatus status;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"the device goes", true, TransferRunStatus::sourceRemoved,
       {"opened", "started A.JPG", "finished A.JPG", "started B.JPG", "finished B.JPG", "delivered sourceRemoved"}},
      {"the device stays", false, TransferRunStatus::completed,
       {"opened", "started A.JPG", "finished A.JPG", "started B.JPG", "finished B.JPG", "started C.JPG",
        "finished C.JPG", "delivered completed"}},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    events.clear();
    testing::TemporaryDirectory folder;
    // The device node the mount table names as the card's source.
    const fs::path device = folder.path() / "sdz1";
    std::ofstream(device) << "";
    const fs::path mountPoint = folder.path() / "CARD";
    fs::create_directories(mountPoint);
    ASSERT_EQ(::mount(device.c_str(), mountPoint.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m"), 0)
        << std::strerror(errno);
    for (const char* name : {"A.JPG", "B.JPG", "C.JPG"})
      std::ofstream(mountPoint / name, std::ios::binary) << std::string(1000, 'x');
    const RootURL root = RootURL::fromFileSystemPath(mountPoint.string());
    auto onTheCard = [&](const std::string& name) {
      return SourceFile{SourceRoot::folder(root), *RelativeURL::fromPath(name), 1000, std::nullopt};
    };
    placement.reached = [&](const SourceFile& file) {
      // The card changes once the first file is in, before the next two
      // are opened.
      if (file.fileName() == "C.JPG") awaitEvent("finished B.JPG");
      if (file.fileName() != "B.JPG") return;
      awaitEvent("finished A.JPG");
      fs::remove(mountPoint / "B.JPG");
      fs::remove(mountPoint / "C.JPG");
      if (c.deviceGoes) fs::remove(device);
    };
    const TransferRunner folderRunner(
        FileCopier{CopiedFilePolicy::verifyDestination, ExistingFilePolicy::verifyBySize, 64 * 1024, makeSHA256Hasher()},
        8 * kRunnerMiB, placement, std::make_shared<FolderContentProvider>());
    const std::string out = "X" + std::to_string(number++);
    auto delivery = run(folderRunner,
                        SourceSurvey(SourceRoot::folder(root), {onTheCard("A.JPG"), onTheCard("B.JPG"), onTheCard("C.JPG")},
                                     {}, {}, {}),
                        {destination(out)});
    ::umount2(mountPoint.c_str(), MNT_DETACH);
    EXPECT_EQ(delivery.status, c.status);
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(filesUnder(out), (std::vector<std::string>{"A.JPG"}));
  }
}

TEST_F(TransferRunnerTest, ProgressIsSentPerKindWhenItsRunWideTotalHasGrownByTheInterval) {
  std::vector<SourceFile> files;
  for (int i = 1; i <= 10; ++i) files.push_back(onCard("F" + std::to_string(i) + ".JPG", kRunnerMiB));
  auto isSourceRead = [](const TransferEvent& event) {
    const auto* progress = event.as<TransferEvent::Progress>();
    return progress && progress->progress.kind == CopyProgress::Kind::sourceRead;
  };
  std::vector<std::string> reads;
  auto r = runner(ExistingFilePolicy::verifyBySize, kRunnerMiB, 8 * kRunnerMiB);
  r.run(survey(files), {destination("X")}, TransferRunID::random(), [&](const TransferEvent& event) {
    if (isSourceRead(event)) reads.push_back(describe(event));
  });
  EXPECT_EQ(reads, (std::vector<std::string>{"progress F8.JPG 8388608"}));

  reads.clear();
  auto big = onCard("BIG.JPG", 20 * kRunnerMiB);
  r.run(survey({big}), {destination("Y")}, TransferRunID::random(), [&](const TransferEvent& event) {
    if (isSourceRead(event)) reads.push_back(describe(event));
  });
  EXPECT_EQ(reads, (std::vector<std::string>{"progress BIG.JPG 8388608", "progress BIG.JPG 16777216"}));
}

TEST_F(TransferRunnerTest, ASecondFileSentToAClaimedPathIsToldApartAndCopiedBesideTheFirst) {
  auto first = onCard("A.JPG", 500);
  auto second = onCard("B.JPG", 500);
  // Its template path is the name the second file takes beside the first.
  auto third = onCard("C.JPG", 500);
  placement.paths = {{"A.JPG", "same.jpg"}, {"B.JPG", "same.jpg"}, {"C.JPG", "same 2.jpg"}};
  for (auto policy : {ExistingFilePolicy::verifyBySize, ExistingFilePolicy::verifyByContent}) {
    const std::string root = policy == ExistingFilePolicy::verifyBySize ? "X" : "Y";
    SCOPED_TRACE(root);
    auto delivery = run(runner(policy), survey({first, second, third}), {destination(root)});
    EXPECT_EQ(delivery.deliveries[0].destinations[0].outcome, Outcome::created());
    const auto& twice = delivery.deliveries[1].destinations;
    ASSERT_EQ(twice.size(), 2u);
    EXPECT_EQ(twice[0].url.rawValue(), "same.jpg");
    EXPECT_EQ(twice[0].outcome, Outcome::differentFile());
    EXPECT_FALSE(twice[0].arrived);
    EXPECT_EQ(twice[1].url.rawValue(), "same%202.jpg");
    EXPECT_EQ(twice[1].outcome, Outcome::created());
    EXPECT_EQ(delivery.deliveries[1].verdict, FileDelivery::Verdict::incomplete());
    const auto& third = delivery.deliveries[2].destinations;
    ASSERT_EQ(third.size(), 2u);
    EXPECT_EQ(third[1].url.rawValue(), "same%202%202.jpg");
    EXPECT_EQ(filesUnder(root), (std::vector<std::string>{"same 2 2.jpg", "same 2.jpg", "same.jpg"}));
    EXPECT_EQ(delivery.deliveredURLs(destination(root)).size(), 3u);
  }
}

// A placement that reads a file's metadata waits on its reader, whose
// waiting reads share commands and processes: a run has many more files
// placed at once than it copies at once, ahead of their copies, and
// placements that end in any order leave the events, the claims and the
// names taken beside one another those of a run placing one file at a time.
TEST_F(TransferRunnerTest, ManyFilesArePlacedAtOnceAheadOfTheirCopiesAndEndInAnyOrderToTheSameNames) {
  constexpr int count = 120;
  constexpr int atOnce = 24;  // well beyond the copies at once
  std::vector<SourceFile> files;
  std::vector<std::string> expected{"opened"};
  for (int i = 0; i < count; ++i) {
    const std::string name = "F" + std::to_string(100 + i) + ".JPG";
    files.push_back(onCard(name, 600));
    // Every third file goes to one path, the others to names that files
    // sent there take beside it.
    if (i % 3 == 0) placement.paths[name] = "SAME.JPG";
    else if (i % 3 == 1) placement.paths[name] = "SAME " + std::to_string(i / 3 + 2) + ".JPG";
    expected.push_back("started " + name);
    expected.push_back("finished " + name);
  }
  expected.push_back("delivered completed");
  const TransferDelivery reference = run(runner(), survey(files), {destination("R")});
  ASSERT_EQ(reference.deliveries.size(), files.size());
  events.clear();

  std::mutex mutex;
  std::condition_variable changed;
  int placing = 0, most = 0, gathered = 0;
  placement.reached = [&](const SourceFile& file) {
    const int index = std::stoi(file.fileName().substr(1)) - 100;
    std::unique_lock lock(mutex);
    most = std::max(most, ++placing);
    // The first placements wait until `atOnce` of them are under way
    // (bounded only so that a run that never gets there fails rather than
    // hangs), and the later of them end first.
    if (index < atOnce) {
      ++gathered;
      changed.notify_all();
      blockingWait([&] {
        changed.wait_for(lock, std::chrono::seconds(60), [&] { return gathered >= atOnce; });
      });
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::microseconds(200 * (atOnce - index)));
      lock.lock();
    }
    --placing;
  };
  const TransferDelivery delivery = run(runner(), survey(files), {destination("X")});
  EXPECT_GE(most, atOnce);
  EXPECT_EQ(events, expected);
  ASSERT_EQ(delivery.deliveries.size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].fileName());
    EXPECT_EQ(delivery.deliveries[i].verdict, reference.deliveries[i].verdict);
    ASSERT_EQ(delivery.deliveries[i].destinations.size(), reference.deliveries[i].destinations.size());
    for (std::size_t d = 0; d < delivery.deliveries[i].destinations.size(); ++d)
      EXPECT_EQ(delivery.deliveries[i].destinations[d].url, reference.deliveries[i].destinations[d].url);
  }
  EXPECT_EQ(filesUnder("X"), filesUnder("R"));
}

// A run cancelled while many placements wait on the metadata reader ends
// them all (each sees the run's cancellation), tells no file after, and
// leaves nothing.
TEST_F(TransferRunnerTest, ARunCancelledWhileManyPlacementsWaitEndsThemAllAndLeavesNothing) {
  constexpr int waiting = 16;
  std::vector<SourceFile> files{onCard("A.JPG")};
  for (int i = 0; i < 100; ++i) files.push_back(onCard("F" + std::to_string(100 + i) + ".JPG"));
  std::stop_source stop;
  std::mutex mutex;
  std::condition_variable changed;
  int reached = 0, sawCancellation = 0;
  placement.reached = [&](const SourceFile& file) {
    if (file.fileName() == "A.JPG") return;
    {
      std::lock_guard lock(mutex);
      if (++reached == waiting) stop.request_stop();
    }
    changed.notify_all();
    // Waits for the run's cancellation, as a metadata read does (bounded
    // only so that a run that never cancels fails rather than hangs).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!isCancelled() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::lock_guard lock(mutex);
    if (isCancelled()) ++sawCancellation;
    throw CancellationError();
  };
  TransferDelivery delivery;
  withStopToken(stop.get_token(), [&] { delivery = run(runner(), survey(files), {destination("X")}); });
  EXPECT_EQ(delivery.status, TransferRunStatus::cancelled);
  ASSERT_LE(delivery.deliveries.size(), 1u);
  EXPECT_EQ(events.back(), "delivered cancelled");
  EXPECT_TRUE(std::none_of(events.begin(), events.end(), [](const std::string& e) { return e == "finished F100.JPG"; }));
  EXPECT_GE(reached, waiting);
  EXPECT_EQ(sawCancellation, reached);
  for (const auto& name : filesUnder("X")) EXPECT_EQ(name, "A.JPG");
}

// A ledger that answers what it recorded below one root, or fails to.
class PlacedLedger final : public testing::UnusedLedger {
 public:
  std::vector<PlacedCopy> copies;
  bool failing = false;
  mutable int asked = 0;
  std::vector<PlacedCopy> placedCopies(const RootURL&) const override {
    ++asked;
    if (failing) throw std::runtime_error("database disk image is malformed");
    return copies;
  }
};

TEST_F(TransferRunnerTest, ASizeAndDateMatchIsBelievedOnlyWhereTheLedgerRecordsThisVeryFileReadFromThisCard) {
  const Date taken = Date::fromSecondsSince1970(1700000000);  // the card's date, and the copy's
  auto photo = onCard("IMG.JPG", 700);
  photo.modificationDate = taken;
  const FileIdentity own = photo.identity();
  const FileIdentity other{"IMG.JPG", 700, Date::fromSecondsSince1970(1700000000.4)};
  const FileIdentity renamed{"DSC_0042.JPG", 700, taken};
  // The card's folder is there to be told apart from others.
  fs::create_directories(cardRoot().path());
  const auto origin = SourceOrigin::of(photo.root);
  ASSERT_TRUE(origin);
  const std::string here = origin->fileOrigin(photo);
  const std::string twinCard = "uuid:1A2B-3C4D /DCIM/IMG.JPG";

  struct Case {
    const char* what;
    std::vector<PlacedCopy> recorded;
    bool failing;
    bool copiedBeside;
  };
  const RelativeURL at = *RelativeURL::fromPath("IMG.JPG");
  const Case cases[] = {
      {"nothing recorded there", {}, false, true},
      {"the file itself, read from this card", {{at, own, here}}, false, false},
      {"the same name, size and date, read from another card", {{at, own, twinCard}}, false, true},
      {"the same name, size and date, of a record that does not say whence", {{at, own, std::nullopt}}, false, true},
      {"the same name, another date", {{at, other, here}}, false, true},
      {"another file's name", {{at, renamed, here}}, false, true},
      {"another path only", {{*RelativeURL::fromPath("elsewhere/IMG.JPG"), own, here}}, false, true},
      {"a ledger that cannot be read", {}, true, true},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string root = "R" + std::to_string(number++);
    // What lies there has the photo's size and date and other bytes.
    fs::create_directories(destination(root).path());
    const fs::path there = fs::path(destination(root).path()) / "IMG.JPG";
    std::ofstream(there, std::ios::binary) << std::string(700, 'x');
    struct timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, there.c_str(), times, 0), 0);

    auto ledger = std::make_shared<PlacedLedger>();
    ledger->copies = c.recorded;
    ledger->failing = c.failing;
    auto delivery = run(runner().consulting(ledger), survey({photo}), {destination(root)});
    const auto& destinations = delivery.deliveries[0].destinations;
    EXPECT_EQ(ledger->asked, 1);
    if (c.copiedBeside) {
      ASSERT_EQ(destinations.size(), 2u);
      EXPECT_EQ(destinations[0].outcome, Outcome::differentFile());
      EXPECT_EQ(destinations[1].outcome, Outcome::created());
      EXPECT_EQ(filesUnder(root), (std::vector<std::string>{"IMG 2.JPG", "IMG.JPG"}));
    } else {
      ASSERT_EQ(destinations.size(), 1u);
      EXPECT_EQ(destinations[0].outcome, Outcome::alreadyPresent());
      EXPECT_FALSE(delivery.deliveries[0].hash);  // the card was not read
    }
  }
}

TEST_F(TransferRunnerTest, PlacementFailuresAndUnusablePathsFailTheFileAndWriteNothing) {
  auto failing = onCard("NODATE.NEF");
  placement.failing = {"NODATE.NEF"};
  std::vector<SourceFile> files{failing};
  const std::pair<const char*, const char*> unusable[] = {
      {"UP.JPG", "../UP.JPG"}, {"EMPTY.JPG", ""},     {"ABS.JPG", "/tmp/ABS.JPG"},
      {"DOT.JPG", "a/./DOT.JPG"}, {"DOUBLE.JPG", "a//b.JPG"}, {"DIR.JPG", "a/"},
  };
  for (const auto& [name, path] : unusable) {
    files.push_back(onCard(name));
    placement.paths[name] = path;
  }
  auto delivery = run(runner(), survey(files), {destination("X/Photos")});
  ASSERT_EQ(delivery.deliveries.size(), files.size());
  EXPECT_EQ(delivery.status, TransferRunStatus::completed);
  EXPECT_EQ(delivery.deliveries[0].verdict,
            FileDelivery::Verdict::failed(
                FileCopyError::templateInputsFailed(failing.url(), "No capture date could be read")));
  for (std::size_t i = 1; i < files.size(); ++i)
    EXPECT_EQ(delivery.deliveries[i].verdict,
              FileDelivery::Verdict::failed(FileCopyError::templateRefused(
                  files[i].url(),
                  "The path template gives an unusable path: '" + placement.paths[files[i].fileName()] + "'")));
  EXPECT_TRUE(filesUnder("X").empty());
  EXPECT_TRUE(std::none_of(events.begin(), events.end(),
                           [](const std::string& e) { return e.starts_with("progress"); }));
}

TEST_F(TransferRunnerTest, APathHoldingANulIsRefusedAsTheSystemWouldReadItShorter) {
  // "..<NUL>" is ".." and "a<NUL>b/c" is "a" to the system.
  const std::pair<std::string, std::string> unusable[] = {
      {"UP.JPG", std::string("..\0/UP.JPG", 10)},
      {"CUT.JPG", std::string("a\0b/CUT.JPG", 11)},
  };
  std::vector<SourceFile> files;
  for (const auto& [name, path] : unusable) {
    files.push_back(onCard(name));
    placement.paths[name] = path;
  }
  auto delivery = run(runner(), survey(files), {destination("X/Photos")});
  ASSERT_EQ(delivery.deliveries.size(), files.size());
  for (const auto& file : delivery.deliveries) EXPECT_TRUE(file.verdict.error());
  EXPECT_TRUE(filesUnder("X").empty());
}

TEST_F(TransferRunnerTest, TheEventStreamEndsWithDeliveredAndStoppingItCancelsTheRun) {
  auto a = onCard("A.JPG"), b = onCard("B.JPG");
  auto stream = runner().events(survey({a, b}), {destination("X")}, TransferRunID::random());
  std::vector<std::string> seen;
  for (const auto& event : stream) seen.push_back(describe(event));
  EXPECT_EQ(seen.back(), "delivered completed");
  EXPECT_EQ(seen.size(), 6u);
}

// Files overlap on their way to their names. Whatever the timing, no two
// copies take one name and every copy holds its own file's bytes: here
// older photos hold the names of half the files, whose copies go beside
// them, while the other half's template paths are those very names
// beside; and a dozen files sent to one path.
TEST_F(TransferRunnerTest, FilesInFlightNeverTakeOneNameAndEachCopyHoldsItsOwnBytes) {
  std::vector<SourceFile> files;
  std::map<std::string, std::vector<std::uint8_t>> bytesOf;
  for (int i = 0; i < 12; ++i) {
    const std::string n = std::to_string(i);
    for (const std::string& name : {"P" + n + ".JPG", "Q" + n + ".JPG", "R" + n + ".JPG"}) {
      files.push_back(onCard(name, 700 + static_cast<std::size_t>(i)));
      bytesOf[name] = card->content(files.back())->open()->read(1 << 20).value();
    }
    placement.paths["Q" + n + ".JPG"] = "P" + n + " 2.JPG";
    placement.paths["R" + n + ".JPG"] = "SAME.JPG";
  }
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    const std::string name = "X" + std::to_string(round);
    const fs::path root = destination(name).path();
    fs::create_directories(root);
    for (int i = 0; i < 12; ++i)
      std::ofstream(root / ("P" + std::to_string(i) + ".JPG"), std::ios::binary) << "an older photo " << i;
    const TransferDelivery delivery = run(runner(), survey(files), {destination(name)});
    EXPECT_EQ(delivery.status, TransferRunStatus::completed);
    std::set<std::string> names;
    for (const FileDelivery& file : delivery.deliveries) {
      std::size_t created = 0;
      for (const auto& copy : file.destinations) {
        if (!copy.outcome.isCreated()) continue;
        ++created;
        EXPECT_TRUE(names.insert(copy.url.rawValue()).second) << copy.url.rawValue() << " taken twice";
        std::ifstream in(copy.fileURL().fileSystemPath(), std::ios::binary);
        const std::vector<std::uint8_t> held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(held, bytesOf[file.file.fileName()]) << copy.url.rawValue();
      }
      EXPECT_EQ(created, 1u) << file.file.fileName();
    }
    // The older photos, and one copy of every file beside them.
    const auto under = filesUnder(name);
    EXPECT_EQ(under.size(), 12u + files.size());
    for (const auto& file : under) EXPECT_EQ(file.find(".partial-"), std::string::npos) << file;
  }
}

// A later file's copy can reach a name of an earlier one's where the run's
// paths tell them apart but the destination does not (here a folder that
// is a link to another; a share that ignores case is another such). The
// earlier file, told as finding its bytes there, keeps them there when the
// run is cancelled before the later one is told.
TEST_F(TransferRunnerTest, ACopyAnEarlierToldFileWasFoundInStaysWhenTheRunEndsBeforeItsOwnFileIsTold) {
  const std::vector<std::uint8_t> bytes = patternBytes(3000, 7);
  card->add("A.JPG", bytes)->beforeOpen = [&](int) {
    // The later file's copy is under its name before this one looks.
    const fs::path there = fs::path(destination("X").path()) / "2024" / "IMG.JPG";
    blockingWait([&] {
      while (!fs::exists(there)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
  };
  card->add("B.JPG", bytes);
  placement.paths = {{"A.JPG", "2024/IMG.JPG"}, {"B.JPG", "archive/IMG.JPG"}};
  fs::create_directories(fs::path(destination("X").path()) / "archive");
  fs::create_directory_symlink("archive", fs::path(destination("X").path()) / "2024");
  std::stop_source stop;
  TransferDelivery delivery;
  withStopToken(stop.get_token(), [&] {
    delivery = runner().run(survey({file("A.JPG", 3000), file("B.JPG", 3000)}), {destination("X")},
                            TransferRunID::random(), [&](const TransferEvent& event) {
                              if (event.as<TransferEvent::Finished>()) stop.request_stop();
                            });
  });
  EXPECT_EQ(delivery.status, TransferRunStatus::cancelled);
  ASSERT_EQ(delivery.deliveries.size(), 1u);
  for (const auto& copy : delivery.deliveries[0].destinations) {
    SCOPED_TRACE(copy.url.rawValue());
    ASSERT_TRUE(copy.outcome.isCreated() || std::holds_alternative<Outcome::AlreadyPresent>(copy.outcome.value));
    std::ifstream in(copy.fileURL().fileSystemPath(), std::ios::binary);
    const std::vector<std::uint8_t> held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(held, bytes);
  }
}

// ---------------------------------------------------------------------------
// Recording

class TransferRecorderTest : public TransferRunnerTest {
 protected:
  std::vector<std::string> recordedEvents(const std::shared_ptr<testing::RecordingLedger>& ledger,
                                          const SourceSurvey& s) {
    TransferRecorder recorder{runner(), ledger};
    std::vector<std::string> seen;
    for (const auto& event : recorder.events(s, {destination("X")}, TransferRunID::random()))
      seen.push_back(describe(event));
    return seen;
  }
};

TEST_F(TransferRecorderTest, EveryEventIsWrittenBeforeItIsPassedOn) {
  auto a = onCard("A.JPG"), b = onCard("B.JPG");
  auto ledger = std::make_shared<testing::RecordingLedger>();
  EXPECT_EQ(recordedEvents(ledger, survey({a, b})),
            (std::vector<std::string>{"opened", "started A.JPG", "finished A.JPG", "started B.JPG", "finished B.JPG",
                                      "delivered completed"}));
  EXPECT_EQ(ledger->writes(), (std::vector<std::string>{"open", "record A.JPG", "record B.JPG", "close completed"}));

  auto empty = std::make_shared<testing::RecordingLedger>();
  EXPECT_EQ(recordedEvents(empty, survey({})), (std::vector<std::string>{"opened", "delivered completed"}));
  EXPECT_EQ(empty->writes(), (std::vector<std::string>{"open", "close completed"}));
}

TEST_F(TransferRecorderTest, AFailedWriteIsReportedJustBeforeItsEventAndTheRunGoesOn) {
  auto a = onCard("A.JPG"), b = onCard("B.JPG");
  LogCapture log;
  auto ledger = std::make_shared<testing::RecordingLedger>(
      std::vector<std::string>{"open", "record A.JPG", "close completed"});
  EXPECT_EQ(recordedEvents(ledger, survey({a, b})),
            (std::vector<std::string>{"unrecorded open", "opened", "started A.JPG", "unrecorded record A.JPG",
                                      "finished A.JPG", "started B.JPG", "finished B.JPG", "unrecorded close",
                                      "delivered completed"}));
  EXPECT_EQ(ledger->writes(), (std::vector<std::string>{"open", "record A.JPG", "record B.JPG", "close completed"}));
  auto lines = log.messages("TransferCore", "TransferRecorder");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0].starts_with("Could not record ")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(": disk I/O error")) << lines[0];
}

TEST_F(TransferRecorderTest, TheFailureCarriesTheRunTheStepAndTheMessage) {
  auto a = onCard("A.JPG");
  TransferRunID id = TransferRunID::random();
  TransferRecorder recorder{runner(), std::make_shared<testing::RecordingLedger>(std::vector<std::string>{
                                          "record A.JPG"})};
  std::vector<TransferEvent> seen;
  auto delivery = recorder.run(survey({a}), {destination("X")}, id, [&](const TransferEvent& e) { seen.push_back(e); });
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[2], TransferEvent::unrecorded({id, TransferRecordingFailure::Step::record(a), "disk I/O error"}));
  EXPECT_EQ(delivery.status, TransferRunStatus::completed);
  EXPECT_EQ(seen.back(), TransferEvent::delivered(delivery));
}

// A file that fails among others in flight fails alone: the files around it
// are copied whole and recorded, in the card's order, and the failed one is
// recorded as failed.
TEST_F(TransferRecorderTest, AFileFailingAmongOthersInFlightLeavesThemWholeAndRecorded) {
  std::vector<SourceFile> files;
  std::vector<std::string> expected{"open"};
  for (int i = 0; i < 12; ++i) {
    const std::string name = "F" + std::to_string(10 + i) + ".JPG";
    if (i == 5) {
      files.push_back(file(name, 3 * 64 * 1024));
      card->add(name, patternBytes(3 * 64 * 1024))->failingRead = 2;
    } else {
      files.push_back(onCard(name, 5000));
    }
    expected.push_back("record " + name);
  }
  expected.push_back("close completed");
  auto ledger = std::make_shared<testing::RecordingLedger>();
  TransferRecorder recorder{runner(), ledger};
  std::vector<FileDelivery> finished;
  for (const auto& event : recorder.events(survey(files), {destination("X")}, TransferRunID::random()))
    if (const auto* done = event.as<TransferEvent::Finished>()) finished.push_back(done->delivery);
  EXPECT_EQ(ledger->writes(), expected);
  ASSERT_EQ(finished.size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].fileName());
    if (i == 5) {
      EXPECT_EQ(finished[i].verdict, FileDelivery::Verdict::failed(
                                         FileCopyError::sourceUnreadable(files[i].url(), "The card went away.")));
      continue;
    }
    EXPECT_EQ(finished[i].verdict, FileDelivery::Verdict::copied());
    std::ifstream in(finished[i].destinations.at(0).fileURL().fileSystemPath(), std::ios::binary);
    const std::vector<std::uint8_t> held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(held, card->content(files[i])->open()->read(1 << 20).value());
  }
  auto under = filesUnder("X");
  EXPECT_EQ(under.size(), files.size() - 1);
  EXPECT_EQ(std::count(under.begin(), under.end(), files[5].fileName()), 0);
}

// A run cancelled while several files are in flight: what the ledger
// records is exactly what lies whole under its names, and nothing staged is
// left, however far each file had got.
TEST_F(TransferRecorderTest, ACancelWhileFilesAreInFlightLeavesNoStagedFileAndRecordsOnlyWholeCopies) {
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    const std::string name = "X" + std::to_string(round);
    std::vector<SourceFile> files;
    std::map<std::string, std::vector<std::uint8_t>> bytesOf;
    std::stop_source stop;
    for (int i = 0; i < 16; ++i) {
      const std::string fileName = "C" + std::to_string(round) + "_" + std::to_string(10 + i) + ".JPG";
      files.push_back(onCard(fileName, 3 * 64 * 1024 + static_cast<std::size_t>(i)));
      auto content = std::static_pointer_cast<const MemoryContent>(card->content(files.back()));
      bytesOf[fileName] = content->open()->read(1 << 20).value();
      // Cancelled as a file a little further on (earlier each round) is
      // opened, while those before it are at their various steps.
      // The file goes on once the cancel has reached the copy, which the
      // recorder passes on only once it is waiting for the run.
      if (i == 8 - round)
        const_cast<MemoryContent&>(*content).beforeOpen = [&](int) {
          stop.request_stop();
          blockingWait([] {
            while (!isCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          });
        };
    }
    auto ledger = std::make_shared<testing::RecordingLedger>();
    TransferRecorder recorder{runner(), ledger};
    withStopToken(stop.get_token(), [&] { recorder.run(survey(files), {destination(name)}, TransferRunID::random(),
                                                       [](const TransferEvent&) {}); });
    std::set<std::string> recorded;
    for (const auto& write : ledger->writes())
      if (write.starts_with("record ")) recorded.insert(write.substr(7));
    EXPECT_EQ(ledger->writes().back(), "close cancelled");
    std::set<std::string> whole;
    for (const auto& file : filesUnder(name)) {
      EXPECT_EQ(file.find(".partial-"), std::string::npos) << file;
      std::ifstream in(fs::path(destination(name).path()) / file, std::ios::binary);
      const std::vector<std::uint8_t> held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(held, bytesOf[file]) << file;
      whole.insert(file);
    }
    EXPECT_EQ(recorded, whole);
  }
}

TEST_F(TransferRecorderTest, AConsumerThatStopsCancelsTheCopyWhoseEndIsStillRecorded) {
  auto a = onCard("A.JPG"), b = file("B.JPG", 4 * 64 * 1024), c = onCard("C.JPG");
  // The second file is held at its opening until the consumer has stopped.
  std::mutex mutex;
  std::condition_variable released;
  bool stopped = false;
  card->add("B.JPG", patternBytes(4 * 64 * 1024))->beforeOpen = [&](int) {
    blockingWait([&] {
      std::unique_lock lock(mutex);
      released.wait(lock, [&] { return stopped; });
    });
  };
  auto ledger = std::make_shared<testing::RecordingLedger>();
  auto tracker = ActivityTracker::make();
  tracker->run([&] {
    auto stream = TransferRecorder{runner(), ledger}.events(survey({a, b, c}), {destination("X")},
                                                           TransferRunID::random());
    while (auto event = stream.next())
      if (event->as<TransferEvent::Finished>()) break;
    stream.cancel();
  });
  {
    std::lock_guard lock(mutex);
    stopped = true;
  }
  released.notify_all();
  tracker->waitUntilIdle();
  EXPECT_EQ(ledger->writes(), (std::vector<std::string>{"open", "record A.JPG", "close cancelled"}));
  EXPECT_EQ(filesUnder("X"), (std::vector<std::string>{"A.JPG"}));
}

// What a crash leaves: a file the ledger records is at its destinations
// under its own name for good. A sync of a folder keeps the names given in
// it before the sync; so every created copy of a recorded file must have
// been in its folder when a sync of that folder began, before the record.
// A copy made beside another file, and one whose name was taken already,
// are held to the same.
TEST_F(TransferRecorderTest, AFileIsRecordedOnlyOnceItsCopiesNamesWereSyncedInTheirFolders) {
  class KeptNames final : public testing::UnusedLedger {
   public:
    void open(const TransferOpened&) const override {}
    void close(const TransferDelivery&) const override {}
    std::vector<PlacedCopy> placedCopies(const RootURL&) const override { return {}; }
    void record(const FileDelivery& delivery) const override {
      std::lock_guard lock(mutex);
      for (const auto& destination : delivery.destinations) {
        if (!destination.outcome.isCreated()) continue;
        ++created;
        if (!kept.contains(destination.fileURL().fileSystemPath()))
          unkept.push_back(destination.fileURL().fileSystemPath());
      }
    }
    // The names in `folder` as a sync of it begins.
    void synced(const std::string& folder) const {
      std::lock_guard lock(mutex);
      ++syncs;
      std::error_code listing;
      for (auto it = fs::directory_iterator(folder, listing); !listing && it != fs::directory_iterator();
           it.increment(listing))
        kept.insert(it->path().string());
    }
    mutable std::mutex mutex;
    mutable std::set<std::string> kept;
    mutable std::vector<std::string> unkept;
    mutable int created = 0;
    mutable int syncs = 0;
  };
  // Another file already where one photo would go: its copy goes beside.
  fs::create_directories(fs::path(destination("Y").path()) / "D1");
  std::ofstream(fs::path(destination("Y").path()) / "D1" / "P07.JPG") << "another photo";
  std::vector<SourceFile> files;
  for (int i = 0; i < 24; ++i) {
    const std::string name = "P" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".JPG";
    files.push_back(onCard(name, 3000 + static_cast<std::size_t>(i)));
    placement.paths[name] = "D" + std::to_string(i % 3) + "/" + name;
  }
  auto ledger = std::make_shared<KeptNames>();
  TransferRecorder recorder{runner(), ledger, [ledger](const std::string& folder) { ledger->synced(folder); }};
  std::optional<TransferDelivery> delivered;
  recorder.run(survey(files), {destination("X"), destination("Y")}, TransferRunID::random(),
               [&](const TransferEvent& event) {
                 if (const auto* end = event.as<TransferEvent::Delivered>()) delivered = end->delivery;
               });
  ASSERT_TRUE(delivered);
  EXPECT_EQ(delivered->status, TransferRunStatus::completed);
  EXPECT_EQ(ledger->created, 48);
  EXPECT_EQ(ledger->unkept, std::vector<std::string>{});
  EXPECT_TRUE(fs::exists(fs::path(destination("Y").path()) / "D1" / "P07 2.JPG"));
  // Never more than a sync per created copy.
  EXPECT_GE(ledger->syncs, 1);
  EXPECT_LE(ledger->syncs, 48);
}

// The files the copy finished while the recording was busy are written
// together where the ledger can, in order between the run's opening and
// its end; where that write fails they are written one at a time, each
// failure told just before its own file.
TEST_F(TransferRecorderTest, FilesFinishedMeanwhileAreWrittenTogetherOrOneAtATimeWhenThatFails) {
  class TogetherLedger final : public testing::UnusedLedger {
   public:
    explicit TogetherLedger(bool fails) : fails_(fails) {}
    void open(const TransferOpened&) const override { write("open"); }
    void record(const FileDelivery& delivery) const override {
      write("record " + delivery.file.fileName());
      if (delivery.file.fileName() == "C.JPG") throw std::runtime_error("disk I/O error");
    }
    bool recordTogether(const std::vector<FileDelivery>& deliveries) const override {
      if (fails_) throw std::runtime_error("database is locked");
      std::string text = "together";
      for (const auto& delivery : deliveries) text += " " + delivery.file.fileName();
      write(text);
      return true;
    }
    void close(const TransferDelivery& delivery) const override {
      write("close " + std::string(enumText(delivery.status)));
    }
    std::vector<PlacedCopy> placedCopies(const RootURL&) const override { return {}; }
    std::vector<std::string> writes() const {
      std::lock_guard lock(mutex_);
      return writes_;
    }

   private:
    void write(std::string text) const {
      std::lock_guard lock(mutex_);
      writes_.push_back(std::move(text));
    }
    bool fails_;
    mutable std::mutex mutex_;
    mutable std::vector<std::string> writes_;
  };
  const std::vector<std::string> finishedInOrder{"opened",         "started A.JPG", "finished A.JPG",
                                                 "started B.JPG",  "finished B.JPG", "started C.JPG",
                                                 "finished C.JPG", "started D.JPG", "finished D.JPG",
                                                 "delivered completed"};
  std::vector<std::string> withFailure = finishedInOrder;
  withFailure.insert(withFailure.begin() + 6, "unrecorded record C.JPG");
  int number = 0;
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "the write together fails" : "the write together succeeds");
    const std::string out = "T" + std::to_string(number++);
    std::vector<SourceFile> files;
    for (const char* name : {"A.JPG", "B.JPG", "C.JPG", "D.JPG"}) files.push_back(onCard(name));
    auto ledger = std::make_shared<TogetherLedger>(fails);
    // The recording waits at the first file's folder until the copy has
    // finished every file: the others are then waiting together.
    bool waited = false;
    const fs::path last = fs::path(destination(out).path()) / "D.JPG";
    auto sync = [&](const std::string&) {
      if (std::exchange(waited, true)) return;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      std::error_code ignored;
      while (!fs::exists(last, ignored) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      // And until the copy has sent the last file's `finished`.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    std::vector<std::string> seen;
    TransferRecorder{runner(), ledger, sync}.run(survey(files), {destination(out)}, TransferRunID::random(),
                                                 [&](const TransferEvent& event) { seen.push_back(describe(event)); });
    const std::vector<std::string> writes = ledger->writes();
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(writes.front(), "open");
    EXPECT_EQ(writes.back(), "close completed");
    if (fails) {
      EXPECT_EQ(writes, (std::vector<std::string>{"open", "record A.JPG", "record B.JPG", "record C.JPG",
                                                  "record D.JPG", "close completed"}));
      EXPECT_EQ(seen, withFailure);
    } else {
      // Every file written once, in the run's order, the last ones together.
      std::vector<std::string> written;
      int together = 0;
      for (std::size_t i = 1; i + 1 < writes.size(); ++i) {
        std::istringstream words(writes[i]);
        std::string word;
        words >> word;
        if (word == "together") ++together;
        while (words >> word) written.push_back(word);
      }
      EXPECT_EQ(written, (std::vector<std::string>{"A.JPG", "B.JPG", "C.JPG", "D.JPG"}));
      EXPECT_GE(together, 1);
      EXPECT_EQ(seen, finishedInOrder);
    }
    EXPECT_EQ(filesUnder(out), (std::vector<std::string>{"A.JPG", "B.JPG", "C.JPG", "D.JPG"}));
  }
}

}  // namespace
}  // namespace pelora

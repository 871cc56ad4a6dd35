#include "FileWatching/SingleFolderWatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <vector>
#include <mutex>
#include <optional>

#include "FileWatching/Internal/InotifyHub.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

// Events as they are delivered (at once, on the watch's thread), and a
// bounded wait for the next one.
class Recorder {
 public:
  SingleFolderWatch::Handlers handlers() {
    return {.onMove = [this](const std::string& path) { push("move " + path); },
            .onDeleted = [this] { push("deleted"); }};
  }
  static void deliverNow(std::function<void()> job) { job(); }

  std::optional<std::string> next() {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(10), [&] { return !events_.empty(); })) return std::nullopt;
    std::string event = events_.front();
    events_.pop_front();
    return event;
  }
  bool empty() {
    std::lock_guard lock(mutex_);
    return events_.empty();
  }

 private:
  void push(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    changed_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> events_;
};

TEST(SingleFolderWatch, FollowsMovesAndReportsTheDeletion) {
  testing::TemporaryDirectory scratch;
  auto folder = scratch.path() / "Projects";
  std::filesystem::create_directory(folder);
  Recorder recorder;
  SingleFolderWatch watch(folder.string(), &Recorder::deliverNow, recorder.handlers());

  std::filesystem::rename(folder, scratch.path() / "Moved");
  EXPECT_EQ(recorder.next(), "move " + (scratch.path() / "Moved").string());
  std::filesystem::create_directory(scratch.path() / "Inner");
  std::filesystem::rename(scratch.path() / "Moved", scratch.path() / "Inner" / "Again");
  EXPECT_EQ(recorder.next(), "move " + (scratch.path() / "Inner" / "Again").string());
  std::filesystem::remove(scratch.path() / "Inner" / "Again");
  EXPECT_EQ(recorder.next(), "deleted");
}

TEST(SingleFolderWatch, NothingIsReportedOnceStoppedAndAFileIsRefused) {
  testing::TemporaryDirectory scratch;
  auto folder = scratch.path() / "Projects";
  std::filesystem::create_directory(folder);
  Recorder recorder;
  std::mutex mutex;
  std::condition_variable handed;
  std::vector<std::function<void()>> held;
  {
    SingleFolderWatch watch(
        folder.string(),
        [&](std::function<void()> job) {
          std::lock_guard lock(mutex);
          held.push_back(std::move(job));
          handed.notify_all();
        },
        recorder.handlers());
    std::filesystem::rename(folder, scratch.path() / "Moved");
    // The watch hands the move over; it runs only after the watch is gone.
    std::unique_lock lock(mutex);
    ASSERT_TRUE(handed.wait_for(lock, std::chrono::seconds(10), [&] { return !held.empty(); }));
  }
  for (auto& job : held) job();
  EXPECT_TRUE(recorder.empty());

  std::ofstream(scratch.path() / "file") << "x";
  EXPECT_THROW(SingleFolderWatch((scratch.path() / "file").string(), &Recorder::deliverNow, recorder.handlers()),
               std::system_error);
}

// A watch that follows moves only (an open document's folder): its
// folder's deletion hands over nothing that would call the missing handler.
// A second folder of the same parent, deleted after it, tells when the
// watches' thread has read the first deletion.
TEST(SingleFolderWatch, AnEventWithoutAHandlerIsNotFollowed) {
  testing::TemporaryDirectory scratch;
  const auto folder = scratch.path() / "Project", moved = scratch.path() / "Moved", later = scratch.path() / "Later";
  std::filesystem::create_directory(folder);
  std::filesystem::create_directory(later);
  std::mutex mutex;
  std::condition_variable handed;
  std::vector<std::function<void()>> held;
  std::vector<std::string> moves;
  SingleFolderWatch movesOnly(
      folder.string(),
      [&](std::function<void()> job) {
        std::lock_guard lock(mutex);
        held.push_back(std::move(job));
        handed.notify_all();
      },
      {.onMove = [&](const std::string& path) { moves.push_back(path); }});
  Recorder recorder;
  SingleFolderWatch laterWatch(later.string(), &Recorder::deliverNow, recorder.handlers());

  std::filesystem::rename(folder, moved);
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(handed.wait_for(lock, std::chrono::seconds(10), [&] { return !held.empty(); }));
  }
  std::filesystem::remove(moved);
  std::filesystem::remove(later);
  ASSERT_EQ(recorder.next(), "deleted");
  std::vector<std::function<void()>> jobs;
  {
    std::lock_guard lock(mutex);
    jobs.swap(held);
  }
  for (auto& job : jobs) EXPECT_NO_THROW(job());
  EXPECT_EQ(moves, std::vector<std::string>{moved.string()});
}

TEST(SingleFolderWatch, WithoutFreeWatchesMovesAndTheDeletionAreFoundByRescanning) {
  detail::InotifyHub::setRescanInterval(std::chrono::milliseconds(20));
  detail::InotifyHub::limitWatchesForTesting(0);
  testing::TemporaryDirectory scratch;
  auto folder = scratch.path() / "Projects";
  std::filesystem::create_directory(folder);
  Recorder recorder;
  {
    SingleFolderWatch watch(folder.string(), &Recorder::deliverNow, recorder.handlers());
    std::filesystem::rename(folder, scratch.path() / "Moved");
    EXPECT_EQ(recorder.next(), "move " + (scratch.path() / "Moved").string());
    std::filesystem::remove(scratch.path() / "Moved");
    EXPECT_EQ(recorder.next(), "deleted");
  }
  detail::InotifyHub::limitWatchesForTesting(std::nullopt);
  detail::InotifyHub::setRescanInterval(std::chrono::seconds(30));
  EXPECT_TRUE(detail::InotifyHub::isLiveWatchingLimited());
}

// A rescan already waited for comes no later than a shortened interval
// allows. The folder's own watch is live and its parent's is refused, so
// its move is seen at once (the reader has taken the 30 s wait by then),
// and its deletion only by a rescan.
TEST(SingleFolderWatch, AShortenedRescanIntervalCountsForAWatchAlreadyRescanning) {
  testing::TemporaryDirectory scratch;
  auto folder = scratch.path() / "Projects";
  std::filesystem::create_directory(folder);
  detail::InotifyHub::setRescanInterval(std::chrono::seconds(30));
  detail::InotifyHub::limitWatchesForTesting(1);
  Recorder recorder;
  {
    SingleFolderWatch watch(folder.string(), &Recorder::deliverNow, recorder.handlers());
    std::filesystem::rename(folder, scratch.path() / "Moved");
    EXPECT_EQ(recorder.next(), "move " + (scratch.path() / "Moved").string());
    detail::InotifyHub::setRescanInterval(std::chrono::milliseconds(20));
    std::filesystem::remove(scratch.path() / "Moved");
    EXPECT_EQ(recorder.next(), "deleted");
  }
  detail::InotifyHub::limitWatchesForTesting(std::nullopt);
  detail::InotifyHub::setRescanInterval(std::chrono::seconds(30));
}

TEST(SingleFolderWatch, WatchesOfOneFolderShareTheKernelWatchAndEachEndsOnlyItsOwn) {
  testing::TemporaryDirectory scratch;
  auto folder = scratch.path() / "Projects";
  std::filesystem::create_directory(folder);
  Recorder first, second;
  auto a = std::make_unique<SingleFolderWatch>(folder.string(), &Recorder::deliverNow, first.handlers());
  SingleFolderWatch b(folder.string(), &Recorder::deliverNow, second.handlers());
  a.reset();
  std::filesystem::rename(folder, scratch.path() / "Moved");
  EXPECT_EQ(second.next(), "move " + (scratch.path() / "Moved").string());
  EXPECT_TRUE(first.empty());
}

}  // namespace
}  // namespace pelora

/*
 * Runs the observer on real files in a temporary directory, renames and deletes them, and checks
 * what it reports. Its callbacks push short texts into an Events queue, and the test takes them
 * out one at a time, waiting for each before the next change on disk. Log lines are compared once
 * the observer has been stopped and destroyed.
 */
#include "SettingsModel/Internal/PathBindingObserver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

// A small locked queue between the observer's callbacks and the test, so that callbacks may arrive
// on another thread and before the test starts to wait.
class Events {
 public:
  void push(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    changed_.notify_all();
  }
  std::optional<std::string> next() {
    std::unique_lock lock(mutex_);
    // The predicate covers both an event that is already queued and a spurious wake-up. After ten
    // seconds without an event the result is empty, so the comparison in the test fails instead of
    // hanging.
    if (!changed_.wait_for(lock, std::chrono::seconds(10), [&] { return !events_.empty(); })) return std::nullopt;
    auto event = events_.front();
    events_.pop_front();
    return event;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> events_;
};

TEST(PathBindingObserver, FollowsTheFolderAndHandsOnItsMovesAndDeletion) {
  testing::TemporaryDirectory scratch;
  auto folder = scratch.path() / "A";
  std::filesystem::create_directory(folder);
  Events events;
  LogCapture log;
  {
    // Lives in an inner block so that it is destroyed before the queue its callbacks capture by
    // reference.
    PathBindingObserver observer(
        URL::fileURL(folder.string(), DirectoryHint::isDirectory),
        [&](const URL& url) { events.push("move " + url.fileSystemPath()); }, [&] { events.push("deleted"); });
    observer.start();
    {
      // Starting twice is reported as an issue, which this scope expects, so the test does not
      // fail over it. The watch carries on: the log below has a single "watch start".
      ExpectedIssues twice("started twice");
      observer.start();
      EXPECT_EQ(twice.matched(), 1);
    }
    std::filesystem::rename(folder, scratch.path() / "B");
    EXPECT_EQ(events.next(), "move " + (scratch.path() / "B").string());
    EXPECT_EQ(observer.presentedItemURL().fileSystemPath(), (scratch.path() / "B").string());
    // The first move has been waited for, so this rename is seen as a separate step from B to C
    // and not merged into one from A to C.
    std::filesystem::rename(scratch.path() / "B", scratch.path() / "C");
    EXPECT_EQ(events.next(), "move " + (scratch.path() / "C").string());
    std::filesystem::remove(scratch.path() / "C");
    EXPECT_EQ(events.next(), "deleted");
    observer.stop();
  }
  auto lines = log.messages("PhotoEditor", "PathBindingObserver");
  std::string b = (scratch.path() / "B").string(), c = (scratch.path() / "C").string();
  // Each line uses the path known at that moment. The stop line still names C, the last known
  // place, although the folder has been deleted by then.
  std::vector<std::string> expected{"watch start " + folder.string(),
                                    "moved " + folder.string() + " \u2192 " + b,
                                    "moved " + b + " \u2192 " + c,
                                    "accommodate deletion of " + c,
                                    "watch stop " + c};
  EXPECT_EQ(lines, expected);
}

TEST(PathBindingObserver, ABoundFileIsFollowedThroughItsFolderAndItsOwnRenamesAndRemoval) {
  testing::TemporaryDirectory scratch;
  auto folder = scratch.path() / "Lightroom";
  std::filesystem::create_directory(folder);
  std::ofstream(folder / "Catalog.lrcat") << "catalog";
  std::ofstream(folder / "Other.txt") << "x";
  Events events;
  LogCapture log;
  {
    // Bound as a root URL, as catalogs were before they were bound as files.
    PathBindingObserver observer(
        URL::fileURL((folder / "Catalog.lrcat").string(), DirectoryHint::isDirectory),
        [&](const URL& url) { events.push("move " + url.fileSystemPath()); }, [&] { events.push("deleted"); });
    observer.start();
    // Changes to other files of the folder are nobody's business.
    std::ofstream(folder / "Other.txt") << "changed";
    std::filesystem::rename(folder, scratch.path() / "Moved");
    // The folder was renamed, but the path reported is that of the file inside it. Had the write
    // to Other.txt caused an event, it would be first in the queue and this comparison would fail.
    EXPECT_EQ(events.next(), "move " + (scratch.path() / "Moved" / "Catalog.lrcat").string());
    std::filesystem::rename(scratch.path() / "Moved" / "Catalog.lrcat", scratch.path() / "Moved" / "Family.lrcat");
    EXPECT_EQ(events.next(), "move " + (scratch.path() / "Moved" / "Family.lrcat").string());
    EXPECT_EQ(observer.presentedItemURL().fileSystemPath(), (scratch.path() / "Moved" / "Family.lrcat").string());
    std::filesystem::remove(scratch.path() / "Moved" / "Family.lrcat");
    EXPECT_EQ(events.next(), "deleted");
    observer.stop();
  }
  auto lines = log.messages("PhotoEditor", "PathBindingObserver");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "watch start " + (folder / "Catalog.lrcat").string());
  // Only the first line is fixed here. The others may vary as long as none says that a watch
  // failed.
  for (const auto& line : lines) EXPECT_FALSE(line.starts_with("watch failed")) << line;
}

}  // namespace
}  // namespace pelora

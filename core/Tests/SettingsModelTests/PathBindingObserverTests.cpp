#include "SettingsModel/Internal/PathBindingObserver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>

#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

class Events {
 public:
  void push(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    changed_.notify_all();
  }
  std::optional<std::string> next() {
    std::unique_lock lock(mutex_);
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
    PathBindingObserver observer(
        URL::fileURL(folder.string(), DirectoryHint::isDirectory),
        [&](const URL& url) { events.push("move " + url.fileSystemPath()); }, [&] { events.push("deleted"); });
    observer.start();
    {
      ExpectedIssues twice("started twice");
      observer.start();
      EXPECT_EQ(twice.matched(), 1);
    }
    std::filesystem::rename(folder, scratch.path() / "B");
    EXPECT_EQ(events.next(), "move " + (scratch.path() / "B").string());
    EXPECT_EQ(observer.presentedItemURL().fileSystemPath(), (scratch.path() / "B").string());
    std::filesystem::rename(scratch.path() / "B", scratch.path() / "C");
    EXPECT_EQ(events.next(), "move " + (scratch.path() / "C").string());
    std::filesystem::remove(scratch.path() / "C");
    EXPECT_EQ(events.next(), "deleted");
    observer.stop();
  }
  auto lines = log.messages("PhotoEditor", "PathBindingObserver");
  std::string b = (scratch.path() / "B").string(), c = (scratch.path() / "C").string();
  std::vector<std::string> expected{"watch start " + folder.string(),
                                    "moved " + folder.string() + " \u2192 " + b,
                                    "moved " + b + " \u2192 " + c,
                                    "accommodate deletion of " + c,
                                    "watch stop " + c};
  EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace pelora

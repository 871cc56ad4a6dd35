#include "FileWatching/SingleFolderWatch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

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
// and its deletion, whose own report the kernel holds back while another
// descriptor keeps the folder, only by a rescan.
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
    const int holder = ::open((scratch.path() / "Moved").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    std::filesystem::remove(scratch.path() / "Moved");
    EXPECT_EQ(recorder.next(), "deleted");
    ::close(holder);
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

// The descriptors of this process that lead to `folder` or into it.
std::vector<std::string> descriptorsInto(const std::filesystem::path& folder) {
  std::vector<std::string> found;
  const std::string prefix = folder.string() + "/";
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (error) continue;
    if (target.ends_with(" (deleted)")) target.resize(target.size() - 10);
    if (target == folder.string() || target.starts_with(prefix))
      found.push_back(entry.path().filename().string() + " -> " + target);
  }
  return found;
}

// A descriptor on a folder, even an O_PATH one, keeps its volume mounted:
// while it is watched, and after it was followed through a move, no
// descriptor of the process leads to the folder, its parent or into them.
TEST(SingleFolderWatch, AWatchedFolderHoldsNoDescriptorOnItsVolume) {
  testing::TemporaryDirectory scratch;
  const auto volume = scratch.path() / "Drive", folder = volume / "Cards";
  std::filesystem::create_directories(folder);
  Recorder recorder;
  SingleFolderWatch watch(folder.string(), &Recorder::deliverNow, recorder.handlers());
  EXPECT_EQ(descriptorsInto(volume), std::vector<std::string>{});

  std::filesystem::create_directory(volume / "2027");
  std::filesystem::rename(folder, volume / "2027" / "Cards");
  EXPECT_EQ(recorder.next(), "move " + (volume / "2027" / "Cards").string());
  EXPECT_EQ(descriptorsInto(volume), std::vector<std::string>{});
}

// Where a folder is found again after a move, with its inotify watches or
// with none (rescanned): renamed in place, moved into a sibling folder or up,
// along with its renamed parent, renamed and moved at once, into the Trash;
// moved where the search does not reach (into a hidden folder) it is reported
// deleted, also when a new folder of its name takes its place.
struct MoveCase {
  std::string_view name;
  std::vector<std::string_view> folders;  // made first, the watched one among them
  std::string_view watched;
  std::vector<std::pair<std::string_view, std::string_view>> renames;  // in turn
  std::vector<std::string_view> madeAfter;
  std::string_view expected;  // the new path, or "deleted"
};

const MoveCase kMoveCases[] = {
    {"renamed in place", {"Photos/Cards"}, "Photos/Cards", {{"Photos/Cards", "Photos/Card 1"}}, {}, "Photos/Card 1"},
    {"into a sibling folder",
     {"Photos/Cards", "Photos/2027"},
     "Photos/Cards",
     {{"Photos/Cards", "Photos/2027/Cards"}},
     {},
     "Photos/2027/Cards"},
    {"up",
     {"Photos/Import/Cards"},
     "Photos/Import/Cards",
     {{"Photos/Import/Cards", "Photos/Cards"}},
     {},
     "Photos/Cards"},
    {"with its renamed parent",
     {"Photos/Import/Cards"},
     "Photos/Import/Cards",
     {{"Photos/Import", "Photos/Imported"}},
     {},
     "Photos/Imported/Cards"},
    {"renamed into a cousin folder",
     {"Photos/2026/May/Cards", "Photos/2027/June"},
     "Photos/2026/May/Cards",
     {{"Photos/2026/May/Cards", "Photos/2027/June/Day 1"}},
     {},
     "Photos/2027/June/Day 1"},
    {"into the Trash",
     {"Photos/Cards", "share/Trash/files"},
     "Photos/Cards",
     {{"Photos/Cards", "share/Trash/files/Cards"}},
     {},
     "share/Trash/files/Cards"},
    {"out of reach",
     {"Photos/Cards", "Photos/.cache/deep"},
     "Photos/Cards",
     {{"Photos/Cards", "Photos/.cache/deep/Cards"}},
     {},
     "deleted"},
    {"out of reach, a new one in its place",
     {"Photos/Cards", "Photos/.cache/deep"},
     "Photos/Cards",
     {{"Photos/Cards", "Photos/.cache/deep/Cards"}},
     {"Photos/Cards"},
     "deleted"},
};

void checkMoves(bool rescanned) {
  for (const MoveCase& move : kMoveCases) {
    SCOPED_TRACE(std::string(move.name) + (rescanned ? ", rescanned" : ", live"));
    testing::TemporaryDirectory scratch;
    testing::ScopedEnvironmentVariable dataHome("XDG_DATA_HOME", (scratch.path() / "share").string());
    for (auto folder : move.folders) std::filesystem::create_directories(scratch.path() / folder);
    if (rescanned) detail::InotifyHub::limitWatchesForTesting(0);
    Recorder recorder;
    {
      SingleFolderWatch watch((scratch.path() / move.watched).string(), &Recorder::deliverNow, recorder.handlers());
      for (auto [from, to] : move.renames) std::filesystem::rename(scratch.path() / from, scratch.path() / to);
      for (auto folder : move.madeAfter) std::filesystem::create_directories(scratch.path() / folder);
      EXPECT_EQ(recorder.next(),
                move.expected == "deleted" ? "deleted" : "move " + (scratch.path() / move.expected).string());
      // A folder found again is not reported again; nothing follows a deletion.
      std::this_thread::sleep_for(std::chrono::milliseconds(rescanned ? 60 : 30));
    }
    detail::InotifyHub::limitWatchesForTesting(std::nullopt);
    EXPECT_TRUE(recorder.empty());
  }
}

TEST(SingleFolderWatch, AMovedFolderIsFoundAgainByItsIdentityOrReportedDeleted) { checkMoves(false); }

TEST(SingleFolderWatch, WithoutFreeWatchesAMovedFolderIsFoundAgainByRescanning) {
  detail::InotifyHub::setRescanInterval(std::chrono::milliseconds(20));
  checkMoves(true);
  detail::InotifyHub::setRescanInterval(std::chrono::seconds(30));
}

// Another holder of the folder (a shell standing in it, a program reading
// it) delays the kernel's report of the folder's own deletion until it lets
// go: the removal seen in the parent tells it at once.
TEST(SingleFolderWatch, ADeletionIsReportedWhileAnotherDescriptorHoldsTheFolder) {
  testing::TemporaryDirectory scratch;
  const auto folder = scratch.path() / "Cards";
  std::filesystem::create_directory(folder);
  Recorder recorder;
  SingleFolderWatch watch(folder.string(), &Recorder::deliverNow, recorder.handlers());
  const int holder = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  std::filesystem::remove(folder);
  EXPECT_EQ(recorder.next(), "deleted");
  ::close(holder);
  EXPECT_TRUE(recorder.empty());
}

}  // namespace
}  // namespace pelora

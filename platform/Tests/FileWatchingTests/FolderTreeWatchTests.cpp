/*
 * Runs FolderTreeWatch against real temporary folders: each test changes the file system and
 * checks which reports come back. A TreeRecorder turns the watch's callbacks into strings and
 * keeps them under a mutex, so a test can wait for one exact report or count reports by prefix. To
 * show that something is not reported, several tests make a marker item last and wait for its
 * report before counting. The recorder is declared before the watch that calls it, so the watch is
 * destroyed first. The rescan tests change process-wide settings of InotifyHub, which their
 * fixture restores.
 */
#include "FileWatching/FolderTreeWatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FileWatching/Internal/InotifyHub.h"
#include "Logging/Logger.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

// Every report, in order, and a bounded wait for a given one.
class TreeRecorder {
 public:
  // The handlers capture this recorder by pointer, so it must outlive every watch they are given
  // to and must not move.
  FolderTreeWatch::Handlers handlers() {
    return {.onFolderChanged = [this] { push("folder"); },
            .onItemChanged = [this](const std::string& path) { push("changed " + path); },
            .onItemMoved = [this](const std::string& from, const std::string& to) {
              push("moved " + from + " -> " + to);
            }};
  }
  // Waits (at most ten seconds) until `report` has been made.
  bool waitFor(const std::string& report) {
    std::unique_lock lock(mutex_);
    // The predicate searches the whole history before sleeping, so a report made before this call
    // counts as well. The match is on the full string: "changed /x/New/b.txt" does not satisfy a
    // wait for "changed /x/New".
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] {
      return std::find(reports_.begin(), reports_.end(), report) != reports_.end();
    });
  }
  // Matches by prefix, so a path given without a closing slash also counts the items below it and
  // siblings whose names begin alike.
  long count(const std::string& prefix) {
    std::lock_guard lock(mutex_);
    return std::count_if(reports_.begin(), reports_.end(),
                         [&](const std::string& r) { return r.starts_with(prefix); });
  }
  // Returns a copy, so a caller can loop over it without the lock while reports still arrive.
  std::vector<std::string> reports() {
    std::lock_guard lock(mutex_);
    return reports_;
  }

 private:
  void push(std::string report) {
    std::lock_guard lock(mutex_);
    reports_.push_back(std::move(report));
    changed_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  // Guarded by mutex_ and never cleared, so counts cover the whole life of the recorder.
  std::vector<std::string> reports_;
};

// Creates the file or truncates an existing one, then writes a byte. The kernel sees several
// events for this, so one call may lead to more than one report; tests that need exact counts make
// links or folders instead.
void touch(const std::filesystem::path& path) { std::ofstream(path) << "x"; }

TEST(FolderTreeWatch, ReportsChangesAtAnyDepthIncludingNewFolders) {
  testing::TemporaryDirectory scratch;
  auto root = scratch.path();
  std::filesystem::create_directories(root / "Existing" / "Deep");
  TreeRecorder recorder;
  FolderTreeWatch watch(root.string(), recorder.handlers());

  touch(root / "Existing" / "Deep" / "a.txt");
  EXPECT_TRUE(recorder.waitFor("changed " + (root / "Existing" / "Deep" / "a.txt").string()));
  std::filesystem::create_directory(root / "New");
  // The file below is made once the folder has been reported, so its own report has to come from a
  // folder that did not exist when the watch began.
  ASSERT_TRUE(recorder.waitFor("changed " + (root / "New").string()));
  touch(root / "New" / "b.txt");
  EXPECT_TRUE(recorder.waitFor("changed " + (root / "New" / "b.txt").string()));
  std::filesystem::remove(root / "Existing" / "Deep" / "a.txt");
  EXPECT_TRUE(recorder.waitFor("changed " + (root / "Existing" / "Deep" / "a.txt").string()));
}

TEST(FolderTreeWatch, AMoveInsideIsOneMoveAndMovesAcrossTheEdgeAreChanges) {
  testing::TemporaryDirectory scratch;
  auto root = scratch.path() / "Watched";
  auto outside = scratch.path() / "Outside";
  std::filesystem::create_directories(root / "A.peloraproject");
  std::filesystem::create_directories(root / "2025");
  std::filesystem::create_directories(outside);
  TreeRecorder recorder;
  FolderTreeWatch watch(root.string(), recorder.handlers());

  std::filesystem::rename(root / "A.peloraproject", root / "2025" / "B.peloraproject");
  std::string move = "moved " + (root / "A.peloraproject").string() + " -> " + (root / "2025" / "B.peloraproject").string();
  ASSERT_TRUE(recorder.waitFor(move));
  // The moved folder is watched at its new place.
  touch(root / "2025" / "B.peloraproject" / "Project.json");
  EXPECT_TRUE(recorder.waitFor("changed " + (root / "2025" / "B.peloraproject" / "Project.json").string()));
  // The prefix "moved " counts moves of any path, so a second report for the same rename would
  // show here.
  EXPECT_EQ(recorder.count("moved "), 1);

  std::filesystem::rename(root / "2025" / "B.peloraproject", outside / "B.peloraproject");
  EXPECT_TRUE(recorder.waitFor("changed " + (root / "2025" / "B.peloraproject").string()));
  // A new name on the way back in gives a path that no earlier report contains, so the next wait
  // cannot be met by an old one.
  std::filesystem::rename(outside / "B.peloraproject", root / "C.peloraproject");
  EXPECT_TRUE(recorder.waitFor("changed " + (root / "C.peloraproject").string()));
  touch(root / "C.peloraproject" / "Project.sqlite");
  EXPECT_TRUE(recorder.waitFor("changed " + (root / "C.peloraproject" / "Project.sqlite").string()));
  // Still the one move from inside the tree: neither crossing of the edge added another.
  EXPECT_EQ(recorder.count("moved "), 1);
}

// A rename is queued as its moved-from and then its moved-to, and a read
// can end between the two. The reader is held in a handler while renames
// queue up behind one lone event: with names of less than 16 bytes every
// event takes 32 bytes, a read takes 512 of them, and so the first read
// after the hold ends with the moved-from of a rename whose moved-to comes
// in the next.
TEST(FolderTreeWatch, ARenameSplitBetweenTwoReadsIsOneMove) {
  testing::TemporaryDirectory scratch;
  auto root = scratch.path();
  constexpr int kRenames = 300;
  // The files exist before the watch starts, so their creation adds nothing to the "changed" count
  // at the end.
  for (int i = 0; i < kRenames; ++i) touch(root / ("a" + std::to_string(i)));
  TreeRecorder recorder;
  std::mutex mutex;
  std::condition_variable changed;
  bool held = false, released = false;
  auto handlers = recorder.handlers();
  // The init-capture copies the recorder's handler before the assignment replaces it; the wrapper
  // can therefore still record every path, and it blocks for the gate alone.
  handlers.onItemChanged = [&, record = handlers.onItemChanged](const std::string& path) {
    record(path);
    if (path != (root / "gate").string()) return;
    std::unique_lock lock(mutex);
    held = true;
    changed.notify_all();
    // An ASSERT that leaves the test early never sets released, so the wait is bounded and the
    // reading thread goes on after 20 seconds at most. Waiting gives up the mutex, which lets the
    // test take it to set the flag.
    changed.wait_for(lock, std::chrono::seconds(20), [&] { return released; });
  };
  // Declared after everything its handlers refer to, so that it is destroyed before them on an
  // early return too.
  std::optional<FolderTreeWatch> watch(std::in_place, root.string(), handlers);
  // A link's creation is one event.
  std::filesystem::create_symlink("nowhere", root / "gate");
  {
    std::unique_lock lock(mutex);
    // Nothing more may be created until the reader is held, or it could read part of the queue
    // early and the split would fall elsewhere.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return held; }));
  }
  // One single event ahead of the pairs makes the split fall inside a rename. Of the 512 events in
  // a read, this link takes 1 and the first 255 renames take 510, so the last place goes to the
  // moved-from of a255, and its moved-to opens the next read.
  std::filesystem::create_symlink("nowhere", root / "odd");
  for (int i = 0; i < kRenames; ++i) std::filesystem::rename(root / ("a" + std::to_string(i)), root / ("b" + std::to_string(i)));
  std::filesystem::create_symlink("nowhere", root / "marker");
  {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
  // The marker was queued after all renames, so once it is reported the counts below are complete.
  EXPECT_TRUE(recorder.waitFor("changed " + (root / "marker").string()));
  EXPECT_EQ(recorder.count("moved "), kRenames);
  EXPECT_EQ(recorder.count("changed "), 3) << "gate, odd and marker only";
  watch.reset();
}

TEST(FolderTreeWatch, AFolderMovedOutOfTheTreeIsNoLongerReported) {
  testing::TemporaryDirectory scratch;
  auto root = scratch.path() / "Watched";
  auto outside = scratch.path() / "Outside";
  std::filesystem::create_directories(root / "A.peloraproject" / "Proxies");
  std::filesystem::create_directories(outside);
  TreeRecorder recorder;
  FolderTreeWatch watch(root.string(), recorder.handlers());

  std::filesystem::rename(root / "A.peloraproject", outside / "A.peloraproject");
  ASSERT_TRUE(recorder.waitFor("changed " + (root / "A.peloraproject").string()));
  // Work inside the moved folder happens outside the tree now; a change in
  // the tree made after it is reported after anything the work caused.
  touch(outside / "A.peloraproject" / "Project.sqlite");
  touch(outside / "A.peloraproject" / "Proxies" / "1.heic");
  touch(root / "marker");
  ASSERT_TRUE(recorder.waitFor("changed " + (root / "marker").string()));
  // The slash after the folder's name limits the check to items inside it; the report of the
  // folder itself leaving is expected.
  for (const auto& report : recorder.reports())
    EXPECT_FALSE(report.starts_with("changed " + (root / "A.peloraproject").string() + "/")) << report;
}

TEST(FolderTreeWatch, AFolderReachedThroughALinkIsWatchedUnderTheLinksPath) {
  testing::TemporaryDirectory scratch;
  auto real = scratch.path() / "Volume" / "Projects";
  std::filesystem::create_directories(real / "2025");
  auto link = scratch.path() / "Projects";
  std::filesystem::create_directory_symlink(real, link);
  TreeRecorder recorder;
  FolderTreeWatch watch(link.string(), recorder.handlers());

  touch(real / "2025" / "Project.json");
  // The report carries the path the watch was given, through the link, and not the resolved one
  // under Volume.
  EXPECT_TRUE(recorder.waitFor("changed " + (link / "2025" / "Project.json").string()));
  EXPECT_TRUE(watch.isWatching());
}

TEST(FolderTreeWatch, AFolderThatCannotBeWatchedIsRefused) {
  testing::TemporaryDirectory scratch;
  TreeRecorder recorder;
  EXPECT_THROW(FolderTreeWatch((scratch.path() / "Missing").string(), recorder.handlers()), std::system_error);
}

TEST(FolderTreeWatch, StoppingFromAHandlerEndsTheReports) {
  testing::TemporaryDirectory scratch;
  std::mutex mutex;
  std::condition_variable stopped;
  std::unique_ptr<FolderTreeWatch> watch;
  int reports = 0;
  {
    // Held while the watch is built and assigned, so a handler that runs at once waits here until
    // the pointer it resets has been set.
    std::lock_guard lock(mutex);
    watch = std::make_unique<FolderTreeWatch>(
        scratch.path().string(), FolderTreeWatch::Handlers{.onItemChanged = [&](const std::string&) {
          std::lock_guard lock(mutex);
          ++reports;
          // Destroys the watch from inside its own handler. The mutex is held, so the test sees
          // the null pointer and the count together.
          watch.reset();
          stopped.notify_all();
        }});
  }
  touch(scratch.path() / "a");
  touch(scratch.path() / "b");
  std::unique_lock lock(mutex);
  ASSERT_TRUE(stopped.wait_for(lock, std::chrono::seconds(10), [&] { return !watch; }));
  EXPECT_EQ(reports, 1);
}

TEST(FolderTreeWatch, AContentsWatchReportsTheFoldersOwnItemsOnly) {
  testing::TemporaryDirectory scratch;
  auto root = scratch.path();
  std::filesystem::create_directories(root / "Sub");
  TreeRecorder recorder;
  FolderTreeWatch watch(root.string(), recorder.handlers(), FolderTreeWatch::Depth::contents);
  touch(root / "Sub" / "deep.txt");
  std::filesystem::create_directories(root / "New");
  touch(root / "New" / "deeper.txt");
  touch(root / "marker");
  ASSERT_TRUE(recorder.waitFor("changed " + (root / "marker").string()));
  EXPECT_EQ(recorder.count("changed " + (root / "Sub").string() + "/"), 0);
  EXPECT_EQ(recorder.count("changed " + (root / "New").string() + "/"), 0);
  // Without a closing slash this would count items inside New as well, so exactly 1 means its
  // creation and nothing more.
  EXPECT_EQ(recorder.count("changed " + (root / "New").string()), 1);
}

// Runs the watches of a test with no inotify watch left and a short rescan
// interval, and puts both back afterwards.
class WithoutFreeWatches : public ::testing::Test {
 protected:
  // Both settings hold for the whole process, so they are made before the test body creates a
  // watch and undone after its watches are gone.
  WithoutFreeWatches() {
    detail::InotifyHub::setRescanInterval(std::chrono::milliseconds(20));
    detail::InotifyHub::limitWatchesForTesting(0);
  }
  ~WithoutFreeWatches() override {
    // An empty optional lifts the limit, whereas 0 allows no watch at all.
    detail::InotifyHub::limitWatchesForTesting(std::nullopt);
    detail::InotifyHub::setRescanInterval(std::chrono::seconds(30));
  }
};

TEST_F(WithoutFreeWatches, ATreeIsRescannedPeriodicallyAndWatchedLiveOnceWatchesAreFree) {
  testing::TemporaryDirectory scratch;
  LogCapture logs;
  TreeRecorder recorder;
  TreeRecorder other;
  FolderTreeWatch watch(scratch.path().string(), recorder.handlers());
  // A second watch on the same folder, to show below that both go live and not just the first.
  FolderTreeWatch second(scratch.path().string(), other.handlers());
  EXPECT_TRUE(detail::InotifyHub::isLiveWatchingLimited());
  EXPECT_TRUE(watch.isWatching());
  touch(scratch.path() / "unseen");
  // Each rescan is one change of the whole folder.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polls because waitFor can tell that a report was made but not how often. The deadline is
  // shared with the loop further down, so both together take about ten seconds at most.
  while (recorder.count("folder") < 3 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GE(recorder.count("folder"), 3);
  // A rescan reports the folder as a whole, so the file made above does not appear by its path.
  EXPECT_EQ(recorder.count("changed"), 0);
  const auto limited = logs.messages("PhotoEditor", "FileWatching");
  // Zero lines are accepted too, since an earlier test in the same process may already have caused
  // the message.
  EXPECT_LE(limited.size(), 1u) << "logged once per process at most";
  for (const auto& line : limited) EXPECT_TRUE(line.starts_with("Live watching is limited")) << line;

  detail::InotifyHub::limitWatchesForTesting(std::nullopt);
  // The next rescan watches the folder; from then on changes come live and
  // the rescans end.
  const std::string seen = "changed " + (scratch.path() / "seen").string();
  // Touches the file again and again, because a touch that comes before the folder is watched live
  // is not reported by its path.
  while (recorder.count(seen) == 0 && std::chrono::steady_clock::now() < deadline) {
    touch(scratch.path() / "seen");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_GE(recorder.count(seen), 1);
  EXPECT_TRUE(other.waitFor(seen));
  const long rescans = recorder.count("folder");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The 100 ms pause spans five intervals of 20 ms, so continued rescanning would add about five
  // reports. One is allowed for a rescan already under way when the count was taken.
  EXPECT_LE(recorder.count("folder"), rescans + 1) << "no rescans once every folder is watched";
}

}  // namespace
}  // namespace pelora

/*
 * Runs the folder scanner against real files in a temporary folder: single listings first, then
 * the arrival loop, then the stream of changes below a folder. The loop turns windows, changed
 * scopes and volume availability into batches of settled files, and a consumer task gathers these
 * under a mutex for the test to read. Time moves only when a test advances its clock, and the
 * loop's helpers wait for the activity tracker to go idle after each step, so the next check sees
 * a finished state. The loop has to be started before a window, change or availability is sent,
 * since starting it creates those inputs.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "Clocks/Clock.h"
#include "Concurrency/Blocking.h"
#include "TestSupport/TestSupport.h"
#include "TransferWatching/ArrivalTimeProbe.h"
#include "TransferWatching/FolderScanner.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using FolderScanner::LandedFile;
using FolderScanner::Scope;
using FolderScanner::SettledFile;
using FolderScanner::Window;

Date scannedPlus(Date date, double seconds) { return Date(date.secondsSinceReferenceDate + seconds); }

class FolderScannerTest : public ::testing::Test {
 protected:
  // The canonical path has no symbolic links in it, so paths built from it can be compared as text
  // with those the scanner reports. It reads temporary_, which must therefore stay declared before
  // base_.
  FolderScannerTest() : base_(fs::canonical(temporary_.path())) {}

  fs::path path(const std::string& relative) const { return base_ / relative; }
  URL folderURL(const std::string& relative = "") const { return URL::fileURL(path(relative).string(), true); }
  URL fileURL(const std::string& relative) const { return URL::fileURL(path(relative).string()); }
  // Appends, so a second call makes the same file grow, as one still being copied would. The
  // stream is a temporary and closes at the end of its statement, so the contents are on the file
  // before the next step.
  void write(const std::string& relative, const std::string& contents = "xyz") const {
    fs::create_directories(path(relative).parent_path());
    std::ofstream(path(relative), std::ios::binary | std::ios::app) << contents;
  }
  // Keeps the scanner's order, so comparing the result also checks how files are sorted.
  std::vector<std::string> relativePaths(const std::vector<LandedFile>& files) const {
    std::vector<std::string> out;
    for (const auto& file : files) out.push_back(fs::relative(file.url.fileSystemPath(), base_).string());
    return out;
  }

 private:
  testing::TemporaryDirectory temporary_;
  fs::path base_;
};

// ---------------------------------------------------------------------------
// Listings

TEST_F(FolderScannerTest, BothBoundsOfAWindowAreInclusiveAndCompareRawDates) {
  write("IMG.JPG");
  // The arrival is read back because a status-change time can't be chosen; each window is then
  // built around it.
  Date arrived = *arrivalDate(fileURL("IMG.JPG"));
  Scope scope = Scope::subtree(folderURL());
  struct Case {
    const char* name;
    Window window;
    std::optional<double> offset;  // of the landed file; none: it does not land
  };
  // The shift of 0.001 s is just enough to put the file outside an inclusive bound. Offsets never
  // move the comparison: an upper bound with offset 3600 still admits a file of the same raw date.
  const Case cases[] = {
      {"at the lower bound", {ArrivalTime{arrived, 7}, std::nullopt}, 7},
      {"a millisecond before it", {ArrivalTime{scannedPlus(arrived, 0.001), 7}, std::nullopt}, std::nullopt},
      {"at the upper bound", {std::nullopt, ArrivalTime{arrived, -4}}, -4},
      {"a millisecond after it", {std::nullopt, ArrivalTime{scannedPlus(arrived, -0.001), -4}}, std::nullopt},
      // Each bound is its own clock's; the file takes the lower bound's offset.
      {"between bounds of other offsets", {ArrivalTime{arrived, 3}, ArrivalTime{arrived, 3600}}, 3},
      {"unbounded", Window::unbounded(), 0},
  };
  for (const auto& c : cases) {
    auto files = FolderScanner::scan(scope, c.window);
    if (!c.offset) {
      EXPECT_TRUE(files.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(files.size(), 1u) << c.name;
    EXPECT_EQ(files[0].arrived, (ArrivalTime{arrived, *c.offset})) << c.name;
  }
}

TEST_F(FolderScannerTest, AFileWithoutReadableDatesLandsOnlyUnderAnUnboundedWindow) {
  URL file = fileURL("IMG.JPG");
  EXPECT_EQ(FolderScanner::landedFile(file, std::nullopt, Window::unbounded()), (LandedFile{file, std::nullopt}));
  // Even the widest bound rejects a file without a date, because there is nothing to compare with
  // it.
  EXPECT_FALSE(FolderScanner::landedFile(file, std::nullopt, Window{ArrivalTime::distantPast(), std::nullopt}));
  EXPECT_FALSE(FolderScanner::landedFile(file, std::nullopt, Window{std::nullopt, ArrivalTime::distantFuture()}));
}

TEST_F(FolderScannerTest, HiddenItemsLinksAndStagingFilesNeverLand) {
  write("b/IMG_2.JPG");
  write("a/IMG_1.JPG");
  write("IMG_0.JPG");
  write(".hidden.JPG");
  write(".Trashes/IMG_9.JPG");
  // Eight hexadecimal digits after ".partial-" mark a staging file. The next name has only seven
  // and so lands like any other file.
  write("IMG_3.JPG.partial-0a1b2c3d");
  write("IMG_3.JPG.partial-0a1b2c3");
  write("Shots.bundle/a.JPG");
  fs::create_symlink(path("IMG_0.JPG"), path("link.JPG"));
  // The order is by character code over the whole path, so upper case comes first: "Shots.bundle"
  // stands before "a". The bundle is walked like a plain folder, and the link is left out although
  // its target lands.
  EXPECT_EQ(relativePaths(FolderScanner::scan(Scope::subtree(folderURL()), Window::unbounded())),
            (std::vector<std::string>{"IMG_0.JPG", "IMG_3.JPG.partial-0a1b2c3", "Shots.bundle/a.JPG", "a/IMG_1.JPG",
                                      "b/IMG_2.JPG"}));
  // A directory scope does not descend; it returns the visible subfolders beside the files,
  // without .Trashes.
  auto shallow = FolderScanner::list(Scope::directory(folderURL()), Window::unbounded());
  EXPECT_EQ(relativePaths(shallow.files), (std::vector<std::string>{"IMG_0.JPG", "IMG_3.JPG.partial-0a1b2c3"}));
  std::vector<std::string> folders;
  for (const auto& folder : shallow.directories) folders.push_back(fs::relative(folder.fileSystemPath(), path("")));
  // Sorted here, so the test does not depend on the order in which the folders are returned.
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ(folders, (std::vector<std::string>{"Shots.bundle", "a", "b"}));
}

TEST_F(FolderScannerTest, OnlyAFolderCanBeListed) {
  write("IMG.JPG");
  for (URL url : {fileURL("IMG.JPG"), folderURL("missing")}) {
    try {
      FolderScanner::scan(Scope::subtree(url), Window::unbounded());
      // Reached only if the scan returns; an empty result for a file or a missing folder would
      // hide the failure from callers.
      ADD_FAILURE() << url.absoluteString();
    } catch (const FolderScanError& error) {
      EXPECT_EQ(error, FolderScanError::unreadableFolder(url));
    }
  }
}

// ---------------------------------------------------------------------------
// The arrival loop, driven through its input streams on a test clock.

class ArrivalLoopTest : public FolderScannerTest {
 protected:
  // The consumer uses this fixture's mutex and batches, so it has to finish before they are
  // destroyed. Cancelling comes first: the consumer loops until the stream ends, and waiting for
  // it alone could last forever.
  ~ArrivalLoopTest() override {
    if (output_) output_->cancel();
    if (consumer_) consumer_->wait();
  }

  // Starts the loop over the folder (or `folder` below it) with a settle
  // interval of 0.5 s, and a consumer that gathers its batches.
  void start(AsyncStream<Scope> changes, const std::string& folder = "") {
    auto [windows, windowsIn] = AsyncStream<Window>::makeStream();
    auto [availability, availabilityIn] = AsyncStream<VolumeChange>::makeStream();
    windowsIn_.emplace(windowsIn);
    availabilityIn_.emplace(availabilityIn);
    // Loop and consumer are both started inside the tracker, so that waitUntilIdle() covers the
    // work they do.
    tracker_->run([&] {
      output_.emplace(FolderScanner::settledFiles(
          folderURL(folder), windows, changes, [available = available_] { return available->load(); }, availability,
          500ms, clock_));
      consumer_.emplace([this, output = *output_]() mutable {
        // next() gives an empty value once the stream has ended, which leads to the end flag
        // below. The lock is taken only after a batch has arrived, so the test can read the
        // batches while the consumer waits.
        while (auto batch = output.next()) {
          std::lock_guard lock(mutex_);
          batches_.push_back(std::move(*batch));
        }
        std::lock_guard lock(mutex_);
        ended_ = true;
        endedChanged_.notify_all();
      });
    });
    tracker_->waitUntilIdle();
  }
  // Gives the test the sending end of the change stream. After a plain start() with another stream
  // there is no such end, and changed() must not be called.
  void startWithChanges(const std::string& folder = "") {
    auto [changes, changesIn] = AsyncStream<Scope>::makeStream();
    changesIn_.emplace(changesIn);
    start(changes, folder);
  }

  void window(Window window) {
    send([&] { windowsIn_->yield(window); });
  }
  void changed(Scope scope) {
    send([&] { changesIn_->yield(scope); });
  }
  // The event carries no state of its own; the loop reads the flag through its closure. The flag
  // must therefore be set before the event is sent.
  void availability(bool available) {
    *available_ = available;
    send([&] { availabilityIn_->yield(VolumeChange{}); });
  }
  // Moves the clock by one settle interval.
  void settleInterval() {
    clock_->advance(500ms);
    tracker_->waitUntilIdle();
  }

  // The batches so far, as paths relative to the base folder with a "*" for
  // files that came from a full scan.
  std::vector<std::vector<std::string>> batches() {
    std::lock_guard lock(mutex_);
    std::vector<std::vector<std::string>> out;
    for (const auto& batch : batches_) {
      std::vector<std::string> names;
      for (const auto& file : batch)
        names.push_back((file.isFromFolderScan ? "*" : "") +
                        fs::relative(file.file.url.fileSystemPath(), path("")).string());
      out.push_back(std::move(names));
    }
    return out;
  }
  void cancelOutput() { output_->cancel(); }
  // The state at this moment, for checking that the stream is still open; ends() is the one that
  // waits.
  bool ended() {
    std::lock_guard lock(mutex_);
    return ended_;
  }
  // Whether the stream ends, waiting for it: the loop's children end through
  // cancellation, which the tracker does not see as work.
  bool ends() {
    std::unique_lock lock(mutex_);
    // The predicate also covers an end that came before the wait, and the time limit turns a
    // stream that never ends into a failed check instead of a hang.
    return endedChanged_.wait_for(lock, 30s, [this] { return ended_; });
  }

  std::shared_ptr<TestClock> clock_ = TestClock::make();
  std::shared_ptr<ActivityTracker> tracker_ = ActivityTracker::make();

 private:
  // Sends one input and lets the loop finish with it, so the order of calls in a test is the order
  // the loop sees.
  template <class F>
  void send(F&& yield) {
    yield();
    tracker_->waitUntilIdle();
  }

  // Shared with the loop, which may outlive the fixture by a moment.
  std::shared_ptr<std::atomic<bool>> available_ = std::make_shared<std::atomic<bool>>(true);
  // Empty until start() has run, so sending a window earlier would dereference an empty optional.
  std::optional<AsyncStream<Window>::Continuation> windowsIn_;
  std::optional<AsyncStream<Scope>::Continuation> changesIn_;
  std::optional<AsyncStream<VolumeChange>::Continuation> availabilityIn_;
  std::optional<AsyncStream<std::vector<SettledFile>>> output_;
  std::optional<Task<void>> consumer_;
  std::mutex mutex_;
  std::condition_variable endedChanged_;
  std::vector<std::vector<SettledFile>> batches_;
  bool ended_ = false;
};

using Batches = std::vector<std::vector<std::string>>;

TEST_F(ArrivalLoopTest, TheFirstWindowLandsTheFolderAndLaterChangesLandTheirScope) {
  write("old/IMG_1.JPG");
  startWithChanges();
  changed(Scope::directory(folderURL()));  // before any window: dropped
  window(Window::unbounded());
  settleInterval();
  EXPECT_EQ(batches(), (Batches{{"*old/IMG_1.JPG"}}));

  write("IMG_2.JPG");
  changed(Scope::directory(folderURL()));
  settleInterval();
  // The second batch has no star, as it came from listing the changed folder, and IMG_1 is not
  // handed out again.
  EXPECT_EQ(batches(), (Batches{{"*old/IMG_1.JPG"}, {"IMG_2.JPG"}}));
  settleInterval();
  EXPECT_EQ(batches().size(), 2u) << "a pass that settles nothing yields no batch";
  EXPECT_FALSE(ended());
}

TEST_F(ArrivalLoopTest, FilesWrittenInPiecesAreHandedOutOnceAfterTheyStopChanging) {
  startWithChanges();
  window(Window::unbounded());
  write("IMG.CR3", "a");
  changed(Scope::directory(folderURL()));
  // The file has 1 byte when first reported, then 2, 3 and 4 at the three passes. It differs from
  // the last look each time and is held back; only the pass after the loop finds it unchanged.
  for (const char* piece : {"b", "c", "d"}) {
    write("IMG.CR3", piece);
    changed(Scope::directory(folderURL()));
    settleInterval();
    EXPECT_TRUE(batches().empty()) << piece;
  }
  settleInterval();
  EXPECT_EQ(batches(), (Batches{{"IMG.CR3"}}));
  settleInterval();
  // A further change signal without new contents must not hand the file out a second time.
  changed(Scope::directory(folderURL()));
  settleInterval();
  EXPECT_EQ(batches(), (Batches{{"IMG.CR3"}}));
}

TEST_F(ArrivalLoopTest, AShallowListingDescendsOnlyIntoFoldersItMeetsFirst) {
  startWithChanges();
  window(Window::unbounded());
  write("new/IMG_1.JPG");
  changed(Scope::directory(folderURL()));
  settleInterval();
  EXPECT_EQ(batches(), (Batches{{"new/IMG_1.JPG"}}));

  write("new/deeper/IMG_2.JPG");
  // Only the base folder is reported, and its listing already knows "new", so nothing below that
  // is looked at. The later report for "new" itself meets "deeper" for the first time and goes
  // into it.
  changed(Scope::directory(folderURL()));
  settleInterval();
  EXPECT_EQ(batches().size(), 1u) << "the known folder is not listed again";
  changed(Scope::directory(folderURL("new")));
  settleInterval();
  EXPECT_EQ(batches(), (Batches{{"new/IMG_1.JPG"}, {"new/deeper/IMG_2.JPG"}}));
}

TEST_F(ArrivalLoopTest, AClosedWindowEndsTheStreamOnceItsFilesHaveSettled) {
  write("IMG_1.JPG");
  startWithChanges();
  // Both bounds are set, so the window counts as closed although it admits any dated file. The
  // stream still stays open until the file found has settled.
  window(Window{ArrivalTime::distantPast(), ArrivalTime::distantFuture()});
  EXPECT_FALSE(ended());
  settleInterval();
  EXPECT_EQ(batches(), (Batches{{"*IMG_1.JPG"}}));
  EXPECT_TRUE(ends());
}

TEST_F(ArrivalLoopTest, AClosedWindowOnAMissingFolderEndsWithoutABatch) {
  startWithChanges("missing");
  // No settle interval is needed here: the listing fails, nothing is waiting, and a closed window
  // has no more to expect.
  window(Window{ArrivalTime::distantPast(), ArrivalTime::distantFuture()});
  EXPECT_TRUE(ends());
  EXPECT_TRUE(batches().empty());
}

TEST_F(ArrivalLoopTest, AnOpenWindowThatClosesListsTheFolderOnceMore) {
  startWithChanges();
  window(Window{ArrivalTime::distantPast(), std::nullopt});
  write("IMG_1.JPG");  // no change event reaches the loop
  // Closing the window is the only signal after the file was written, so the starred result shows
  // that it brought a full scan.
  window(Window{ArrivalTime::distantPast(), ArrivalTime::distantFuture()});
  settleInterval();
  EXPECT_EQ(batches(), (Batches{{"*IMG_1.JPG"}}));
  EXPECT_TRUE(ends());
}

TEST_F(ArrivalLoopTest, AVolumeThatComesBackIsListedWholeWithoutRepeatingSettledFiles) {
  write("IMG_1.JPG");
  startWithChanges();
  window(Window::unbounded());
  settleInterval();
  availability(false);
  write("IMG_2.JPG");
  changed(Scope::directory(folderURL()));  // while away: dropped
  settleInterval();
  EXPECT_EQ(batches(), (Batches{{"*IMG_1.JPG"}}));
  // The return leads to a full scan, which makes up for the dropped change: IMG_2 arrives with a
  // star, and IMG_1 is remembered as already handed out.
  availability(true);
  settleInterval();
  EXPECT_EQ(batches(), (Batches{{"*IMG_1.JPG"}, {"*IMG_2.JPG"}}));
}

TEST_F(ArrivalLoopTest, AFailedFullScanIsRetriedByLaterSignals) {
  // The folder does not exist when the window arrives, so the first full scan fails.
  startWithChanges("later");
  window(Window::unbounded());
  write("later/IMG_1.JPG");
  changed(Scope::directory(folderURL("later")));
  settleInterval();
  // The star shows that the change made the loop repeat the full scan; a mere listing of the
  // reported folder would give the path without it.
  EXPECT_EQ(batches(), (Batches{{"*later/IMG_1.JPG"}}));
  EXPECT_FALSE(ended());
}

// A tree watch that reports only what a test tells it to.
struct ReportedWatch {
  struct Watch final : FolderScanner::TreeWatch {
    bool isWatching() const override { return true; }
  };
  FolderScanner::TreeWatchFactory factory() {
    // The closure points back to this object, which must outlive the factory's use. Another call
    // replaces the stored folder and handlers.
    return [this](const std::string& folder, FolderTreeWatch::Handlers handlers) {
      std::lock_guard lock(mutex);
      watched = folder;
      this->handlers = std::move(handlers);
      return std::make_unique<Watch>();
    };
  }
  std::mutex mutex;
  std::string watched;
  FolderTreeWatch::Handlers handlers;
};

TEST_F(ArrivalLoopTest, AnOverflowOfTheEventQueueListsTheWholeFolderOnce) {
  ReportedWatch watch;
  auto changes = FolderScanner::changes(folderURL(), watch.factory(), clock_);
  start(changes);
  // Stops the test if the factory was not called, because the handlers used below are stored only
  // by that call.
  ASSERT_EQ(watch.watched, folderURL().fileSystemPath());
  // A reported change is first gathered for changeLatency and only then passed on as a scope, so
  // the clock has to move before the loop hears of it. The tracker must be idle before that, or
  // the timer might not be set yet.
  auto report = [&](auto&& event) {
    tracker_->run(event);
    tracker_->waitUntilIdle();
    clock_->advance(FolderScanner::changeLatency);
    tracker_->waitUntilIdle();
  };
  write("IMG_0.JPG");
  window(Window::unbounded());
  write("IMG_1.JPG");
  report([&] { watch.handlers.onItemChanged(path("IMG_1.JPG").string()); });
  // Events lost: the kernel reports only that its queue overflowed.
  write("IMG_2.JPG");
  write("sub/IMG_3.JPG");
  report([&] { watch.handlers.onFolderChanged(); });
  // Two seconds are four settle intervals, enough for the files found last to settle.
  clock_->advance(2s);
  tracker_->waitUntilIdle();
  std::vector<std::string> all;
  // Batches are joined and sorted because only the set of files and their stars matter here, not
  // how they were split.
  for (const auto& batch : batches()) all.insert(all.end(), batch.begin(), batch.end());
  std::sort(all.begin(), all.end());
  // Listed once more, nothing is handed out twice; what the overflow hid
  // comes from its subtree listing, caused by a change, not by a full scan.
  EXPECT_EQ(all, (std::vector<std::string>{"*IMG_0.JPG", "IMG_1.JPG", "IMG_2.JPG", "sub/IMG_3.JPG"}));
}

TEST_F(ArrivalLoopTest, StoppingTheOutputEndsTheLoopAndItsChangeStream) {
  // Held by the test as well as by the watch, so the flag can still be read after the watch is
  // destroyed.
  struct Stopped {
    std::mutex mutex;
    std::condition_variable changed;
    bool stopped = false;
  };
  struct Watch final : FolderScanner::TreeWatch {
    explicit Watch(std::shared_ptr<Stopped> state) : state(std::move(state)) {}
    // Destroying the watch is what stops it, so the destructor is where the test learns that the
    // change stream let go of it.
    ~Watch() override {
      std::lock_guard lock(state->mutex);
      state->stopped = true;
      state->changed.notify_all();
    }
    bool isWatching() const override { return true; }
    std::shared_ptr<Stopped> state;
  };
  auto state = std::make_shared<Stopped>();
  auto factory = [state](const std::string&, FolderTreeWatch::Handlers) { return std::make_unique<Watch>(state); };
  start(FolderScanner::changes(folderURL(), factory, clock_));
  window(Window::unbounded());
  cancelOutput();
  EXPECT_TRUE(ends());
  std::unique_lock lock(state->mutex);
  // The watch may be destroyed on another thread after the output has ended, so the test waits for
  // it instead of reading the flag once.
  EXPECT_TRUE(state->changed.wait_for(lock, 30s, [&] { return state->stopped; }))
      << "the watch is stopped with the change stream";
}

// ---------------------------------------------------------------------------
// The change stream over inotify

TEST_F(FolderScannerTest, ChangesInTheTreeBecomeScopesOfTheirFolders) {
  // Both watched folders exist before the watch starts, so each move below changes only the folder
  // it lands in.
  fs::create_directories(path("watched/sub"));
  fs::create_directories(path("outside"));
  auto clock = TestClock::make();
  auto changes = FolderScanner::changes(folderURL("watched"), FolderScanner::watchTree, clock);
  // Files are moved in from outside the tree, one inotify event each. A
  // change waits for the gathering timer it starts, then lets it fire.
  auto moveIn = [&](const std::string& name, const std::string& to) {
    write("outside/" + name);
    fs::rename(path("outside/" + name), path(to));
    // The events come from the kernel in real time. Advancing the clock before the timer exists
    // would leave it unfired, and next() would wait without end.
    clock->waitForSleepers(1);
    clock->advance(FolderScanner::changeLatency);
    return changes.next();
  };
  EXPECT_EQ(moveIn("a.JPG", "watched/a.JPG"), Scope::directory(folderURL("watched")));
  EXPECT_EQ(moveIn("b.JPG", "watched/sub/b.JPG"), Scope::directory(folderURL("watched/sub")));
  changes.cancel();
  // After cancel() the stream gives an empty value at once instead of waiting for another change.
  EXPECT_FALSE(changes.next());

  auto unwatchable = FolderScanner::changes(folderURL("missing"), FolderScanner::watchTree, clock);
  EXPECT_FALSE(unwatchable.next()) << "a folder that cannot be watched ends the stream at once";
}

TEST_F(FolderScannerTest, ChangesGatheredTogetherAreReportedOnceEach) {
  ReportedWatch watch;
  auto clock = TestClock::make();
  auto changes = FolderScanner::changes(folderURL("w"), watch.factory(), clock);
  // Takes exactly `count` scopes, as next() would block on one more. A scope too many from one
  // round would appear at the front of the following one.
  auto gathered = [&](std::size_t count) {
    clock->waitForSleepers(1);
    clock->advance(FolderScanner::changeLatency);
    std::vector<Scope> scopes;
    for (std::size_t i = 0; i < count; ++i) scopes.push_back(*changes.next());
    return scopes;
  };
  watch.handlers.onItemChanged(path("w/a.JPG").string());
  watch.handlers.onItemChanged(path("w/b.JPG").string());
  // A move touches two folders, the one left and the one entered. With the two changes before it
  // that makes three reports for "w" and one for "w/sub", gathered into two scopes.
  watch.handlers.onItemMoved(path("w/a.JPG").string(), path("w/sub/a.JPG").string());
  EXPECT_EQ(gathered(2), (std::vector<Scope>{Scope::directory(folderURL("w")), Scope::directory(folderURL("w/sub"))}));

  // The folder itself changed (an overflow of the event queue): its subtree
  // takes in every change below it.
  watch.handlers.onItemChanged(path("w/sub/c.JPG").string());
  watch.handlers.onFolderChanged();
  watch.handlers.onItemChanged(path("w/d.JPG").string());
  // The subtree absorbs the change reported before it and the one after it, so a single scope is
  // left of three reports.
  EXPECT_EQ(gathered(1), std::vector<Scope>{Scope::subtree(folderURL("w"))});
  watch.handlers.onItemChanged(path("w/e.JPG").string());
  // The next round starts afresh: the earlier subtree does not swallow this change, which comes
  // out as a plain directory scope.
  EXPECT_EQ(gathered(1), std::vector<Scope>{Scope::directory(folderURL("w"))});
}

}  // namespace
}  // namespace pelora

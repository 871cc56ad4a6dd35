/*
 * Runs the observers of import folders against real files, real inotify events and a project
 * database, and judges them by their log lines, callbacks and table rows. The first group of tests
 * drives a single directory observer and counts its notices; the second drives the whole observer,
 * which turns folder rows into presenters and file lookups into missing, offline and restarted
 * items. Database work is awaited by settling the tracker, but file events arrive on other
 * threads, so what follows from them is polled for. Where a test must show that nothing happened,
 * it first waits for a later event that is sure to be seen. The observer is made, started,
 * refreshed and stopped inside the test's dependency context.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "Concurrency/LockIsolated.h"
#include "Concurrency/TaskPool.h"
#include "ImportClient/ImportClient.h"
#include "ImportClient/Observer/ImportsDirectoryObserver.h"
#include "ImportClient/Observer/ImportsObserver.h"
#include "ImportTestSupport.h"
#include "Logging/Logger.h"
#include "ProjectModel/ImportFolder.h"
#include "ProjectModel/ImportItem.h"
#include "TestSupport/FileModes.h"
#include "TestSupport/SpecialFiles.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Waits at most ten seconds for `condition`, looking again every few
// milliseconds: for work that inotify starts on threads of its own.
template <class F>
bool eventually(F&& condition) {
  // Nothing ever notifies this condition variable, so waiting on it is just a sleep of about five
  // milliseconds. A spurious wake-up only means that the condition is looked at a little sooner.
  std::mutex mutex;
  std::condition_variable never;
  std::unique_lock lock(mutex);
  for (auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
    if (condition()) return true;
    never.wait_for(lock, 5ms);
  }
  // One last look after the deadline, so that a condition that came true during the final sleep
  // still counts.
  return condition();
}

// Matching the start of a line lets callers leave out a changing tail, such as the reason after a
// colon. It also means that a path given here matches longer paths that begin with it.
long countOf(const LogCapture& logs, const std::string& prefix) {
  auto lines = logs.messages("PhotoEditor", "ImportsObserver");
  return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(prefix); });
}

void writeFile(const fs::path& path) {
  fs::create_directories(path.parent_path());
  // The temporary stream is closed at the end of this statement, so the file has its one byte by
  // the time the function returns. An existing file is truncated and written again.
  std::ofstream(path) << "x";
}

// ---------------------------------------------------------------------------

class DirectoryObserverTest : public ::testing::Test {
 protected:
  // The level is set for more than this fixture, so the destructor puts it back to info for the
  // tests that follow.
  DirectoryObserverTest() { setMinimumLogLevel(LogLevel::debug); }
  ~DirectoryObserverTest() override { setMinimumLogLevel(LogLevel::info); }

  std::shared_ptr<ImportsDirectoryObserver> observe(
      const fs::path& path, ImportsDirectoryObserver::Presents presents = ImportsDirectoryObserver::Presents::folder) {
    // The callback keeps a plain pointer to the fixture and adds to the shared `changes` counter,
    // whichever observer calls it. Observers are therefore held in locals of a test body, which
    // are gone before the fixture is.
    auto observer =
        std::make_shared<ImportsDirectoryObserver>(URL::fileURL(path.string(), true), [this] { ++changes; }, presents);
    observer->start();
    return observer;
  }
  // One operation, then a marker folder made in `root`: both are seen, in
  // order, so the count after the marker tells how many notices the
  // operation gave.
  // A notice logs its line, then calls `onChange`: the marker's line can be
  // read before its call has counted, so the count is read once every line
  // logged has been counted.
  long noticesOf(const fs::path& root, const std::function<void()>& operation) {
    // Both counts are taken before the operation, so earlier notices drop out. If `changes` stood
    // at 4 and the operation gives one notice, the marker brings it to 6, and 6 - 4 - 1 is 1.
    const long before = changes.load();
    const long linesBefore = noticeLines();
    operation();
    // Each marker gets a fresh number, because its line must be found exactly once and a folder
    // can be created only once. `root` has to be a folder whose direct children are being watched,
    // or the marker is never noticed.
    auto marker = root / ("marker" + std::to_string(markers++));
    fs::create_directory(marker);
    EXPECT_TRUE(eventually([&] { return countOf(logs, "subitem changed at " + marker.string()) == 1; }));
    EXPECT_TRUE(eventually([&] { return changes.load() - before == noticeLines() - linesBefore; }));
    return changes.load() - before - 1;
  }
  // The three beginnings do not overlap, so no line is counted twice. "subitem " takes in both the
  // changed and the moved lines. A new kind of notice line has to be added here, or the wait in
  // noticesOf compares unequal counts.
  long noticeLines() const {
    return countOf(logs, "subitem ") + countOf(logs, "contents changed at ") + countOf(logs, "presented item ");
  }

  testing::TemporaryDirectory scratch;
  LogCapture logs;
  // Atomic because the callback runs on the watching side's thread while the test reads the
  // counter.
  std::atomic<long> changes{0};
  int markers = 0;
};

TEST_F(DirectoryObserverTest, EveryChangeBelowTheFolderIsOneNotice) {
  auto root = scratch.path() / "Trip";
  fs::create_directories(root / "Day" / "Deep");
  auto outside = scratch.path() / "incoming.jpg";
  auto observer = observe(root);
  EXPECT_TRUE(eventually([&] { return countOf(logs, "watch start " + root.string()) == 1; }));

  auto file = root / "Day" / "Deep" / "a.jpg";
  // Written outside the watched folder and then moved in: a rename is one step, whereas creating
  // and writing the file in place would raise several inotify events.
  writeFile(outside);
  EXPECT_EQ(noticesOf(root, [&] { fs::rename(outside, file); }), 1) << "created (moved in)";
  // With no times given, utimensat sets both to the present moment, which changes the file's
  // attributes but not its content.
  EXPECT_EQ(noticesOf(root, [&] { ::utimensat(AT_FDCWD, file.c_str(), nullptr, 0); }), 1) << "changed";
  // inotify reports a rename inside the watched tree as two events, one for the old name and one
  // for the new. They have to be paired into a single notice, whose line carries both paths.
  EXPECT_EQ(noticesOf(root, [&] { fs::rename(file, root / "Day" / "Deep" / "b.jpg"); }), 1) << "renamed";
  EXPECT_EQ(countOf(logs, "subitem moved " + file.string() + " \u2192 " + (root / "Day" / "Deep" / "b.jpg").string()),
            1);
  EXPECT_EQ(noticesOf(root, [&] { fs::remove(root / "Day" / "Deep" / "b.jpg"); }), 1) << "deleted";

  observer->stop();
  EXPECT_EQ(countOf(logs, "watch stop " + root.string()), 1);
  // Counted after stop() has returned, so a notice caused by after.jpg would show up as a second
  // one below.
  const long stopped = changes.load();
  writeFile(root / "after.jpg");
  // This observer starts after after.jpg was written and shares the same counter. Once its own
  // notice has arrived, enough has gone through the watching for a late one from the stopped
  // observer to have shown up as well.
  auto other = observe(scratch.path());  // a second observer as the fence
  fs::create_directory(scratch.path() / "fence");
  EXPECT_TRUE(eventually([&] { return countOf(logs, "subitem changed at " + (scratch.path() / "fence").string()) >= 1; }));
  EXPECT_TRUE(eventually([&] { return changes.load() - stopped >= 1; })) << "the fence's line is logged before it counts";
  EXPECT_EQ(changes.load() - stopped, 1) << "only the fence's notice; nothing after stop";
}

TEST_F(DirectoryObserverTest, DestroyingAStartedObserverStopsIt) {
  auto root = scratch.path() / "Trip";
  fs::create_directories(root);
  auto observer = observe(root);
  // No stop() comes first: the destructor alone has to end the watch. This drops the test's
  // reference, the only one it holds.
  observer.reset();
  const long before = changes.load();
  writeFile(root / "a.jpg");
  auto fence = observe(scratch.path());
  fs::create_directory(scratch.path() / "fence");
  // Waiting for the fence's notice gives a wrongly surviving watch time to report a.jpg before its
  // line is looked for.
  EXPECT_TRUE(eventually([&] { return changes.load() > before; }));
  EXPECT_EQ(countOf(logs, "subitem changed at " + (root / "a.jpg").string()), 0);
}

TEST_F(DirectoryObserverTest, AMissingFoldersParentIsWatchedOneLevelDeep) {
  auto parent = scratch.path();
  auto observer = observe(parent, ImportsDirectoryObserver::Presents::parentOfMissingFolder);
  // The markers are made directly in `parent`, so they are seen even in this shallow mode. That is
  // what makes the count of 0 below mean something: the marker was noticed and the file inside
  // Trip was not.
  EXPECT_EQ(noticesOf(parent, [&] { fs::create_directory(parent / "Trip"); }), 1);
  EXPECT_EQ(noticesOf(parent, [&] { writeFile(parent / "Trip" / "a.jpg"); }), 0) << "one level deep only";
}

// ---------------------------------------------------------------------------

struct TestVolumes {
  // Held through a shared pointer so that a client handed out earlier sees a set that a test
  // changes later. It starts with the root volume only, so a card below /media counts as not
  // mounted.
  std::shared_ptr<LockIsolated<std::set<std::string>>> mounted =
      std::make_shared<LockIsolated<std::set<std::string>>>(std::set<std::string>{"/"});
  AsyncStream<VolumeChange>::Pair changes = AsyncStream<VolumeChange>::makeStream();
  VolumeClient client() {
    // `mutable` lets the second function move its captured stream out, so it is meant to be called
    // once for each client built.
    return VolumeClient{.mountedVolumePaths = [mounted = mounted] { return mounted->value(); },
                        .changes = [stream = changes.stream]() mutable { return std::move(stream); }};
  }
};

// Holds one observer over the fixture's database, not yet started, so that a test can first lay
// out files and rows. The helpers that write rows settle afterwards; once the observer runs, its
// queries have then been fetched again by the time they return.
class ImportsObserverTest : public testing::ImportDatabaseTest {
 protected:
  ImportsObserverTest() {
    batch = insertBatch("completed");
    // Made inside the context so that it finds the test clock and volumes. This calls
    // setUpDependencies from a constructor, which reaches the override below because this class's
    // own constructor is the one running and `volumes` is already built.
    observer = inContext([&] { return ImportsObserver::make(database); });
  }
  ~ImportsObserverTest() override {
    // An observer that never started, or that a test stopped itself, is not stopped here.
    // Finishing the stream then ends any loop reading volume changes, and settling lets the
    // remaining work end before the members go.
    if (started) inContext([&] { observer->stop(); });
    volumes.changes.continuation.finish();
    settle();
  }
  void setUpDependencies(DependencyValues& values) override { values.set<VolumeClient>(volumes.client()); }

  void start() {
    inContext([&] { observer->start(); });
    started = true;
    // Waits for the work that starting sets off, which is why tests may check the tables and
    // presenters right after start() without polling.
    settle();
  }
  std::int64_t folder(const fs::path& path, bool withBookmark = true) {
    auto root = RootURL::fromFileSystemPath(path.string());
    std::optional<BookmarkedURL> bookmark;
    // A bookmark is made only for a path that exists, so a folder missing from disk gets a row
    // without one even when the caller asks for it. Passing false leaves out the bookmark of an
    // existing folder, for the repair to find.
    if (withBookmark && fs::exists(path)) bookmark = BookmarkedURL(URL::fileURL(path.string(), true));
    auto id = database.write([&](Connection& c) {
      return insert(c, ImportFolder::Draft{.projectId = 1, .rootUrl = root, .bookmark = bookmark});
    });
    settle();
    return id;
  }
  std::int64_t item(std::int64_t folderId, const std::string& relative, std::string status = "processed") {
    auto id = database.write([&](Connection& c) {
      c.execute("INSERT INTO importItems (importBatchId, importFolderId, relativeUrl, contentType, status) "
                "VALUES (?, ?, ?, 'public.jpeg', ?)",
                batch, folderId, relative, status);
      return c.lastInsertedRowID();
    });
    settle();
    return id;
  }
  // Sorted by id, so expected vectors list items in the order in which they were inserted.
  std::vector<std::int64_t> missingRows() {
    return database.read([](Connection& c) {
      return c.fetchAll<std::int64_t>("SELECT importItemId FROM missingImportItems ORDER BY importItemId");
    });
  }
  std::string rootOf(std::int64_t folderId) {
    return database.read([&](Connection& c) {
      // "gone" stands for a row that no longer exists, as after a merge, so that a comparison
      // fails readably instead of throwing.
      return c.fetchOne<std::string>("SELECT rootUrl FROM importFolders WHERE id = ?", folderId).value_or("gone");
    });
  }
  void refresh() { inContext([&] { observer->refreshAvailability(); }); }
  // The change that is sent carries no details. A test therefore sets `mounted` first and
  // announces afterwards; the observer has to read the set again to learn what is different.
  void volumesChanged() {
    volumes.changes.continuation.yield(VolumeChange{});
    settle();
  }

  // Members are destroyed from the last to the first, so the observer goes before the log capture
  // and the directory it watches.
  testing::TemporaryDirectory scratch;
  LogCapture logs;
  TestVolumes volumes;
  std::int64_t batch = 0;
  std::shared_ptr<ImportsObserver> observer;
  // Tells the destructor whether there is something to stop. A test that stops the observer itself
  // sets it back to false.
  bool started = false;
};

TEST_F(ImportsObserverTest, SnapshotsCompareWithoutWatchStates) {
  ImportFolder folder{.id = 1, .projectId = 1, .rootUrl = RootURL::fromFileSystemPath("/a")};
  ImportFolder watched = folder;
  watched.watch = FolderWatch::active;
  using S = ImportsObserver::Snapshot;
  // Same folder and same items, different watch state: equal. The next comparison differs only in
  // the order of the item ids, and that does count.
  EXPECT_EQ((S{{{folder, {1, 2}}}}), (S{{{watched, {1, 2}}}}));
  EXPECT_NE((S{{{folder, {1, 2}}}}), (S{{{folder, {2, 1}}}}));
  ImportFolder moved = folder;
  moved.rootUrl = RootURL::fromFileSystemPath("/b");
  EXPECT_NE((S{{{folder, {}}}}), (S{{{moved, {}}}}));
}

TEST_F(ImportsObserverTest, AvailabilityFollowsTheFiles) {
  auto root = scratch.path() / "Trip";
  writeFile(root / "a.jpg");
  writeFile(root / "b.jpg");
  auto id = folder(root);
  auto a = item(id, "a.jpg"), b = item(id, "b.jpg", "processingDeferred");
  // Two items belong to no folder: this one has no location at all, the next one only a Photos
  // identifier. Neither may turn up among the missing.
  auto noLocation = database.write([&](Connection& c) {
    c.execute("INSERT INTO importItems (importBatchId, contentType) VALUES (?, 'public.jpeg')", batch);
    return c.lastInsertedRowID();
  });
  database.write([&](Connection& c) {
    c.execute("INSERT INTO importItems (importBatchId, contentType, assetLocalIdentifier) VALUES (?, 'public.heic', 'X')",
              batch);
  });
  start();
  // The presenter's URL is a directory URL, hence the "/" added to the path.
  EXPECT_EQ(observer->presenterURLs().at(id).path(), root.string() + "/");
  (void)noLocation;  // not in any folder: never read by the pass
  EXPECT_TRUE(missingRows().empty());

  // The presenter sees each change and runs a pass of its own; the test's
  // passes may be overtaken by those, so it waits for the outcome.
  fs::remove(root / "b.jpg");
  refresh();
  EXPECT_TRUE(eventually([&] { return missingRows() == std::vector<std::int64_t>{b}; }));
  fs::remove(root / "a.jpg");
  writeFile(root / "b.jpg");
  refresh();
  // One file went and the other came back, so b's row has to leave the table as a's enters it.
  EXPECT_TRUE(eventually([&] { return missingRows() == std::vector<std::int64_t>{a}; }));
  EXPECT_TRUE(eventually([&] {
    return count("SELECT count(*) FROM importItems WHERE status = 'notStarted' AND id = " + std::to_string(b)) == 1;
  })) << "a deferred item whose file came back starts again";
  // The pass logs the rerun after its write commits.
  EXPECT_TRUE(eventually([&] { return countOf(logs, "rerunMigrations") == 1; })) << countOf(logs, "rerunMigrations");

  // Nothing on disk changes between this count and the next, so the pass finds the same
  // classification and must not reach its write.
  auto writes = countOf(logs, "update availability");
  refresh();
  EXPECT_EQ(countOf(logs, "update availability"), writes) << "an unchanged classification writes nothing";
}

// A file is missing when nothing stands at its path, a link that leads
// nowhere included, and when looking it up fails without finding anything
// (a name longer than any the volume holds, as a card pulled out while
// mounted answers with input/output errors). What stands there but cannot
// be read as a photo (a FIFO, a folder, a loop of links, a file of mode 000,
// one in a folder that may not be searched) is there: its renders say what
// it is, where "Missing" would say it is gone.
TEST_F(ImportsObserverTest, WhatStandsInAPhotosPlaceIsNotMissing) {
  // The unreadable file and the locked folder test something only where permission bits bind the
  // process, which they do not do for root.
  PELORA_RUN_WHERE_FILE_MODES_BIND();
  auto root = scratch.path() / "Trip";
  const std::vector<testing::SpecialFile> kinds{testing::SpecialFile::fifo, testing::SpecialFile::folder,
                                                testing::SpecialFile::symlinkLoop, testing::SpecialFile::unreadable};
  for (std::size_t i = 0; i < kinds.size(); ++i)
    testing::placeSpecialFile(root / ("stand-in-" + std::to_string(i) + ".jpg"), kinds[i]);
  fs::create_directories(root);
  // The first argument is the target, which is never created, so the link exists but leads
  // nowhere.
  fs::create_symlink(root / "nowhere.jpg", root / "dangling.jpg");
  writeFile(root / "locked" / "inside.jpg");
  // Without search permission on the folder, looking up inside.jpg is refused. That answer does
  // not say the file is absent, so the item must not be listed.
  fs::permissions(root / "locked", fs::perms::none);
  // Gives the folder its permissions back when the test body ends, early return included.
  // Otherwise the temporary directory, destroyed later with the fixture, could not be emptied.
  struct Unlock {
    fs::path folder;
    ~Unlock() { fs::permissions(folder, fs::perms::owner_all); }
  } unlock{root / "locked"};
  auto id = folder(root);
  for (std::size_t i = 0; i < kinds.size(); ++i) item(id, "stand-in-" + std::to_string(i) + ".jpg");
  item(id, "locked/inside.jpg");
  const auto dangling = item(id, "dangling.jpg"), gone = item(id, "gone.jpg");
  // 300 letters and ".jpg" make 304 bytes, above the 255 that common Linux file systems allow for
  // one name, so the lookup itself fails.
  const auto unnamable = item(id, std::string(300, 'x') + ".jpg");
  start();
  refresh();
  EXPECT_TRUE(eventually([&] { return missingRows() == std::vector<std::int64_t>{dangling, gone, unnamable}; }));
  // The set held in memory and the table have to agree.
  EXPECT_EQ(observer->missingItems(), (std::set<std::int64_t>{dangling, gone, unnamable}));
}

// The entries of /proc/self/fd that are inotify instances, and the threads
// of this process named as the file watching names its reader.
int inotifyInstances() {
  int instances = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    // A descriptor can be closed between listing the folder and reading its link, the one used for
    // the listing included. With the error code the call then gives an empty path instead of
    // throwing.
    std::error_code error;
    if (fs::read_symlink(entry.path(), error).string() == "anon_inode:inotify") ++instances;
  }
  return instances;
}

int threadsNamed(const std::string& name) {
  int threads = 0;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::string comm;
    // For a thread that has ended meanwhile the file cannot be read, `comm` stays empty and the
    // thread is not counted. Linux keeps at most 15 characters of a thread's name, and the name
    // looked for here has 14.
    std::getline(std::ifstream(task.path() / "comm"), comm);
    if (comm == name) ++threads;
  }
  return threads;
}

int threadCount() {
  // The folder holds one entry for each thread of the process, the calling one included.
  return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

TEST_F(ImportsObserverTest, AThousandFoldersShareOneInotifyInstanceAndOneReaderThread) {
  constexpr int kFolders = 1000;
  std::vector<std::int64_t> items;
  // All rows go into one write. The folder() and item() helpers would commit and settle after
  // every row, two thousand times in all.
  database.write([&](Connection& c) {
    for (int i = 1; i <= kFolders; ++i) {
      const fs::path root = scratch.path() / ("Folder " + std::to_string(i));
      writeFile(root / "a.jpg");
      insert(c, ImportFolder::Draft{.projectId = 1, .rootUrl = RootURL::fromFileSystemPath(root.string()),
                                    .bookmark = BookmarkedURL(URL::fileURL(root.string(), true))});
      // The last row id is read twice with different meanings: as an argument here it is the
      // folder just inserted, and on the next line it is the item.
      c.execute("INSERT INTO importItems (importBatchId, importFolderId, relativeUrl, contentType, status) "
                "VALUES (?, ?, 'a.jpg', 'public.jpeg', 'processed')",
                batch, c.lastInsertedRowID());
      items.push_back(c.lastInsertedRowID());
    }
  });
  settle();
  const int threadsBefore = threadCount();
  start();
  ASSERT_TRUE(eventually([&] { return observer->presenterURLs().size() == kFolders; }));
  EXPECT_EQ(inotifyInstances(), 1);
  EXPECT_EQ(threadsNamed("pelora-inotify"), 1);
  // Eight leaves room for the reader and some workers, while a thread for each folder would add a
  // thousand.
  EXPECT_LE(threadCount() - threadsBefore, 8) << "no thread per folder";
  EXPECT_TRUE(missingRows().empty());

  // Nothing but the watch tells the observer.
  fs::remove(scratch.path() / ("Folder " + std::to_string(kFolders)) / "a.jpg");
  // The last item belongs to folder 1000, whose file was just removed. refresh() is not called, so
  // only an inotify event can bring this row.
  EXPECT_TRUE(eventually([&] { return missingRows() == std::vector<std::int64_t>{items.back()}; }));
}

// Five thousand files copied into a folder at once reach the observer as
// thousands of notices: they wait in its inbox and one task at a time
// carries them into the actor, so the burst takes no thread per notice, and
// the folder is looked at again once the burst is in.
TEST_F(ImportsObserverTest, ABurstOfFiveThousandFilesTakesNoThreadPerNotice) {
  auto root = scratch.path() / "Trip";
  writeFile(root / "a.jpg");
  auto id = folder(root);
  item(id, "a.jpg");
  start();
  ASSERT_TRUE(eventually([&] { return observer->presenterURLs().size() == 1; }));
  auto& pool = TaskPool::shared();
  const int threadsBefore = threadCount();
  const std::size_t poolThreadsBefore = pool.statistics().threads;
  // The peak is cleared here so that threads needed while setting up do not count towards the
  // burst.
  pool.resetPeakThreads();
  for (int i = 0; i < 5000; ++i) writeFile(root / ("burst " + std::to_string(i) + ".jpg"));
  // Made last, noticed last: once its line is logged, every notice of the
  // burst has reached the observer.
  fs::create_directory(root / "marker");
  ASSERT_TRUE(eventually([&] { return countOf(logs, "subitem changed at " + (root / "marker").string()) == 1; }));
  // Read at the moment when the notices have all been logged but the observer is still running.
  const int threadsAtTheEnd = threadCount();
  // At least one line for each file. Creating and writing a file can give more than one event, so
  // the count has no upper bound.
  ASSERT_GE(countOf(logs, "subitem changed at " + root.string() + "/burst "), 5000);
  EXPECT_TRUE(eventually([&] { return countOf(logs, "directory change in folder " + std::to_string(id)) >= 1; }));
  // Stopped by hand before the pool's figures are read, and the flag is cleared so that the
  // destructor does not stop it a second time.
  inContext([&] { observer->stop(); });
  started = false;
  // The pool may grow to its running threads, one a core, and a few more
  // for waits, whatever it runs; a thread a notice would be thousands.
  const std::size_t bound = std::max(poolThreadsBefore, pool.targetConcurrency()) + 16;
  EXPECT_LE(pool.statistics().peakThreads, bound);
  EXPECT_LE(threadsAtTheEnd - threadsBefore, static_cast<int>(bound));
  EXPECT_LE(threadsAtTheEnd, static_cast<int>(pool.ceiling()));
}

// The engine defers an item whose file it could not read; the observer may
// never have seen that file missing (the row reached it only once the file
// was back, or the pass that saw it gone was overtaken). Finding the file
// there is enough to start the item again.
TEST_F(ImportsObserverTest, ADeferredItemWhoseFileIsThereStartsAgainThoughItWasNeverSeenMissing) {
  auto root = scratch.path() / "Trip";
  writeFile(root / "known.jpg");
  writeFile(root / "late.jpg");
  auto id = folder(root);
  auto known = item(id, "known.jpg");
  start();
  ASSERT_TRUE(missingRows().empty());
  auto statusOf = [&](std::int64_t itemId) {
    return database.read([&](Connection& c) {
      return c.fetchOne<std::string>("SELECT status FROM importItems WHERE id = ?", itemId).value_or("gone");
    });
  };
  refresh();
  EXPECT_EQ(countOf(logs, "rerunMigrations"), 0) << "nothing deferred, nothing to run again";

  // Known to the observer as present, then deferred by the engine.
  database.write([&](Connection& c) {
    // Only the status changes; the file was there all along. A rule that waits for an item to go
    // from missing to present would never restart this one.
    c.execute("UPDATE importItems SET status = 'processingDeferred' WHERE id = ?", known);
  });
  refresh();
  EXPECT_TRUE(eventually([&] { return statusOf(known) == "notStarted"; })) << statusOf(known);

  // Deferred before its row reached the observer; one whose file is gone
  // stays deferred.
  auto late = item(id, "late.jpg", "processingDeferred");
  auto gone = item(id, "gone.jpg", "processingDeferred");
  EXPECT_TRUE(eventually([&] { return statusOf(late) == "notStarted"; })) << statusOf(late);
  EXPECT_TRUE(eventually([&] { return missingRows() == std::vector<std::int64_t>{gone}; }));
  EXPECT_EQ(statusOf(gone), "processingDeferred");
  // One rerun for `known` and one for `late`. `gone` adds none, because its file is not there.
  EXPECT_TRUE(eventually([&] { return countOf(logs, "rerunMigrations") == 2; })) << countOf(logs, "rerunMigrations");
  refresh();
  EXPECT_EQ(countOf(logs, "rerunMigrations"), 2) << "a pass that restarts nothing runs nothing again";
}

TEST_F(ImportsObserverTest, AFailedReadChangesNothing) {
  auto root = scratch.path() / "Trip";
  writeFile(root / "a.jpg");
  auto id = folder(root);
  auto a = item(id, "a.jpg");
  start();
  fs::remove(root / "a.jpg");
  refresh();
  ASSERT_TRUE(eventually([&] { return missingRows() == std::vector<std::int64_t>{a}; }));
  // The connection refuses every statement with bound values from now on.
  database.writeWithoutTransaction([](Connection& c) { sqlite3_limit(c.handle(), SQLITE_LIMIT_VARIABLE_NUMBER, 0); });
  // The file is back, so a pass that could read the items would take the row out. A row that stays
  // shows that the failed pass wrote nothing.
  writeFile(root / "a.jpg");
  refresh();
  // At least one, since the presenter sees the file return and may run a failing pass of its own.
  EXPECT_GE(countOf(logs, "classifyAvailability read failed: "), 1);
  // This query binds no values, so it still works under the limit of 0.
  EXPECT_EQ(missingRows(), std::vector<std::int64_t>{a}) << "the tables keep what they knew";
  EXPECT_EQ(observer->missingItems(), std::set<std::int64_t>{a});
  // Bound values are allowed again before the fixture is taken down.
  database.writeWithoutTransaction([](Connection& c) { sqlite3_limit(c.handle(), SQLITE_LIMIT_VARIABLE_NUMBER, 32766); });
}

TEST_F(ImportsObserverTest, ALargeProjectIsClassifiedInSlices) {
  auto root = scratch.path() / "Many";
  fs::create_directories(root);
  writeFile(root / "kept.jpg");
  auto id = folder(root);
  database.write([&](Connection& c) {
    // 40,000 items are more than the 32,766 bound values that the previous test sets as the
    // connection's limit, so a statement binding one value for each item could not take them all.
    // Only item 0 has a file, which leaves 39,999 missing.
    for (int i = 0; i < 40000; ++i)
      c.execute("INSERT INTO importItems (importBatchId, importFolderId, relativeUrl, contentType, status) "
                "VALUES (?, ?, ?, 'public.jpeg', 'processed')",
                batch, id, i == 0 ? std::string("kept.jpg") : "gone" + std::to_string(i) + ".jpg");
  });
  start();
  EXPECT_EQ(count("SELECT count(*) FROM missingImportItems"), 39999);
  EXPECT_EQ(observer->missingItems().size(), 39999u);
}

// Holds the classification's read of the items while armed, so that a test
// can deliver snapshots while one is being applied.
struct ReadGate {
  std::mutex mutex;
  std::condition_variable changed;
  // `armed` is cleared by the first matching read, `entered` tells the test that the read has
  // arrived, and `open` lets it go on. All three are guarded by the mutex.
  bool armed = true, entered = false, open = false;

  // SQLite calls this while it compiles a statement, once for each column the statement reads, so
  // waiting in here holds up the thread that is preparing the query.
  static int authorize(void* context, int action, const char* table, const char* column, const char*, const char*) {
    auto& gate = *static_cast<ReadGate*>(context);
    // The one column picks out the classification's query; other statements pass at once. Table
    // and column are checked for null first, since a string must not be built from a null pointer.
    if (action != SQLITE_READ || !table || !column || std::string(table) != "importItems" ||
        std::string(column) != "assetLocalIdentifier")
      return SQLITE_OK;
    std::unique_lock lock(gate.mutex);
    if (!gate.armed) return SQLITE_OK;
    // Disarmed before waiting, so that just one read is held and later classifications run
    // through.
    gate.armed = false;
    gate.entered = true;
    gate.changed.notify_all();
    // Waiting gives up the mutex, which lets release() take it. After ten seconds the read goes on
    // anyway, so a failing test cannot hang here.
    gate.changed.wait_for(lock, 10s, [&] { return gate.open; });
    return SQLITE_OK;
  }
  // Gives false when no matching read arrived within ten seconds. `entered` stays set, so it does
  // not matter whether the read or this call comes first.
  bool waitUntilEntered() {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 10s, [&] { return entered; });
  }
  void release() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
};

TEST_F(ImportsObserverTest, OfSnapshotsArrivingWhileOneIsAppliedOnlyTheNewestIsApplied) {
  setMinimumLogLevel(LogLevel::debug);
  start();
  // Builds a snapshot by hand, with one number serving as both folder id and item id. No row is
  // written for it, so the observer learns of these folders only through receiveSnapshot.
  auto snapshotOf = [&](std::int64_t id, const std::string& name) {
    auto root = scratch.path() / name;
    fs::create_directories(root);
    ImportFolder folder{.id = id,
                        .projectId = 1,
                        .rootUrl = RootURL::fromFileSystemPath(root.string()),
                        .bookmark = BookmarkedURL(URL::fileURL(root.string(), true))};
    return ImportsObserver::Snapshot{{{folder, {id}}}};
  };
  auto first = snapshotOf(11, "First"), second = snapshotOf(12, "Second"), third = snapshotOf(13, "Third");
  ReadGate gate;
  database.writeWithoutTransaction(
      [&](Connection& c) { sqlite3_set_authorizer(c.handle(), &ReadGate::authorize, &gate); });

  // Run as a task because the gate will hold it; called directly, it would block the very thread
  // that has to deliver the next two snapshots.
  auto applying = inContext([&] { return Task<void>([&] { observer->receiveSnapshot(first); }); });
  ASSERT_TRUE(gate.waitUntilEntered()) << "the first snapshot's classification reads the items";
  // Both arrive while the first is still held. The third takes the place of the second, which was
  // waiting and had not been started.
  inContext([&] {
    observer->receiveSnapshot(second);
    observer->receiveSnapshot(third);
  });
  gate.release();
  // Returns when the task that applied the first snapshot has finished; settling then covers
  // whatever was left to other tasks.
  applying.value();
  settle();
  // The connection holds a plain pointer to the local `gate`, so the authorizer is removed before
  // the test body ends.
  database.writeWithoutTransaction([](Connection& c) { sqlite3_set_authorizer(c.handle(), nullptr, nullptr); });

  EXPECT_EQ(countOf(logs, "watch start " + (scratch.path() / "Second").string()), 0) << "the pending one was dropped";
  auto folders = observer->folders();
  // A snapshot describes the whole state: applying the third also removes folder 11, which the
  // first had brought in.
  EXPECT_EQ(folders.size(), 1u);
  EXPECT_TRUE(folders.contains(13));
  auto presenters = observer->presenterURLs();
  EXPECT_EQ(presenters.size(), 1u);
  EXPECT_TRUE(presenters.contains(13));
  setMinimumLogLevel(LogLevel::info);
}

TEST_F(ImportsObserverTest, AFolderOnAnUnmountedVolumeIsOfflineUntilItIsMounted) {
  // A removable volume is recognised by its place below /media and the user's name; its last
  // component, "Card", is the name that the offline table shows.
  const std::string card = "/media/" + VolumeClient::currentUserName() + "/Card";
  auto id = folder(card + "/DCIM", false);
  auto deferred = item(id, "IMG_1.JPG", "processingDeferred");
  start();
  EXPECT_EQ(observer->offlineFolders(), (std::map<std::int64_t, std::string>{{id, "Card"}}));
  EXPECT_EQ(count("SELECT count(*) FROM offlineImportFolders WHERE volumeName = 'Card'"), 1);
  EXPECT_TRUE(missingRows().empty()) << "items of an offline folder are not examined";
  EXPECT_TRUE(observer->presenterURLs().empty());

  // Announced without touching `mounted`: the set read again equals the old one, so nothing may be
  // logged or classified.
  volumesChanged();
  EXPECT_EQ(countOf(logs, "volumes changed"), 0) << "the same volumes: nothing";
  volumes.mounted->setValue({"/", card});
  volumesChanged();
  // The set is sorted, so "/" comes first in the joined list.
  EXPECT_EQ(countOf(logs, "volumes changed: /, " + card), 1);
  EXPECT_EQ(observer->presenterURLs().size(), 1u);
  EXPECT_EQ(count("SELECT count(*) FROM offlineImportFolders"), 0);
  // Coming back online is enough to start the deferred item again. Only the fake volume list says
  // that the card is mounted, so its file is not found and the item is listed as missing as well.
  EXPECT_EQ(count("SELECT count(*) FROM importItems WHERE status = 'notStarted' AND id = " + std::to_string(deferred)), 1);
  // The pass logs the rerun after its write commits.
  EXPECT_TRUE(eventually([&] { return countOf(logs, "rerunMigrations") == 1; })) << countOf(logs, "rerunMigrations");
  EXPECT_EQ(missingRows(), std::vector<std::int64_t>{deferred}) << "mounted, its file is looked at";
}

TEST_F(ImportsObserverTest, BookmarksAreRepairedForExistingFoldersOnly) {
  auto root = scratch.path() / "Trip";
  fs::create_directories(root);
  auto id = folder(root, false);
  folder(scratch.path() / "Missing", false);
  start();
  // The whole list is matched: the folder that is not on disk has no place in it, as no bookmark
  // can be made for it.
  EXPECT_EQ(countOf(logs, "repair bookmark for folders [" + std::to_string(id) + "]"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM importFolders WHERE bookmark IS NOT NULL"), 1);
  // Settling inside the loop lets the repair's own write come back as a snapshot, which is when
  // the new bookmark gets resolved.
  EXPECT_TRUE(eventually([&] { settle(); return observer->foldersWithResolvedBookmark().contains(id); }))
      << "the next snapshot finds the new bookmark valid";
}

TEST_F(ImportsObserverTest, FoldersRenamedWhileClosedOrOpenAreRelinked) {
  auto closed = scratch.path() / "Closed";
  fs::create_directories(closed);
  auto closedId = folder(closed);
  auto deleted = scratch.path() / "Deleted";
  fs::create_directories(deleted);
  auto deletedId = folder(deleted);
  auto open = scratch.path() / "Open";
  fs::create_directories(open);
  auto openId = folder(open);
  // Moved before the observer starts, so no event tells of it. The bookmark made earlier is the
  // one way to the new place.
  fs::rename(closed, scratch.path() / "Closed 2");
  fs::remove(deleted);

  start();
  auto closedRoot = RootURL::fromFileSystemPath((scratch.path() / "Closed 2").string());
  EXPECT_EQ(rootOf(closedId), closedRoot.rawValue());
  // "live relink folder" does not begin with "relink folder", so the two ways of relinking are
  // counted apart.
  EXPECT_EQ(countOf(logs, "relink folder " + std::to_string(closedId) + ": "), 1);
  EXPECT_GE(countOf(logs, "bookmark resolve failed for folder " + std::to_string(deletedId) + ": "), 1);
  // With nothing to resolve to, the row keeps its old root and is not removed.
  EXPECT_EQ(rootOf(deletedId), RootURL::fromFileSystemPath(deleted.string()).rawValue());

  // This rename happens under a running observer, so the moved folder has to be recognised from
  // the notice.
  fs::rename(open, scratch.path() / "Open 2");
  auto openRoot = RootURL::fromFileSystemPath((scratch.path() / "Open 2").string());
  EXPECT_TRUE(eventually([&] { return rootOf(openId) == openRoot.rawValue(); }));
  EXPECT_TRUE(eventually([&] { return countOf(logs, "live relink folder " + std::to_string(openId) + ": ") == 1; }));
  // The row is not enough: the presenter has to move as well, or later changes in the renamed
  // folder would go unseen.
  EXPECT_TRUE(eventually([&] {
    auto urls = observer->presenterURLs();
    return urls.contains(openId) && urls.at(openId).path() == (scratch.path() / "Open 2").string() + "/";
  }));
}

TEST_F(ImportsObserverTest, AFolderMovedIntoATrashIsNotFollowedAndOneMovedOntoAnotherRootMerges) {
  auto trashed = scratch.path() / "Trashed";
  fs::create_directories(trashed);
  auto trashedId = folder(trashed);
  auto a = scratch.path() / "A";
  fs::create_directories(a);
  auto aId = folder(a);
  auto aItem = item(aId, "x.jpg");
  auto b = scratch.path() / "B";  // registered, not on disk
  auto bId = folder(b, false);
  start();

  fs::create_directories(scratch.path() / ".Trash" / "files");
  fs::rename(trashed, scratch.path() / ".Trash" / "files" / "Trashed");
  // B's row already claims this path, so rewriting A's root would leave two rows for one folder.
  fs::rename(a, b);
  // A reaches B either through its own notice ("live relink") or, when B's
  // presenter (on the parent) fires first and B's bookmark repair writes, on
  // the snapshot that write brings ("relink"): either way A's row merges.
  ASSERT_TRUE(eventually([&] {
    return countOf(logs, "live relink folder " + std::to_string(aId) + ": ") +
               countOf(logs, "relink folder " + std::to_string(aId) + ": ") ==
           1;
  }));
  EXPECT_EQ(rootOf(aId), "gone") << "merged into B's row";
  ASSERT_TRUE(eventually([&] {
    return countOf(logs, "bookmark resolve failed for folder " + std::to_string(trashedId) + ": ") >= 1;
  })) << "the trashed folder's bookmark refuses to resolve into a Trash";
  EXPECT_EQ(rootOf(trashedId), RootURL::fromFileSystemPath(trashed.string()).rawValue()) << "not relinked into a Trash";
  EXPECT_EQ(countOf(logs, "live relink folder " + std::to_string(trashedId) + ": ") +
                countOf(logs, "relink folder " + std::to_string(trashedId) + ": "),
            0);

  // The merge keeps the items: the one that belonged to A now hangs on B's row.
  EXPECT_EQ(count("SELECT importFolderId FROM importItems WHERE id = " + std::to_string(aItem)), bId);
  EXPECT_TRUE(eventually([&] { return !observer->presenterURLs().contains(aId); }));
  EXPECT_TRUE(eventually([&] { return observer->folders().contains(bId); }));
}

TEST_F(ImportsObserverTest, ARemovedFolderLosesItsPresenter) {
  auto root = scratch.path() / "Trip";
  fs::create_directories(root);
  auto id = folder(root);
  start();
  ASSERT_TRUE(observer->presenterURLs().contains(id));
  // Deleted straight from the table, without a call to the observer. Its observed query has to
  // notice the row's absence and drop both the folder and its presenter.
  database.write([&](Connection& c) { c.execute("DELETE FROM importFolders WHERE id = ?", id); });
  settle();
  EXPECT_TRUE(observer->presenterURLs().empty());
  EXPECT_TRUE(observer->folders().empty());
}

TEST_F(ImportsObserverTest, ClientsRunUntilCancelledAndReachTheirOwnObserver) {
  auto provider = inContext([&] { return ImportsObserverProviderClient::forDatabase(database); });
  // The provider is added on top of the test's context, and the task started inside takes it
  // along; run() finds its observer that way. The call lasts until the task is cancelled.
  auto running = inContext([&] {
    return withDependencies([&](DependencyValues& values) { values.set<ImportsObserverProviderClient>(provider); },
                            [&] { return Task<void>([] { ImportsObserverClient::liveValue().run(); }); });
  });
  settle();
  EXPECT_EQ(countOf(logs, "start"), 1);
  running.cancel();
  // Waits for run() to return, so that its stop line is there to be counted. The fixture's own
  // observer was never started and adds no lines.
  running.value();
  EXPECT_EQ(countOf(logs, "stop"), 1);
}

TEST_F(ImportsObserverTest, TwoProjectsReachTheirOwnObserversThroughTheOneClient) {
  // The second database fetches through the same tracker, so one settle() covers both projects.
  auto other = testing::openProjectFixtureDatabase([tracker = tracker](std::function<void()> job) {
    tracker->run([&] { Task<void> fetch(std::move(job)); });
  });
  // Each project has one folder with one file item whose file is gone.
  auto missingItemOf = [&](Database& project, const fs::path& root, std::int64_t itemId) {
    fs::create_directories(root);
    return project.write([&](Connection& c) {
      // The fixture has already put project 1 into its own database, so the row is inserted only
      // where it is lacking.
      if (!c.fetchOne<std::int64_t>("SELECT id FROM projects WHERE id = 1"))
        c.execute("INSERT INTO projects (id, name) VALUES (1, 'Other')");
      c.execute(R"(INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{"files":{"_0":{"urls":[],"contentTypes":[]}}}'))");
      auto batchId = c.lastInsertedRowID();
      auto folderId = insert(c, ImportFolder::Draft{.projectId = 1,
                                                   .rootUrl = RootURL::fromFileSystemPath(root.string()),
                                                   .bookmark = BookmarkedURL(URL::fileURL(root.string(), true))});
      c.execute("INSERT INTO importItems (id, importBatchId, importFolderId, relativeUrl, contentType, status) "
                "VALUES (?, ?, ?, 'gone.jpg', 'public.jpeg', 'processed')",
                itemId, batchId, folderId);
    });
  };
  // The ids are given explicitly, since two databases numbering their own rows could arrive at the
  // same ones. With 101 and 202 a row written into the wrong project shows up.
  const std::int64_t first = 101, second = 202;
  missingItemOf(database, scratch.path() / "One", first);
  missingItemOf(other, scratch.path() / "Two", second);

  // One client serves both tasks and is made outside either context, so which project it works on
  // is settled by the provider around each run().
  auto client = ImportsObserverClient::liveValue();
  auto runFor = [&](const Database& project) {
    auto provider = inContext([&] { return ImportsObserverProviderClient::forDatabase(project); });
    return inContext([&] {
      return withDependencies([&](DependencyValues& values) { values.set<ImportsObserverProviderClient>(provider); },
                              [&] { return Task<void>([client] { client.run(); }); });
    });
  };
  auto one = runFor(database);
  auto two = runFor(other);
  auto missingIn = [](const Database& project) {
    return project.read(
        [](Connection& c) { return c.fetchAll<std::int64_t>("SELECT importItemId FROM missingImportItems"); });
  };
  EXPECT_TRUE(eventually([&] {
    settle();
    // Each table must hold its own item and nothing else; an observer reaching the other project
    // would break one of the two comparisons.
    return missingIn(database) == std::vector<std::int64_t>{first} &&
           missingIn(other) == std::vector<std::int64_t>{second};
  }));
  // Both are cancelled before either is waited for, and both waits come before the stop lines are
  // counted.
  one.cancel();
  two.cancel();
  one.value();
  two.value();
  EXPECT_EQ(countOf(logs, "stop"), 2);
}

}  // namespace
}  // namespace pelora

/*
 * Checks how a project's watched folders are matched with its watched-folder batches. plan() only
 * reads: it gives the ids of batches to end, then the roots that need a new batch. apply() writes
 * such a plan to the database, and pauseWatch() changes the folder behind a batch, which the next
 * plan then takes into account. The tests insert folders and batches, compare plans, and follow
 * one full round of applying and pausing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImportClient/Service/FolderWatches.h"
#include "ImportTestSupport.h"
#include "ProjectModel/ImportBatch.h"
#include "ProjectModel/ImportFolder.h"

namespace pelora {
namespace {

using Ids = std::vector<std::int64_t>;
// kInner lies below kOuter, while kOther is unrelated and sorts before both.
const RootURL kOuter = RootURL::fromFileSystemPath("/photos");
const RootURL kInner = RootURL::fromFileSystemPath("/photos/inner");
const RootURL kOther = RootURL::fromFileSystemPath("/other");

class FolderWatchesTest : public testing::ImportDatabaseTest {
 protected:
  // A watch of nullopt stores a folder that is not watched at all, as distinct from a paused one.
  void folder(const RootURL& root, std::optional<FolderWatch> watch = FolderWatch::active) {
    database.write([&](Connection& c) { insert(c, ImportFolder::Draft{.projectId = 1, .rootUrl = root, .watch = watch}); });
  }
  std::int64_t watchedBatch(const RootURL& root, ImportBatchStatus status = ImportBatchStatus::notStarted) {
    return database.write([&](Connection& c) {
      return insert(c, ImportBatch::Draft{.projectId = 1, .status = status, .request = WatchedFolderRequest{root}});
    });
  }
  FolderWatches::Plan plan() {
    return database.read([](Connection& c) { return FolderWatches::plan(c, 1); });
  }
};

// A paused folder keeps no batch alive, so a ends, and b ends for want of a folder. The completed
// batch is not listed, as it has already ended.
TEST_F(FolderWatchesTest, WithoutActiveFoldersEveryRunningWatchedBatchEnds) {
  folder(kOuter, FolderWatch::paused);
  auto a = watchedBatch(kOuter), b = watchedBatch(kOther, ImportBatchStatus::processing);
  watchedBatch(kOther, ImportBatchStatus::completed);
  EXPECT_EQ(plan(), (FolderWatches::Plan{{a, b}, {}}));
}

// The outer watch covers the inner root, so the inner batch ends although its own folder is
// active.
TEST_F(FolderWatchesTest, AFolderInsideAnotherIsNotWatchedOnItsOwn) {
  folder(kOuter);
  folder(kInner);
  auto inner = watchedBatch(kInner);
  EXPECT_EQ(plan(), (FolderWatches::Plan{{inner}, {kOuter}}));
}

TEST_F(FolderWatchesTest, TheLowestBatchOfARootServesIt) {
  folder(kOuter);
  auto first = watchedBatch(kOuter, ImportBatchStatus::importing);
  auto second = watchedBatch(kOuter);
  // The first batch appears in neither list: it goes on serving the root, so nothing has to be
  // started.
  EXPECT_EQ(plan(), (FolderWatches::Plan{{second}, {}}));
  (void)first;
}

// Here inProgress counts as not running, just like completed, so both roots need a new batch and
// neither old one is ended.
TEST_F(FolderWatchesTest, BatchesThatAreNotRunningServeNothing) {
  folder(kOuter);
  folder(kOther);
  watchedBatch(kOuter, ImportBatchStatus::inProgress);
  watchedBatch(kOther, ImportBatchStatus::completed);
  EXPECT_EQ(plan(), (FolderWatches::Plan{{}, {kOther, kOuter}})) << "sorted by path";
}

TEST_F(FolderWatchesTest, ApplyingEndsAndStartsAndAPausedFolderStaysStopped) {
  folder(kOuter);
  folder(kOther, std::nullopt);
  auto stale = watchedBatch(kOther);
  database.write([&](Connection& c) { FolderWatches::apply(c, 1, FolderWatches::plan(c, 1)); });
  EXPECT_EQ(count("SELECT count(*) FROM imports WHERE id = " + std::to_string(stale) + " AND status = 'completed'"), 1);
  // Planning again after applying must find nothing to do, otherwise repeated rounds would keep
  // ending or starting batches.
  EXPECT_EQ(plan(), FolderWatches::Plan{});
  // The stale batch is completed by now, so the one notStarted row is the batch that apply()
  // created for kOuter.
  auto started = database.read([](Connection& c) {
    return *c.fetchOne<std::int64_t>("SELECT id FROM imports WHERE status = 'notStarted'");
  });

  auto files = insertBatch("importing");
  database.write([&](Connection& c) { FolderWatches::pauseWatch(c, 1, files); });
  EXPECT_EQ(count("SELECT count(*) FROM importFolders WHERE watch = 'paused'"), 0) << "not a watched-folder batch";
  database.write([&](Connection& c) { FolderWatches::pauseWatch(c, 1, started); });
  // Pausing leaves the batch itself running; it is the next plan that lists it to be ended.
  EXPECT_EQ(plan(), (FolderWatches::Plan{{started}, {}}));
  database.write([&](Connection& c) { FolderWatches::apply(c, 1, FolderWatches::plan(c, 1)); });
  EXPECT_EQ(plan(), FolderWatches::Plan{});
  // Zero shows both that the started batch was ended and that no replacement was created for the
  // paused folder.
  EXPECT_EQ(count("SELECT count(*) FROM imports WHERE status = 'notStarted'"), 0);
}

TEST_F(FolderWatchesTest, TheTestFolderChangesNeverYield) {
  auto changes = FolderChangesKey::testValue()(URL::fileURL("/photos", true));
  std::stop_source stop;
  Task<bool> waiting([changes = std::move(changes)](std::stop_token) mutable { return changes.next().has_value(); });
  // Cancelling before value() lets a next() that is still waiting return; the false below means it
  // came back without a change.
  waiting.cancel();
  EXPECT_FALSE(waiting.value());
}

}  // namespace
}  // namespace pelora

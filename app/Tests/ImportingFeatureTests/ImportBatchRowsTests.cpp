/*
 * Checks how import batches are read back from the database as progress rows, and how a row turns
 * its counts into the totals shown. Most tests insert batches and items with plain SQL, fetch them
 * through RowsQuery or UnfinishedImportItem, and compare ids, counts and waiting reasons. One test
 * needs no database and builds its rows by hand. Ids carry meaning throughout: a higher batch id
 * is a newer batch, and the lowest unfinished item id marks where the arriving items begin.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Database/Connection.h"
#include "Database/Database.h"
#include "Database/JSONColumn.h"
#include "ImportingFeature/ImportProcessorFeature/ImportProcessorFeature.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"

namespace pelora {
namespace {

using Row = ImportProcessorFeature::Row;

// Each test gets its own database with project 1 in it, which the batches below belong to. Project
// 2 is never inserted, so tests query it to see that nothing leaks across projects.
class ImportBatchRowsTest : public ::testing::Test {
 protected:
  ImportBatchRowsTest() {
    database.write([](Connection& c) {
      c.execute("INSERT INTO projects (id, name) VALUES (1, 'One')");
    });
  }
  // The default request is a files import with empty lists, enough for the row to decode. The
  // returned id grows with each call, so the order of calls decides which batch is newest.
  std::int64_t batch(const std::string& status,
                     const std::string& request = R"({"files":{"_0":{"urls":[],"contentTypes":[]}}})") {
    return database.write([&](Connection& c) {
      c.execute("INSERT INTO imports (projectId, status, request) VALUES (1, ?, ?)", status, request);
      return c.lastInsertedRowID();
    });
  }
  // Items of `batch` with these statuses, in id order.
  void items(std::int64_t batch, const std::vector<std::string>& statuses) {
    // Inserted one after the other in a single write, so the ids rise in the order of the vector.
    // The arriving counts depend on that order.
    database.write([&](Connection& c) {
      for (const auto& status : statuses)
        c.execute("INSERT INTO importItems (importBatchId, contentType, status) VALUES (?, 'public.jpeg', ?)", batch,
                  status);
    });
  }
  std::vector<Row> rows(std::int64_t project = 1) {
    return database.read([&](Connection& c) { return ImportProcessorFeature::RowsQuery{project}.fetch(c); });
  }
  // The order is all items, finished items, arriving items, finished arriving items; the expected
  // vectors in the tests follow it.
  static std::vector<std::int64_t> counts(const Row& row) {
    return {row.importItemsCount, row.finishedImportItemsCount, row.arrivingItemsCount, row.finishedArrivingItemsCount};
  }

  Database database = testing::openProjectFixtureDatabase();
};

TEST_F(ImportBatchRowsTest, OnlyRunningBatchesOfTheProjectNewestFirst) {
  EXPECT_TRUE(rows().empty());
  const auto waiting = batch("notStarted");
  // These three have ids between the waiting and the processing batch, so a query that let one
  // through would change both the size and the positions checked below.
  for (const char* status : {"inProgress", "completed", "failed"}) batch(status);
  const auto processing = batch("processing");
  const auto importing = batch("importing");
  const auto found = rows();
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].id, importing);
  EXPECT_EQ(found[0].status, ImportBatchStatus::importing);
  EXPECT_EQ(found[1].id, processing);
  EXPECT_EQ(found[2].id, waiting);
  EXPECT_TRUE(found[2].request.as<FilesImportRequest>());
  EXPECT_EQ(counts(found[2]), (std::vector<std::int64_t>{0, 0, 0, 0}));
  EXPECT_EQ(found[2].totalItemsCount(), 0) << "no progress entry";
  EXPECT_TRUE(rows(2).empty()) << "another project's";
}

// The engine puts a batch the system refused back to waiting with the
// reason as its error: only a waiting batch's error is a reason to wait.
TEST_F(ImportBatchRowsTest, AWaitingBatchWithAnErrorWaitsForThatReason) {
  const std::string reason = "The system refused to start a helper program.";
  const auto refused = batch("notStarted"), waiting = batch("notStarted"), importing = batch("importing");
  database.write([&](Connection& c) {
    // The importing batch gets the same error text as the refused one. That shows the reason
    // depends on the status as well: the error stays readable on the row, yet waitingReason()
    // gives none.
    c.execute("UPDATE imports SET statusError = ? WHERE id IN (?, ?)", reason, refused, importing);
  });
  const auto found = rows();
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[2].id, refused);
  EXPECT_EQ(found[2].waitingReason(), reason);
  EXPECT_EQ(found[1].id, waiting);
  EXPECT_EQ(found[1].waitingReason(), std::nullopt) << "waits only for its turn";
  EXPECT_EQ(found[0].id, importing);
  EXPECT_EQ(found[0].statusError, reason);
  EXPECT_EQ(found[0].waitingReason(), std::nullopt) << "being added";
}

// Arriving items run from the earliest unfinished item to the last, finished ones among them. In
// the second case item 2 is the first unfinished one, so items 2 to 5 arrive (4), of which items 3
// and 4 are finished (2). A failed item counts as finished, a deferred one does not.
TEST_F(ImportBatchRowsTest, TheFourCounts) {
  struct Case {
    const char* name;
    std::vector<std::string> statuses;  // in item id order
    std::vector<std::int64_t> counts;
  };
  const std::vector<Case> cases = {
      {"finished items first",
       {"processed", "processed", "processed", "processed", "processingFailed", "notStarted", "notStarted", "notStarted",
        "notStarted", "notStarted"},
       {10, 5, 5, 0}},
      {"an unfinished item below two finished ones",
       {"processed", "notStarted", "processed", "processingFailed", "notStarted"},
       {5, 3, 4, 2}},
      {"a deferred item is arriving and unfinished", {"processed", "processingDeferred"}, {2, 1, 1, 0}},
      {"all finished: nothing arriving", {"processed", "processingFailed"}, {2, 2, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Items and batches of the previous case are removed, items first since they refer to their
    // batch, so that rows() finds just the one batch of this case.
    database.write([](Connection& connection) {
      connection.execute("DELETE FROM importItems");
      connection.execute("DELETE FROM imports");
    });
    const auto id = batch("processing");
    items(id, c.statuses);
    const auto found = rows();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(counts(found[0]), c.counts);
  }
}

// What counts as the total depends on the kind of request. A copy or an open watch takes the
// announced 20 files while importing, and a watched folder takes its arriving items. The arrivals
// batch has its first unfinished item third of four, so 2 items arrive and 1 of them is finished.
TEST_F(ImportBatchRowsTest, ExpectedTotalsByRequestKind) {
  TransferCopyRequest copyRequest;
  copyRequest.destination = RootURL::fromFileSystemPath("/Photos");
  copyRequest.expectedFileCount = 20;
  TransferWatchRequest watchRequest;
  watchRequest.folder = URL::fileURL("/Card", true);
  watchRequest.expectedFileCount = 20;
  const std::string copy = encodeColumnJSON(ImportRequest(copyRequest));
  const std::string openWatch = encodeColumnJSON(ImportRequest(watchRequest));
  const std::string watched =
      encodeColumnJSON(ImportRequest(WatchedFolderRequest{RootURL::fromFileSystemPath("/Watched")}));
  const auto copying = batch("importing", copy);
  const auto watching = batch("importing", openWatch);
  const auto arrivals = batch("processing", watched);
  items(copying, {"processed", "notStarted", "notStarted"});
  items(arrivals, {"processed", "processed", "notStarted", "processed"});
  // Fetches the rows anew on each call, so a status updated between two checks is seen.
  // ADD_FAILURE is used because the lambda returns a value, which gtest's fatal assertions do not
  // allow; the empty row lets the test go on.
  auto byId = [&](std::int64_t id) {
    for (const auto& row : rows())
      if (row.id == id) return row;
    ADD_FAILURE() << "no row " << id;
    return Row{};
  };
  EXPECT_EQ(byId(copying).totalItemsCount(), 20) << "announced while importing";
  EXPECT_EQ(byId(copying).finishedItemsCount(), 1);
  EXPECT_EQ(byId(watching).totalItemsCount(), 20) << "an open watch without items";
  EXPECT_EQ(byId(arrivals).totalItemsCount(), 2) << "from the earliest unfinished item on";
  EXPECT_EQ(byId(arrivals).finishedItemsCount(), 1);

  database.write([&](Connection& c) { c.execute("UPDATE imports SET status = 'processing' WHERE id = ?", copying); });
  EXPECT_EQ(byId(copying).totalItemsCount(), 3) << "its items once processing";

  // Setting arrivedBefore closes the watch. The announced 20 is still in the request but no longer
  // counts, so the 3 items are the total.
  watchRequest.arrivedBefore = ArrivalTime{};
  EXPECT_EQ((Row{.request = ImportRequest(watchRequest), .importItemsCount = 3}).totalItemsCount(), 3)
      << "a closed watch counts its items";
}

// The files a batch's scan has found count while it waits or is added,
// never for a watched folder (whose arrivals count) nor once its adding
// has ended (its items are all written then).
TEST(ImportBatchRowTotals, TheFilesFoundCountWhileTheBatchIsAdded) {
  const ImportRequest files(FilesImportRequest{});
  TransferCopyRequest copyRequest;
  copyRequest.expectedFileCount = 50;
  const ImportRequest copy(copyRequest);
  const ImportRequest watched(WatchedFolderRequest{RootURL::fromFileSystemPath("/Watched")});
  struct Case {
    const char* name;
    Row row;
    std::int64_t found, total;
  };
  for (const auto& c : {
           Case{"waiting", {.request = files, .status = ImportBatchStatus::notStarted}, 30, 30},
           Case{"being added", {.request = files, .status = ImportBatchStatus::importing, .importItemsCount = 1}, 30, 30},
           Case{"more written than told", {.request = files, .status = ImportBatchStatus::importing, .importItemsCount = 40}, 30, 40},
           Case{"processing", {.request = files, .status = ImportBatchStatus::processing, .importItemsCount = 25}, 30, 25},
           Case{"a copy announcing more", {.request = copy, .status = ImportBatchStatus::importing, .importItemsCount = 2}, 30, 50},
           Case{"a copy that found more", {.request = copy, .status = ImportBatchStatus::importing, .importItemsCount = 2}, 60, 60},
           Case{"a watched folder", {.request = watched, .status = ImportBatchStatus::importing, .arrivingItemsCount = 3}, 30, 3},
       }) {
    EXPECT_EQ(c.row.totalItemsCount(c.found), c.total) << c.name;
  }
}

// A running batch that still has work yields one entry, its id with that of its earliest
// unfinished item. The older batch comes first here, the reverse of the progress rows.
TEST_F(ImportBatchRowsTest, TheUnfinishedItemsOfRunningBatches) {
  auto unfinished = [&](std::int64_t project = 1) {
    return database.read([&](Connection& c) { return UnfinishedImportItem::fetchAll(c, project); });
  };
  const auto done = batch("processing");
  items(done, {"processed", "processingFailed"});
  const auto deferred = batch("importing");
  items(deferred, {"processed", "processingDeferred"});
  std::vector<std::int64_t> others;
  // Each of these holds an item not yet started, so only the batch's own status can keep it out of
  // the result.
  for (const char* status : {"completed", "failed", "inProgress"}) {
    others.push_back(batch(status));
    items(others.back(), {"notStarted"});
  }
  // Its first item written has a larger id than the second; the smallest
  // id of all is finished.
  const auto waiting = batch("notStarted");
  // The ids are given by hand to separate the order of writing from the order of ids. Item 50 is
  // finished and 60 was written first, so the answer must be 55, whose status "processing" counts
  // as unfinished.
  database.write([&](Connection& c) {
    for (auto [id, status] : std::vector<std::pair<int, const char*>>{{60, "notStarted"}, {55, "processing"},
                                                                     {50, "processed"}})
      c.execute("INSERT INTO importItems (id, importBatchId, contentType, status) VALUES (?, ?, 'public.jpeg', ?)", id,
                waiting, status);
  });
  const auto firstOf = [&](std::int64_t id) {
    return database.read([&](Connection& c) {
      return *c.fetchOne<std::int64_t>("SELECT min(id) FROM importItems WHERE importBatchId = ?", id);
    });
  };
  // In the deferred batch the first item is processed and the second deferred, hence the smallest
  // id plus one.
  EXPECT_EQ(unfinished(), (std::vector<UnfinishedImportItem>{{deferred, firstOf(deferred) + 1},
                                                               {waiting, 55}}))
      << "no row for a batch all finished, none of other statuses";
  EXPECT_TRUE(unfinished(2).empty()) << "another project's";
}

// The request column is valid JSON of a kind that does not exist. The whole fetch throws; the row
// is not dropped silently.
TEST_F(ImportBatchRowsTest, ARowThatDoesNotDecodeFailsTheFetch) {
  batch("processing", R"({"noSuchKind":{}})");
  EXPECT_ANY_THROW(rows());
}

}  // namespace
}  // namespace pelora

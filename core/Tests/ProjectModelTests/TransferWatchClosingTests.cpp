/*
 * Checks how ImportBatch ends open transfer watches. Each test stores watches through the fixture,
 * calls closeWatch or closeWatches with the clock fixed at kNow, and reads the end back from the
 * stored request. closeWatch names the run whose watches end; closeWatches names the runs to keep
 * and ends the open watches of the others.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "ProjectDatabaseTest.h"

namespace pelora {
namespace {

const UUID kRunR = UUID::fromInteger(1);
const UUID kRunS = UUID::fromInteger(2);
const Date kNow = Date(700000000);

class TransferWatchClosing : public ProjectDatabaseTest {
 protected:
  TransferWatchClosing() { insertProject(); }

  std::int64_t watch(const UUID& run, double offset = 0, std::optional<ArrivalTime> end = std::nullopt) {
    TransferWatchRequest request{.runId = run, .folder = URL::fileURL("/media/u/Card/DCIM", true),
                                 .arrivedAfter = ArrivalTime{.date = Date(600000000), .offsetFromLocal = offset},
                                 .arrivedBefore = end};
    return insert(*connection, ImportBatch::Draft{.projectId = 1, .request = request});
  }
  // The id must belong to a stored transfer watch, since both the row and the kind of its request
  // are taken for granted.
  std::optional<ArrivalTime> endOf(std::int64_t id) {
    auto batch = findByKey<ImportBatch>(*connection, id);
    return batch->request.as<TransferWatchRequest>()->arrivedBefore;
  }
  template <class Body>
  void atNow(Body&& body) {
    withDependencies([](DependencyValues& values) { values.set<DateGenerator>(DateGenerator::constant(kNow)); },
                     [&] { body(*connection); });
  }
  std::int64_t totalChanges() { return *connection->fetchOne<std::int64_t>("SELECT total_changes()"); }
};

TEST_F(TransferWatchClosing, ClosingARunEndsItsOpenWatchesOnly) {
  auto a = watch(kRunR), b = watch(kRunR), other = watch(kRunS);
  auto closed = watch(kRunR, 0, ArrivalTime{.date = Date(650000000), .offsetFromLocal = 0});
  auto before = totalChanges();
  atNow([&](Connection& c) { ImportBatch::closeWatch(c, kRunR); });
  // SQLite's total_changes() runs up over the life of the connection, so the difference is the
  // rows this close wrote: a and b, with neither the closed watch nor the one of kRunS touched.
  EXPECT_EQ(totalChanges() - before, 2);
  EXPECT_EQ(endOf(a), (ArrivalTime{.date = Date(kNow.secondsSinceReferenceDate + 2), .offsetFromLocal = 0}));
  EXPECT_TRUE(endOf(b));
  EXPECT_FALSE(endOf(other));
  EXPECT_EQ(endOf(closed)->date, Date(650000000)) << "a closed watch keeps its end";
}

TEST_F(TransferWatchClosing, KeepingRunIds) {
  auto r = watch(kRunR), s = watch(kRunS);
  auto before = totalChanges();
  atNow([&](Connection& c) { ImportBatch::closeWatches(c, std::set<UUID>{kRunR, kRunS}); });
  EXPECT_EQ(totalChanges(), before) << "every open run kept: nothing written";
  atNow([&](Connection& c) { ImportBatch::closeWatches(c, std::set<UUID>{}); });
  EXPECT_TRUE(endOf(r));
  EXPECT_TRUE(endOf(s));
}

TEST_F(TransferWatchClosing, TheEndLiesOnTheVolumesClock) {
  auto id = watch(kRunR, -3600);
  atNow([&](Connection& c) { ImportBatch::closeWatch(c, kRunR); });
  // The end is now plus 2 seconds, moved by the watch's own offset: 700000002 - 3600 = 699996402.
  EXPECT_EQ(endOf(id), (ArrivalTime{.date = Date(kNow.secondsSinceReferenceDate + 2 - 3600), .offsetFromLocal = -3600}));
}

TEST_F(TransferWatchClosing, ADamagedRequestOfAnotherKindDoesNotStopTheClose) {
  auto id = watch(kRunR);
  // Raw SQL stores JSON that has not gone through the request's encoder. Its kind is files, so the
  // close must get past this row and still end the watch.
  connection->execute(R"(INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{"files": {"_0": 7}}'))");
  atNow([&](Connection& c) { ImportBatch::closeWatches(c, std::set<UUID>{}); });
  EXPECT_TRUE(endOf(id));

  connection->execute(R"(INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{"transferWatch": {"_0": 7}}'))");
  EXPECT_ANY_THROW(atNow([&](Connection& c) { ImportBatch::closeWatches(c, std::set<UUID>{}); }))
      << "a damaged transfer watch still fails with its decoding error";
}

}  // namespace
}  // namespace pelora

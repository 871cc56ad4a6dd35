#include "Database/Observation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <latch>
#include <thread>
#include <mutex>
#include <optional>
#include <vector>

#include "Clocks/Scheduler.h"
#include "Dependencies/BuiltinDependencies.h"
#include "IssueReporting/IssueReporting.h"
#include "TestSupport/HeldWorkers.h"
#include "TestSupport/ManualQueue.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

using ::testing::ElementsAre;
using testing::ManualQueue;

struct CountRequest {
  using Value = int;
  std::string table;
  std::shared_ptr<std::atomic<int>> fetches;

  int fetch(Connection& connection) const {
    ++*fetches;
    return *connection.fetchOne<int>("SELECT count(*) FROM " + table);
  }
  friend bool operator==(const CountRequest& a, const CountRequest& b) { return a.table == b.table; }
};

}  // namespace
}  // namespace pelora

template <>
struct std::hash<pelora::CountRequest> {
  std::size_t operator()(const pelora::CountRequest& request) const noexcept {
    return std::hash<std::string>{}(request.table);
  }
};

namespace pelora {
namespace {

// Observation with both the fetch threads and the main queue run by hand.
class ObservationTest : public ::testing::TestWithParam<bool> {
 protected:
  ObservationTest() {
    DatabaseConfiguration configuration;
    configuration.observationExecutor = background.poster();
    auto path = (directory_.path() / "db.sqlite").string();
    database = GetParam() ? Database::openPool(path, configuration)
                          : Database::inMemory(configuration);
    database.write([](Connection& c) {
      c.executeScript(
          "CREATE TABLE t (id INTEGER PRIMARY KEY, a);"
          "CREATE TABLE other (a);"
          "CREATE TABLE importedLuts (a);"
          "CREATE VIEW bigOnes AS SELECT a FROM t WHERE a > 10;");
    });
  }

  // Runs fetches and deliveries until nothing is left to run.
  void settle() {
    while (background.runAll() + main.runAll() > 0) {
    }
  }

  // Observes the row count of `table`, counting fetches.
  ObservationToken observeCount(const std::string& table, std::vector<int>& values,
                                bool removeDuplicates = false) {
    ValueObservation<int> observation([this, table](Connection& c) {
      ++fetches;
      return *c.fetchOne<int>("SELECT count(*) FROM " + table);
    });
    if (removeDuplicates) observation = observation.removingDuplicates();
    return observation.start(database, main.poster(), [&values](const int& n) { values.push_back(n); });
  }

  void write(const std::string& sql) {
    database.write([&](Connection& c) { c.executeScript(sql); });
  }

  testing::TemporaryDirectory directory_;
  ManualQueue background;
  ManualQueue main;
  Database database = Database::inMemory();
  int fetches = 0;
};

INSTANTIATE_TEST_SUITE_P(PoolAndSingle, ObservationTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Pool" : "Single"; });

TEST_P(ObservationTest, DeliversAtOnceThenOnceAfterAMultiStatementWrite) {
  std::vector<int> values;
  auto token = observeCount("t", values);
  settle();
  EXPECT_THAT(values, ElementsAre(0));
  database.write([](Connection& c) {
    c.execute("INSERT INTO t (a) VALUES (1)");
    c.execute("INSERT INTO t (a) VALUES (2)");
    c.execute("UPDATE t SET a = a + 1");
    c.execute("INSERT INTO other VALUES (3)");
  });
  settle();
  EXPECT_THAT(values, ElementsAre(0, 2));
  EXPECT_EQ(fetches, 2);
}

TEST_P(ObservationTest, IgnoresWritesToOtherTablesAndRolledBackWrites) {
  std::vector<int> values;
  auto token = observeCount("t", values);
  settle();
  write("INSERT INTO other VALUES (1)");
  EXPECT_THROW(database.write([](Connection& c) {
    c.execute("INSERT INTO t (a) VALUES (1)");
    throw std::runtime_error("abandon");
  }),
               std::runtime_error);
  settle();
  EXPECT_EQ(fetches, 1);
  EXPECT_THAT(values, ElementsAre(0));
}

TEST_P(ObservationTest, SeesBareDeletesTriggerChangesAndCascades) {
  write(
      "CREATE TABLE parents (id INTEGER PRIMARY KEY);"
      "CREATE TABLE children (parentId REFERENCES parents ON DELETE CASCADE);"
      "CREATE TRIGGER copyOther AFTER INSERT ON other BEGIN INSERT INTO t (a) VALUES (NEW.a); END;"
      "INSERT INTO t (a) VALUES (1), (2);"
      "INSERT INTO parents VALUES (1); INSERT INTO children VALUES (1);");
  std::vector<int> counts;
  std::vector<int> childCounts;
  auto token = observeCount("t", counts);
  auto childToken = observeCount("children", childCounts);
  settle();

  write("DELETE FROM t");
  settle();
  write("INSERT INTO other VALUES (5)");  // the trigger writes t
  settle();
  write("DELETE FROM parents");  // cascades to children
  settle();
  EXPECT_THAT(counts, ElementsAre(2, 0, 1));
  EXPECT_THAT(childCounts, ElementsAre(1, 0));
}

TEST_P(ObservationTest, ComparesTableNamesWithoutCaseOrSchema) {
  std::vector<int> values;
  std::vector<int> upper;
  auto token = observeCount("importedLuts", values);
  auto upperToken = observeCount("IMPORTEDLUTS", upper);
  settle();
  write("INSERT INTO importedLUTs VALUES (1)");
  settle();
  write("INSERT INTO main.ImportedLuts VALUES (2)");
  settle();
  EXPECT_THAT(values, ElementsAre(0, 1, 2));
  EXPECT_THAT(upper, ElementsAre(0, 1, 2));
}

TEST_P(ObservationTest, FollowsTablesReadThroughViews) {
  std::vector<int> values;
  auto token = observeCount("bigOnes", values);
  settle();
  write("INSERT INTO t (a) VALUES (50)");
  settle();
  EXPECT_THAT(values, ElementsAre(0, 1));
}

TEST_P(ObservationTest, FollowsAViewRedefinedAfterTheObservationStarted) {
  std::vector<int> values;
  auto token = observeCount("bigOnes", values);
  settle();
  write("DROP VIEW bigOnes; CREATE VIEW bigOnes AS SELECT a FROM other;");
  write("INSERT INTO t (a) VALUES (50)");  // still watched until the next fetch
  settle();
  write("INSERT INTO other VALUES (1)");
  settle();
  EXPECT_THAT(values, ElementsAre(0, 0, 1));
  write("INSERT INTO t (a) VALUES (60)");
  settle();
  EXPECT_EQ(fetches, 3);
}

TEST_P(ObservationTest, DeliversOnlyTheNewestValue) {
  std::vector<int> values;
  auto token = observeCount("t", values);
  settle();
  for (int i = 0; i < 3; ++i) {
    write("INSERT INTO t (a) VALUES (1)");
    background.runAll();  // fetched, not yet delivered
  }
  EXPECT_EQ(main.pendingCount(), 1u);
  main.runAll();
  EXPECT_THAT(values, ElementsAre(0, 3));
  EXPECT_EQ(fetches, 4);
}

TEST_P(ObservationTest, CoalescesCommitsMadeBeforeAFetchRuns) {
  std::vector<int> values;
  auto token = observeCount("t", values);
  settle();
  write("INSERT INTO t (a) VALUES (1)");
  write("INSERT INTO t (a) VALUES (2)");
  settle();
  EXPECT_EQ(fetches, 2);
  EXPECT_THAT(values, ElementsAre(0, 2));
}

TEST_P(ObservationTest, RemovesConsecutiveDuplicatesWhenAsked) {
  std::vector<int> values;
  auto token = observeCount("t", values, /*removeDuplicates=*/true);
  settle();
  write("INSERT INTO t (a) VALUES (1)");
  settle();
  write("UPDATE t SET a = 2");  // same count
  settle();
  write("INSERT INTO t (a) VALUES (3)");
  settle();
  EXPECT_EQ(fetches, 4);
  EXPECT_THAT(values, ElementsAre(0, 1, 2));
}

TEST_P(ObservationTest, FetchesAgainAfterACommitDuringAFetch) {
  std::vector<int> values;
  bool first = true;
  auto token = ValueObservation<int>([&](Connection& c) {
                 int n = *c.fetchOne<int>("SELECT count(*) FROM t");
                 if (std::exchange(first, false) && GetParam()) {
                   // Commits after this read's snapshot was taken.
                   database.write([](Connection& w) { w.execute("INSERT INTO t (a) VALUES (1)"); });
                 }
                 return n;
               }).start(database, main.poster(), [&](const int& n) { values.push_back(n); });
  settle();
  if (GetParam()) {
    EXPECT_THAT(values, ElementsAre(1));  // 0 was replaced before delivery
  } else {
    EXPECT_THAT(values, ElementsAre(0));
  }
}

// One commit that changes what twenty observations read wakes them all: they
// fetch in a few jobs that share read transactions (one fewer than the
// pool's readers, one for a single connection), not in one job per
// observation each waiting for a reader. Each still delivers every commit's
// value, also one made while the shared fetches run.
TEST_P(ObservationTest, ObservationsWokenByOneCommitShareTheirReads) {
  constexpr int observations = 20;
  std::vector<std::vector<int>> values(observations);
  std::vector<ObservationToken> tokens;
  for (auto& each : values) tokens.push_back(observeCount("t", each));
  settle();
  const std::size_t jobLimit = GetParam() ? DatabaseConfiguration{}.maximumReaderCount - 1 : 1;
  for (int round = 1; round <= 3; ++round) {
    write("INSERT INTO t (a) VALUES (1)");
    EXPECT_LE(background.pendingCount(), jobLimit);
    EXPECT_GE(background.pendingCount(), 1u);
    // One shared fetch job runs; a commit lands before the others do.
    background.runOne();
    write("INSERT INTO t (a) VALUES (2)");
    settle();
    for (const auto& each : values) EXPECT_EQ(each.back(), 2 * round) << "round " << round;
  }
  EXPECT_LE(fetches, observations * 7);
}

// The observations one commit wakes share a fetch job (the pool has one
// reader beside the writer's), and one of them is slow: one whose fetch
// takes the bound ends the shared transaction, and one whose last fetch
// took it does not join a transaction that holds another's value. Either
// way the value fetched before the slow one is already on its way to the
// main queue when the fetch after it runs, instead of waiting for the slow
// one to end.
TEST(ObservationSharedReads, AValueDoesNotWaitForASlowFetchOfTheSameCommit) {
  // Takes at least the bound, on the fetching thread.
  const auto takeTheBound = [] {
    const auto until = std::chrono::steady_clock::now() + detail::ObservationCore::sharedReadBound;
    while (std::chrono::steady_clock::now() < until) {
    }
  };
  struct Case {
    const char* name;
    bool slowNow;  // the slow fetch is the one after the commit, not the one before it
  };
  for (const Case& c : {Case{"a fetch that takes the bound", true}, Case{"a fetch that took it last time", false}}) {
    SCOPED_TRACE(c.name);
    testing::TemporaryDirectory directory;
    ManualQueue background;
    ManualQueue main;
    DatabaseConfiguration configuration;
    configuration.observationExecutor = background.poster();
    configuration.maximumReaderCount = 2;
    auto database = Database::openPool((directory.path() / "db.sqlite").string(), configuration);
    database.write([](Connection& c) { c.execute("CREATE TABLE t (a)"); });
    bool committed = false;
    // The values on their way to the main queue when the later of the two
    // fetches of the commit ran.
    std::optional<std::size_t> postedBeforeTheLater;
    const auto count = [](Connection& connection) { return *connection.fetchOne<int>("SELECT count(*) FROM t"); };
    std::vector<int> slowValues;
    std::vector<int> otherValues;
    const auto observeSlow = [&] {
      return ValueObservation<int>([&](Connection& connection) {
               if (committed == c.slowNow) takeTheBound();
               if (committed && !c.slowNow) postedBeforeTheLater = main.pendingCount();
               return count(connection);
             }).start(database, main.poster(), [&](const int& n) { slowValues.push_back(n); });
    };
    const auto observeOther = [&] {
      return ValueObservation<int>([&](Connection& connection) {
               if (committed && c.slowNow) postedBeforeTheLater = main.pendingCount();
               return count(connection);
             }).start(database, main.poster(), [&](const int& n) { otherValues.push_back(n); });
    };
    // The one that fetches later starts later: the commit's job takes them
    // in that order.
    std::vector<ObservationToken> tokens;
    if (c.slowNow) {
      tokens.push_back(observeSlow());
      tokens.push_back(observeOther());
    } else {
      tokens.push_back(observeOther());
      tokens.push_back(observeSlow());
    }
    while (background.runAll() + main.runAll() > 0) {
    }
    committed = true;
    database.write([](Connection& connection) { connection.execute("INSERT INTO t VALUES (1)"); });
    ASSERT_EQ(background.pendingCount(), 1u) << "one fetch job for both";
    background.runOne();
    ASSERT_TRUE(postedBeforeTheLater.has_value());
    EXPECT_EQ(*postedBeforeTheLater, 1u) << "the earlier value waited for the later fetch";
    while (background.runAll() + main.runAll() > 0) {
    }
    EXPECT_EQ(slowValues, (std::vector<int>{0, 1}));
    EXPECT_EQ(otherValues, (std::vector<int>{0, 1}));
  }
}

// Two fetch jobs for three observations one commit wakes, the first of
// them slow (it waits here until the second's value is on its way): the
// observations queued behind the slow one are fetched by the other job, not
// left behind it in the first job's share.
TEST(ObservationSharedReads, ObservationsQueuedBehindASlowFetchGoToAnotherJob) {
  testing::TemporaryDirectory directory;
  ManualQueue background;
  ManualQueue main;
  DatabaseConfiguration configuration;
  configuration.observationExecutor = background.poster();
  configuration.maximumReaderCount = 3;  // two fetch jobs
  auto database = Database::openPool((directory.path() / "db.sqlite").string(), configuration);
  database.write([](Connection& c) { c.execute("CREATE TABLE t (a)"); });
  std::atomic<bool> committed{false};
  std::mutex mutex;
  std::condition_variable changed;
  bool slowStarted = false;
  const auto count = [](Connection& connection) { return *connection.fetchOne<int>("SELECT count(*) FROM t"); };
  std::vector<int> slow;
  std::vector<int> second;
  std::vector<int> third;
  std::vector<ObservationToken> tokens;
  tokens.push_back(ValueObservation<int>([&](Connection& connection) {
                     if (committed) {
                       std::unique_lock lock(mutex);
                       slowStarted = true;
                       changed.notify_all();
                       // Until the second value is on its way (a deadlock guard, not a timing).
                       changed.wait_for(lock, std::chrono::minutes(2), [&] { return main.pendingCount() >= 2; });
                     }
                     return count(connection);
                   }).start(database, main.poster(), [&](const int& n) { slow.push_back(n); }));
  tokens.push_back(ValueObservation<int>(count).start(database, main.poster(),
                                                      [&](const int& n) { second.push_back(n); }));
  tokens.push_back(ValueObservation<int>(count).start(database, main.poster(),
                                                      [&](const int& n) { third.push_back(n); }));
  while (background.runAll() + main.runAll() > 0) {
  }
  committed = true;
  database.write([](Connection& connection) { connection.execute("INSERT INTO t VALUES (1)"); });
  ASSERT_EQ(background.pendingCount(), 2u);
  std::thread first([&] { background.runOne(); });
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::minutes(2), [&] { return slowStarted; }));
  }
  background.runOne();
  {
    // The other job's values, whatever the slow one does: the wait above
    // ends at once once they are posted.
    std::lock_guard lock(mutex);
    EXPECT_EQ(main.pendingCount(), 2u) << "the other observations waited behind the slow one";
    changed.notify_all();
  }
  first.join();
  while (background.runAll() + main.runAll() > 0) {
  }
  EXPECT_EQ(slow, (std::vector<int>{0, 1}));
  EXPECT_EQ(second, (std::vector<int>{0, 1}));
  EXPECT_EQ(third, (std::vector<int>{0, 1}));
}

TEST_P(ObservationTest, StopsWhenCancelled) {
  std::vector<int> values;
  auto token = observeCount("t", values);
  settle();
  write("INSERT INTO t (a) VALUES (1)");
  background.runAll();
  token.cancel();  // a fetched value waits on the main queue
  write("INSERT INTO t (a) VALUES (2)");
  settle();
  EXPECT_THAT(values, ElementsAre(0));
  EXPECT_EQ(fetches, 2);
}

TEST_P(ObservationTest, DeliversErrorsAndGoesOn) {
  std::vector<int> values;
  std::vector<std::string> errors;
  auto token = ValueObservation<int>([](Connection& c) {
                 int n = *c.fetchOne<int>("SELECT count(*) FROM t");
                 if (n == 1) throw std::runtime_error("one is bad");
                 return n;
               }).start(database, main.poster(), [&](const int& n) { values.push_back(n); },
                        [&](std::exception_ptr error) {
                          try {
                            std::rethrow_exception(error);
                          } catch (const std::exception& e) {
                            errors.push_back(e.what());
                          }
                        });
  settle();
  write("INSERT INTO t (a) VALUES (1)");
  settle();
  write("INSERT INTO t (a) VALUES (2)");
  settle();
  EXPECT_THAT(values, ElementsAre(0, 2));
  EXPECT_THAT(errors, ElementsAre("one is bad"));
}

TEST_P(ObservationTest, ImmediateSchedulingDeliversBeforeStartReturns) {
  std::vector<int> values;
  auto token = ValueObservation<int>([](Connection& c) {
                 return *c.fetchOne<int>("SELECT count(*) FROM t");
               }).start(database, main.poster(), [&](const int& n) { values.push_back(n); }, {},
                        ObservationScheduling::immediate);
  EXPECT_THAT(values, ElementsAre(0));
  EXPECT_EQ(background.pendingCount() + main.pendingCount(), 0u);
  write("INSERT INTO t (a) VALUES (1)");
  settle();
  EXPECT_THAT(values, ElementsAre(0, 1));
}

TEST_P(ObservationTest, EqualRequestsShareOneObservation) {
  auto fetches = std::make_shared<std::atomic<int>>(0);
  CountRequest request{"t", fetches};
  std::vector<int> first;
  std::vector<int> second;
  std::vector<int> others;
  auto firstToken = observeShared(database, request, main.poster(),
                                  [&](const int& n) { first.push_back(n); });
  auto secondToken = observeShared(database, CountRequest{"t", fetches}, main.poster(),
                                   [&](const int& n) { second.push_back(n); });
  auto otherToken = observeShared(database, CountRequest{"other", fetches}, main.poster(),
                                  [&](const int& n) { others.push_back(n); });
  settle();
  EXPECT_EQ(*fetches, 2);  // one per distinct request
  write("INSERT INTO t (a) VALUES (1)");
  settle();
  EXPECT_EQ(*fetches, 3);
  EXPECT_THAT(first, ElementsAre(0, 1));
  EXPECT_THAT(second, ElementsAre(0, 1));
  EXPECT_THAT(others, ElementsAre(0));

  // A late subscriber starts from the value already fetched.
  std::vector<int> late;
  auto lateToken = observeShared(database, request, main.poster(),
                                 [&](const int& n) { late.push_back(n); });
  settle();
  EXPECT_EQ(*fetches, 3);
  EXPECT_THAT(late, ElementsAre(1));

  // Equal values are not delivered twice.
  write("UPDATE t SET a = 5");
  settle();
  EXPECT_THAT(first, ElementsAre(0, 1));

  firstToken.cancel();
  secondToken.cancel();
  lateToken.cancel();
  int before = *fetches;
  write("INSERT INTO t (a) VALUES (2)");
  settle();
  EXPECT_EQ(*fetches, before);  // the shared observation ended with its subscribers

  std::vector<int> again;
  auto againToken = observeShared(database, request, main.poster(),
                                  [&](const int& n) { again.push_back(n); });
  settle();
  EXPECT_THAT(again, ElementsAre(2));
}

TEST_P(ObservationTest, DeliversOnTheMainQueueDependency) {
  auto mainQueue = std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>());
  ASSERT_TRUE(mainQueue);
  std::vector<int> values;
  auto token = ValueObservation<int>([](Connection& c) {
                 return *c.fetchOne<int>("SELECT count(*) FROM t");
               }).startOnMainQueue(database, [&](const int& n) { values.push_back(n); });
  background.runAll();
  EXPECT_THAT(values, ElementsAre());
  mainQueue->run();
  EXPECT_THAT(values, ElementsAre(0));
}

// The task pool and a delivery queue that runs at once.
TEST(ObservationThreads, FollowsConcurrentWritesToTheLastValue) {
  testing::TemporaryDirectory directory;
  auto database = Database::openPool((directory.path() / "db.sqlite").string());
  database.write([](Connection& c) { c.execute("CREATE TABLE t (a)"); });
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<int> values;
  auto token = ValueObservation<int>([](Connection& c) {
                 return *c.fetchOne<int>("SELECT count(*) FROM t");
               })
                   .removingDuplicates()
                   .start(database, [](std::function<void()> deliver) { deliver(); },
                          [&](const int& n) {
                            std::lock_guard lock(mutex);
                            values.push_back(n);
                            changed.notify_all();
                          });
  constexpr int writes = 200;
  for (int i = 0; i < writes; ++i) {
    database.asyncWrite([](Connection& c) { c.execute("INSERT INTO t VALUES (1)"); });
  }
  std::unique_lock lock(mutex);
  bool reached = changed.wait_for(lock, std::chrono::seconds(20), [&] {
    return !values.empty() && values.back() == writes;
  });
  ASSERT_TRUE(reached) << "last value " << (values.empty() ? -1 : values.back());
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
  EXPECT_EQ(std::adjacent_find(values.begin(), values.end()), values.end());
}

// Every worker of the task pool waits (an import's streams, groups and
// sleeps) and no thread can start: a commit's fetch for an observer still
// runs, on the thread the pool keeps for such work, and what the window
// follows changes.
TEST(ObservationThreads, DeliversWhileEveryWorkerWaitsAndNoThreadCanStart) {
  testing::TemporaryDirectory directory;
  auto database = Database::openPool((directory.path() / "db.sqlite").string());
  database.write([](Connection& c) { c.execute("CREATE TABLE t (a)"); });
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<int> values;
  auto token = ValueObservation<int>([](Connection& c) { return *c.fetchOne<int>("SELECT count(*) FROM t"); })
                   .start(database, [](std::function<void()> deliver) { deliver(); },
                          [&](const int& n) {
                            std::lock_guard lock(mutex);
                            values.push_back(n);
                            changed.notify_all();
                          });
  // Deadlock guards, not timings.
  const auto reaches = [&](int count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::minutes(2), [&] { return !values.empty() && values.back() == count; });
  };
  ASSERT_TRUE(reaches(0));
  ExpectedIssues refusal("refused to start another thread");
  testing::HeldWorkers held(testing::HeldWorkers::Refusals::byTheTest);
  ASSERT_TRUE(held.holds());
  database.write([](Connection& c) { c.execute("INSERT INTO t VALUES (1)"); });
  EXPECT_TRUE(reaches(1));
}

// The last handle goes while a re-fetch is in flight on the task pool: the
// queued writes still run (one of them lets the fetch end), every connection
// closes before the handle's destructor returns, and the observation ends.
TEST(ObservationThreads, TheLastHandleClosesTheDatabaseWhileAFetchIsInFlight) {
  testing::TemporaryDirectory directory;
  auto path = (directory.path() / "db.sqlite").string();
  constexpr int writes = 50;
  ManualQueue main;
  std::vector<int> values;
  std::atomic<int> fetches = 0, completed = 0;
  std::latch refetchStarted(1), refetchMayEnd(1);
  ObservationToken token;
  {
    auto database = Database::openPool(path);
    database.write([](Connection& c) { c.execute("CREATE TABLE t (a)"); });
    token = ValueObservation<int>([&](Connection& c) {
              if (++fetches == 2) {
                refetchStarted.count_down();
                refetchMayEnd.wait();
              }
              return *c.fetchOne<int>("SELECT count(*) FROM t");
            }).start(database, main.poster(), [&](const int& n) { values.push_back(n); }, {},
                     ObservationScheduling::immediate);
    database.write([](Connection& c) { c.execute("INSERT INTO t VALUES (1)"); });
    refetchStarted.wait();
    for (int i = 0; i < writes; ++i) {
      database.asyncWrite([](Connection& c) { c.execute("INSERT INTO t VALUES (1)"); },
                          [&](std::exception_ptr) {
                            if (++completed == writes) refetchMayEnd.count_down();
                          });
    }
  }
  EXPECT_EQ(completed.load(), writes);
  EXPECT_FALSE(std::filesystem::exists(path + "-wal")) << "a connection is still open";
  main.runAll();  // the value the interrupted fetch found is not delivered
  EXPECT_THAT(values, ElementsAre(0));
  EXPECT_EQ(Connection::open(path)->fetchOne<int>("SELECT count(*) FROM t"), writes + 1);
}

// Twenty observations on the task pool follow writes from several threads
// to the last value, each in order.
TEST(ObservationThreads, ManyObservationsFollowConcurrentWritesToTheLastValue) {
  testing::TemporaryDirectory directory;
  auto database = Database::openPool((directory.path() / "db.sqlite").string());
  database.write([](Connection& c) { c.execute("CREATE TABLE t (a)"); });
  constexpr int observations = 20, writers = 4, writesEach = 50;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::vector<int>> values(observations);
  std::vector<ObservationToken> tokens;
  for (auto& each : values) {
    tokens.push_back(ValueObservation<int>([](Connection& c) { return *c.fetchOne<int>("SELECT count(*) FROM t"); })
                         .start(database, [](std::function<void()> deliver) { deliver(); },
                                [&](const int& n) {
                                  std::lock_guard lock(mutex);
                                  each.push_back(n);
                                  changed.notify_all();
                                }));
  }
  std::vector<std::thread> threads;
  for (int w = 0; w < writers; ++w) {
    threads.emplace_back([&] {
      for (int i = 0; i < writesEach; ++i)
        database.write([](Connection& c) { c.execute("INSERT INTO t VALUES (1)"); });
    });
  }
  for (auto& thread : threads) thread.join();
  std::unique_lock lock(mutex);
  const bool reached = changed.wait_for(lock, std::chrono::seconds(30), [&] {
    return std::all_of(values.begin(), values.end(),
                       [](const auto& each) { return !each.empty() && each.back() == writers * writesEach; });
  });
  ASSERT_TRUE(reached);
  for (const auto& each : values) EXPECT_TRUE(std::is_sorted(each.begin(), each.end()));
}

// Values handed over on two threads to a queue that runs each closure at
// once, on the thread that hands it over (as shared observations and the
// settings' observers deliver): the newer one waits while the older one is
// still being handled, so the consumer sees them in order and the newer
// last.
TEST(ObservationMailbox, AValueHandedOverWhileAnOlderOneIsHandledComesAfterIt) {
  std::mutex mutex;
  std::vector<int> seen;
  std::atomic<bool> handlingFirst = false, secondHandedOver = false;
  auto mailbox = std::make_shared<detail::Mailbox<int>>(
      [](std::function<void()> deliver) { deliver(); },
      [&](int&& value) {
        if (value == 1) {
          handlingFirst = true;
          while (!secondHandedOver) std::this_thread::yield();
          // Time for the other thread to deliver, were it let through.
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::lock_guard lock(mutex);
        seen.push_back(value);
      },
      nullptr);
  std::thread first([&] { mailbox->put(1, 1); });
  while (!handlingFirst) std::this_thread::yield();
  std::thread second([&] {
    secondHandedOver = true;
    mailbox->put(2, 2);
  });
  first.join();
  second.join();
  EXPECT_THAT(seen, ElementsAre(1, 2));
}

// A database that outlives its test's queue (held by work finishing on
// another thread) may still post to it: the job is dropped, with its
// captures, and nothing touches the queue that is gone.
TEST(ManualQueueTest, APosterThatOutlivesItsQueueDropsWhatItIsHanded) {
  std::function<void(std::function<void()>)> post;
  auto captured = std::make_shared<int>(0);
  {
    ManualQueue queue;
    post = queue.poster();
    post([captured] { ++*captured; });
    EXPECT_EQ(queue.pendingCount(), 1u);
  }
  EXPECT_EQ(captured.use_count(), 1) << "the queue's jobs went with it";
  bool ran = false;
  post([&ran, captured] { ran = true; });
  EXPECT_FALSE(ran);
  EXPECT_EQ(captured.use_count(), 1);
  EXPECT_EQ(*captured, 0);
}

}  // namespace
}  // namespace pelora

/*
 * Follows a SharedFetch field from a database write to the value its readers see. The fixture
 * holds both halves of that path in queues: a write queues a re-fetch on `background`, and the
 * fetched result then waits on the main queue until the test advances it. Tests step the two
 * separately to look in between, or call settle() for both. The later fixture runs re-fetches
 * inside the write instead, so that a TestStore can assert the new value as part of the step that
 * caused it.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "Database/DatabaseError.h"
#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStoreTesting/TestStore.h"
#include "SharedFetch/SharedFetch.h"
#include "TestSupport/ManualQueue.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

// The number of rows of a table, as a request object.
struct RowCount {
  std::string table;
  // count(*) gives one row even for an empty table, so the optional is dereferenced unchecked and
  // an empty table counts as 0.
  int fetch(Connection& connection) const { return *connection.fetchOne<int>("SELECT count(*) FROM " + table); }
};

// Fetches run when the test lets them (`background`); results arrive on the
// test's main queue.
class SharedFetchTest : public ::testing::Test {
 protected:
  // The executor has to be in the configuration before the pool opens, as it is handed over there.
  // The assignment replaces the in-memory database the member starts with.
  SharedFetchTest() {
    DatabaseConfiguration configuration;
    configuration.observationExecutor = background.poster();
    database = Database::openPool((directory.path() / "project.sqlite").string(), configuration);
    database.write([](Connection& c) { c.executeScript("CREATE TABLE photos (a); CREATE TABLE folders (a);"); });
  }

  void insert(const std::string& table, int rows = 1) {
    database.write([&](Connection& c) {
      for (int i = 0; i < rows; ++i) c.executeScript("INSERT INTO " + table + " VALUES (1)");
    });
  }
  void runFetches() { background.runAll(); }
  void runMainQueue() { mainQueue->advance(); }
  // The order matters: a fetch run in the first step puts its result on the main queue, which the
  // second step then delivers. The other way round, the result would still be waiting.
  void settle() {
    runFetches();
    runMainQueue();
  }

  // Declared first and so destroyed last: the database goes before the directory that holds its
  // file, and before the queue its executor posts to.
  testing::TemporaryDirectory directory;
  testing::ManualQueue background;
  std::shared_ptr<TestScheduler> mainQueue = std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>());
  Database database = Database::inMemory();
};

TEST_F(SharedFetchTest, HoldsTheGivenValueUntilTheFirstResultThenEachResultOnTheMainQueue) {
  insert("photos", 2);
  // -1 can't be a row count, so reading it proves that no result has arrived yet. The optional
  // lets the test destroy this copy while the other lives on.
  std::optional<SharedFetch<int>> count(std::in_place, -1, RowCount{"photos"}, database);
  SharedFetch<int> copy = *count;
  EXPECT_EQ(count->get(), -1);
  runFetches();
  EXPECT_EQ(count->get(), -1) << "results wait for the main queue";
  runMainQueue();
  EXPECT_EQ(count->get(), 2);

  insert("photos");
  runFetches();
  EXPECT_EQ(copy.get(), 2);
  runMainQueue();
  EXPECT_EQ(copy.get(), 3);

  // The observation ends with the last copy.
  count.reset();
  insert("photos");
  settle();
  EXPECT_EQ(copy.get(), 4);
  // Overwriting the last copy ends the observation, so the next insert queues no fetch at all.
  copy = SharedFetch<int>(0);
  insert("photos");
  EXPECT_EQ(background.pendingCount(), 0u);
}

TEST_F(SharedFetchTest, LoadReturnsWithTheFirstValueAndReplacesTheEarlierRequest) {
  insert("photos", 3);
  SharedFetch<int> count(-1);
  EXPECT_EQ(background.pendingCount(), 0u) << "no request, no fetch";
  // Nothing is run between load and the check: the first value, 0 for the empty table, is there
  // when load returns.
  count.load(RowCount{"folders"}, database);
  EXPECT_EQ(count.get(), 0);

  // A result of the replaced request already on its way is dropped.
  insert("folders");
  // Leaves the folders result, 1, waiting on the main queue while the next load puts 3 in the
  // field. Delivering it afterwards must not turn the 3 into 1.
  runFetches();
  auto values = DependencyValues::current();
  values.set<DefaultDatabaseKey>(database);
  // With no database argument, load takes the one the current dependencies name as default.
  withDependencies(values, [&] { count.load([](Connection& c) { return RowCount{"photos"}.fetch(c); }); });
  EXPECT_EQ(count.get(), 3);
  runMainQueue();
  EXPECT_EQ(count.get(), 3);
  insert("folders");
  settle();
  EXPECT_EQ(count.get(), 3);
  insert("photos");
  settle();
  EXPECT_EQ(count.get(), 4);
}

TEST_F(SharedFetchTest, AFailingFetchKeepsTheFieldsValueWithOneIssue) {
  std::atomic<bool> failing = false;
  FetchRequest<int> request = [&failing](Connection& c) {
    if (failing) throw std::runtime_error("disk I/O error");
    return RowCount{"photos"}.fetch(c);
  };
  SharedFetch<int> count(-1);
  count.load(request, database);
  EXPECT_EQ(count.get(), 0);

  failing = true;
  {
    ExpectedIssues issues("disk I/O error");
    insert("photos");
    settle();
    EXPECT_EQ(issues.matched(), 1);
  }
  EXPECT_EQ(count.get(), 0);
  failing = false;
  insert("photos");
  settle();
  // Both photos count, including the one inserted while the fetch was failing: the next good fetch
  // reads the whole table again.
  EXPECT_EQ(count.get(), 2) << "the observation goes on after a failure";

  // A first fetch that fails leaves the given value.
  failing = true;
  SharedFetch<int> other(7);
  {
    ExpectedIssues issues("disk I/O error");
    other.load(request, database);
    EXPECT_EQ(issues.matched(), 1);
  }
  EXPECT_EQ(other.get(), 7);
}

// A fetch that met damage in the database's file is told to the owner the
// dependencies name where it started, with SQLite's words; other failures
// are not, and neither is a fetch started where nobody listens.
TEST_F(SharedFetchTest, AFetchThatMeetsDamageIsToldToTheOwnerOfTheDatabase) {
  struct Case {
    const char* name;
    DatabaseError error;
    bool told;
  };
  // SQLite's extended codes keep the primary code in the low byte: 10 | (1 << 8) is 266, a kind of
  // I/O error 10. It shares its text with no damage case and is expected to go untold.
  const Case cases[] = {
      {"malformed", DatabaseError(11, "database disk image is malformed"), true},
      {"not a database", DatabaseError(26, "file is not a database"), true},
      {"a page that cannot be read", DatabaseError(10 | (1 << 8), "disk I/O error"), false},
      {"locked", DatabaseError(5, "database is locked"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> told;
    DependencyValues values = DependencyValues::current();
    values.set<DamagedFetchKey>([&](const std::string& damage) { told.push_back(damage); });
    FetchRequest<int> request = [&c](Connection&) -> int { throw c.error; };
    SharedFetch<int> count(-1);
    {
      // Stays in scope for both loads, so it also takes in the issue of the unheard fetch; the
      // count of 1 is read before that one starts.
      ExpectedIssues issues(c.error.message());
      withDependencies(values, [&] { count.load(request, database); });
      EXPECT_EQ(issues.matched(), 1);
      // Started where nobody listens: reported only.
      SharedFetch<int> unheard(-1);
      unheard.load(request, database);
    }
    // One entry at most, although two fetches failed with the same error: the second ran outside
    // withDependencies.
    EXPECT_EQ(told, c.told ? std::vector<std::string>{c.error.message()} : std::vector<std::string>{});
    EXPECT_EQ(count.get(), -1);
  }
}

TEST_F(SharedFetchTest, FieldsCompareByValueAndChildrenReadThem) {
  SharedFetch<int> count(5);
  EXPECT_TRUE(count == SharedFetch<int>(5));
  EXPECT_FALSE(count == SharedFetch<int>(6));

  SharedReader<int> child = count;
  SharedReader<bool> isEmpty = count.reader().map([](int n) { return n == 0; });
  std::vector<bool> told;
  // Subscribing tells nothing by itself. The field goes 5, 0, 1, so isEmpty goes false, true,
  // false, and only the two changes are recorded.
  auto subscription = isEmpty.observe([&](bool empty) { told.push_back(empty); });
  count.load(RowCount{"photos"}, database);
  runMainQueue();
  EXPECT_EQ(child.get(), 0);
  EXPECT_FALSE(count == SharedFetch<int>(5));
  insert("photos");
  settle();
  EXPECT_EQ(child.get(), 1);
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

TEST_F(SharedFetchTest, WritingAFieldOutsideAnAssertionIsAnIssue) {
  SharedFetch<int> count(5);
  ExpectedIssues issues("read-only");
  count.expectValue(6);
  EXPECT_EQ(issues.matched(), 1);
  EXPECT_EQ(count.get(), 5);
}

// A row count that counts its copies: a working set of 100,000 ids costs
// milliseconds per copy on the main queue.
struct CountedRows {
  // Only the copy constructor and copy assignment raise this; moves stay uncounted, which is what
  // lets the test tell a moved result from a copied one.
  static inline int copies = 0;
  int rows = 0;
  CountedRows() = default;
  explicit CountedRows(int rows) : rows(rows) {}
  CountedRows(const CountedRows& other) : rows(other.rows) { ++copies; }
  CountedRows(CountedRows&&) noexcept = default;
  CountedRows& operator=(const CountedRows& other) {
    rows = other.rows;
    ++copies;
    return *this;
  }
  CountedRows& operator=(CountedRows&&) noexcept = default;
  friend bool operator==(const CountedRows& a, const CountedRows& b) { return a.rows == b.rows; }
  PELORA_FIELDS(CountedRows, rows)
};

TEST_F(SharedFetchTest, ANewResultReachesTheFieldAndItsObserverWithOneCopyOnTheMainQueue) {
  insert("photos", 2);
  SharedFetch<CountedRows> field(
      CountedRows(0),
      FetchRequest<CountedRows>([](Connection& c) { return CountedRows(RowCount{"photos"}.fetch(c)); }), database);
  settle();
  std::vector<int> told;
  auto subscription = field.observe([&](const CountedRows& value) { told.push_back(value.rows); });
  insert("photos");
  runFetches();
  // Reset after the fetch has run, so that copies made there are left out and only those of the
  // main queue's delivery count.
  CountedRows::copies = 0;
  runMainQueue();
  EXPECT_EQ(field.read([](const CountedRows& value) { return value.rows; }), 3);
  EXPECT_EQ(told, std::vector<int>{3});
  EXPECT_EQ(CountedRows::copies, 1) << "the result is moved into the field; the observer's value last seen is the copy";

  // An equal result changes nothing and copies nothing on the main queue.
  database.write([](Connection& c) { c.executeScript("UPDATE photos SET a = 2"); });
  // The update leaves the number of rows at 3, so the fetched value equals the one the field
  // holds.
  runFetches();
  CountedRows::copies = 0;
  runMainQueue();
  EXPECT_EQ(told, std::vector<int>{3});
  EXPECT_EQ(CountedRows::copies, 0);
}

// A feature whose effect adds a photo to the database its field follows.
struct Library {
  Database database;
  struct State {
    SharedFetch<int> photoCount;
    PELORA_RECORD(State, photoCount)
  };
  struct addPhoto {
    PELORA_EMPTY_CASE(addPhoto, "addPhoto")
  };
  using Action = std::variant<addPhoto>;

  // Leaves the state alone: photoCount can change only through the field's own observation of the
  // database. The effect captures a copy of the handle, not `this`, and so doesn't depend on the
  // reducer's lifetime.
  Effect<Action> reduce(State&, const Action&) const {
    return Effect<Action>::run([database = database](Send<Action>) {
      database.write([](Connection& c) { c.executeScript("INSERT INTO photos VALUES (1)"); });
    });
  }
};

// Re-fetches run within the write, so the store's step sees the result.
class SharedFetchStoreTest : public SharedFetchTest {
 protected:
  SharedFetchStoreTest() {
    DatabaseConfiguration configuration;
    configuration.observationExecutor = [](std::function<void()> job) { job(); };
    database = Database::openPool((directory.path() / "inline.sqlite").string(), configuration);
    database.write([](Connection& c) { c.executeScript("CREATE TABLE photos (a)"); });
  }
  // The store drains the main queue the field delivers to.
  static void shareMainQueue(DependencyValues& values) { values.set<MainQueueKey>(dependency<MainQueueKey>()); }
};

TEST_F(SharedFetchStoreTest, AStoreAssertsANewResultAsASharedValue) {
  SharedFetch<int> count(0);
  count.load(RowCount{"photos"}, database);
  TestStore<Library> store(Library::State{count}, Library{database}, shareMainQueue);
  // The write re-fetches inline and the result, 1, goes to the main queue shared with the store,
  // so the change from 0 to 1 belongs to this step and has to be asserted here.
  store.send(Library::addPhoto{}, [](Library::State& s) { s.photoCount.expectValue(1); });
  EXPECT_EQ(store.state().photoCount.get(), 1);
}

TEST_F(SharedFetchStoreTest, AStoreFailsOnAnUnassertedOrWrongResult) {
  struct Case {
    const char* name;
    std::function<void(Library::State&)> expect;
    const char* failure;
  };
  const std::vector<Case> cases = {
      {"unasserted", {}, "changed, but the change was not asserted"},
      {"wrong", [](Library::State& s) { s.photoCount.expectValue(99); }, "does not match expectation"},
  };
  // Both cases write to the same database: the first takes the count from 0 to 1, the second loads
  // 1 and goes to 2. The expected 99 is wrong whatever ran before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SharedFetch<int> count(0);
    count.load(RowCount{"photos"}, database);
    // The store is created inside the statement, so failures raised by its destructor are caught
    // too. Exactly one non-fatal failure containing the text must occur.
    EXPECT_NONFATAL_FAILURE(
        {
          TestStore<Library> store(Library::State{count}, Library{database}, shareMainQueue);
          store.send(Library::addPhoto{}, c.expect);
        },
        c.failure);
  }
}

}  // namespace
}  // namespace pelora

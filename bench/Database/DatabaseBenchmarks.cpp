// The SQLite layer beside the bare C API: inserting rows inside one
// transaction, and how long an observed query takes to deliver its new value
// after a write.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "Database/Database.h"
#include "Database/Observation.h"

namespace {

using namespace pelora;

constexpr const char* createTable =
    "CREATE TABLE IF NOT EXISTS items (id INTEGER PRIMARY KEY, name TEXT NOT NULL, value REAL)";
constexpr const char* insertItem = "INSERT INTO items (name, value) VALUES (?, ?)";
constexpr const char* selectItems =
    "SELECT id, name, value FROM items WHERE id % 10 = 0 ORDER BY id";

// A fresh folder for the run's database files, removed at exit.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pelora-bench-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~Scratch() { std::filesystem::remove_all(path_); }
  std::string file(const std::string& name) {
    std::filesystem::remove(path_ / name);
    std::filesystem::remove(path_ / (name + "-wal"));
    std::filesystem::remove(path_ / (name + "-shm"));
    return (path_ / name).string();
  }

 private:
  std::filesystem::path path_;
};

Scratch& scratch() {
  static Scratch instance;
  return instance;
}

void check(int code, sqlite3* db) {
  if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) {
    throw std::runtime_error(sqlite3_errmsg(db));
  }
}

sqlite3* openBare(const std::string& path) {
  sqlite3* db = nullptr;
  check(sqlite3_open_v2(path.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr),
        db);
  check(sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON", nullptr, nullptr,
                     nullptr),
        db);
  check(sqlite3_exec(db, createTable, nullptr, nullptr, nullptr), db);
  return db;
}

std::string nameFor(std::int64_t i) { return "photo-" + std::to_string(i) + ".dng"; }

// Insert rate ------------------------------------------------------------------

void InsertInOneTransaction_BareCAPI(benchmark::State& state) {
  sqlite3* db = openBare(scratch().file("bare.sqlite"));
  sqlite3_stmt* insert = nullptr;
  check(sqlite3_prepare_v2(db, insertItem, -1, &insert, nullptr), db);
  const auto rows = state.range(0);
  for (auto _ : state) {
    check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
    for (std::int64_t i = 0; i < rows; ++i) {
      std::string name = nameFor(i);
      sqlite3_bind_text(insert, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
      sqlite3_bind_double(insert, 2, static_cast<double>(i) * 0.5);
      check(sqlite3_step(insert), db);
      sqlite3_reset(insert);
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  }
  state.SetItemsProcessed(state.iterations() * rows);
  sqlite3_finalize(insert);
  sqlite3_close(db);
}
BENCHMARK(InsertInOneTransaction_BareCAPI)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Connection::execute: the statement is found in the connection's cache by
// its SQL text on every row.
void InsertInOneTransaction_Execute(benchmark::State& state) {
  auto database = Database::openPool(scratch().file("execute.sqlite"));
  database.writeWithoutTransaction([](Connection& c) { c.execute(createTable); });
  const auto rows = state.range(0);
  for (auto _ : state) {
    database.write([&](Connection& c) {
      for (std::int64_t i = 0; i < rows; ++i) {
        c.execute(insertItem, nameFor(i), static_cast<double>(i) * 0.5);
      }
    });
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(InsertInOneTransaction_Execute)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// One cached statement held across the rows.
void InsertInOneTransaction_HeldStatement(benchmark::State& state) {
  auto database = Database::openPool(scratch().file("held.sqlite"));
  database.writeWithoutTransaction([](Connection& c) { c.execute(createTable); });
  const auto rows = state.range(0);
  for (auto _ : state) {
    database.write([&](Connection& c) {
      auto insert = c.cachedStatement(insertItem);
      for (std::int64_t i = 0; i < rows; ++i) {
        insert->bindAll(nameFor(i), static_cast<double>(i) * 0.5);
        insert->execute();
        insert->reset();
      }
    });
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(InsertInOneTransaction_HeldStatement)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Observed-query re-run ----------------------------------------------------------

void seed(const Database& database, int rows) {
  database.write([&](Connection& c) {
    c.execute(createTable);
    for (int i = 0; i < rows; ++i) c.execute(insertItem, nameFor(i), i * 0.5);
  });
}

using Items = std::vector<std::tuple<std::int64_t, std::string, std::optional<double>>>;

// The re-run benchmarks commit without waiting for the disk (WAL with
// synchronous = NORMAL), so that they measure the work around the commit.
constexpr const char* noSync = "PRAGMA synchronous = NORMAL";

// The bare equivalent of one re-run: commit a row on the writing connection,
// then run the query again on a second connection, on one thread.
void WriteThenRequery_BareCAPI(benchmark::State& state) {
  auto path = scratch().file("bare-observe.sqlite");
  sqlite3* writer = openBare(path);
  sqlite3* reader = openBare(path);
  check(sqlite3_exec(writer, noSync, nullptr, nullptr, nullptr), writer);
  {
    auto database = Database::openSingle(path);
    seed(database, static_cast<int>(state.range(0)));
  }
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* select = nullptr;
  check(sqlite3_prepare_v2(writer, insertItem, -1, &insert, nullptr), writer);
  check(sqlite3_prepare_v2(reader, selectItems, -1, &select, nullptr), reader);
  std::int64_t i = 0;
  for (auto _ : state) {
    std::string name = nameFor(++i);
    sqlite3_bind_text(insert, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_double(insert, 2, 1.0);
    check(sqlite3_step(insert), writer);
    sqlite3_reset(insert);
    Items items;
    while (sqlite3_step(select) == SQLITE_ROW) {
      items.emplace_back(sqlite3_column_int64(select, 0),
                         reinterpret_cast<const char*>(sqlite3_column_text(select, 1)),
                         sqlite3_column_double(select, 2));
    }
    sqlite3_reset(select);
    benchmark::DoNotOptimize(items);
  }
  sqlite3_finalize(insert);
  sqlite3_finalize(select);
  sqlite3_close(reader);
  sqlite3_close(writer);
}
BENCHMARK(WriteThenRequery_BareCAPI)->Arg(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// From the start of a write to the delivery of the observed query's new
// value: commit, change notification, re-fetch on a reader off the writer's
// thread, delivery (here straight on the fetching thread).
void WriteThenObservedDelivery(benchmark::State& state) {
  DatabaseConfiguration configuration;
  configuration.prepareConnection = [](Connection& c) { c.execute(noSync); };
  auto database = Database::openPool(scratch().file("observe.sqlite"), configuration);
  seed(database, static_cast<int>(state.range(0)));
  std::mutex mutex;
  std::condition_variable delivered;
  std::size_t deliveries = 0;
  auto token = ValueObservation<Items>([](Connection& c) { return c.fetchAll<Items::value_type>(selectItems); })
                   .start(database, [](std::function<void()> deliver) { deliver(); },
                          [&](const Items& items) {
                            benchmark::DoNotOptimize(items);
                            std::lock_guard lock(mutex);
                            ++deliveries;
                            delivered.notify_all();
                          });
  std::size_t expected = 1;  // the first value
  {
    std::unique_lock lock(mutex);
    delivered.wait(lock, [&] { return deliveries >= expected; });
  }
  std::int64_t i = 0;
  for (auto _ : state) {
    // Each write is waited for, so it causes exactly one re-fetch.
    ++expected;
    database.write([&](Connection& c) { c.execute(insertItem, nameFor(++i), 1.0); });
    std::unique_lock lock(mutex);
    delivered.wait(lock, [&] { return deliveries >= expected; });
  }
}
BENCHMARK(WriteThenObservedDelivery)->Arg(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

namespace {

// Round trips through the writer's thread and a reader, without work.
void EmptyWriteRoundTrip(benchmark::State& state) {
  auto database = Database::openPool(scratch().file("empty.sqlite"));
  for (auto _ : state) database.write([](Connection&) {});
}
BENCHMARK(EmptyWriteRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void EmptyWriteRoundTrip_BareCAPI(benchmark::State& state) {
  sqlite3* db = openBare(scratch().file("empty-bare.sqlite"));
  for (auto _ : state) {
    check(sqlite3_exec(db, "BEGIN IMMEDIATE; COMMIT", nullptr, nullptr, nullptr), db);
  }
  sqlite3_close(db);
}
BENCHMARK(EmptyWriteRoundTrip_BareCAPI)->Unit(benchmark::kMicrosecond)->UseRealTime();

void SmallRead(benchmark::State& state) {
  auto database = Database::openPool(scratch().file("read.sqlite"));
  seed(database, 1000);
  for (auto _ : state) {
    auto items = database.read([](Connection& c) { return c.fetchAll<Items::value_type>(selectItems); });
    benchmark::DoNotOptimize(items);
  }
}
BENCHMARK(SmallRead)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

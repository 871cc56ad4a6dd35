// What the facts triggers cost an import: 10,000 import items inserted in one
// transaction on a prepared project connection (each insert also writes the
// item's facts row), against the same rows inserted into a table of the same
// columns without triggers, measured in the same run. Prints both rates and
// their ratio (triggered time over plain time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "Database/Connection.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"

namespace {

using namespace pelora;

constexpr std::int64_t rows = 10000;

std::string metadataFor(std::int64_t i) {
  return R"({"imageMetadata":{"cameraMake":" Maker ","cameraModel":"Model )" + std::to_string(i % 7) +
         R"(","lensModel":"Lens 50"}})";
}

double insertRows(Connection& c, const char* sql) {
  auto start = std::chrono::steady_clock::now();
  c.beginTransaction(TransactionKind::immediate);
  for (std::int64_t i = 0; i < rows; ++i) {
    c.execute(sql, metadataFor(i), "2024-03-09 07:05:03.000");
  }
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  c.rollback();
  return seconds;
}

void ImportItemInsertsWithFactsTriggers(benchmark::State& state) {
  auto c = Connection::open(":memory:");
  testing::prepareProjectFixtureConnection(*c);
  c->execute("INSERT INTO projects (id, name) VALUES (1, 'Bench')");
  c->execute("INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{}')");
  c->execute(
      "CREATE TABLE plainItems (id INTEGER PRIMARY KEY AUTOINCREMENT, importBatchId INTEGER NOT NULL, "
      "contentType TEXT, extractedMetadata TEXT, originalDateTime DATETIME)");
  double triggered = 0, plain = 0;
  for (auto _ : state) {
    double seconds = insertRows(*c,
                                "INSERT INTO importItems (importBatchId, contentType, extractedMetadata, "
                                "originalDateTime) VALUES (1, 'public.jpeg', ?, ?)");
    triggered += seconds;
    plain += insertRows(*c,
                        "INSERT INTO plainItems (importBatchId, contentType, extractedMetadata, originalDateTime) "
                        "VALUES (1, 'public.jpeg', ?, ?)");
    state.SetIterationTime(seconds);
  }
  auto total = static_cast<double>(rows) * static_cast<double>(state.iterations());
  state.counters["withTriggers_rows_per_s"] = total / triggered;
  state.counters["plain_rows_per_s"] = total / plain;
  state.counters["ratio_to_plain"] = triggered / plain;
  state.SetItemsProcessed(static_cast<std::int64_t>(total));
}
BENCHMARK(ImportItemInsertsWithFactsTriggers)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

// A prepared project database with one project, a test clock and an activity
// tracker, and the registry values that the import engine takes from them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "Clocks/Clock.h"
#include "Concurrency/Blocking.h"
#include "Concurrency/Task.h"
#include "Database/Connection.h"
#include "Database/Database.h"
#include "Database/DefaultDatabase.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "Logging/Logger.h"
#include "ProjectModel/Schema.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"

namespace pelora::testing {

// Whether `message` was logged under the import engine's category, or
// `instead` came true, within two minutes; both are looked at every few
// milliseconds.
inline bool importingLogged(const LogCapture& log, const std::string& message,
                            const std::function<bool()>& instead = {}) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (std::chrono::steady_clock::now() < deadline) {
    const auto lines = log.messages("PhotoEditor", "Importing");
    if (std::find(lines.begin(), lines.end(), message) != lines.end() || (instead && instead())) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

class ImportDatabaseTest : public ::testing::Test {
 protected:
  ImportDatabaseTest() {
    database.write([](Connection& c) { c.execute("INSERT INTO projects (id, name) VALUES (1, 'Test')"); });
  }
  ~ImportDatabaseTest() override { tracker->waitUntilIdle(); }

  // Runs `body` with this test's database and clock in the registry.
  template <class Body>
  decltype(auto) inContext(Body&& body) {
    return tracker->run([&]() -> decltype(auto) {
      return withDependencies(
          [&](DependencyValues& values) {
            values.set<DefaultDatabaseKey>(database);
            values.set<ContinuousClockKey>(std::static_pointer_cast<Clock>(clock));
            setUpDependencies(values);
          },
          std::forward<Body>(body));
    });
  }
  virtual void setUpDependencies(DependencyValues&) {}

  void advance(Clock::Duration duration) {
    clock->advance(duration);
    tracker->waitUntilIdle();
  }
  void settle() { tracker->waitUntilIdle(); }

  std::int64_t insertBatch(std::string status = "importing", std::optional<std::int64_t> group = std::nullopt) {
    return database.write([&](Connection& c) {
      c.execute(R"(INSERT INTO imports (projectId, status, request, defaultProjectGroupId) VALUES (1, ?, ?, ?))",
                status, std::string(R"({"files":{"_0":{"urls":[],"contentTypes":[]}}})"), group);
      return c.lastInsertedRowID();
    });
  }
  std::int64_t count(const std::string& sql) {
    return database.read([&](Connection& c) { return c.fetchOne<std::int64_t>(sql).value_or(-1); });
  }

  std::shared_ptr<TestClock> clock = TestClock::make();
  std::shared_ptr<ActivityTracker> tracker = ActivityTracker::make();
  // Observed queries re-fetch on tasks that the tracker follows, so that
  // settling waits for their values too.
  Database database = openProjectFixtureDatabase([tracker = tracker](std::function<void()> job) {
    tracker->run([&] { Task<void> fetch(std::move(job)); });
  });
};

}  // namespace pelora::testing

// A settings database on disk whose observed queries fetch within each
// write, on the test machine, for the transfer presets pane and its editor.
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Clocks/Scheduler.h"
#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "FeatureStoreTesting/TestStore.h"
#include "SettingsModel/TransferConfiguration.h"
#include "SettingsTestDatabase.h"
#include "RevealInFileManager/RevealInFileManager.h"

namespace pelora::testing {

// Gives a test its own database file and its own record of revealed URLs. Code that resolves
// dependencies has to run inside here() or in a store made by open(), since both install what
// prepare() sets. Presets are created and read straight through the database, without going
// through a store.
class TransferPaneTest : public ::testing::Test {
 protected:
  TransferPaneTest() {
    resetDependencyDefaults();  // fresh preferences
    // The counter separates the tests of one process, and the process id separates processes that
    // run at the same time.
    static int next = 0;
    file = std::filesystem::temp_directory_path() /
           ("transfer-presets-" + std::to_string(::getpid()) + "-" + std::to_string(next++) + ".sqlite");
    // A file left under this name by an earlier process with the same id would otherwise bring its
    // old rows into the test.
    std::filesystem::remove(file);
    DatabaseConfiguration configuration = settingsDatabaseConfiguration();
    // Runs the observation's job at once on the thread that hands it over, so a fetch is finished
    // when the write returns and no test has to wait for it.
    configuration.observationExecutor = [](std::function<void()> job) { job(); };
    database = Database::openPool(file.string(), configuration);
    settingsDatabaseMigrator().migrate(*database);
  }
  ~TransferPaneTest() override {
    // The database closes before its files go. The empty suffix stands for the main file, the
    // other two for the files SQLite keeps beside it in write-ahead mode.
    database.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
  }

  std::function<void(DependencyValues&)> prepare() {
    // Captures the fixture and dereferences `database` when it runs, so the fixture must still be
    // alive and its database open at that time.
    return [this](DependencyValues& values) {
      TestMachine{}.install(values);
      values.set<DefaultDatabaseKey>(*database);
      // The handler holds its own shared pointer to the record, and locks it because effects can
      // run on another thread than the test's.
      values.set<RevealInFileManagerKey>(RevealInFileManagerEffect{.handler = [revealed = revealed](std::vector<URL> urls) {
        std::lock_guard lock(revealed->mutex);
        for (auto& url : urls) revealed->urls.push_back(url);
      }});
    };
  }
  // Returns just what the body returns, a reference included, so a body must not return a
  // reference to one of its own locals.
  template <class Body>
  decltype(auto) here(Body&& body) {
    return withDependencies(prepare(), std::forward<Body>(body));
  }
  template <class F>
  std::unique_ptr<TestStore<F>> open(typename F::State state, F feature = F{}) {
    auto store = std::make_unique<TestStore<F>>(std::move(state), std::move(feature), prepare());
    // With exhaustivity off, a test asserts only the state it is about, and need not account for
    // the other changes and received actions.
    store->setExhaustivity(Exhaustivity::off);
    return store;
  }
  // Hands the queries' new results over, then reduces what the effects sent.
  template <class F>
  void deliver(TestStore<F>& store) {
    // Expects the main queue to be the TestScheduler of the test machine; the cast yields null for
    // a scheduler of another type.
    here([] { std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())->run(); });
    store.skipReceivedActions();
  }
  // Delivers until `done` holds, or a few seconds passed (the expectations
  // after it then say what is off): effects run on the task pool.
  template <class F, class Done>
  void deliverUntil(TestStore<F>& store, Done done) {
    // This limit is real time, not the store's test clock, because it bounds work on real threads.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      deliver(store);
      // The condition is checked after a delivery and before the deadline, so there is at least
      // one delivery, and a condition met in the last round still counts.
      if (done() || std::chrono::steady_clock::now() > deadline) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  // The policies differ from the form's defaults, verifyDestination and verifyBySize, so a test
  // can tell a stored policy from a default one. The preset and its folders are saved in one
  // write, and without folders the second save is skipped.
  TransferPreset create(const std::string& name, const std::string& pathTemplate = "{original}",
                        const std::vector<std::string>& folders = {}) {
    return here([&] {
      return database->write([&](Connection& c) {
        TransferPreset preset = createTransferPreset(c, name, TransferPathTemplate{pathTemplate},
                                                     CopiedFilePolicy::verifySourceAndDestination,
                                                     ExistingFilePolicy::verifyByContent);
        std::vector<RootURL> roots;
        for (const auto& folder : folders) roots.push_back(RootURL::fromFileSystemPath(folder));
        if (!roots.empty())
          saveTransferPresetSettings(c, preset.id, roots, TransferPathTemplate{pathTemplate},
                                     CopiedFilePolicy::verifySourceAndDestination, ExistingFilePolicy::verifyByContent);
        return preset;
      });
    });
  }
  // Empty when no preset has this id, which is how the tests see a deletion.
  std::optional<TransferPreset> stored(const TransferPreset::ID& id) {
    return database->read([&](Connection& c) { return findByKey<TransferPreset>(c, id); });
  }
  std::vector<std::string> storedNames() {
    return database->read([](Connection& c) {
      return c.fetchAll<std::string>(R"(SELECT "name" FROM "transferPresets" ORDER BY "name")");
    });
  }
  std::int64_t count(const std::string& sql) {
    // Dereferences the result, so the query has to give a row, as count(*) does even on an empty
    // table.
    return *database->read([&](Connection& c) { return c.fetchOne<std::int64_t>(sql); });
  }
  // The preset's destination folders by position: "<position> <folder URL>".
  std::vector<std::string> destinations(const TransferPreset::ID& id) {
    // Reads the URL from the registration, not from the binding, so a folder that is bound
    // elsewhere still shows the URL it was registered with.
    return database->read([&](Connection& c) {
      return c.fetchAll<std::string>(
          R"(SELECT d."position" || ' ' || r."originalUrl" FROM "transferPresetDestinations" d
             JOIN "pathRegistrations" r ON r."id" = d."pathRegistrationId"
             WHERE d."transferPresetId" = ? ORDER BY d."position")",
          id);
    });
  }
  // From here on, one row of `writes` per update of a preset: 1 when it
  // changed the name, 0 otherwise.
  void countUpdates() {
    // The trigger fires for an update that changes no value too, so rewriting the same values also
    // adds a row. Call this once per test, after the presets are created and before the changes to
    // count; a second call would fail on the existing table.
    database->write([](Connection& c) {
      c.executeScript(
          "CREATE TABLE writes (id INTEGER PRIMARY KEY, named INTEGER);"
          "CREATE TRIGGER counted AFTER UPDATE ON transferPresets BEGIN "
          "INSERT INTO writes (named) VALUES (NEW.name IS NOT OLD.name); END;");
    });
  }
  // The rows come in the order of the updates: {1, 0} is a write that changed the name, followed
  // by one that did not.
  std::vector<std::int64_t> updates() {
    return database->read([](Connection& c) { return c.fetchAll<std::int64_t>("SELECT named FROM writes ORDER BY id"); });
  }

  // Hold the mutex to read `urls` as well as to add to it.
  struct Revealed {
    std::mutex mutex;
    std::vector<URL> urls;
  };
  std::shared_ptr<Revealed> revealed = std::make_shared<Revealed>();
  std::filesystem::path file;
  std::optional<Database> database;
};

}  // namespace pelora::testing

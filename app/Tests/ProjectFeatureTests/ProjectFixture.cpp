/*
 * Sets up a project database for tests, fills it with rows and makes its writes fail on demand.
 * Both constructors open a database, register it in the dependency values and end in setUp, which
 * adds the project and import that later rows refer to. Tests then build upwards, from folder to
 * file to photo to show, passing on the row ids returned. For refused writes, the database is
 * opened at databasePath(), begin and end enclose the refusal, and waitUntilNoStepWaits lets the
 * undo engine catch up.
 */
#include "ProjectFixture.h"

#include <fstream>
#include <string>
#include <thread>
#include <utility>

#include "Database/Connection.h"
#include "ProjectModel/Schema/ProjectDatabase.h"
#include "SQLiteUndo/UndoEngine.h"

namespace pelora::testing {

ProjectFixture::ProjectFixture(std::function<void(std::function<void()>)> observationExecutor)
    : database(openProjectFixtureDatabase(std::move(observationExecutor))),
      manager(std::make_shared<UndoManager>()),
      toasts(std::make_shared<Toasts>()),
      values(DependencyValues::current()) {
  bootstrapDefaultProjectDatabase(values, database);
  setUp();
}

namespace {

Database openProjectFileDatabase(const std::filesystem::path& path, std::chrono::milliseconds busyTimeout,
                                 std::function<void(std::function<void()>)> observationExecutor) {
  DatabaseConfiguration configuration = projectDatabaseConfiguration();
  // How long a write waits for another connection's lock before it fails as busy. It has to be set
  // before the configuration is moved into the pool.
  configuration.busyTimeout = busyTimeout;
  configuration.observationExecutor = std::move(observationExecutor);
  Database database = Database::openPool(path.string(), std::move(configuration));
  prepareProjectDatabase(database);
  return database;
}

}  // namespace

ProjectFixture::ProjectFixture(const std::filesystem::path& path, std::chrono::milliseconds busyTimeout,
                               RefusedSteps::Pauses pauses,
                               std::function<void(std::function<void()>)> observationExecutor)
    : database(openProjectFileDatabase(path, busyTimeout, std::move(observationExecutor))),
      manager(std::make_shared<UndoManager>()),
      toasts(std::make_shared<Toasts>()),
      values(DependencyValues::current()) {
  values.set<DefaultDatabaseKey>(database);
  // The engine is built here so that it takes the caller's pauses.
  values.set<UndoEngine>(UndoEngine(database, undoTrackedProjectTables(), {}, pauses));
  setUp();
}

void ProjectFixture::setUp() {
  installDefaultUndoStack(values, manager);
  // The closure holds its own shared pointer to the toasts, so a client that outlives the fixture
  // still has somewhere to write. The mutex is the one takeToasts locks.
  values.set<ToastClient>(ToastClient{.send = [toasts = toasts](ToastEvent event) {
                                        std::lock_guard lock(toasts->mutex);
                                        toasts->events.push_back(std::move(event));
                                      },
                                      .publisher = {}});
  // The import names no id and gets 1 as the first row of a new table. The helpers below write
  // project 1 and import 1 as constants, so the database must be a fresh one.
  sql("INSERT INTO projects (id, name) VALUES (1, 'Trip');"
      "INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{}')");
}

std::optional<std::string> RefusedProjectWrites::unavailable(Kind kind) {
  if (kind == Kind::fullDisk) return ScratchVolume::unavailable();
  return std::nullopt;
}

RefusedProjectWrites::RefusedProjectWrites(Kind kind) : kind_(kind) {
  // 16 << 20 is 16,777,216, small enough for begin to fill quickly.
  if (kind == Kind::fullDisk) disk_.emplace(16 << 20);
}

RefusedProjectWrites::~RefusedProjectWrites() {
  // Runs before the members are destroyed, so the lock or the ballast goes while its connection or
  // volume still exists.
  if (begun_) end();
}

std::filesystem::path RefusedProjectWrites::databasePath() const {
  return (disk_ ? disk_->path() : folder_.path()) / "Project.sqlite";
}

void RefusedProjectWrites::begin(const Database& database) {
  // Set before anything can throw, so that the destructor cleans up after a begin that failed
  // halfway.
  begun_ = true;
  if (kind_ == Kind::anotherConnectionsLock) {
    other_ = Connection::open(databasePath().string());
    // IMMEDIATE takes the write lock now; a plain BEGIN would take none until its first write.
    other_->execute("BEGIN IMMEDIATE");
    return;
  }
  // Empties the write-ahead log and cuts it to zero length before the disk fills. Otherwise later
  // writes could reuse space the log already owns and succeed. A checkpoint cannot run inside a
  // transaction.
  database.writeWithoutTransaction([](Connection& c) { c.execute("PRAGMA wal_checkpoint(TRUNCATE)"); });
  const auto ballast = disk_->path() / "ballast";
  std::ofstream out(ballast, std::ios::binary);
  // Flushing after each block brings a full disk to light at once instead of leaving data in the
  // buffer. The failed write leaves the stream in an error state, which must be cleared before
  // single bytes can fill the rest.
  const std::string block(4096, 'x');
  while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) out.flush();
  // What a page does not take, single bytes do.
  out.clear();
  while (out.put('x')) out.flush();
}

void RefusedProjectWrites::end() {
  if (!begun_) return;
  begun_ = false;
  if (other_) {
    other_->execute("COMMIT");
    other_.reset();
    return;
  }
  // The overload with an error code does not throw, which matters because the destructor calls
  // this.
  std::error_code error;
  std::filesystem::remove(disk_->path() / "ballast", error);
}

bool waitUntilNoStepWaits(DependencyValues& values, std::chrono::milliseconds bound) {
  const UndoEngine engine = withDependencies(values, [] { return dependency<UndoEngine>(); });
  const auto deadline = std::chrono::steady_clock::now() + bound;
  // An empty queue returns true even with a bound of zero, since the deadline is checked only
  // while steps remain. Waiting steps are nudged on each round, about every 10 ms.
  while (!engine.queuedSteps().empty()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (engine.waitingSteps()) engine.retryWaitingSteps();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void ProjectFixture::waitForWrites() const {
  // An empty write has to wait its turn for the writer, so the writes queued before it are done
  // when it returns.
  database.write([](Connection&) {});
}

void ProjectFixture::sql(const std::string& script) const {
  database.write([&](Connection& c) { c.executeScript(script); });
}

std::int64_t ProjectFixture::folder(const std::string& root) const {
  return database.write([&](Connection& c) {
    c.execute("INSERT INTO importFolders (projectId, rootUrl) VALUES (1, ?)", root);
    // Read inside the same write, before another insert can change it.
    return c.lastInsertedRowID();
  });
}

std::int64_t ProjectFixture::file(std::int64_t folderId, const std::string& relativeUrl) const {
  return database.write([&](Connection& c) {
    c.execute("INSERT INTO importItems (importBatchId, importFolderId, relativeUrl, contentType) "
              "VALUES (1, ?, ?, 'public.jpeg')",
              folderId, relativeUrl);
    return c.lastInsertedRowID();
  });
}

std::int64_t ProjectFixture::asset(const std::string& identifier) const {
  return database.write([&](Connection& c) {
    c.execute("INSERT INTO importItems (importBatchId, assetLocalIdentifier, contentType) "
              "VALUES (1, ?, 'public.heic')",
              identifier);
    return c.lastInsertedRowID();
  });
}

std::int64_t ProjectFixture::photo(const std::vector<std::int64_t>& importItems, std::int64_t rating) const {
  return database.write([&](Connection& c) {
    c.execute("INSERT INTO projectItems (projectId, rating) VALUES (1, ?)", rating);
    // Kept now because the image inserts below change the last row id. Item and image refer to
    // each other, so the item comes first and gets its primary image afterwards. For import items
    // {7, 9}, one item gets two images and the one for 7 becomes primary; an empty list leaves it
    // without one.
    auto item = c.lastInsertedRowID();
    for (std::size_t i = 0; i < importItems.size(); ++i) {
      c.execute("INSERT INTO projectImages (importItemId, projectItemId) VALUES (?, ?)", importItems[i], item);
      if (i == 0) c.execute("UPDATE projectItems SET primaryImageId = ? WHERE id = ?", c.lastInsertedRowID(), item);
    }
    return item;
  });
}

void ProjectFixture::show(const WorkingSetIds& ids, const WorkingSetIds& selected,
                          std::optional<std::int64_t> primary) const {
  // Both steps share one write, so no reader sees the new working set with the old selection.
  database.write([&](Connection& c) {
    WorkingSetItem::populateFromIds(c, ids, WorkingSetContext{});
    WorkingSetSelectedItem::replaceAll(c, selected, primary);
  });
}

WorkingSet::Value ProjectFixture::workingSet() const {
  return database.read([](Connection& c) { return WorkingSet{}.fetch(c); });
}

std::int64_t ProjectFixture::count(const std::string& sql) const {
  // A query without a row gives -1, which no real count can be.
  return database.read([&](Connection& c) { return c.fetchOne<std::int64_t>(sql).value_or(-1); });
}

std::vector<std::int64_t> ProjectFixture::ids(const std::string& sql) const {
  return database.read([&](Connection& c) { return c.fetchAll<std::int64_t>(sql); });
}

std::vector<ToastEvent> ProjectFixture::takeToasts() {
  std::lock_guard lock(toasts->mutex);
  // Hands the toasts over and leaves the list empty, so a second call returns just what arrived
  // since.
  return std::exchange(toasts->events, {});
}

}  // namespace pelora::testing

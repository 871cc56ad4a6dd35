/*
 * Fills a project database with rows at chosen data versions, runs the migrator over it and reads
 * single columns back. The insert helpers return the new row ids, which the tests hand to the
 * readers after a run. The helpers share the fixture's one database, and the constructor's project
 * row has to come first because the other rows hang off its id. Values are written and read as
 * plain SQL, so a test sees what is stored and not what a record would decode.
 */
#include "DataMigrationTest.h"

#include "ProjectSchemaFixture/ProjectSchemaFixture.h"

namespace pelora {

// Blocks until the stream ends or throws. An error is kept beside the updates that came before it,
// so a test can check both. Errors thrown while the stream is being made are not caught here,
// since the argument is evaluated before the body is entered.
MigrationRun drain(AsyncStream<Update> stream) {
  MigrationRun run;
  try {
    while (auto update = stream.next()) run.updates.push_back(*update);
  } catch (...) {
    run.error = std::current_exception();
  }
  return run;
}

// The id is written out as 1 because insertFolder and the default arguments of the other helpers
// rely on it.
DataMigrationTest::DataMigrationTest() : database(testing::openProjectFixtureDatabase()) {
  database.write([](Connection& c) { c.execute("INSERT INTO projects (id, name) VALUES (1, 'Test')"); });
}

// Plain statements: the records' inserts would compile the coding of every
// component column into this source.
DataMigrationTest::Photo DataMigrationTest::insertPhoto(std::int64_t projectId) {
  return database.write([&](Connection& c) {
    Photo photo{};
    c.execute("INSERT INTO imports (projectId, status, request) VALUES (?, 'completed', '{}')", projectId);
    // Each id has to be read before the next insert, which replaces the connection's last row id.
    photo.batch = c.lastInsertedRowID();
    c.execute("INSERT INTO importItems (importBatchId, contentType) VALUES (?, 'public.jpeg')", photo.batch);
    photo.item = c.lastInsertedRowID();
    c.execute("INSERT INTO projectItems (projectId) VALUES (?)", projectId);
    photo.projectItem = c.lastInsertedRowID();
    c.execute("INSERT INTO projectImages (importItemId, projectItemId) VALUES (?, ?)", photo.item, photo.projectItem);
    photo.image = c.lastInsertedRowID();
    // The project item and its image point at each other, so this link can only be set once both
    // rows exist.
    c.execute("UPDATE projectItems SET primaryImageId = ? WHERE id = ?", photo.image, photo.projectItem);
    return photo;
  });
}

std::int64_t DataMigrationTest::insertEdit(std::int64_t image, int version, bool current) {
  return database.write([&](Connection& c) {
    // A row that is not current gets a NULL status, not another status word.
    c.execute("INSERT INTO projectEdits (projectImageId, status, dataVersion) VALUES (?, ?, ?)", image,
              current ? std::optional<std::string>("current") : std::nullopt, version);
    return c.lastInsertedRowID();
  });
}

std::int64_t DataMigrationTest::insertLook(int version, const std::optional<std::string>& document,
                                           std::int64_t projectId) {
  return database.write([&](Connection& c) {
    c.execute("INSERT INTO projectLooks (projectId, dataVersion, position, _document) VALUES (?, ?, 0, ?)", projectId,
              version, document);
    return c.lastInsertedRowID();
  });
}

std::int64_t DataMigrationTest::insertFolder(const std::string& rootUrl) {
  return database.write([&](Connection& c) {
    c.execute("INSERT INTO importFolders (projectId, rootUrl) VALUES (1, ?)", rootUrl);
    return c.lastInsertedRowID();
  });
}

std::int64_t DataMigrationTest::dataVersion(const std::string& table, std::int64_t id) {
  // The row must exist: fetching no row gives an empty optional, and dereferencing that is
  // undefined.
  return *value<std::int64_t>("SELECT dataVersion FROM \"" + table + "\" WHERE id = ?", id);
}

std::optional<std::string> DataMigrationTest::text(const std::string& table, const std::string& column,
                                                   std::int64_t id) {
  // Two optionals are nested here. The outer one says whether the row was found and is
  // dereferenced, so the id must exist; the inner one is returned and is empty for a NULL column.
  return *value<std::optional<std::string>>("SELECT \"" + column + "\" FROM \"" + table + "\" WHERE id = ?", id);
}

std::optional<double> DataMigrationTest::real(const std::string& table, const std::string& column, std::int64_t id) {
  return *value<std::optional<double>>("SELECT \"" + column + "\" FROM \"" + table + "\" WHERE id = ?", id);
}

std::int64_t DataMigrationTest::pendingCount() {
  return database.read([](Connection& c) { return PendingDataMigrationsCount{}.fetch(c); });
}

MigrationRun DataMigrationTest::run(std::vector<DataMigratable> tables) {
  // The temporary migrator lives until the whole expression ends, so it outlasts the draining of
  // its stream.
  return drain(SchemaDataMigrator(database, std::move(tables)).run());
}

}  // namespace pelora

// A project database for the data-migration tests: rows inserted at chosen
// data versions, the migrator run to its end, and its updates and error
// collected. The row inserts are compiled once, in DataMigrationTest.cpp.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "Database/Database.h"
#include "ProjectModel/DataMigrations/DataMigrations.h"

namespace pelora {

using Update = SchemaDataMigrator::Update;

struct MigrationRun {
  std::vector<Update> updates;
  std::exception_ptr error;

  template <class E>
  bool failedWith() const {
    if (!error) return false;
    try {
      std::rethrow_exception(error);
    } catch (const E&) {
      return true;
    } catch (...) {
      return false;
    }
  }
};

MigrationRun drain(AsyncStream<Update> stream);

class DataMigrationTest : public ::testing::Test {
 protected:
  // Project 1 (a project database holds one project).
  DataMigrationTest();

  struct Photo {
    std::int64_t batch, item, projectItem, image;
  };
  // A batch of the project, an item at v2 without location, a photo and its
  // image.
  Photo insertPhoto(std::int64_t projectId = 1);
  // An edit of the image at `dataVersion`, current unless said otherwise.
  std::int64_t insertEdit(std::int64_t image, int dataVersion, bool current = true);
  // A look of the project at `dataVersion` with `document` in `_document`.
  std::int64_t insertLook(int dataVersion, const std::optional<std::string>& document, std::int64_t projectId = 1);
  // An import folder of project 1.
  std::int64_t insertFolder(const std::string& rootUrl);

  template <class... Args>
  void execute(const std::string& sql, const Args&... arguments) {
    database.write([&](Connection& c) { c.execute(sql, arguments...); });
  }
  template <class T, class... Args>
  std::optional<T> value(const std::string& sql, const Args&... arguments) {
    return database.read([&](Connection& c) { return c.fetchOne<T>(sql, arguments...); });
  }
  std::int64_t dataVersion(const std::string& table, std::int64_t id);
  std::optional<std::string> text(const std::string& table, const std::string& column, std::int64_t id);
  std::optional<double> real(const std::string& table, const std::string& column, std::int64_t id);
  std::int64_t pendingCount();

  MigrationRun run(std::vector<DataMigratable> tables = SchemaDataMigrator::defaultTables());

  Database database;
};

}  // namespace pelora

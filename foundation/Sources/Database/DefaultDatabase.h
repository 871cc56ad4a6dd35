// The database that code uses when it names none (the registry's
// `defaultDatabase` entry), and the opening of a database that previews and
// tests must not take from the user's files.
#pragma once

#include <string>
#include <string_view>

#include "Database/Database.h"

namespace pelora {

// A private in-memory database with one connection until the application (a
// window, a test) installs its own.
struct DefaultDatabaseKey {
  using Value = Database;
  static constexpr std::string_view dependencyName = "defaultDatabase";
  static Database liveValue();
  static Database testValue();
};

// In the live context, opens the pool of the file at `path`. In preview and
// test contexts the location is ignored: the pool is a new database file in a
// new temporary folder, removed with the database.
Database openDefaultDatabase(const std::string& path, DatabaseConfiguration configuration = {});

// A pool on a new database file in a new temporary folder, removed with the
// database.
Database openTemporaryDatabase(DatabaseConfiguration configuration = {});

}  // namespace pelora

/*
 * Chooses where a database lives: in memory for the registry's default, at the caller's path in
 * the live context, otherwise in a fresh temporary folder.
 */
#include "Database/DefaultDatabase.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>

#include "Database/detail/DatabaseImpl.h"
#include "Dependencies/Dependencies.h"

namespace pelora {

Database DefaultDatabaseKey::liveValue() { return Database::inMemory(); }
Database DefaultDatabaseKey::testValue() { return Database::inMemory(); }

Database openTemporaryDatabase(DatabaseConfiguration configuration) {
  std::string pattern = (std::filesystem::temp_directory_path() / "pelora-database-XXXXXX").string();
  // mkdtemp replaces the X's inside the string's own buffer, so from here on pattern holds the
  // real folder name.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw DatabaseError(SQLITE_CANTOPEN, "Cannot create a temporary folder for a database");
  }
  // The folder's owner is handed to the DatabaseImpl, which ties the folder to the database rather
  // than to this call.
  auto folder = std::make_unique<detail::TemporaryFolder>(pattern);
  auto path = (std::filesystem::path(pattern) / "Database.sqlite").string();
  return Database(std::make_shared<detail::DatabaseImpl>(path, std::move(configuration), true,
                                                         std::move(folder)));
}

Database openDefaultDatabase(const std::string& path, DatabaseConfiguration configuration) {
  if (DependencyValues::current().context() == DependencyContext::live) {
    return Database::openPool(path, std::move(configuration));
  }
  return openTemporaryDatabase(std::move(configuration));
}

}  // namespace pelora

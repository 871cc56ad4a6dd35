// A migrated settings database in memory, and the values the tests install.
#pragma once

#include "Coding/Date.h"
#include "Database/Database.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "SettingsModel/PathRegistration.h"
#include "SettingsModel/SettingsDatabase.h"

namespace pelora::testing {

inline Database migratedSettingsDatabase() {
  Database database = Database::inMemory(settingsDatabaseConfiguration());
  settingsDatabaseMigrator().migrate(database);
  return database;
}

// 2024-03-05 06:07:08.125 UTC.
inline constexpr Date kTestDate{731311628.125};

// A registration of `path`, written directly (no client involved).
inline PathRegistration insertRegistration(Connection& connection, const std::string& path) {
  return insertReturning(connection, PathRegistration::Draft{.originalUrl = RootURL::fromFileSystemPath(path),
                                                             .machineId = {"machine-a"},
                                                             .createdAt = kTestDate});
}

}  // namespace pelora::testing

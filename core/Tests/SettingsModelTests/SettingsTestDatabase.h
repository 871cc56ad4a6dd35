// A migrated settings database in memory, and the values the tests install.
#pragma once

#include "Coding/Date.h"
#include <optional>
#include <string>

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

// The dependencies of a settings test on one machine: a fixed date, the
// machine's id and name, the release channel.
struct TestMachine {
  std::string id = "machine-a";
  std::optional<std::string> name;
  ReleaseChannel channel = ReleaseChannel::dev;

  void install(DependencyValues& values) const {
    values.set<DateGenerator>(DateGenerator::constant(kTestDate));
    auto client = DistibutionClient::testValue();
    client.machineID = [id = id] { return MachineID{id}; };
    client.machineName = [name = name] { return name; };
    client.currentDistributionEnvironment = [channel = channel] {
      DistributionEnvironment environment;
      environment.channel = channel;
      return environment;
    };
    values.set<DistibutionClient>(client);
  }
};

// Runs `body` on `machine`.
template <class Body>
decltype(auto) onTestMachine(const TestMachine& machine, Body&& body) {
  return withDependencies([&](DependencyValues& values) { machine.install(values); }, std::forward<Body>(body));
}

}  // namespace pelora::testing

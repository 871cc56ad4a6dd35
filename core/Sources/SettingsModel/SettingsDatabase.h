// The settings database: "Settings.sqlite" in the application's support
// folder, holding the user's settings records (registered folders and their
// bindings, project templates, export and transfer presets, import sources).
// Six named migrations create and extend its eight STRICT tables.
//
// Every connection enforces foreign keys and refuses double-quoted string
// literals; a pool also runs in WAL mode with synchronous NORMAL.
#pragma once

#include <optional>
#include <string_view>

#include "Database/Database.h"
#include "Database/Migrator.h"
#include "Dependencies/Dependencies.h"
#include "URL/URL.h"

namespace pelora {

// The configuration of every settings connection.
DatabaseConfiguration settingsDatabaseConfiguration();

// The handle through which all settings rows are read and written. Until
// start-up installs the opened database, and wherever nothing else is
// installed (tests, previews), it is an empty in-memory database with no
// tables: reading settings rows from it fails for want of the table.
struct SettingsDatabaseKey {
  using Value = Database;
  static constexpr std::string_view dependencyName = "settingsDatabase";
  static Database liveValue();
  static Database testValue();
  static Database previewValue();
};

// The support folder with "Settings.sqlite" appended. Creates the support
// folder first (with its parents); throws FileError when it cannot.
URL settingsDatabaseURL();

// Whether a file exists at the default location. Creates and opens nothing.
// Whatever stands there counts, a damaged file that the opening then sets
// aside too: the installation was used before.
bool settingsDatabaseExists();

// The six migrations, in order, under their names.
DatabaseMigrator settingsDatabaseMigrator();

// Opens the database at `url` (default: `settingsDatabaseURL()`), writing the
// line `open "<path>"` to standard output, and brings it to the current
// schema. A damaged file (not a database, malformed, lacking what the
// migrations made, a folder or FIFO in its place) is set aside beside itself
// as "Settings.sqlite.damaged-<UTC yyyyMMdd-HHmmss>" and a fresh one opened
// with the rows the kept one still yields (openApplicationDatabase of
// DamagedDatabaseFiles). In preview and test contexts the location is
// ignored and a scratch file is opened instead. Throws what the location,
// the opening or a migration throws otherwise; nothing is kept open then.
Database openSettingsDatabase(const std::optional<URL>& url = std::nullopt);

// Opens the database at its default location and installs it in `values` as
// the settings database; on failure throws and installs nothing.
void prepareSettingsDatabase(DependencyValues& values);

// Launch's one write after the database is open: the default project
// template and projects folder when there is none, then the built-in export
// presets when there are none. A cancelled write is ignored; any other
// failure rolls the write back and is reported as a runtime issue, and
// launching goes on.
void createSettingsDefaults(const Database& database);

}  // namespace pelora

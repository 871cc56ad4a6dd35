// Installing an open project database into a window's dependencies: it
// becomes the default database, and an undo engine over it tracks the
// project tables whose changes the user can undo.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Database/Database.h"
#include "Dependencies/Dependencies.h"

namespace pelora {

// The undo-tracked tables, in the order the engine installs them. Every
// other project table (import folders, facts, collections, imported LUTs,
// imports, history) is not tracked: its changes are never undone.
const std::vector<std::string>& undoTrackedProjectTables();

// Sets the default database to `database`, then builds an undo engine over
// it for the tracked tables (emptying its undo log) and installs it. When the
// engine cannot be built the error passes on: the default database stays
// set, the undo engine keeps its earlier value.
void bootstrapDefaultProjectDatabase(DependencyValues& values, const Database& database);

// Opens the project database at `path` (the default location when none; a
// fresh temporary one outside the live context), migrates and prepares it,
// then installs it as above. `enableLogs` traces every statement of the
// database's connections at debug level.
void bootstrapDefaultProjectDatabase(DependencyValues& values, const std::optional<std::string>& path = std::nullopt,
                                     bool enableLogs = false);

// The same opening, migration and preparation, without installing.
Database appDatabase(const std::optional<std::string>& path = std::nullopt, bool enableLogs = false);

}  // namespace pelora

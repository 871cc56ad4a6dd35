// Opening a project database: the set-up of every connection (foreign keys,
// SQL functions, pragma), the schema migrations, and the per-opening objects
// of the writing connection (working tables rebuilt empty, temporary
// triggers that keep the project tables consistent).
//
// Project SQL names its tables without a schema, so that it acts on the
// project whether the file is the connection's main database or attached to
// it. The per-opening tables are the exception: they are created in the
// schema that holds the project (`schema`, "main" unless attached).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Coding/Date.h"
#include "Coding/UUID.h"

#include "Database/Connection.h"
#include "Database/Database.h"
#include "Database/DatabaseValue.h"
#include "Database/Migrator.h"

namespace pelora {

// Foreign keys on; every connection registers `projectCreatedAt()` and
// `projectUUID()` (column defaults of `projects` call them), a stand-in
// `sqliteundo_isReplaying()` answering 0 where the connection has no such
// function yet, then runs "PRAGMA legacy_alter_table = ON", on which the
// table rebuilds of the migrations rely.
DatabaseConfiguration projectDatabaseConfiguration();
// The preparation step of that configuration, for a connection opened by
// hand.
void prepareProjectConnection(Connection& connection);

// The schema migrations, in order: every project database, new or written by
// an older build, reaches the current schema through them.
const DatabaseMigrator& projectDatabaseMigrator();
// The list cut after its first `count` migrations: the layout of an older
// build, for tests of the migrations that follow.
DatabaseMigrator projectDatabaseMigrator(std::size_t count);

// Applies the pending migrations on the writer, then checks that the file
// holds what they made (verifyProjectSchema): throws
// ProjectDatabaseDamagedError, having written nothing, when it does not.
void migrateProjectDatabase(const Database& database);

// The migrations, then one write: the working tables, then the triggers.
void prepareProjectDatabase(const Database& database);

// Inside a write: drops and recreates, empty, the tables and views that hold
// per-opening data (import availability, the Apple Photos mirror, the working
// set) in `schema`. Throws a DatabaseError when `schema` holds no project.
void createProjectTemporaryTables(Connection& connection, std::string_view schema = "main");

// Inside a write: the project's temporary triggers, then the working set's.
// Run again after every ATTACH of the project file: each trigger is dropped
// and created anew, so that none stays bound to a detached table.
void createProjectTemporaryTriggers(Connection& connection);

// Inside a write: the twelve temporary triggers of the project tables.
// Triggers 1 to 10 stand still while the undo engine replays
// (`sqliteundo_isReplaying()`): the rows it restores are already consistent.
void createProjectTriggers(Connection& connection);

// What a project database needs again when the rows a damaged file still
// yields are carried into a fresh one (DamagedDatabaseFiles), inside the
// carry-over's write.
//
// The project's own row, which every photo, import, look and group refers
// to, when it was lost: named `name`, with the identifier and creation date
// the package's sidecar kept (new ones when it kept none). Nothing when the
// row is there.
void restoreProjectRow(Connection& connection, const std::string& name, const std::optional<UUID>& uuid,
                       const std::optional<Date>& createdAt);
// The rows that others refer to and that can be made again from them, put
// back as stand-ins where the damage lost them, so that what refers to them
// stays (the reference checks of the carry-over would drop it):
// - a folder its files name: its place from the request of an import of
//   them that names one folder, else a place that is nowhere
//   ("file:///lost-folder-<id>/") for the photographer to relocate;
// - an import batch its files name: completed, its request the import of
//   their folder;
// - a photo's file (import item) its images name: in the batch of its
//   nearest neighbour; at its place when `fileLocations` (the entries of
//   the index idx_importItems_importFolderId_relativeUrl the damaged file
//   still holds: folder, relative path, item) names it, of its name's type
//   and waiting to be read (notStarted), so that the import reads its file
//   again; otherwise failed, with no place and of no known type
//   ("public.data"), in its neighbour's folder, until it is found again;
// - a photo its images name: rated 0 (its rating is lost), its primary image
//   the first of them;
// - a photo's primary image that its photo or an edit names: the photo's,
//   and the file that lost its image: the one at the offset from image to
//   file of its nearest kept neighbour, else, when the images lost and the
//   files left without one are as many, the files in order.
// - a group its photos name: "Group <id>" (its name is lost), after the
//   groups kept.
// The project's own row must be there first. Each kind is put back only
// where its table and columns are there (a file of an older schema).
struct ProjectStandIns {
  std::int64_t folders = 0;
  std::int64_t batches = 0;
  std::int64_t files = 0;
  std::int64_t photos = 0;
  std::int64_t images = 0;
  std::int64_t groups = 0;
  // Of `files`, those put back at their place, to be read again.
  std::int64_t filesAtTheirPlace = 0;
  bool operator==(const ProjectStandIns&) const = default;
};
ProjectStandIns restoreReferencedProjectRows(Connection& connection,
                                             const std::vector<std::vector<DatabaseValue>>& fileLocations = {});
// The index whose entries give restoreReferencedProjectRows its files' places.
inline constexpr const char* kImportItemPlacesIndex = "idx_importItems_importFolderId_relativeUrl";
// The facts of each import item that has none, as the facts triggers write
// them: they are made from the item, which the carry-over copied without
// its triggers.
void fillMissingImportItemFacts(Connection& connection);
// The rows of a project table in a photographer's words ("the groups"),
// for what could not be carried over; none for a table that holds nothing
// of theirs that is not made again (the facts, the history of openings).
std::optional<std::string> projectTableContents(std::string_view table);

}  // namespace pelora

// A database file the application cannot use (not a database, malformed,
// missing what its migrations made, or no file at all: a folder, a FIFO, a
// device) must not keep the photographer out, nor be lost: it is set aside,
// byte for byte, and a fresh one takes its place, holding what the damaged
// one still yields.
// Any connection that writes can change the evidence first (a WAL recovery
// or checkpoint rewrites the main file, and the last connection to close
// removes the -wal and -shm), so the file is examined without one before it
// is opened.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Coding/Date.h"
#include "Database/Connection.h"
#include "Database/Database.h"
#include "Database/DatabaseError.h"
#include "Database/Migrator.h"

namespace pelora {

// SQLite's words for a file that is not a database (26) or a malformed one (11).
bool isDamagedDatabaseError(const DatabaseError& error);

// Failures that say nothing about the file's content: the file system,
// another process holding the file, memory.
bool isCircumstantialDatabaseError(const DatabaseError& error);

// Examines the database file at `path` as it lies on disk, changing none of
// its bytes nor those of its -wal and -shm: opened immutable and read-only
// (no lock, no recovery, no checkpoint), or, when a -wal holds frames that
// only a recovery would read, a private copy of the file and its -wal is
// opened instead. Runs SQLite's quick check, then `check` (when given),
// whose answer is the damage it found. Answers the damage in words; none
// when there is no file or it is sound. Something other than a regular file
// at `path` (a folder, a FIFO, a device), or beside it as its -wal or -shm,
// is damage, answered without opening it (a FIFO's open would wait). Failures
// that are no damage (the file cannot be read) are thrown as DatabaseError.
std::optional<std::string> findDatabaseFileDamage(
    const std::string& path, const std::function<std::optional<std::string>(Connection&)>& check = {});

// Renames the file at `path` and its -wal, -shm and -journal (those there)
// to their names with ".damaged-<UTC yyyyMMdd-HHmmss of now>" appended, all
// with the same suffix ("-2", "-3", ... after it when one of those names is
// taken), never replacing or deleting anything. Answers the name the main
// file was kept under. Throws FileError.
std::string setDamagedDatabaseAside(const std::string& path, Date now);

// One of the databases the application keeps for itself.
struct ApplicationDatabaseFile {
  std::string path;
  // What it holds, for the log and the photographer: "the settings".
  std::string contents;
  // Where a fresh one is made again from ("the projects folders"), when it
  // is: nothing of a damaged one is carried over then.
  std::optional<std::string> rebuiltFrom;
  DatabaseConfiguration configuration;
  // A pool (a writer and WAL readers), or one connection for everything.
  bool singleConnection = false;
  DatabaseMigrator migrator;
  // The category its setting aside is logged under.
  std::string logCategory = "DamagedDatabaseFiles";
  // The date of a setting aside; unset, the DateGenerator dependency's.
  std::function<Date()> now;
};

// Opens `file` and brings it to its migrations' schema, making its folder
// when missing. A damaged file (see findDatabaseFileDamage; one that fails
// to open or migrate as a damaged database does; one lacking what its
// migrations made) is set aside with setDamagedDatabaseAside and a fresh one
// opened and migrated in its place. Unless the file is made again from
// elsewhere, each table the kept file still yields is then copied into the
// fresh one, row by row, after its migrations: the columns both have, every
// row the fresh one takes (a row refused by a key or a reference is left
// out), until a table can no longer be read. The setting aside is logged and
// posted to the SetAsideDatabasesKey dependency's board. Failures that say
// nothing of the file (isCircumstantialDatabaseError, a file that cannot be
// moved) are thrown, and the file stays as it was.
Database openApplicationDatabase(const ApplicationDatabaseFile& file);

// In the live context, openApplicationDatabase. Elsewhere (previews and
// tests) the location is ignored, as openDefaultDatabase ignores it: a new
// migrated database in a new temporary folder.
Database openDefaultApplicationDatabase(const ApplicationDatabaseFile& file);

}  // namespace pelora

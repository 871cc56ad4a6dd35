// A database file the application cannot use (not a database, malformed, or
// missing what its migrations made) must not keep the photographer out, nor
// be lost: it is set aside, byte for byte, and a fresh one takes its place.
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
#include "Database/DatabaseError.h"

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
// when there is no file or it is sound. Failures that are no damage (the
// file cannot be read, a folder stands there) are thrown as DatabaseError.
std::optional<std::string> findDatabaseFileDamage(
    const std::string& path, const std::function<std::optional<std::string>(Connection&)>& check = {});

// Renames the file at `path` and its -wal, -shm and -journal (those there)
// to their names with ".damaged-<UTC yyyyMMdd-HHmmss of now>" appended, all
// with the same suffix ("-2", "-3", ... after it when one of those names is
// taken), never replacing or deleting anything. Answers the name the main
// file was kept under. Throws FileError.
std::string setDamagedDatabaseAside(const std::string& path, Date now);

}  // namespace pelora

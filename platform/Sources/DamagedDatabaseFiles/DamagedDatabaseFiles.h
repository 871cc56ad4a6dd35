// A database file the application cannot use (not a database, malformed,
// missing what its migrations made, no file at all: a folder, a FIFO, a
// device; or one this process may not read or write) must not keep the
// photographer out, nor be lost: it is set aside, byte for byte, and a fresh
// one takes its place, holding what the damaged one still yields.
// Any connection that writes can change the evidence first (a WAL recovery
// or checkpoint rewrites the main file, and the last connection to close
// removes the -wal and -shm), so the file is examined without one before it
// is opened.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Coding/Date.h"
#include "Database/Connection.h"
#include "Database/Database.h"
#include "Database/DatabaseError.h"
#include "Database/DatabaseValue.h"
#include "Database/Migrator.h"
#include "DamagedDatabaseFiles/SetAsideDatabases.h"

namespace pelora {

// SQLite's words for a file that is not a database (26) or a malformed one (11).
bool isDamagedDatabaseError(const DatabaseError& error);

// Failures that say nothing about the file's content: the file system,
// another process holding the file, memory.
bool isCircumstantialDatabaseError(const DatabaseError& error);

// What keeps this process from using the database file at `path` for
// reading and writing, as SQLite does: the file, its -wal and -shm (those
// there) read and written, and its folder written (SQLite makes the -wal
// and -shm there, and the file is set aside there). Looks with stat and
// faccessat, with this process's own rights: opens nothing.
struct DatabaseFileRefusal {
  // In words, for a sentence about the file: "Pelora may not read it, as it
  // belongs to “alice”", "Pelora may not write to its -shm, as it belongs
  // to “root”", "it lies on a disk that can only be read".
  std::string reason;
  // Whether its rows can still be read (the file may be read; only writing
  // is refused).
  bool readable = true;
  // Whether the changes its -wal holds can be read with them (not when the
  // -wal may not be read): a fresh file would lack them.
  bool logReadable = true;
};
// None when nothing refuses (also when there is no file: a folder in which
// it could not be made counts).
std::optional<DatabaseFileRefusal> findDatabaseFileRefusal(const std::string& path);

// How far findDatabaseFileDamage looks.
struct DamageExamination {
  // SQLite's quick check, which reads every page: damage anywhere. Without
  // it, only what opening the file and `check` read is looked at.
  bool quickCheck = true;
  // When the -wal holds frames that only a recovery reads, the file and its
  // -wal are copied to be examined. Without it such a file is not examined
  // (answered as sound).
  bool copiesWaitingLog = true;
};

// Examines the database file at `path` as it lies on disk, changing none of
// its bytes nor those of its -wal and -shm: opened immutable and read-only
// (no lock, no recovery, no checkpoint), or, when a -wal holds frames that
// only a recovery would read, a private copy of the file and its -wal is
// opened instead. First reads the -wal's frames as they lie, before any
// recovery: frames that end at a damaged one with saves after it (see
// WriteAheadLog.h) are damage, whatever `examination` says, which the
// recovery would drop without a word. Runs SQLite's quick check, then `check` (when given),
// whose answer is the damage it found. Answers the damage in words; none
// when there is no file or it is sound. Something other than a regular file
// at `path` (a folder, a FIFO, a device), or beside it as its -wal or -shm,
// is damage, answered without opening it (a FIFO's open would wait). Damage
// read is believed when a second look finds it too and neither the file nor
// its -wal changed meanwhile: a file another program writes while it is read
// without a lock is answered as sound. Failures that are no damage (the
// file cannot be read) are thrown as DatabaseError.
std::optional<std::string> findDatabaseFileDamage(
    const std::string& path, const std::function<std::optional<std::string>(Connection&)>& check = {},
    const DamageExamination& examination = {});

// Renames the file at `path` and its -wal, -shm and -journal (those there)
// to their names with ".damaged-<UTC yyyyMMdd-HHmmss of now>" appended, all
// with the same suffix ("-2", "-3", ... after it when one of those names is
// taken), never replacing or deleting anything. Answers the name the main
// file was kept under. `cause` stands for "damaged" in the name when the
// file was set aside for another reason: "unwritable" (this process may not
// write it, its companions or its folder; it may be sound), "unreadable".
// Throws FileError.
std::string setDamagedDatabaseAside(const std::string& path, Date now, std::string_view cause = "damaged");

// A database file that cannot be used and may not be replaced: `reason`
// says why, in words. what(): "“<path>” cannot be opened: <reason>."
class UnusableDatabaseFile : public std::runtime_error {
 public:
  UnusableDatabaseFile(std::string path, std::string reason);
  const std::string& path() const noexcept { return path_; }
  const std::string& reason() const noexcept { return reason_; }

 private:
  std::string path_;
  std::string reason_;
};

// What the carry-over took of one table of a damaged file.
struct CarriedTable {
  std::string table;
  // The rows read of it (through SQLite and from its pages), and those the
  // fresh file holds once the references are settled.
  std::int64_t read = 0;
  std::int64_t held = 0;
  // Whether all of it was read: SQLite read it to its end, or every page
  // of its tree and every cell were read.
  bool whole = true;
  // The rows taken from the recent copy (see fallbackCopy): among those
  // held, not among those read.
  std::int64_t fromCopy = 0;
};

// The entries of indexes of a damaged file, by index name, as its pages
// still hold them: each the indexed columns' values, then the rowid of the
// row they index. A row lost with a damaged page of its table often lies
// still in the entries of its indexes, on pages of their own.
using KeptIndexEntries = std::map<std::string, std::vector<std::vector<DatabaseValue>>>;

// One of the databases the application keeps for itself, or a project's.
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
  // What a file whose migrations are all applied lacks of what they made,
  // in words; unset, it is compared with a database its migrations make.
  std::function<std::optional<std::string>(Connection&)> schemaDamage;
  // Whether a fresh file may stand in for one of whose rows nothing can be
  // kept: one this process may not read (set aside, a fresh one takes its
  // place), and one that cannot be moved aside (left as it is, a fresh one
  // in a temporary folder stands in for it until the process ends). The
  // application's own databases may: they hold settings and records it can
  // do without or makes again. A project's may not: the photographer's work
  // would seem gone, when its owner can put the file right; such a file is
  // refused with UnusableDatabaseFile instead, and so is one whose rows
  // cannot all be read for another cause than its damage (a -wal of changes
  // it may not read, a full disk, memory), the kept file put back.
  bool mayStartAfresh = true;
  // Inside the carry-over's transaction, once the rows are copied and before
  // the references are checked: puts back what the other rows need and can
  // be made again from elsewhere (a project's own row), given the entries
  // of `keptIndexes` that the kept file's pages hold (read only when a table
  // was not read whole; an index the schema lost is not given).
  std::function<void(Connection&, const KeptIndexEntries&)> restoreReferencedRows;
  std::vector<std::string> keptIndexes;
  // Inside the carry-over's transaction, at its end: makes again the rows
  // that derive from others (a project's facts of its files).
  std::function<void(Connection&)> restoreDerivedRows;
  // The rows of a table in words ("the groups"), for the sentence that
  // tells what could not be carried over; none for a table that need not be
  // named (or unset: no table is named).
  std::function<std::optional<std::string>(const std::string& table)> describeTable;
  // Inside the carry-over's transaction, at its end: what the fresh file
  // holds of the kept one and what is lost, in the owner's words, from the
  // fresh file and what was read of each table ("200 photos and their
  // ratings were kept; the edits of 12 photos are lost."); it then stands
  // for the count of rows in the notice. Unset or none: the rows are
  // counted.
  std::function<std::optional<std::string>(Connection& fresh, const std::vector<CarriedTable>& tables)>
      describeCarriedOver;
  // A recent sound copy of the file (see RecentCopies.h), when there is
  // one: a salvage takes from it the rows the kept file no longer yields
  // (those whose primary key the fresh file lacks once the kept file's rows
  // are in), which the damaged pages held, and the notice says that changes
  // since the copy may be missing.
  std::optional<std::string> fallbackCopy;
  // The category its setting aside is logged under.
  std::string logCategory = "DamagedDatabaseFiles";
  // The date of a setting aside; unset, the DateGenerator dependency's.
  std::function<Date()> now;
};

// Opens `file` and brings it to its migrations' schema, making its folder
// when missing. A file this process may not use (findDatabaseFileRefusal)
// or a damaged one (see findDatabaseFileDamage; one that fails to open or
// migrate as a damaged database does; one lacking what its migrations made)
// is set aside with setDamagedDatabaseAside and a fresh one opened and
// migrated in its place. Unless the file is made again from elsewhere, or
// may not be read, each table the kept file still yields is then copied
// into the fresh one, row by row, after the migrations the kept file had:
// the columns both have, every row the fresh one takes under its rowid (a
// row refused by a key is left out; one whose referenced row is lost is
// left out, or loses the reference when the key sets it to NULL on
// deletion), until a table can no longer be read. The rows of a table that
// SQLite could not read to its end are then taken from the file's pages
// (DatabasePages), those already read left out, so that a damaged page
// costs only the rows it held; a file SQLite cannot read at all (its
// header or schema lost) is read from its pages alone. Then the migrations
// it lacked. A file that cannot be
// moved aside stays as it is, and a fresh one in a temporary folder (which
// goes with the database) stands in for it. The setting aside is logged and
// posted to the SetAsideDatabasesKey dependency's board. Failures that say
// nothing of the file (isCircumstantialDatabaseError) are thrown, and the
// file stays as it was.
Database openApplicationDatabase(const ApplicationDatabaseFile& file);

// In the live context, openApplicationDatabase. Elsewhere (previews and
// tests) the location is ignored, as openDefaultDatabase ignores it: a new
// migrated database in a new temporary folder.
Database openDefaultApplicationDatabase(const ApplicationDatabaseFile& file);

// For a database its owner opens itself (a project's, opened as a pool and
// attached): looks at `file` as openApplicationDatabase does before it opens
// it (a refusal; something not a file; what opening it immutable and
// `examination` find), and when it cannot be used replaces it
// (replaceDamagedDatabaseFile). Answers the notice; none when it can be
// used. Failures that say nothing of the file are thrown as DatabaseError.
std::optional<SetAsideDatabase> replaceUnusableDatabaseFile(const ApplicationDatabaseFile& file,
                                                            const DamageExamination& examination);

// Sets the file aside for `damage`, found by its owner, and leaves a fresh
// one at its path, holding what the kept one yields, migrated as far as the
// kept one was (through every migration when that cannot be read; not at
// all, as new, when nothing of it can be read), and closed. Logs the
// setting aside, posts the notice to the board and answers it. When
// `file.mayStartAfresh` is false, a file that cannot be moved aside or
// read, or whose rows cannot all be carried over for another cause than its
// damage, and a fresh one that cannot be made, throw UnusableDatabaseFile,
// the file left as it was.
SetAsideDatabase replaceDamagedDatabaseFile(const ApplicationDatabaseFile& file, const std::string& damage);

}  // namespace pelora

#include "DamagedDatabaseFiles/DamagedDatabaseFiles.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "AtomicFiles/AtomicFiles.h"
#include "DamagedDatabaseFiles/RecentCopies.h"
#include "DamagedDatabaseFiles/WriteAheadLog.h"
#include "Database/DefaultDatabase.h"
#include "Database/SchemaCheck.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "Logging/Logger.h"
#include "TemporaryFolders/TemporaryFolders.h"
#include "URL/FileError.h"
#include "UserFiles/UserFiles.h"

namespace pelora {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSideSuffixes[] = {"-wal", "-shm", "-journal"};

bool exists(const std::string& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

std::string quotedText(const std::string& text) { return "\u201c" + text + "\u201d"; }

// A "file:" URI naming `path`, read immutable: SQLite then takes no lock and
// reads neither the -wal nor the -shm, so it writes nothing anywhere.
std::string immutableURI(const std::string& path) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (unsigned char c : fs::absolute(path).string()) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri + "?immutable=1";
}

// A -wal with at least one frame after its 32-byte header.
bool walHoldsFrames(const std::string& wal) {
  std::error_code error;
  if (!fs::is_regular_file(wal, error)) return false;
  auto size = fs::file_size(wal, error);
  return !error && size > 32;
}

// The footprints of a database file and its -wal, which a writer changes.
std::pair<std::optional<FileFootprint>, std::optional<FileFootprint>> footprintOf(const std::string& path) {
  return {fileFootprint(path), fileFootprint(path + "-wal")};
}

// A folder of its own for a copy, removed with what it holds when it goes.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "pelora-examined-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw FileError::fromErrno(errno, pattern, true);
    path_ = pattern;
    // Listed for the ways out that run no destructor: a copy of a large
    // project is no small thing to leave behind.
    noteTemporaryFolder(path_.string());
  }
  ~ScratchFolder() {
    forgetTemporaryFolder(path_.string());
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void copyFile(const std::string& from, const fs::path& to) {
  std::error_code error;
  fs::copy_file(from, to, error);
  if (error) throw FileError::fromErrno(error.value(), from);
}

// A database file opened as it lies on disk, its bytes and those of `wal`
// left as they are: read-only and immutable, or, when `wal` holds committed
// changes that only a recovery reads, a private copy of both, which the
// recovery may change. The connection closes before the copy goes.
class DatabaseAsItLies {
 public:
  DatabaseAsItLies(const std::string& path, const std::string& wal) {
    ConnectionOptions options;
    options.create = false;
    if (!walHoldsFrames(wal)) {
      options.readonly = true;
      connection_ = Connection::open(immutableURI(path), options);
      return;
    }
    scratch_ = std::make_unique<ScratchFolder>();
    const fs::path copy = scratch_->path() / "examined.sqlite";
    copyFile(path, copy);
    copyFile(wal, copy.string() + "-wal");
    connection_ = Connection::open(copy.string(), options);
  }
  Connection& connection() { return *connection_; }

 private:
  std::unique_ptr<ScratchFolder> scratch_;  // declared first: it goes last
  std::unique_ptr<Connection> connection_;
};

std::optional<std::string> examine(Connection& connection,
                                   const std::function<std::optional<std::string>(Connection&)>& check,
                                   bool quickCheck) {
  std::optional<std::string> verdict;
  // Without the quick check the schema is still read: a header or a first
  // page that is no database fails here.
  connection.forEachRow(quickCheck ? "PRAGMA quick_check" : "SELECT 'ok' FROM sqlite_master LIMIT 1",
                        [&](RowReader& row) {
                          auto [line] = row.read<std::string>();
                          if (!verdict && line != "ok") verdict = "the quick check reports: " + line;
                        });
  if (verdict) return verdict;
  if (check) return check(connection);
  return std::nullopt;
}

// What stands at `path` or beside it as its -wal or -shm that is no regular
// file, in words; none when each is a file or missing.
std::optional<std::string> notAFile(const std::string& path) {
  if (auto kind = nonRegularFileKind(path)) return "it is " + *kind + ", not a file";
  for (const char* side : {"-wal", "-shm"}) {
    if (auto kind = nonRegularFileKind(path + side)) return std::string("its ") + side + " is " + *kind + ", not a file";
  }
  return std::nullopt;
}

bool isRegularFile(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

std::string quoted(const std::string& identifier) {
  std::string text = "\"";
  for (char c : identifier) text += c == '"' ? std::string("\"\"") : std::string(1, c);
  return text + "\"";
}

// Refusals --------------------------------------------------------------------

std::string userName(uid_t uid) {
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::vector<char> buffer(4096);
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr && found->pw_name)
    return found->pw_name;
  return "user " + std::to_string(uid);
}

// ", as it belongs to “alice”" for an item of another user; nothing for one
// of this process's own.
std::string ownerNote(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || status.st_uid == ::geteuid()) return {};
  return ", as it belongs to " + quotedText(userName(status.st_uid));
}

// The error of an access check of `path` with this process's effective
// rights, none when it passes.
std::optional<int> refusedAccess(const std::string& path, int mode) {
  if (::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0) return std::nullopt;
  return errno;
}

bool isRefusal(int error) { return error == EACCES || error == EPERM || error == EROFS; }

std::string folderOf(const std::string& path) {
  const fs::path folder = fs::path(path).parent_path();
  return folder.empty() ? std::string(".") : folder.string();
}

// Why the folder of `path` refuses the files SQLite makes there and the
// renames of a setting aside; none when it takes them.
std::optional<std::string> folderRefusal(const std::string& path) {
  const std::string folder = folderOf(path);
  const auto error = refusedAccess(folder, W_OK | X_OK);
  if (!error || !isRefusal(*error)) return std::nullopt;
  // Said of the file as its own refusal says it (the disk holds both), so
  // that the reason is told once.
  if (*error == EROFS) return std::string("it lies on a disk that can only be read");
  return "Pelora may not write to its folder " + quotedText(folder) + ownerNote(folder);
}

// The refusal of one file of the set, `what` naming it in the sentence
// ("it", "its -wal").
std::optional<DatabaseFileRefusal> fileRefusal(const std::string& path, const std::string& what, bool isMain) {
  if (!isRegularFile(path)) return std::nullopt;  // a missing one is made; another kind is damage
  if (auto error = refusedAccess(path, R_OK); error && isRefusal(*error)) {
    // A -wal that cannot be read loses the changes it holds; the file's own
    // rows still read.
    if (isMain) return DatabaseFileRefusal{"Pelora may not read " + what + ownerNote(path), false};
    return DatabaseFileRefusal{"Pelora may not read " + what + ownerNote(path), true, !walHoldsFrames(path)};
  }
  if (auto error = refusedAccess(path, W_OK); error && isRefusal(*error)) {
    if (*error == EROFS) return DatabaseFileRefusal{what + " lies on a disk that can only be read", true};
    return DatabaseFileRefusal{"Pelora may not write to " + what + ownerNote(path), true};
  }
  return std::nullopt;
}

// Carrying over --------------------------------------------------------------

// A row that the fresh database refuses for what it holds (a key taken, a
// type its table does not take), not for a fault of the database.
bool isRefusedRow(const DatabaseError& error) { return error.resultCode() == 19 || error.resultCode() == 20; }

std::vector<std::string> columnsOf(Connection& connection, const std::string& table) {
  return connection.fetchAll<std::string>("SELECT name FROM pragma_table_info(?) ORDER BY cid", table);
}

// The tables of the fresh database that hold the owner's rows.
std::vector<std::string> ownTables(Connection& connection) {
  return connection.fetchAll<std::string>(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND name <> ? "
      "ORDER BY name",
      std::string(DatabaseMigrator::bookkeepingTable));
}

// Whether a failure to read the kept file loses only what it was reading
// (a page the damage took, or a sector the disk cannot read) rather than
// ending the carry-over. For a file that may not start afresh only those
// do: a failure of the moment (memory, a disk gone, a lock) ends it, and
// the kept file is put back for a later opening to try again, rather than
// a fresh file lacking its rows.
bool losesOnlyWhatItRead(const DatabaseError& error, bool strict) {
  constexpr int unreadablePage = 10 | (1 << 8);  // SQLITE_IOERR_READ
  return !strict || isDamagedDatabaseError(error) || error.extendedResultCode() == unreadablePage;
}

// Copies the rows `source` yields of `table` into the same table of
// `target`, in the columns both have; answers whether the table was read to
// its end. A row the target refuses is left out (a failed INSERT undoes only
// itself); any other failure of the target is thrown, and so is a failure
// to read that loses more than what it read (`strict`).
bool copyTable(Connection& source, Connection& target, const std::string& table, std::int64_t& read, bool strict) {
  std::vector<std::string> columns;
  try {
    if (!source.fetchOne<std::int64_t>("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", table))
      return true;  // made by a later migration: nothing of it was lost
    const auto held = columnsOf(source, table);
    for (const auto& column : columnsOf(target, table))
      if (std::find(held.begin(), held.end(), column) != held.end()) columns.push_back(column);
  } catch (const DatabaseError& error) {
    if (!losesOnlyWhatItRead(error, strict)) throw;
    return false;
  }
  if (columns.empty()) return true;
  std::string list, parameters;
  for (const auto& column : columns) {
    list += (list.empty() ? "" : ", ") + quoted(column);
    parameters += parameters.empty() ? "?" : ", ?";
  }
  Statement insert = target.prepare("INSERT INTO " + quoted(table) + " (" + list + ") VALUES (" + parameters + ")");
  std::optional<Statement> select;
  try {
    select.emplace(source.prepare("SELECT " + list + " FROM " + quoted(table)));
  } catch (const DatabaseError& error) {
    if (!losesOnlyWhatItRead(error, strict)) throw;
    return false;
  }
  while (true) {
    try {
      if (!select->step()) return true;
    } catch (const DatabaseError& error) {
      if (!losesOnlyWhatItRead(error, strict)) throw;
      return false;  // a page it cannot read: what lies past it is lost
    }
    ++read;
    for (int i = 0; i < int(columns.size()); ++i) insert.bindValue(i + 1, select->columnValue(i));
    try {
      insert.execute();
    } catch (const DatabaseError& error) {
      if (!isRefusedRow(error) || !target.isInsideTransaction()) throw;
    }
    insert.reset();
    insert.clearBindings();
  }
}

// The last numbers AUTOINCREMENT handed out in the kept file go on from
// there: a number a deleted row had is not given again to a new one (a cache
// or a log keyed by it would take the new row for the old).
void carrySequences(Connection& source, Connection& target, bool strict) {
  try {
    if (!target.fetchOne<std::int64_t>("SELECT 1 FROM sqlite_master WHERE name = 'sqlite_sequence'")) return;
    std::vector<std::pair<std::string, std::int64_t>> sequences;
    source.forEachRow("SELECT name, seq FROM sqlite_sequence", [&](RowReader& row) {
      auto [table, sequence] = row.read<std::string, std::int64_t>();
      sequences.emplace_back(std::move(table), sequence);
    });
    for (const auto& [table, sequence] : sequences) {
      if (!target.fetchOne<std::int64_t>("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", table))
        continue;
      if (target.fetchOne<std::int64_t>("SELECT 1 FROM sqlite_sequence WHERE name = ?", table))
        target.execute("UPDATE sqlite_sequence SET seq = ? WHERE name = ? AND seq < ?", sequence, table, sequence);
      else
        target.execute("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)", table, sequence);
    }
  } catch (const DatabaseError& error) {
    // The kept file's sequences are lost with its page: the numbers go on
    // from the rows carried over.
    if (!losesOnlyWhatItRead(error, strict)) throw;
  }
}

// The columns of the foreign key `id` of `table` when deleting the row it
// refers to sets them to NULL; none for any other action.
std::optional<std::vector<std::string>> columnsSetToNull(Connection& target, const std::string& table,
                                                         std::int64_t id) {
  std::vector<std::pair<std::string, std::string>> parts;
  target.forEachRow(
      "SELECT \"from\", on_delete FROM pragma_foreign_key_list(?) WHERE id = ?",
      [&](RowReader& row) {
        auto [column, action] = row.read<std::string, std::string>();
        parts.emplace_back(std::move(column), std::move(action));
      },
      table, id);
  if (parts.empty()) return std::nullopt;
  std::vector<std::string> columns;
  for (const auto& [column, action] : parts) {
    if (action != "SET NULL") return std::nullopt;
    columns.push_back(column);
  }
  return columns;
}

// Settles the rows whose referenced row is not there (their references were
// deferred while the tables were copied in any order) as the deletion of
// the referenced row would have: a reference that the deletion sets to NULL
// is set to NULL, and any other row is deleted, and then those that
// referred to the rows deleted, until every reference holds.
void settleRowsMissingTheirReferences(Connection& target) {
  while (true) {
    struct Orphan {
      std::string table;
      std::optional<std::int64_t> rowid;
      std::int64_t key = 0;
    };
    std::vector<Orphan> orphans;
    target.forEachRow("PRAGMA foreign_key_check", [&](RowReader& row) {
      auto [table, rowid, parent, key] = row.read<std::string, std::optional<std::int64_t>, std::string, std::int64_t>();
      orphans.push_back({std::move(table), rowid, key});
    });
    if (orphans.empty()) return;
    for (const auto& orphan : orphans) {
      // A table without rowid cannot be told apart here: its rows all go.
      if (!orphan.rowid) {
        target.execute("DELETE FROM " + quoted(orphan.table));
        continue;
      }
      if (auto columns = columnsSetToNull(target, orphan.table, orphan.key)) {
        std::string assignments;
        for (const auto& column : *columns) assignments += (assignments.empty() ? "" : ", ") + quoted(column) + " = NULL";
        try {
          target.execute("UPDATE " + quoted(orphan.table) + " SET " + assignments + " WHERE rowid = ?", *orphan.rowid);
          continue;
        } catch (const DatabaseError& error) {
          if (!isRefusedRow(error)) throw;  // a column that takes no NULL: the row goes
        }
      }
      target.execute("DELETE FROM " + quoted(orphan.table) + " WHERE rowid = ?", *orphan.rowid);
    }
  }
}

// The kept file read for its rows: as it lies, or its own rows alone when
// its -wal cannot be copied (nor read), `logRead` then false; none when
// nothing of it can be read. `strict`: a file that may not start afresh,
// whose -wal must be read with it, and of which only damage may keep
// everything from being read (any other failure is thrown).
std::unique_ptr<DatabaseAsItLies> openKept(const std::string& kept, const std::string& keptWal, bool strict,
                                           bool& logRead, const Logger& logger) {
  std::unique_ptr<DatabaseAsItLies> source;
  logRead = true;
  try {
    try {
      source = std::make_unique<DatabaseAsItLies>(kept, keptWal);
    } catch (const FileError& error) {
      if (strict) throw;
      logger.notice("The -wal of %s cannot be read with it, its file is read alone: %s", kept.c_str(), error.what());
      logRead = false;
      source = std::make_unique<DatabaseAsItLies>(kept, std::string());
    }
    // A file shorter than its header says (cut off by an interrupted copy)
    // is refused whole unless the schema is taken as it lies; the pages it
    // still has are read then, and those it lacks fail as they are reached.
    // The connection writes nothing.
    source->connection().execute("PRAGMA writable_schema = ON");
    // A file whose schema cannot be read (its header or first page lost)
    // yields nothing.
    source->connection().fetchOne<std::int64_t>("SELECT count(*) FROM sqlite_master");
  } catch (const DatabaseError& error) {
    if (!losesOnlyWhatItRead(error, strict)) throw;
    return nullptr;  // the notice of the setting aside says so
  } catch (const std::exception&) {
    if (strict) throw;
    return nullptr;
  }
  return source;
}

// How many of the migrations the kept file had, from the first on: the
// fresh file is made as far, so that its rows land in the tables and columns
// they were written for, and the later migrations carry them on. All of
// them when that cannot be read.
std::size_t keptMigrationLevel(DatabaseAsItLies* source, const DatabaseMigrator& migrator) {
  const std::size_t all = migrator.identifiers().size();
  if (!source) return all;
  try {
    const std::size_t applied = migrator.appliedPrefixLength(source->connection());
    return applied == 0 ? all : applied;
  } catch (const DatabaseError&) {
    return all;
  }
}

// What `table` lost, in the owner's words: none when it lost nothing or is
// not named.
std::optional<std::string> lostOf(const ApplicationDatabaseFile& file, const std::string& table, std::int64_t read,
                                  bool complete, std::int64_t carried) {
  if (!file.describeTable || (complete && carried >= read)) return std::nullopt;
  auto words = file.describeTable(table);
  if (!words) return std::nullopt;
  if (!complete) return read == 0 ? *words : "part of " + *words;
  return "some of " + *words;
}

// Falling back on a recent copy ----------------------------------------------

// Whether the rows of `table` that `target` lacks can be told by a key: a
// declared primary key or a unique index. (Without one, every row of the
// copy would be taken again.)
bool rowsHaveAKey(Connection& target, const std::string& table) {
  return target.fetchOne<std::int64_t>(
             "SELECT (SELECT count(*) FROM pragma_table_info(?1) WHERE pk > 0) + "
             "(SELECT count(*) FROM pragma_index_list(?1) WHERE \"unique\")",
             table)
             .value_or(0) > 0;
}

// Takes from the recent copy the rows of `tables` whose key `target` lacks
// (those the damaged pages held; what the kept file yielded stays as it
// is), in the columns both have; answers how many. A row the target
// refuses is left out; a copy that cannot be read gives what it gave.
std::int64_t takeFromRecentCopy(Connection& copy, Connection& target, const std::vector<std::string>& tables,
                                const Logger& logger) {
  std::int64_t taken = 0;
  for (const auto& table : tables) {
    try {
      if (!copy.fetchOne<std::int64_t>("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", table)) continue;
      if (!rowsHaveAKey(target, table)) continue;
      const auto held = columnsOf(copy, table);
      std::string list, parameters;
      int count = 0;
      for (const auto& column : columnsOf(target, table)) {
        if (std::find(held.begin(), held.end(), column) == held.end()) continue;
        list += (list.empty() ? "" : ", ") + quoted(column);
        parameters += parameters.empty() ? "?" : ", ?";
        ++count;
      }
      if (count == 0) continue;
      const auto before = *target.fetchOne<std::int64_t>("SELECT count(*) FROM " + quoted(table));
      Statement insert =
          target.prepare("INSERT OR IGNORE INTO " + quoted(table) + " (" + list + ") VALUES (" + parameters + ")");
      Statement select = copy.prepare("SELECT " + list + " FROM " + quoted(table));
      while (select.step()) {
        for (int i = 0; i < count; ++i) insert.bindValue(i + 1, select.columnValue(i));
        try {
          insert.execute();
        } catch (const DatabaseError& error) {
          if (!isRefusedRow(error)) throw;
        }
        insert.reset();
        insert.clearBindings();
      }
      taken += *target.fetchOne<std::int64_t>("SELECT count(*) FROM " + quoted(table)) - before;
    } catch (const DatabaseError& error) {
      if (!isDamagedDatabaseError(error) && error.resultCode() != 10) throw;
      logger.error("The recent copy could not be read for %s: %s", table.c_str(), error.what());
    }
  }
  return taken;
}

// Copies what the kept file (and its kept -wal) still yields into `fresh`,
// in one transaction. A failure other than a loss to the damage is thrown
// for a file that may not start afresh; another file keeps none of the rows.
SetAsideDatabase::CarriedOver carryOver(DatabaseAsItLies* source, const Database& fresh,
                                        const ApplicationDatabaseFile& file, const std::string& kept,
                                        const Logger& logger, DatabaseAsItLies* recentCopy = nullptr,
                                        std::int64_t* takenFromCopy = nullptr) {
  SetAsideDatabase::CarriedOver result;
  if (!source && !recentCopy) return result;
  const bool strict = !file.mayStartAfresh;
  struct TableRead {
    std::string table;
    std::int64_t read = 0;
    bool complete = true;
  };
  std::vector<TableRead> reads;
  try {
    result.carried = fresh.write([&](Connection& target) {
      reads.clear();
      target.execute("PRAGMA defer_foreign_keys = ON");
      const auto tables = ownTables(target);
      for (const auto& table : tables) {
        TableRead entry{table};
        entry.complete = source && copyTable(source->connection(), target, table, entry.read, strict);
        reads.push_back(entry);
      }
      if (source) carrySequences(source->connection(), target, strict);
      if (recentCopy) {
        const std::int64_t taken = takeFromRecentCopy(recentCopy->connection(), target, tables, logger);
        if (takenFromCopy) *takenFromCopy = taken;
      }
      if (file.restoreReferencedRows) file.restoreReferencedRows(target);
      settleRowsMissingTheirReferences(target);
      if (file.restoreDerivedRows) file.restoreDerivedRows(target);
      std::int64_t carried = 0;
      result.lost.clear();
      for (const auto& entry : reads) {
        const std::int64_t rows = *target.fetchOne<std::int64_t>("SELECT count(*) FROM " + quoted(entry.table));
        carried += rows;
        if (auto lost = lostOf(file, entry.table, entry.read, entry.complete, rows)) result.lost.push_back(*lost);
      }
      return carried;
    });
  } catch (const std::exception& error) {
    if (strict) throw;
    logger.error("What %s holds could not be carried over: %s", kept.c_str(), error.what());
    result.carried = 0;
    result.lost.clear();
  }
  result.complete = true;
  for (const auto& entry : reads) {
    result.read += entry.read;
    result.complete = result.complete && entry.complete;
  }
  // Nothing read at all: naming every table would say no more.
  if (result.read == 0) result.lost.clear();
  return result;
}

Database openFile(const ApplicationDatabaseFile& file) {
  return file.singleConnection ? Database::openSingle(file.path, file.configuration)
                               : Database::openPool(file.path, file.configuration);
}

// The fresh files a failed replacement made, removed, and the kept ones put
// back under their names.
void putBack(const std::string& path, const std::string& suffix, const Logger& logger) {
  for (const std::string side : {"", "-wal", "-shm", "-journal"}) {
    const std::string original = path + side;
    const std::string kept = original + suffix;
    if (!exists(kept)) {
      if (side != "") {
        std::error_code ignored;
        fs::remove(original, ignored);  // the fresh one's
      }
      continue;
    }
    std::error_code error;
    fs::remove(original, error);
    try {
      moveItemWithoutReplacing(kept, original);
    } catch (const FileError& failure) {
      logger.error("%s could not be put back: %s", kept.c_str(), failure.what());
    }
  }
}

// Why the file at `path` cannot be moved aside, from the error of the move.
std::string moveRefusal(const FileError& error, const std::string& path) {
  if (error.posixError == EROFS) return "it lies on a disk that can only be read";
  if (auto refusal = folderRefusal(path)) return *refusal;
  return "Pelora may not move it" + ownerNote(path);
}

// The file's recent copy read as it lies, when it has one that opens;
// none otherwise (logged).
std::unique_ptr<DatabaseAsItLies> openRecentCopy(const ApplicationDatabaseFile& file, const Logger& logger) {
  if (!file.fallbackCopy || !isRegularFile(*file.fallbackCopy)) return nullptr;
  try {
    auto copy = std::make_unique<DatabaseAsItLies>(*file.fallbackCopy, std::string());
    copy->connection().fetchOne<std::int64_t>("SELECT count(*) FROM sqlite_master");
    return copy;
  } catch (const std::exception& error) {
    logger.error("The recent copy %s cannot be read: %s", file.fallbackCopy->c_str(), error.what());
    return nullptr;
  }
}

struct Replacement {
  Database fresh;
  SetAsideDatabase notice;
};

// What of a kept file may be read.
enum class Readable { all, allButItsLog, nothing };

Readable readableOf(const DatabaseFileRefusal& refusal) {
  return !refusal.readable ? Readable::nothing : refusal.logReadable ? Readable::all : Readable::allButItsLog;
}

// Sets the damaged file aside, opens a fresh one made by the migrations the
// kept one had and holding what it yields, and tells of it. `refused`: the
// file is not damaged, but this process may not use it.
Replacement replaceDamaged(const ApplicationDatabaseFile& file, const std::string& damage, Readable readable,
                           bool refused = false) {
  const Logger logger(file.logCategory);
  const Date now = file.now ? file.now() : dependency<DateGenerator>()();
  const bool wasFile = isRegularFile(file.path);
  if (readable != Readable::all && !file.mayStartAfresh) throw UnusableDatabaseFile(file.path, damage);
  std::optional<std::string> notMoved = folderRefusal(file.path);
  std::string kept = file.path;
  std::string suffix;
  if (!notMoved) {
    try {
      // A file set aside only because this process may not use it is named
      // for that: it may well be sound.
      kept = setDamagedDatabaseAside(file.path, now,
                                     !refused ? "damaged" : readable == Readable::all ? "unwritable" : "unreadable");
      suffix = kept.substr(file.path.size());
    } catch (const FileError& error) {
      if (!isRefusal(error.posixError) && error.posixError != EBUSY) throw;
      notMoved = moveRefusal(error, file.path);
    }
  }
  if (notMoved && !file.mayStartAfresh)
    throw UnusableDatabaseFile(file.path, *notMoved == damage ? damage : damage + ", and it cannot be set aside: " + *notMoved);
  if (notMoved) kept = file.path;
  const bool carries = wasFile && readable != Readable::nothing && !file.rebuiltFrom;
  try {
    std::unique_ptr<DatabaseAsItLies> source;
    bool logRead = true;
    if (carries) source = openKept(kept, file.path + "-wal" + suffix, !file.mayStartAfresh, logRead, logger);
    std::unique_ptr<DatabaseAsItLies> recentCopy = carries ? openRecentCopy(file, logger) : nullptr;
    std::optional<Database> fresh;
    fresh.emplace(notMoved ? openTemporaryDatabase(file.configuration) : openFile(file));
    // With nothing to carry over, the fresh file is left as new as one made
    // for a new project: its owner migrates it as it opens it.
    if (source || recentCopy)
      file.migrator.prefix(keptMigrationLevel(source ? source.get() : recentCopy.get(), file.migrator)).migrate(*fresh);
    SetAsideDatabase notice{file.path, kept, damage, file.contents, file.rebuiltFrom, std::nullopt, std::nullopt};
    if (notMoved && *notMoved != damage) notice.notMovedBecause = notMoved;
    if (notMoved && *notMoved == damage) notice.notMovedBecause = "";
    notice.refused = refused;
    if (carries) {
      std::int64_t takenFromCopy = 0;
      notice.carriedOver = carryOver(source.get(), *fresh, file, kept, logger, recentCopy.get(), &takenFromCopy);
      if (recentCopy) {
        const auto takenAt = recentCopyDate(*file.fallbackCopy);
        notice.fellBackOn = SetAsideDatabase::FellBackOn{
            *file.fallbackCopy, takenAt ? std::optional<double>(takenAt->secondsSince1970()) : std::nullopt,
            takenFromCopy};
      }
      if (!source) notice.carriedOver->complete = false;
      // What its -wal held is not in the fresh file, or not what it held
      // after a damaged frame.
      if (!logRead || findWriteAheadLogDamage(file.path + "-wal" + suffix)) notice.carriedOver->complete = false;
    }
    source.reset();
    recentCopy.reset();
    const std::string carried = (notice.carriedOver ? describeCarriedOver(*notice.carriedOver) : std::string()) +
                                (notice.fellBackOn ? describeFellBackOn(*notice.fellBackOn) : std::string());
    if (notMoved)
      logger.error("%s (%s) could not be opened: %s. It stays as it is, as it could not be moved aside (%s); a new one "
                   "in a temporary folder stands in for it.%s",
                   file.path.c_str(), file.contents.c_str(), damage.c_str(), notMoved->c_str(), carried.c_str());
    else
      logger.error("%s (%s) could not be opened and was kept as %s: %s.%s", fs::path(file.path).filename().c_str(),
                   file.contents.c_str(), kept.c_str(), damage.c_str(), carried.c_str());
    dependency<SetAsideDatabasesKey>()->post(notice);
    return {std::move(*fresh), std::move(notice)};
  } catch (const std::exception& error) {
    if (!suffix.empty()) putBack(file.path, suffix, logger);
    if (file.mayStartAfresh) throw;
    throw UnusableDatabaseFile(file.path, damage + ", and a new one could not be made in its place: " + error.what());
  }
}

// The check of what a file whose migrations are all applied lacks of their
// work: the owner's, or a comparison with a database its migrations make
// (made only when a file is compared with it).
std::function<std::optional<std::string>(Connection&)> schemaCheckOf(const ApplicationDatabaseFile& file) {
  if (file.schemaDamage) {
    return [&file](Connection& connection) -> std::optional<std::string> {
      if (!file.migrator.hasCompletedMigrations(connection)) return std::nullopt;
      return file.schemaDamage(connection);
    };
  }
  auto reference = std::make_shared<std::optional<SchemaReference>>();
  return [&file, reference](Connection& connection) -> std::optional<std::string> {
    if (!file.migrator.hasCompletedMigrations(connection)) return std::nullopt;
    if (!*reference) reference->emplace([&](Connection& c) { file.migrator.migrate(c); });
    return (*reference)->difference(connection);
  };
}

}  // namespace

UnusableDatabaseFile::UnusableDatabaseFile(std::string path, std::string reason)
    : std::runtime_error("\u201c" + path + "\u201d cannot be opened: " + reason + "."),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

bool isDamagedDatabaseError(const DatabaseError& error) { return error.resultCode() == 26 || error.resultCode() == 11; }

bool isCircumstantialDatabaseError(const DatabaseError& error) {
  switch (error.resultCode()) {
    case 3:   // SQLITE_PERM
    case 5:   // SQLITE_BUSY
    case 6:   // SQLITE_LOCKED
    case 7:   // SQLITE_NOMEM
    case 8:   // SQLITE_READONLY
    case 10:  // SQLITE_IOERR
    case 13:  // SQLITE_FULL
    case 14:  // SQLITE_CANTOPEN
    case 23:  // SQLITE_AUTH
      return true;
    default:
      return false;
  }
}

std::optional<DatabaseFileRefusal> findDatabaseFileRefusal(const std::string& path) {
  if (auto refusal = fileRefusal(path, "it", true)) return refusal;
  for (const char* side : {"-wal", "-shm"}) {
    if (auto refusal = fileRefusal(path + side, std::string("its ") + side, false)) return refusal;
  }
  if (auto refusal = folderRefusal(path)) return DatabaseFileRefusal{*refusal, true};
  return std::nullopt;
}

std::optional<std::string> findDatabaseFileDamage(const std::string& path,
                                                  const std::function<std::optional<std::string>(Connection&)>& check,
                                                  const DamageExamination& examination) {
  if (!exists(path)) return std::nullopt;
  // Looked at before anything opens it: the open of a FIFO waits for a
  // writer that never comes.
  if (auto damage = notAFile(path)) return damage;
  const auto before = footprintOf(path);
  // Read before any connection's recovery, which would drop the frames
  // after a damaged one and let them go with the -wal at the last close.
  // Believed, as below, when a second read finds it too and nothing changed.
  if (auto log = findWriteAheadLogDamage(path + "-wal")) {
    auto again = findWriteAheadLogDamage(path + "-wal");
    if (again && again->frame == log->frame && footprintOf(path) == before) return log->description();
  }
  if (!examination.copiesWaitingLog && walHoldsFrames(path + "-wal")) return std::nullopt;
  const auto look = [&]() -> std::optional<std::string> {
    try {
      // Committed changes waiting in the -wal are seen as the application
      // would see them: through a recovery, on a copy.
      DatabaseAsItLies database(path, path + "-wal");
      return examine(database.connection(), check, examination.quickCheck);
    } catch (const DatabaseError& error) {
      if (isDamagedDatabaseError(error)) return error.message();
      throw;
    }
  };
  auto damage = look();
  if (!damage) return std::nullopt;
  // Read without a lock, a file that another program (another Pelora on a
  // shared disk) writes meanwhile can seem damaged where the read met its
  // change half made. Damage is believed when a second look finds it too
  // and the file kept still throughout; a file being written is left to the
  // connections whose locks keep their reads whole.
  if (look() != damage || footprintOf(path) != before) return std::nullopt;
  return damage;
}

std::string setDamagedDatabaseAside(const std::string& path, Date now, std::string_view cause) {
  return setDamagedFileAside(path, now, kSideSuffixes, cause);
}

Database openApplicationDatabase(const ApplicationDatabaseFile& file) {
  const fs::path folder = fs::path(file.path).parent_path();
  std::error_code error;
  if (!folder.empty()) fs::create_directories(folder, error);
  if (error) throw FileError::fromErrno(error.value(), folder.string(), true);
  const auto replaced = [&](const std::string& damage, Readable readable, bool refused = false) {
    Database fresh = std::move(replaceDamaged(file, damage, readable, refused).fresh);
    file.migrator.migrate(fresh);
    return fresh;
  };
  // A file SQLite would open only to read (every write failing later), or
  // not at all, is of no use as it is.
  if (auto refusal = findDatabaseFileRefusal(file.path))
    return replaced(refusal->reason, readableOf(*refusal), true);
  const auto schemaDamage = schemaCheckOf(file);
  // Examined before any connection that could recover or checkpoint it
  // opens it, so that what is kept is what was on disk.
  if (auto damage = findDatabaseFileDamage(file.path, schemaDamage)) return replaced(*damage, Readable::all);
  std::optional<Database> database;
  try {
    database.emplace(openFile(file));
  } catch (const DatabaseError& failure) {
    if (!isDamagedDatabaseError(failure)) throw;
    return replaced(failure.message(), Readable::all);
  }
  std::string cause;
  try {
    file.migrator.migrate(*database);
    auto damage = database->read([&](Connection& connection) { return schemaDamage(connection); });
    if (!damage) return std::move(*database);
    cause = "it is damaged: " + *damage;
  } catch (const DatabaseError& failure) {
    if (isCircumstantialDatabaseError(failure)) throw;
    cause = failure.message();
  }
  database.reset();  // closed before its file is moved
  return replaced(cause, Readable::all);
}

Database openDefaultApplicationDatabase(const ApplicationDatabaseFile& file) {
  if (DependencyValues::current().context() == DependencyContext::live) return openApplicationDatabase(file);
  Database database = openTemporaryDatabase(file.configuration);
  file.migrator.migrate(database);
  return database;
}

std::optional<SetAsideDatabase> replaceUnusableDatabaseFile(const ApplicationDatabaseFile& file,
                                                            const DamageExamination& examination) {
  if (auto refusal = findDatabaseFileRefusal(file.path))
    return replaceDamaged(file, refusal->reason, readableOf(*refusal), true).notice;
  if (auto damage = findDatabaseFileDamage(file.path, schemaCheckOf(file), examination))
    return replaceDamaged(file, *damage, Readable::all).notice;
  return std::nullopt;
}

SetAsideDatabase replaceDamagedDatabaseFile(const ApplicationDatabaseFile& file, const std::string& damage) {
  return replaceDamaged(file, damage, Readable::all).notice;
}

}  // namespace pelora

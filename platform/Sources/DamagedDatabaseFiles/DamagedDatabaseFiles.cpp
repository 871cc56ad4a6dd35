#include "DamagedDatabaseFiles/DamagedDatabaseFiles.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

#include "AtomicFiles/AtomicFiles.h"
#include "DamagedDatabaseFiles/RecentCopies.h"
#include "DamagedDatabaseFiles/WriteAheadLog.h"
#include "DatabasePages/DatabasePages.h"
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
    copy_ = copy.string();
  }
  Connection& connection() { return *connection_; }

  // The file whose pages hold what the connection reads, for a reading of
  // its pages: the file as it lies, or the copy with the changes of its
  // -wal written into it (a checkpoint copies the log's pages whole, reading
  // none of their trees). Failures are thrown as DatabaseError.
  std::string pagesFile(const std::string& path) {
    if (copy_.empty()) return path;
    if (!checkpointed_) {
      connection_->forEachRow("PRAGMA wal_checkpoint(TRUNCATE)", [](RowReader&) {});
      checkpointed_ = true;
    }
    return copy_;
  }

 private:
  std::unique_ptr<ScratchFolder> scratch_;  // declared first: it goes last
  std::unique_ptr<Connection> connection_;
  std::string copy_;
  bool checkpointed_ = false;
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

// What the carry-over read of one table of the kept file.
struct TableRead {
  std::string table;
  // The rows read from it, through SQLite and from its pages.
  std::int64_t read = 0;
  // Whether SQLite read it to its end, every row of it whole.
  bool complete = true;
  // Whether a table's rows are told apart by their rowid (every table but
  // one WITHOUT ROWID), and the rowids of those read.
  bool hasRowid = true;
  std::unordered_set<std::int64_t> rowids;
  // The rows whose records do not read whole on the file's pages: what
  // SQLite reads of them is not what was written, and they are left out.
  std::unordered_set<std::int64_t> unread;
  // The rows its pages gave back that SQLite could not read, and whether
  // its pages were read whole (every page of its tree, every cell).
  std::int64_t fromPages = 0;
  bool pagesWhole = false;
  // The rows the recent copy gave that the kept file did not.
  std::int64_t fromCopy = 0;
};

bool hasRowid(Connection& target, const std::string& table) {
  return !target.fetchOne<std::int64_t>(
      "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? AND upper(sql) LIKE '%WITHOUT%ROWID%'", table);
}

// Copies the rows `source` yields of `table` into the same table of
// `target`, in the columns both have, each under its rowid; answers whether
// the table was read to its end. A row the target refuses is left out (a
// failed INSERT undoes only itself); any other failure of the target is
// thrown, and so is a failure to read that loses more than what it read
// (`strict`).
bool copyTable(Connection& source, Connection& target, TableRead& entry, bool strict) {
  const std::string& table = entry.table;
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
  const int first = entry.hasRowid ? 1 : 0;
  std::string list, parameters;
  for (const auto& column : columns) {
    list += (list.empty() ? "" : ", ") + quoted(column);
    parameters += parameters.empty() ? "?" : ", ?";
  }
  const std::string withRowid = entry.hasRowid ? "rowid, " + list : list;
  Statement insert = target.prepare("INSERT INTO " + quoted(table) + " (" + withRowid + ") VALUES (" +
                                    (entry.hasRowid ? "?, " : "") + parameters + ")");
  std::optional<Statement> select;
  try {
    select.emplace(source.prepare("SELECT " + withRowid + " FROM " + quoted(table)));
  } catch (const DatabaseError& error) {
    if (!losesOnlyWhatItRead(error, strict)) throw;
    return false;
  }
  while (true) {
    try {
      if (!select->step()) return entry.unread.empty();
    } catch (const DatabaseError& error) {
      if (!losesOnlyWhatItRead(error, strict)) throw;
      return false;  // a page it cannot read: its pages are read for what lies past it
    }
    if (entry.hasRowid && entry.unread.count(select->columnInteger(0))) continue;
    ++entry.read;
    if (entry.hasRowid) {
      entry.rowids.insert(select->columnInteger(0));
      insert.bindInteger(1, select->columnInteger(0));
    }
    for (int i = 0; i < int(columns.size()); ++i) insert.bindValue(i + 1 + first, select->columnValue(i + first));
    try {
      insert.execute();
    } catch (const DatabaseError& error) {
      if (!isRefusedRow(error) || !target.isInsideTransaction()) throw;
    }
    insert.reset();
    insert.clearBindings();
  }
}

// The tables of the kept file as their own schema declares them, for its
// pages to be read: each entry's statement run in a database of its own,
// its columns read back. A table whose entry is lost takes the shape the
// fresh database gives it, its root unknown.
std::vector<TableShape> keptShapes(const DatabasePages& pages, Connection& target,
                                   const std::vector<std::string>& tables) {
  auto scratch = Connection::open(":memory:");
  std::map<std::string, std::uint32_t> roots;
  for (const SchemaEntry& entry : pages.schema()) {
    if (entry.type != "table" || entry.sql.empty() || entry.name.rfind("sqlite_", 0) == 0) continue;
    if (std::find(tables.begin(), tables.end(), entry.name) == tables.end() || roots.count(entry.name)) continue;
    try {
      scratch->execute(entry.sql);
      roots[entry.name] = entry.rootPage;
    } catch (const DatabaseError&) {
      // A statement the damage changed: the table takes the fresh shape.
    }
  }
  std::vector<TableShape> shapes;
  for (const std::string& table : tables) {
    Connection& declared = roots.count(table) ? *scratch : target;
    TableShape shape;
    shape.name = table;
    shape.rootPage = roots.count(table) ? roots[table] : 0;
    shape.strict = declared.fetchOne<std::int64_t>("SELECT strict FROM pragma_table_list(?)", table).value_or(0) != 0;
    int keyColumns = 0;
    declared.forEachRow(
        "SELECT name, type, \"notnull\", pk FROM pragma_table_info(?) ORDER BY cid",
        [&](RowReader& row) {
          auto [name, type, notNull, key] = row.read<std::string, std::string, bool, std::int64_t>();
          if (key > 0) {
            ++keyColumns;
            std::string upper = type;
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (upper == "INTEGER") shape.rowidColumn = int(shape.columns.size());
          }
          shape.columns.push_back({name, type, notNull});
        },
        table);
    if (keyColumns != 1) shape.rowidColumn = -1;
    shapes.push_back(std::move(shape));
  }
  return shapes;
}

// Carries into `target` the rows the kept file's pages hold of the tables
// SQLite could not read to their end, those it read left out (by rowid), in
// the columns both have, each under its rowid. A row the target refuses is
// left out.
void carryFromPages(const DatabasePages& pages, Connection& target, std::vector<TableRead>& reads) {
  std::vector<std::string> tables;
  for (const auto& entry : reads)
    if (!entry.complete && entry.hasRowid) tables.push_back(entry.table);
  if (tables.empty()) return;
  const auto shapes = keptShapes(pages, target, tables);
  const SalvagedRows salvaged = salvageRows(pages, shapes);
  for (const TableShape& shape : shapes) {
    auto entry = std::find_if(reads.begin(), reads.end(), [&](const TableRead& r) { return r.table == shape.name; });
    const auto held = columnsOf(target, shape.name);
    // The kept columns in the fresh table, by their place in a record.
    std::vector<std::pair<std::size_t, std::string>> columns;
    for (std::size_t i = 0; i < shape.columns.size(); ++i)
      if (std::find(held.begin(), held.end(), shape.columns[i].name) != held.end())
        columns.emplace_back(i, shape.columns[i].name);
    // One statement for each count of values a record holds.
    std::map<std::size_t, Statement> inserts;
    const auto insertFor = [&](std::size_t count) -> Statement& {
      auto found = inserts.find(count);
      if (found != inserts.end()) return found->second;
      std::string list = "rowid", parameters = "?";
      for (const auto& [place, name] : columns) {
        if (place >= count) break;
        list += ", " + quoted(name);
        parameters += ", ?";
      }
      return inserts
          .emplace(count, target.prepare("INSERT INTO " + quoted(shape.name) + " (" + list + ") VALUES (" + parameters + ")"))
          .first->second;
    };
    const auto tree = shape.rootPage ? pages.tableTree(shape.rootPage) : DatabasePages::Tree{{}, false};
    entry->pagesWhole = tree.whole && salvaged.unplacedLeaves.empty() && salvaged.unreadCells.at(shape.name) == 0;
    for (const PageRow& row : salvaged.rows.at(shape.name)) {
      if (entry->rowids.count(row.rowid) || entry->unread.count(row.rowid)) continue;
      entry->rowids.insert(row.rowid);
      ++entry->read;
      ++entry->fromPages;
      Statement& insert = insertFor(row.values.size());
      insert.bindInteger(1, row.rowid);
      int index = 2;
      for (const auto& [place, name] : columns) {
        if (place >= row.values.size()) break;
        insert.bindValue(index++, row.values[place]);
      }
      try {
        insert.execute();
      } catch (const DatabaseError& error) {
        if (!isRefusedRow(error)) throw;
      }
      insert.reset();
      insert.clearBindings();
    }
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

// Takes from the recent copy the rows of the tables of `reads` not read
// whole whose key `target` lacks (those the damaged pages held; what the
// kept file yielded stays as it is, and a table read whole, whose rows
// deleted since the copy stay deleted, is left as it is), in the columns
// both have; counts them in each table's entry and answers how many. A row
// the target refuses is left out; a copy that cannot be read gives what it
// gave.
std::int64_t takeFromRecentCopy(Connection& copy, Connection& target, std::vector<TableRead>& reads,
                                const Logger& logger) {
  std::int64_t taken = 0;
  for (TableRead& entry : reads) {
    if (entry.complete || entry.pagesWhole) continue;
    const std::string& table = entry.table;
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
      entry.fromCopy = *target.fetchOne<std::int64_t>("SELECT count(*) FROM " + quoted(table)) - before;
      taken += entry.fromCopy;
    } catch (const DatabaseError& error) {
      if (!isDamagedDatabaseError(error) && error.resultCode() != 10) throw;
      logger.error("The recent copy could not be read for %s: %s", table.c_str(), error.what());
    }
  }
  return taken;
}

// The kept file's pages, read once when the carry-over needs them: those
// of the file the connection reads (its -wal's changes written into a
// copy), or of the kept file when SQLite could not read it. None when they
// cannot be read.
class KeptPages {
 public:
  KeptPages(DatabaseAsItLies* source, std::string kept, const Logger& logger)
      : source_(source), kept_(std::move(kept)), logger_(logger) {}
  const DatabasePages* get(Connection& target) {
    if (tried_) return pages_.get();
    tried_ = true;
    try {
      std::string path = kept_;
      if (source_) {
        try {
          path = source_->pagesFile(kept_);
        } catch (const DatabaseError& error) {
          // The -wal's changes are not in its pages then; the file's are.
          logger_.notice("The -wal of %s could not be written into its copy: %s", kept_.c_str(), error.what());
        }
      }
      const auto pageSize = target.fetchOne<std::int64_t>("PRAGMA page_size").value_or(4096);
      pages_ = std::make_unique<DatabasePages>(path, std::uint32_t(pageSize));
    } catch (const std::exception& error) {
      logger_.notice("The pages of %s could not be read: %s", kept_.c_str(), error.what());
    }
    return pages_.get();
  }

 private:
  DatabaseAsItLies* source_;
  std::string kept_;
  const Logger& logger_;
  bool tried_ = false;
  std::unique_ptr<DatabasePages> pages_;
};

// Whether the pages of a file SQLite cannot read at all hold any row of a
// table: worth a fresh file made as far as every migration to take them.
bool holdsRows(const DatabasePages& pages) {
  for (std::uint32_t page = 2; page <= pages.pageCount(); ++page)
    if (pages.kindOf(page) == PageKind::tableLeaf && !pages.rowsOf(page).empty()) return true;
  return false;
}

// Copies what the kept file (and its kept -wal) still yields into `fresh`,
// in one transaction: each table through SQLite as far as it reads, and the
// rows of those it could not read to their end from the file's pages. A
// failure other than a loss to the damage is thrown for a file that may not
// start afresh; another file keeps none of the rows. `source` is none when
// SQLite cannot read the file at all: its pages alone are read then.
SetAsideDatabase::CarriedOver carryOver(DatabaseAsItLies* source, KeptPages* keptPages, const Database& fresh,
                                        const ApplicationDatabaseFile& file, const std::string& kept,
                                        const Logger& logger, DatabaseAsItLies* recentCopy = nullptr,
                                        std::int64_t* takenFromCopy = nullptr) {
  SetAsideDatabase::CarriedOver result;
  if (!source && !keptPages && !recentCopy) return result;
  const bool strict = !file.mayStartAfresh;
  std::vector<TableRead> reads;
  try {
    result.carried = fresh.write([&](Connection& target) {
      reads.clear();
      target.execute("PRAGMA defer_foreign_keys = ON");
      const auto tables = ownTables(target);
      // The rows whose records the damage changed, from the file's pages.
      std::map<std::string, std::uint32_t> roots;
      const DatabasePages* pages = keptPages ? keptPages->get(target) : nullptr;
      if (pages)
        for (const SchemaEntry& entry : pages->schema())
          if (entry.type == "table" && entry.rootPage != 0) roots.emplace(entry.name, entry.rootPage);
      for (const auto& table : tables) {
        TableRead entry;
        entry.table = table;
        entry.hasRowid = hasRowid(target, table);
        if (pages && entry.hasRowid && roots.count(table))
          for (std::int64_t rowid : pages->unreadRowids(roots.at(table))) entry.unread.insert(rowid);
        entry.complete = source ? copyTable(source->connection(), target, entry, strict) : false;
        reads.push_back(std::move(entry));
      }
      const bool allRead =
          std::all_of(reads.begin(), reads.end(), [](const TableRead& entry) { return entry.complete; });
      if (!allRead && pages) carryFromPages(*pages, target, reads);
      if (source) carrySequences(source->connection(), target, strict);
      // The rows the damaged pages held, from the recent copy: before any
      // stand-in is made for a row the copy holds.
      if (recentCopy) {
        const std::int64_t taken = takeFromRecentCopy(recentCopy->connection(), target, reads, logger);
        if (takenFromCopy) *takenFromCopy = taken;
      }
      if (file.restoreReferencedRows) {
        KeptIndexEntries indexEntries;
        if (!allRead && pages)
          for (const std::string& index : file.keptIndexes) {
            auto& kept = indexEntries[index];
            for (IndexEntry& entry : pages->indexEntries(index).entries) {
              entry.values.emplace_back(entry.rowid);
              kept.push_back(std::move(entry.values));
            }
          }
        file.restoreReferencedRows(target, indexEntries);
      }
      settleRowsMissingTheirReferences(target);
      if (file.restoreDerivedRows) file.restoreDerivedRows(target);
      std::int64_t carried = 0;
      result.lost.clear();
      std::vector<CarriedTable> tablesCarried;
      for (const auto& entry : reads) {
        const std::int64_t rows = *target.fetchOne<std::int64_t>("SELECT count(*) FROM " + quoted(entry.table));
        carried += rows;
        // Read whole from its pages, a table lost nothing to the damage.
        const bool whole = entry.complete || entry.pagesWhole;
        if (auto lost = lostOf(file, entry.table, entry.read, whole, rows)) result.lost.push_back(*lost);
        tablesCarried.push_back({entry.table, entry.read, rows, whole, entry.fromCopy});
      }
      result.summary.reset();
      if (file.describeCarriedOver) result.summary = file.describeCarriedOver(target, tablesCarried);
      return carried;
    });
  } catch (const std::exception& error) {
    if (strict) throw;
    logger.error("What %s holds could not be carried over: %s", kept.c_str(), error.what());
    result.carried = 0;
    result.lost.clear();
    result.summary.reset();
  }
  result.complete = true;
  for (const auto& entry : reads) {
    result.read += entry.read;
    result.complete = result.complete && (entry.complete || entry.pagesWhole);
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
    std::optional<KeptPages> keptPages;
    if (carries) keptPages.emplace(source.get(), kept, logger);
    // A file SQLite cannot read at all (its header, its schema lost) may
    // still hold rows on its pages; read as it lies, without its -wal.
    bool pagesAlone = false;
    if (carries && !source) {
      const DatabasePages* pages = fresh->read([&](Connection& c) { return keptPages->get(c); });
      pagesAlone = pages && holdsRows(*pages);
      if (pagesAlone) logRead = !walHoldsFrames(file.path + "-wal" + suffix);
    }
    // With nothing to carry over, the fresh file is left as new as one made
    // for a new project: its owner migrates it as it opens it.
    if (source || pagesAlone || recentCopy)
      file.migrator.prefix(keptMigrationLevel(source || pagesAlone ? source.get() : recentCopy.get(), file.migrator))
          .migrate(*fresh);
    SetAsideDatabase notice{file.path, kept, damage, file.contents, file.rebuiltFrom, std::nullopt, std::nullopt};
    if (notMoved && *notMoved != damage) notice.notMovedBecause = notMoved;
    if (notMoved && *notMoved == damage) notice.notMovedBecause = "";
    notice.refused = refused;
    if (carries) {
      std::int64_t takenFromCopy = 0;
      notice.carriedOver = carryOver(source.get(), source || pagesAlone ? &*keptPages : nullptr, *fresh, file, kept,
                                     logger, recentCopy.get(), &takenFromCopy);
      // What its -wal held is not in the fresh file, or not what it held
      // after a damaged frame.
      if (!logRead || findWriteAheadLogDamage(file.path + "-wal" + suffix)) notice.carriedOver->complete = false;
      // The copy is told of when it gave something, or when something is
      // lost that it could not give; of a file its pages gave whole, not.
      if (recentCopy && (takenFromCopy > 0 || !notice.carriedOver->complete)) {
        const auto takenAt = recentCopyDate(*file.fallbackCopy);
        notice.fellBackOn = SetAsideDatabase::FellBackOn{
            *file.fallbackCopy, takenAt ? std::optional<double>(takenAt->secondsSince1970()) : std::nullopt,
            takenFromCopy};
      }
    }
    source.reset();
    recentCopy.reset();
    const std::string carried = (notice.carriedOver ? describeCarriedOver(*notice.carriedOver) : std::string()) +
                                (notice.fellBackOn ? describeFellBackOn(*notice.fellBackOn,
                                                                        !notice.carriedOver || !notice.carriedOver->summary)
                                                   : std::string());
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

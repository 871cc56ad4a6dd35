#include "DamagedDatabaseFiles/DamagedDatabaseFiles.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "AtomicFiles/AtomicFiles.h"
#include "Database/DefaultDatabase.h"
#include "Database/SchemaCheck.h"
#include "DamagedDatabaseFiles/SetAsideDatabases.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "Logging/Logger.h"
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

// A folder of its own for a copy, removed with what it holds when it goes.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "pelora-examined-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw FileError::fromErrno(errno, pattern, true);
    path_ = pattern;
  }
  ~ScratchFolder() {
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
                                   const std::function<std::optional<std::string>(Connection&)>& check) {
  std::optional<std::string> verdict;
  connection.forEachRow("PRAGMA quick_check", [&](RowReader& row) {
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

// Copies the rows `source` yields of `table` into the same table of
// `target`, in the columns both have; answers whether the table was read to
// its end. A row the target refuses is left out (a failed INSERT undoes only
// itself); any other failure of the target is thrown.
bool copyTable(Connection& source, Connection& target, const std::string& table, std::int64_t& read) {
  std::vector<std::string> columns;
  try {
    if (!source.fetchOne<std::int64_t>("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", table))
      return true;  // made by a later migration: nothing of it was lost
    const auto held = columnsOf(source, table);
    for (const auto& column : columnsOf(target, table))
      if (std::find(held.begin(), held.end(), column) != held.end()) columns.push_back(column);
  } catch (const DatabaseError&) {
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
  } catch (const DatabaseError&) {
    return false;
  }
  while (true) {
    try {
      if (!select->step()) return true;
    } catch (const DatabaseError&) {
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

// Deletes the rows whose referenced row is not there (their references were
// deferred while the tables were copied in any order), and then those that
// referred to the rows deleted, until every reference holds.
void dropRowsMissingTheirReferences(Connection& target) {
  while (true) {
    std::vector<std::pair<std::string, std::optional<std::int64_t>>> orphans;
    target.forEachRow("PRAGMA foreign_key_check", [&](RowReader& row) {
      auto [table, rowid] = row.read<std::string, std::optional<std::int64_t>>();
      orphans.emplace_back(std::move(table), rowid);
    });
    if (orphans.empty()) return;
    for (const auto& [table, rowid] : orphans) {
      // A table without rowid cannot be told apart here: its rows all go.
      if (rowid)
        target.execute("DELETE FROM " + quoted(table) + " WHERE rowid = ?", *rowid);
      else
        target.execute("DELETE FROM " + quoted(table));
    }
  }
}

// Copies what the kept file (and its kept -wal) still yields into `fresh`,
// in one transaction.
SetAsideDatabase::CarriedOver carryOver(const std::string& kept, const std::string& keptWal, const Database& fresh,
                                        const Logger& logger) {
  SetAsideDatabase::CarriedOver result;
  std::optional<DatabaseAsItLies> source;
  try {
    source.emplace(kept, keptWal);
    // A file shorter than its header says (cut off by an interrupted copy)
    // is refused whole unless the schema is taken as it lies; the pages it
    // still has are read then, and those it lacks fail as they are reached.
    // The connection writes nothing.
    source->connection().execute("PRAGMA writable_schema = ON");
  } catch (const std::exception& error) {
    logger.notice("Nothing of %s can be read: %s", kept.c_str(), error.what());
    return result;
  }
  std::int64_t read = 0;
  bool complete = true;
  try {
    result.carried = fresh.write([&](Connection& target) {
      target.execute("PRAGMA defer_foreign_keys = ON");
      const auto tables = ownTables(target);
      for (const auto& table : tables) complete = copyTable(source->connection(), target, table, read) && complete;
      dropRowsMissingTheirReferences(target);
      std::int64_t carried = 0;
      for (const auto& table : tables) carried += *target.fetchOne<std::int64_t>("SELECT count(*) FROM " + quoted(table));
      return carried;
    });
  } catch (const std::exception& error) {
    logger.error("What %s holds could not be carried over: %s", kept.c_str(), error.what());
    result.carried = 0;
  }
  result.read = read;
  result.complete = complete;
  return result;
}

Database openFile(const ApplicationDatabaseFile& file) {
  return file.singleConnection ? Database::openSingle(file.path, file.configuration)
                               : Database::openPool(file.path, file.configuration);
}

// Sets the damaged file aside, opens a fresh one with what the kept one
// yields, and tells of it.
Database replaceDamaged(const ApplicationDatabaseFile& file, const std::string& damage) {
  const Logger logger(file.logCategory);
  const Date now = file.now ? file.now() : dependency<DateGenerator>()();
  const bool wasFile = isRegularFile(file.path);
  const std::string kept = setDamagedDatabaseAside(file.path, now);
  const std::string suffix = kept.substr(file.path.size());
  Database fresh = openFile(file);
  file.migrator.migrate(fresh);
  SetAsideDatabase notice{file.path, kept, damage, file.contents, file.rebuiltFrom, std::nullopt};
  if (wasFile && !file.rebuiltFrom) notice.carriedOver = carryOver(kept, file.path + "-wal" + suffix, fresh, logger);
  logger.error("%s (%s) could not be opened and was kept as %s: %s.%s", fs::path(file.path).filename().c_str(),
               file.contents.c_str(), kept.c_str(), damage.c_str(),
               notice.carriedOver ? describeCarriedOver(*notice.carriedOver).c_str() : "");
  dependency<SetAsideDatabasesKey>()->post(std::move(notice));
  return fresh;
}

}  // namespace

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

std::optional<std::string> findDatabaseFileDamage(
    const std::string& path, const std::function<std::optional<std::string>(Connection&)>& check) {
  if (!exists(path)) return std::nullopt;
  // Looked at before anything opens it: the open of a FIFO waits for a
  // writer that never comes.
  if (auto damage = notAFile(path)) return damage;
  try {
    // Committed changes waiting in the -wal are seen as the application
    // would see them: through a recovery, on a copy.
    DatabaseAsItLies database(path, path + "-wal");
    return examine(database.connection(), check);
  } catch (const DatabaseError& error) {
    if (isDamagedDatabaseError(error)) return error.message();
    throw;
  }
}

std::string setDamagedDatabaseAside(const std::string& path, Date now) {
  return setDamagedFileAside(path, now, kSideSuffixes);
}

Database openApplicationDatabase(const ApplicationDatabaseFile& file) {
  const fs::path folder = fs::path(file.path).parent_path();
  std::error_code error;
  if (!folder.empty()) fs::create_directories(folder, error);
  if (error) throw FileError::fromErrno(error.value(), folder.string(), true);
  // The tables, columns and indexes the migrations make, made only when a
  // file is compared with them.
  std::optional<SchemaReference> reference;
  const auto schema = [&]() -> const SchemaReference& {
    if (!reference) reference.emplace([&](Connection& connection) { file.migrator.migrate(connection); });
    return *reference;
  };
  // What a file whose migrations are all recorded lacks of their work; an
  // older file is compared once its migrations have run.
  const auto schemaDamage = [&](Connection& connection) -> std::optional<std::string> {
    if (!file.migrator.hasCompletedMigrations(connection)) return std::nullopt;
    return schema().difference(connection);
  };
  // Examined before any connection that could recover or checkpoint it
  // opens it, so that what is kept is what was on disk.
  if (auto damage = findDatabaseFileDamage(file.path, schemaDamage)) return replaceDamaged(file, *damage);
  std::optional<Database> database;
  try {
    database.emplace(openFile(file));
  } catch (const DatabaseError& failure) {
    if (!isDamagedDatabaseError(failure)) throw;
    return replaceDamaged(file, failure.message());
  }
  std::string cause;
  try {
    file.migrator.migrate(*database);
    auto damage = database->read([&](Connection& connection) { return schema().difference(connection); });
    if (!damage) return std::move(*database);
    cause = "it is damaged: " + *damage;
  } catch (const DatabaseError& failure) {
    if (isCircumstantialDatabaseError(failure)) throw;
    cause = failure.message();
  }
  database.reset();  // closed before its file is moved
  return replaceDamaged(file, cause);
}

Database openDefaultApplicationDatabase(const ApplicationDatabaseFile& file) {
  if (DependencyValues::current().context() == DependencyContext::live) return openApplicationDatabase(file);
  Database database = openTemporaryDatabase(file.configuration);
  file.migrator.migrate(database);
  return database;
}

}  // namespace pelora

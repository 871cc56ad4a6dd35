#include "Database/Connection.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "Database/TableDefinition.h"
#include "Logging/Logger.h"

namespace pelora {

namespace {

std::string asciiLowercased(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

const Logger& connectionLogger() {
  static const Logger instance("Database");
  return instance;
}

// Dynamic SQL (lists of placeholders of varying length) must not grow the
// cache without bound; past this many entries the idle ones are dropped.
constexpr std::size_t maximumCachedStatements = 256;

// White space, comments and empty statements: what may follow the one
// statement of `prepare`.
bool isOnlyTrivia(const char* text, const char* end) {
  while (text < end) {
    char c = *text;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == ';') {
      ++text;
    } else if (c == '-' && text + 1 < end && text[1] == '-') {
      while (text < end && *text != '\n') ++text;
    } else if (c == '/' && text + 1 < end && text[1] == '*') {
      text += 2;
      while (text < end && !(*text == '*' && text + 1 < end && text[1] == '/')) ++text;
      text = std::min(end, text + 2);
    } else {
      return false;
    }
  }
  return true;
}

// uuid(): a new random (version 4) UUID as 36 lower-case characters. The
// bytes come from the system's cryptographic generator.
void uuidFunction(sqlite3_context* context, int, sqlite3_value**) {
  unsigned char bytes[16];
  arc4random_buf(bytes, sizeof bytes);
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
  static constexpr char digits[] = "0123456789abcdef";
  char text[36];
  int out = 0;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text[out++] = '-';
    text[out++] = digits[bytes[i] >> 4];
    text[out++] = digits[bytes[i] & 0x0f];
  }
  sqlite3_result_text(context, text, 36, SQLITE_TRANSIENT);
}

// SQLite's files are opened by its unix VFS with open(2), which waits for
// ever for the other end of a FIFO, and its read-only retry after a refused
// read-write open waits the same way. Every open of the VFS goes through
// this one instead: it never waits (O_NONBLOCK), and refuses a FIFO or a
// socket, which is never a database, its log or its index; what it keeps
// reads and writes blocking again, as SQLite expects. Folders (opened to
// sync them) and devices (its source of randomness) stay as they are.
int openWithoutWaiting(const char* path, int flags, int mode) {
  int descriptor = ::open(path, flags | O_NONBLOCK, static_cast<mode_t>(mode));
  if (descriptor < 0 && errno == EWOULDBLOCK) {
    // A regular file another program holds a lease on (a file server
    // sharing it): an open that would write waits for the holder to let go,
    // within the system's bound (fs.lease-break-time). Refused at once, it
    // would leave SQLite to open the file read-only.
    struct stat status {};
    if (::stat(path, &status) != 0 || !S_ISREG(status.st_mode)) {
      errno = EWOULDBLOCK;
      return -1;
    }
    descriptor = ::open(path, flags, static_cast<mode_t>(mode));
  }
  if (descriptor < 0) return descriptor;
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) {
    ::close(descriptor);
    errno = ENXIO;
    return -1;
  }
  if ((flags & O_NONBLOCK) == 0) {
    const int current = ::fcntl(descriptor, F_GETFL);
    if (current == -1 || ::fcntl(descriptor, F_SETFL, current & ~O_NONBLOCK) == -1) {
      const int failure = errno;
      ::close(descriptor);
      errno = failure;
      return -1;
    }
  }
  return descriptor;
}

// Once, before the first connection opens: the system-call table of the
// unix VFS is shared by all its variants and read without a lock.
void installOpenWithoutWaiting() {
  static std::once_flag once;
  std::call_once(once, [] {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (vfs == nullptr || vfs->iVersion < 3 || vfs->xSetSystemCall == nullptr) return;
    if (vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&openWithoutWaiting)) != SQLITE_OK)
      connectionLogger().error("The database files cannot be opened without waiting: %s", vfs->zName);
  });
}

void setResult(sqlite3_context* context, const DatabaseValue& value) {
  if (auto* integer = value.integer()) {
    sqlite3_result_int64(context, *integer);
  } else if (auto* real = value.real()) {
    sqlite3_result_double(context, *real);
  } else if (auto* text = value.text()) {
    sqlite3_result_text64(context, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  } else if (auto* blob = value.blob()) {
    sqlite3_result_blob64(context, blob->data(), blob->size(), SQLITE_TRANSIENT);
  } else {
    sqlite3_result_null(context);
  }
}

void callFunction(sqlite3_context* context, int count, sqlite3_value** values) {
  auto& function = *static_cast<SQLFunction*>(sqlite3_user_data(context));
  try {
    setResult(context, function(FunctionArguments(count, values)));
  } catch (const DatabaseError& error) {
    sqlite3_result_error(context, error.message().c_str(), -1);
    sqlite3_result_error_code(context, error.extendedResultCode());
  } catch (const std::exception& error) {
    sqlite3_result_error(context, error.what(), -1);
  } catch (...) {
    sqlite3_result_error(context, "unknown error in SQL function", -1);
  }
}

void destroyFunction(void* function) { delete static_cast<SQLFunction*>(function); }

}  // namespace

// Hooks ---------------------------------------------------------------------

int connectionAuthorizer(void* data, int action, const char* first, const char* second,
                         const char*, const char*) {
  return static_cast<Connection*>(data)->authorize(action, first, second);
}

void connectionUpdateHook(void* data, int, const char*, const char* table, long long) {
  auto& connection = *static_cast<Connection*>(data);
  // Many rows of one table in a row: skip the set lookup. The pointer alone
  // is not enough (a dropped table's name may be freed and its address
  // reused), so the text is compared too.
  if (table == connection.lastChangedTable_ && connection.lastChangedTableName_ == table) return;
  connection.lastChangedTable_ = table;
  connection.lastChangedTableName_ = table;
  connection.pendingChanges_.insert(table);
}

int connectionCommitHook(void* data) {
  auto& connection = *static_cast<Connection*>(data);
  connection.committingChanges_.merge(connection.pendingChanges_);
  connection.pendingChanges_.clear();
  connection.lastChangedTable_ = nullptr;
  return 0;
}

void connectionRollbackHook(void* data) {
  auto& connection = *static_cast<Connection*>(data);
  connection.pendingChanges_.clear();
  connection.committingChanges_.clear();
  connection.lastChangedTable_ = nullptr;
}

int Connection::authorize(int action, const char* first, const char*) {
  switch (action) {
    case SQLITE_READ:
      if (first != nullptr) {
        if (preparingReads_ != nullptr) {
          preparingReads_->insert(first);
        } else if (repreparingReads_ != nullptr) {
          repreparingReads_->insert(first);
        }
      }
      return SQLITE_OK;
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_DROP_VTABLE:
      // Dropping deletes the table's rows; that deletion must be allowed
      // as is (answering IGNORE to it would silently keep the table).
      if (first != nullptr) droppedTables_.push_back(TableSet::normalized(first));
      return SQLITE_OK;
    case SQLITE_DELETE: {
      if (first == nullptr || std::strncmp(first, "sqlite_", 7) == 0) return SQLITE_OK;
      auto it = std::find(droppedTables_.begin(), droppedTables_.end(), TableSet::normalized(first));
      if (it != droppedTables_.end()) {
        droppedTables_.erase(it);
        return SQLITE_OK;
      }
      // IGNORE on a DELETE keeps the deletion but turns off the truncate
      // optimisation, which would delete every row without telling the
      // update hook: a bare "DELETE FROM t" must notify observers of t.
      return SQLITE_IGNORE;
    }
    default:
      return SQLITE_OK;
  }
}

void Connection::afterStep() noexcept {
  if (!committingChanges_.empty() && sqlite3_get_autocommit(handle_) != 0) {
    committedChanges_.merge(committingChanges_);
    committingChanges_.clear();
  }
}

// Connection ------------------------------------------------------------------

Connection::Connection(sqlite3* handle, std::string path, ConnectionRole role)
    : handle_(handle), path_(std::move(path)), role_(role) {}

std::unique_ptr<Connection> Connection::open(const std::string& path,
                                             const ConnectionOptions& options) {
  int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI | SQLITE_OPEN_EXRESCODE;
  if (options.readonly) {
    flags |= SQLITE_OPEN_READONLY;
  } else {
    flags |= SQLITE_OPEN_READWRITE;
    if (options.create) flags |= SQLITE_OPEN_CREATE;
  }
  const char* filename = path.empty() ? ":memory:" : path.c_str();
  installOpenWithoutWaiting();
  sqlite3* handle = nullptr;
  int code = sqlite3_open_v2(filename, &handle, flags, nullptr);
  if (code != SQLITE_OK) {
    std::string message = handle != nullptr ? sqlite3_errmsg(handle) : sqlite3_errstr(code);
    int extended = handle != nullptr ? sqlite3_extended_errcode(handle) : code;
    sqlite3_close_v2(handle);
    connectionLogger().error("Cannot open database %s: %s", filename, message.c_str());
    throw DatabaseError(extended, std::move(message));
  }
  std::unique_ptr<Connection> connection(new Connection(handle, path, options.role));
  sqlite3_extended_result_codes(handle, 1);
  if (!options.acceptsDoubleQuotedStringLiterals) {
    connection->check(sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DML, 0, nullptr));
    connection->check(sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr));
  }
  if (options.busyTimeout.count() > 0) {
    sqlite3_busy_timeout(handle, static_cast<int>(options.busyTimeout.count()));
  }
  sqlite3_set_authorizer(handle, &connectionAuthorizer, connection.get());
  connection->check(sqlite3_create_function_v2(handle, "uuid", 0, SQLITE_UTF8 | SQLITE_INNOCUOUS,
                                               nullptr, &uuidFunction, nullptr, nullptr, nullptr));
  return connection;
}

Connection::~Connection() {
  cache_.clear();
  // v2 defers the close while statements or backups are alive instead of
  // failing; every statement of ours is finalised by now.
  if (int code = sqlite3_close_v2(handle_); code != SQLITE_OK) {
    connectionLogger().error("Cannot close database %s: %s", path_.c_str(), sqlite3_errstr(code));
  }
}

void Connection::throwError(int code, std::string_view sql) const {
  int extended = sqlite3_extended_errcode(handle_);
  // The connection's last error tells more (extended code, message), when it
  // is the one we got.
  if ((extended & 0xff) != (code & 0xff)) {
    throw DatabaseError(code, sqlite3_errstr(code), std::string(sql));
  }
  throw DatabaseError(extended, sqlite3_errmsg(handle_), std::string(sql));
}

void Connection::check(int code, std::string_view sql) const {
  if (code != SQLITE_OK) throwError(code, sql);
}

Statement Connection::prepareStatement(std::string_view sql, bool persistent) {
  TableSet reads;
  preparingReads_ = &reads;
  droppedTables_.clear();
  sqlite3_stmt* handle = nullptr;
  const char* tail = nullptr;
  int code = sqlite3_prepare_v3(handle_, sql.data(), static_cast<int>(sql.size()),
                                persistent ? SQLITE_PREPARE_PERSISTENT : 0, &handle, &tail);
  preparingReads_ = nullptr;
  droppedTables_.clear();
  if (code != SQLITE_OK) throwError(code, sql);
  if (handle == nullptr) {
    throw DatabaseError(SQLITE_MISUSE, "No SQL statement found", std::string(sql));
  }
  Statement statement(*this, handle, std::string(sql), std::move(reads));
  if (tail != nullptr && !isOnlyTrivia(tail, sql.data() + sql.size())) {
    throw DatabaseError(SQLITE_MISUSE,
                        "Multiple statements found: prepare takes one statement; use "
                        "executeScript to run several",
                        std::string(sql));
  }
  return statement;
}

Statement Connection::prepare(std::string_view sql) { return prepareStatement(sql, false); }

Connection::CachedStatement::~CachedStatement() {
  if (statement_ == nullptr) return;
  statement_->reset();
  statement_->clearBindings();
  if (leased_ != nullptr) *leased_ = false;
}

Connection::CachedStatement Connection::cachedStatement(std::string_view sql) {
  if (auto it = cache_.find(sql); it != cache_.end()) {
    CacheEntry& entry = it->second;
    if (!entry.leased) {
      entry.leased = true;
      return CachedStatement(entry.statement.get(), &entry.leased, nullptr);
    }
    auto fresh = std::make_unique<Statement>(prepareStatement(sql, false));
    Statement* statement = fresh.get();
    return CachedStatement(statement, nullptr, std::move(fresh));
  }
  if (cache_.size() >= maximumCachedStatements) clearStatementCache();
  auto statement = std::make_unique<Statement>(prepareStatement(sql, true));
  auto [it, inserted] = cache_.emplace(std::string(sql), CacheEntry{std::move(statement), true});
  return CachedStatement(it->second.statement.get(), &it->second.leased, nullptr);
}

void Connection::clearStatementCache() noexcept {
  std::erase_if(cache_, [](const auto& item) { return !item.second.leased; });
}

void Connection::execute(std::string_view sql, const StatementArguments& arguments) {
  auto statement = cachedStatement(sql);
  statement->bindArguments(arguments);
  statement->execute();
}

void Connection::executeScript(std::string_view sql) {
  const char* next = sql.data();
  const char* end = sql.data() + sql.size();
  while (next < end && !isOnlyTrivia(next, end)) {
    TableSet reads;
    preparingReads_ = &reads;
    droppedTables_.clear();
    sqlite3_stmt* handle = nullptr;
    const char* tail = nullptr;
    int code = sqlite3_prepare_v2(handle_, next, static_cast<int>(end - next), &handle, &tail);
    preparingReads_ = nullptr;
    droppedTables_.clear();
    std::string_view text(next, static_cast<std::size_t>((tail ? tail : end) - next));
    if (code != SQLITE_OK) throwError(code, text);
    next = tail ? tail : end;
    if (handle == nullptr) continue;
    Statement statement(*this, handle, std::string(text), std::move(reads));
    statement.execute();
  }
}

std::int64_t Connection::lastInsertedRowID() const noexcept {
  return sqlite3_last_insert_rowid(handle_);
}

int Connection::changesCount() const noexcept { return sqlite3_changes(handle_); }

bool Connection::isInsideTransaction() const noexcept {
  return sqlite3_get_autocommit(handle_) == 0;
}

void Connection::beginTransaction(TransactionKind kind) {
  switch (kind) {
    case TransactionKind::deferred:
      execute("BEGIN DEFERRED TRANSACTION");
      break;
    case TransactionKind::immediate:
      execute("BEGIN IMMEDIATE TRANSACTION");
      break;
    case TransactionKind::exclusive:
      execute("BEGIN EXCLUSIVE TRANSACTION");
      break;
  }
}

void Connection::commit() { execute("COMMIT TRANSACTION"); }

void Connection::rollback() noexcept {
  if (!isInsideTransaction()) return;
  try {
    execute("ROLLBACK TRANSACTION");
  } catch (const std::exception& error) {
    connectionLogger().error("Rollback failed: %s", error.what());
  }
}

void Connection::createFunction(const std::string& name, int argumentCount,
                                SQLFunctionOptions options, SQLFunction function) {
  int flags = SQLITE_UTF8;
  if (options.deterministic) flags |= SQLITE_DETERMINISTIC;
  if (options.innocuous) flags |= SQLITE_INNOCUOUS;
  if (options.directOnly) flags |= SQLITE_DIRECTONLY;
  // On failure SQLite calls destroyFunction itself.
  auto* holder = new SQLFunction(std::move(function));
  check(sqlite3_create_function_v2(handle_, name.c_str(), argumentCount, flags, holder,
                                   &callFunction, nullptr, nullptr, &destroyFunction));
  std::string lowered = asciiLowercased(name);
  if (std::find(functionNames_.begin(), functionNames_.end(), lowered) == functionNames_.end()) {
    functionNames_.push_back(std::move(lowered));
  }
}

bool Connection::hasFunction(std::string_view name) const {
  return std::find(functionNames_.begin(), functionNames_.end(), asciiLowercased(name)) !=
         functionNames_.end();
}

void Connection::attach(const std::string& path, std::string_view schemaName) {
  clearStatementCache();
  auto statement = prepare("ATTACH DATABASE ? AS " + quoteIdentifier(schemaName));
  statement.bindAll(path);
  statement.execute();
}

bool Connection::isAttached(std::string_view schemaName) const {
  if (schemaName.empty()) return false;
  // Null for no such schema; a temporary or in-memory one has "".
  return sqlite3_db_filename(handle_, std::string(schemaName).c_str()) != nullptr;
}

void Connection::detach(std::string_view schemaName) {
  clearStatementCache();
  // Temporary triggers on the schema's tables outlive a DETACH, yet stay
  // unlinked when the file is attached again, and "IF NOT EXISTS" then skips
  // making them anew: they would never fire again. They go with the schema;
  // whoever prepares the attachment again makes them again. A table whose
  // name main or temp also has is left alone: its trigger may be theirs.
  // A trigger keeps its table's name as its text spelled it, and SQLite
  // matches names without letter case, so these do too.
  const std::string schema = quoteIdentifier(schemaName);
  const auto triggers = fetchAll<std::string>(
      "SELECT name FROM temp.sqlite_master WHERE type = 'trigger' AND tbl_name COLLATE NOCASE IN (SELECT name "
      "FROM " + schema + ".sqlite_master WHERE type IN ('table', 'view')) AND tbl_name COLLATE NOCASE NOT IN "
      "(SELECT name FROM main.sqlite_master WHERE type IN ('table', 'view')) AND tbl_name COLLATE NOCASE NOT IN "
      "(SELECT name FROM temp.sqlite_master WHERE type IN ('table', 'view'))");
  clearStatementCache();
  // Dropped only once the schema is gone: a DETACH refused (the schema is
  // still being read) leaves it attached with its triggers. Unlinked, they
  // still drop.
  prepare("DETACH DATABASE " + schema).execute();
  for (const std::string& trigger : triggers) execute("DROP TRIGGER IF EXISTS temp." + quoteIdentifier(trigger));
}

void Connection::backup(Connection& source, Connection& destination) {
  if (&source == &destination) {
    throw DatabaseError(SQLITE_MISUSE, "Cannot back up a database into itself");
  }
  sqlite3_backup* backup = sqlite3_backup_init(destination.handle_, "main", source.handle_, "main");
  if (backup == nullptr) {
    destination.throwError(sqlite3_extended_errcode(destination.handle_), {});
  }
  int code = sqlite3_backup_step(backup, -1);
  int finished = sqlite3_backup_finish(backup);
  if (code != SQLITE_DONE) destination.throwError(code, {});
  if (finished != SQLITE_OK) destination.throwError(finished, {});
}

void Connection::startTrackingChanges() {
  if (tracksChanges_) return;
  tracksChanges_ = true;
  sqlite3_update_hook(handle_, &connectionUpdateHook, this);
  sqlite3_commit_hook(handle_, &connectionCommitHook, this);
  sqlite3_rollback_hook(handle_, &connectionRollbackHook, this);
}

TableSet Connection::takeCommittedChanges() {
  // A statement reset before its end (a RETURNING read for its first row)
  // commits its autocommit transaction in the reset, with no step after it.
  afterStep();
  return std::exchange(committedChanges_, {});
}

// Function arguments ------------------------------------------------------------

StorageClass FunctionArguments::storageClass(int index) const noexcept {
  return static_cast<StorageClass>(sqlite3_value_type(values_[index]));
}

std::int64_t FunctionArguments::integer(int index) const noexcept {
  return sqlite3_value_int64(values_[index]);
}

double FunctionArguments::real(int index) const noexcept {
  return sqlite3_value_double(values_[index]);
}

std::string_view FunctionArguments::text(int index) const noexcept {
  auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values_[index]));
  if (text == nullptr) return {};
  return std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(values_[index])));
}

std::span<const std::uint8_t> FunctionArguments::blob(int index) const noexcept {
  auto* bytes = static_cast<const std::uint8_t*>(sqlite3_value_blob(values_[index]));
  if (bytes == nullptr) return {};
  return std::span<const std::uint8_t>(
      bytes, static_cast<std::size_t>(sqlite3_value_bytes(values_[index])));
}

DatabaseValue FunctionArguments::value(int index) const {
  switch (storageClass(index)) {
    case StorageClass::integer:
      return DatabaseValue(integer(index));
    case StorageClass::real:
      return DatabaseValue(real(index));
    case StorageClass::text:
      return DatabaseValue(std::string(text(index)));
    case StorageClass::blob: {
      auto bytes = blob(index);
      return DatabaseValue(Blob(bytes.begin(), bytes.end()));
    }
    case StorageClass::null:
      break;
  }
  return DatabaseValue();
}

}  // namespace pelora

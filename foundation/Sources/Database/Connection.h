// One SQLite connection, owned: statements (prepared, or cached per SQL text),
// transactions and savepoints, scalar SQL functions, ATTACH and DETACH,
// backup. A connection is used by one thread at a time; `Database` hands its
// connections out that way.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Database/ColumnEncodings.h"
#include "Database/DatabaseError.h"
#include "Database/DatabaseValue.h"
#include "Database/Row.h"
#include "Database/Statement.h"
#include "Database/TableSet.h"

struct sqlite3;
struct sqlite3_value;

namespace pelora {

// The arguments of one call of a SQL function.
class FunctionArguments {
 public:
  FunctionArguments(int count, sqlite3_value** values) noexcept : count_(count), values_(values) {}

  int count() const noexcept { return count_; }
  StorageClass storageClass(int index) const noexcept;
  bool isNull(int index) const noexcept { return storageClass(index) == StorageClass::null; }
  std::int64_t integer(int index) const noexcept;
  double real(int index) const noexcept;
  // Valid while the function runs.
  std::string_view text(int index) const noexcept;
  std::span<const std::uint8_t> blob(int index) const noexcept;
  DatabaseValue value(int index) const;

 private:
  int count_;
  sqlite3_value** values_;
};

// A scalar SQL function. What it throws becomes the error of the statement
// that called it: the exception's what() is the statement's error message (a
// DatabaseError gives its message and extended result code).
using SQLFunction = std::function<DatabaseValue(const FunctionArguments&)>;

struct SQLFunctionOptions {
  // Same arguments, same result: SQLite may call it once per statement and
  // use it in indexes and CHECK constraints.
  bool deterministic = false;
  // No side effects: usable in schema (defaults, triggers, views) even when
  // the schema is not trusted.
  bool innocuous = false;
  // Callable only from top-level SQL, never from the schema.
  bool directOnly = false;
};

enum class TransactionKind { deferred, immediate, exclusive };

// What a connection is for; preparation steps may differ by role.
enum class ConnectionRole { standalone, writer, reader };

struct ConnectionOptions {
  bool readonly = false;
  // Create the file when it does not exist (ignored when readonly).
  bool create = true;
  std::chrono::milliseconds busyTimeout{0};
  ConnectionRole role = ConnectionRole::standalone;
  // Off: double-quoted text is always an identifier, in statements and in
  // schema (SQLite's DQS settings).
  bool acceptsDoubleQuotedStringLiterals = true;
};

class Connection {
 public:
  // Opens `path`: a file path, a "file:" URI, or ":memory:" / "" for a
  // private in-memory database. Extended result codes are on; the `uuid()`
  // function is registered; DELETE without WHERE deletes row by row, so that
  // change tracking sees it. Throws DatabaseError.
  static std::unique_ptr<Connection> open(const std::string& path,
                                          const ConnectionOptions& options = {});
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* handle() const noexcept { return handle_; }
  const std::string& path() const noexcept { return path_; }
  ConnectionRole role() const noexcept { return role_; }

  // Statements -------------------------------------------------------------

  // Prepares one statement. SQL text left after it (other than white space
  // and comments) is an error: use executeScript for several statements.
  Statement prepare(std::string_view sql);

  // A statement from this connection's cache, prepared on first use; reset
  // and with its bindings cleared when the lease ends. A statement already
  // leased (SQL that runs inside a loop over the same SQL) gives a fresh one.
  class CachedStatement {
   public:
    CachedStatement(CachedStatement&& other) noexcept
        : statement_(std::exchange(other.statement_, nullptr)),
          leased_(std::exchange(other.leased_, nullptr)),
          owned_(std::move(other.owned_)) {}
    CachedStatement& operator=(CachedStatement&&) = delete;
    ~CachedStatement();
    Statement& operator*() const noexcept { return *statement_; }
    Statement* operator->() const noexcept { return statement_; }

   private:
    friend class Connection;
    CachedStatement(Statement* statement, bool* leased, std::unique_ptr<Statement> owned) noexcept
        : statement_(statement), leased_(leased), owned_(std::move(owned)) {}
    Statement* statement_;
    bool* leased_;                      // the cache entry's flag, when from the cache
    std::unique_ptr<Statement> owned_;  // set when the cached one was busy
  };
  CachedStatement cachedStatement(std::string_view sql);
  void clearStatementCache() noexcept;

  // Runs one statement with its arguments bound in order.
  template <class... Args>
  void execute(std::string_view sql, const Args&... arguments) {
    auto statement = cachedStatement(sql);
    statement->bindAll(arguments...);
    statement->execute();
  }
  void execute(std::string_view sql, const StatementArguments& arguments);

  // Runs every statement of `sql` in order, without arguments.
  void executeScript(std::string_view sql);

  // Fetches every row as T (see RowReader::decodeRow). A failing row fails
  // the fetch.
  template <class T, class... Args>
  std::vector<T> fetchAll(std::string_view sql, const Args&... arguments) {
    auto statement = cachedStatement(sql);
    statement->bindAll(arguments...);
    RowReader row(*statement);
    std::vector<T> values;
    while (statement->step()) values.push_back(row.template decodeRow<T>());
    return values;
  }

  // The first row as T, or nullopt when there is none.
  template <class T, class... Args>
  std::optional<T> fetchOne(std::string_view sql, const Args&... arguments) {
    auto statement = cachedStatement(sql);
    statement->bindAll(arguments...);
    if (!statement->step()) return std::nullopt;
    RowReader row(*statement);
    return row.template decodeRow<T>();
  }

  // Calls `body(RowReader&)` for each row, the reader rewound to column 0.
  template <class F, class... Args>
  void forEachRow(std::string_view sql, F&& body, const Args&... arguments) {
    auto statement = cachedStatement(sql);
    statement->bindAll(arguments...);
    RowReader row(*statement);
    while (statement->step()) {
      row.rewind();
      body(row);
    }
  }

  std::int64_t lastInsertedRowID() const noexcept;
  // Rows changed by the last INSERT, UPDATE or DELETE.
  int changesCount() const noexcept;

  // Transactions -----------------------------------------------------------

  bool isInsideTransaction() const noexcept;
  void beginTransaction(TransactionKind kind = TransactionKind::deferred);
  void commit();
  // Rolls back when a transaction is open; never throws (a failure is logged).
  void rollback() noexcept;

  // Runs `body(*this)` in a transaction: committed when it returns, rolled
  // back when it throws; the exception is rethrown unchanged.
  template <class F>
  decltype(auto) inTransaction(TransactionKind kind, F&& body);

  // Runs `body(*this)` inside a savepoint: released when it returns, rolled
  // back to and released when it throws (the exception is rethrown
  // unchanged). Nests; outside a transaction it opens one.
  template <class F>
  decltype(auto) inSavepoint(F&& body);

  // Functions ----------------------------------------------------------------

  // Registers (or replaces) a scalar function of `argumentCount` arguments
  // (-1: any number). Throws DatabaseError.
  void createFunction(const std::string& name, int argumentCount, SQLFunctionOptions options,
                      SQLFunction function);
  // Whether createFunction registered a function of this name (letter case
  // ignored, as SQLite matches names) on this connection, so that a
  // preparation step can leave another component's function in place.
  bool hasFunction(std::string_view name) const;

  // Attached databases -------------------------------------------------------

  // "ATTACH DATABASE ? AS <schemaName>": `path` is bound, the schema name is
  // quoted as an identifier. Clears the statement cache.
  void attach(const std::string& path, std::string_view schemaName);
  void detach(std::string_view schemaName);
  // Whether a database is attached under `schemaName` (letter case ignored,
  // as SQLite matches schema names); "main" and "temp" always are.
  bool isAttached(std::string_view schemaName) const;

  // Copies the whole main database of `source` over the main database of
  // `destination`, in one step.
  static void backup(Connection& source, Connection& destination);

  // Change tracking (the writer) --------------------------------------------

  // From now on, records the tables changed by committed transactions (rows
  // inserted, updated or deleted, by statements, triggers or foreign-key
  // actions, in any schema). Changes of a transaction that rolls back are
  // dropped.
  void startTrackingChanges();
  // The tables changed by transactions committed since the last call.
  TableSet takeCommittedChanges();

  // While alive, the tables read by every statement stepped on the
  // connection are added to `region`.
  class RegionRecording {
   public:
    RegionRecording(Connection& connection, TableSet& region) noexcept
        : connection_(connection), previous_(std::exchange(connection.recordedRegion_, &region)) {}
    ~RegionRecording() { connection_.recordedRegion_ = previous_; }
    RegionRecording(const RegionRecording&) = delete;
    RegionRecording& operator=(const RegionRecording&) = delete;

   private:
    Connection& connection_;
    TableSet* previous_;
  };

  // For Database: the role the connection plays in a pool.
  void setRole(ConnectionRole role) noexcept { role_ = role; }

 private:
  friend class Statement;
  Connection(sqlite3* handle, std::string path, ConnectionRole role);

  Statement prepareStatement(std::string_view sql, bool persistent);
  [[noreturn]] void throwError(int code, std::string_view sql) const;
  void check(int code, std::string_view sql = {}) const;
  int authorize(int action, const char* first, const char* second);
  void afterStep() noexcept;
  void installChangeHooks() noexcept;

  struct TransparentHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
      return std::hash<std::string_view>{}(text);
    }
  };
  struct CacheEntry {
    std::unique_ptr<Statement> statement;
    bool leased = false;
  };

  sqlite3* handle_;
  std::string path_;
  ConnectionRole role_;
  std::unordered_map<std::string, CacheEntry, TransparentHash, std::equal_to<>> cache_;

  // Authorizer state: where SQLITE_READ goes while preparing, and the tables
  // being dropped (whose row deletion must stay allowed).
  TableSet* preparingReads_ = nullptr;
  TableSet* repreparingReads_ = nullptr;  // while a statement steps
  std::vector<std::string> droppedTables_;

  TableSet* recordedRegion_ = nullptr;

  std::vector<std::string> functionNames_;  // lower-cased

  bool tracksChanges_ = false;
  TableSet pendingChanges_;     // of the open transaction
  TableSet committingChanges_;  // between the commit hook and the commit's end
  TableSet committedChanges_;   // not taken yet
  const char* lastChangedTable_ = nullptr;
  std::string lastChangedTableName_;

  friend int connectionAuthorizer(void*, int, const char*, const char*, const char*, const char*);
  friend void connectionUpdateHook(void*, int, const char*, const char*, long long);
  friend int connectionCommitHook(void*);
  friend void connectionRollbackHook(void*);
};

template <class F>
decltype(auto) Connection::inTransaction(TransactionKind kind, F&& body) {
  beginTransaction(kind);
  try {
    if constexpr (std::is_void_v<std::invoke_result_t<F, Connection&>>) {
      body(*this);
      if (isInsideTransaction()) commit();
    } else {
      auto result = body(*this);
      if (isInsideTransaction()) commit();
      return result;
    }
  } catch (...) {
    rollback();
    throw;
  }
}

template <class F>
decltype(auto) Connection::inSavepoint(F&& body) {
  execute("SAVEPOINT pelora_savepoint");
  try {
    if constexpr (std::is_void_v<std::invoke_result_t<F, Connection&>>) {
      body(*this);
      execute("RELEASE SAVEPOINT pelora_savepoint");
    } else {
      auto result = body(*this);
      execute("RELEASE SAVEPOINT pelora_savepoint");
      return result;
    }
  } catch (...) {
    if (isInsideTransaction()) {
      try {
        execute("ROLLBACK TO SAVEPOINT pelora_savepoint");
        execute("RELEASE SAVEPOINT pelora_savepoint");
      } catch (...) {
        // The body's error matters more; SQLite may already have rolled back.
      }
    }
    throw;
  }
}

}  // namespace pelora

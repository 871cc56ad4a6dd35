// A database: one serialized writer connection on a thread of its own and,
// for a database file, a pool of WAL reader connections.
//
// Every write runs on the writer's thread, in order, with the task-local
// values of the code that issued it (SQL functions evaluated there read them).
// `write` wraps its work in BEGIN IMMEDIATE ... COMMIT and rolls back when
// the work throws, rethrowing the same exception. Reads run on the calling
// thread on a reader connection (query_only), each in one deferred transaction,
// so that a read sees one committed state, never a write in progress. A
// single-connection database (in memory, or a file opened that way) runs reads
// on the writer's thread too.
//
// Every connection is prepared the same way when it opens: foreign keys, the
// `uuid()` function, WAL mode with synchronous NORMAL (pool), the attached
// databases, then the configuration's own preparation (functions, pragmas,
// temporary objects).
//
// `Database` is a handle: copies share one database, which closes when the
// last handle goes: queued writes run, reads in progress end, every
// connection closes, then its observations end (they deliver nothing more).
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "Database/Connection.h"
#include "Database/detail/FunctionRef.h"

namespace pelora {

namespace detail {
class DatabaseImpl;
class WorkerThreads;
}  // namespace detail

// The writes asked of a database up to a moment (waited for or queued), to
// wait for without keeping the database open: a closing project waits for
// the edits it accepted before its process may end.
class QueuedWrites {
 public:
  // Waits until each of those writes has run (committed, or rolled back by
  // its error), at most `bound`; answers whether they all have. A database
  // that has closed since ran them all.
  bool waitFor(std::chrono::milliseconds bound) const;

 private:
  friend class Database;
  std::weak_ptr<detail::WorkerThreads> writer_;
  std::uint64_t count_ = 0;
};

struct DatabaseConfiguration {
  // "PRAGMA foreign_keys = ON" on every connection.
  bool foreignKeysEnabled = true;
  // Open the file read-only: every write fails.
  bool readonly = false;
  // Whether SQL may write text literals between double quotes, a legacy
  // leniency of SQLite. Off, a double-quoted name is always an identifier,
  // and one that names no column is an error instead of silently text.
  bool acceptsDoubleQuotedStringLiterals = true;
  // Runs on every connection after it is set up and after every ATTACH or
  // DETACH: register SQL functions, run pragmas, create temporary objects.
  // Reader connections run it before they become query_only. A failure fails
  // the opening of the connection.
  std::function<void(Connection&)> prepareConnection;
  // Readers of a pool; reads beyond this many wait for a free one.
  int maximumReaderCount = 5;
  // How long a connection waits for a lock held by another process.
  std::chrono::milliseconds busyTimeout{5000};
  // Runs the re-fetches of observed queries. Unset: threads of the
  // database's own.
  std::function<void(std::function<void()>)> observationExecutor;
};

class Database {
 public:
  // A writer and a pool of readers on the file at `path` (a path or a
  // "file:" URI), in WAL mode. Throws DatabaseError.
  static Database openPool(const std::string& path, DatabaseConfiguration configuration = {});
  // One connection for reads and writes: a file, or an in-memory database
  // when `path` is empty or ":memory:".
  static Database openSingle(const std::string& path, DatabaseConfiguration configuration = {});
  static Database inMemory(DatabaseConfiguration configuration = {}) {
    return openSingle({}, std::move(configuration));
  }

  const std::string& path() const noexcept;
  bool isPool() const noexcept;

  // Runs `updates(Connection&)` on the writer in an immediate transaction
  // and answers its result. Commits when it returns; when it throws, rolls
  // back and rethrows the same exception. Waits for earlier queued writes.
  template <class F>
  auto write(F&& updates) const {
    return perform<F>(WriteMode::transaction, std::forward<F>(updates));
  }

  // Runs `updates` on the writer outside any transaction: for pragmas such as
  // foreign_keys, ATTACH, VACUUM, or transactions of its own.
  template <class F>
  auto writeWithoutTransaction(F&& updates) const {
    return perform<F>(WriteMode::withoutTransaction, std::forward<F>(updates));
  }

  // Queues `updates` as a write in a transaction and returns at once.
  // `completion` runs on the writer's thread afterwards with nullptr, or
  // with the exception (the transaction then rolled back).
  void asyncWrite(std::function<void(Connection&)> updates,
                  std::function<void(std::exception_ptr)> completion = {}) const;
  // The same, with `admit` run on the writer just before the transaction
  // begins: when it throws, nothing is written (the transaction is not even
  // begun, so no lock is waited for) and `completion` gets its error. For a
  // write that must not go ahead of one queued before it that waits.
  void asyncWriteAdmitted(std::function<void()> admit, std::function<void(Connection&)> updates,
                          std::function<void(std::exception_ptr)> completion) const;

  // The writes asked of the database so far, queued ones included.
  QueuedWrites queuedWrites() const;

  // Runs `fetch(Connection&)` in a deferred transaction on a reader and
  // answers its result; exceptions pass through unchanged.
  template <class F>
  auto read(F&& fetch) const {
    return perform<F>(WriteMode::read, std::forward<F>(fetch));
  }

  // Attaches the database file at `path` under `schemaName` on the writer and
  // every reader (waiting for reads in progress to end), and on readers opened
  // later; then runs the configuration's preparation again on each.
  void attach(const std::string& path, const std::string& schemaName) const;
  void detach(const std::string& schemaName) const;
  // Puts the database file at `path` under `schemaName` in place of what is
  // attached there (or attaches it, where nothing is), on the writer and on
  // each reader in one step of its own: no read or write ever finds the
  // schema missing in between. A file that cannot be opened as a database
  // leaves the writer's attachment as it was and throws. The writer's
  // set-ups run again in the same step.
  void reattach(const std::string& path, const std::string& schemaName) const;

  // Set-ups of the writer that must run again after the attachments change
  // (a temporary trigger on a table of a detached schema stays listed but
  // never fires again): kept under a name, a later one replacing the earlier
  // in its place. `runWriterSetUps` runs them in order in one write
  // transaction; whoever re-attaches a schema calls it. Throws the first
  // error.
  void setWriterSetUp(const std::string& name, std::function<void(Connection&)> setUp) const;
  void runWriterSetUps() const;

  // Copies the whole database over the main database of `destination`, in
  // one step. Observers of `destination` are not notified.
  void backup(const Database& destination) const;
  // Copies the whole database into the file at `path` (created if needed).
  void backup(const std::string& path) const;

  const std::shared_ptr<detail::DatabaseImpl>& impl() const noexcept { return impl_; }

 private:
  enum class WriteMode { transaction, withoutTransaction, read };

  explicit Database(std::shared_ptr<detail::DatabaseImpl> impl);
  friend Database openTemporaryDatabase(DatabaseConfiguration configuration);
  void run(WriteMode mode, detail::FunctionRef<void(Connection&)> body) const;

  template <class F>
  auto perform(WriteMode mode, F&& body) const {
    using Result = std::invoke_result_t<F&, Connection&>;
    static_assert(!std::is_reference_v<Result>, "return a value, not a reference");
    if constexpr (std::is_void_v<Result>) {
      run(mode, [&](Connection& connection) { body(connection); });
    } else {
      std::optional<Result> result;
      run(mode, [&](Connection& connection) { result.emplace(body(connection)); });
      return std::move(*result);
    }
  }

  std::shared_ptr<detail::DatabaseImpl> impl_;
  // Shared by the handles only: when the last one goes it closes the
  // database, even while an observation's fetch still holds the inside.
  // Declared after `impl_`, so it goes first.
  std::shared_ptr<void> closer_;
};

}  // namespace pelora

#include "Database/Database.h"

#include <pthread.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "Concurrency/Blocking.h"
#include "Concurrency/SystemRefusal.h"
#include "Concurrency/TaskLocal.h"
#include "Concurrency/TaskPool.h"
#include "Concurrency/Threads.h"
#include "Database/Observation.h"
#include "Database/detail/DatabaseImpl.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "TemporaryFolders/TemporaryFolders.h"

namespace pelora {

namespace detail {

namespace {

const Logger& databaseLogger() {
  static const Logger instance("Database");
  return instance;
}

bool isInMemoryPath(const std::string& path) {
  return path.empty() || path == ":memory:" || path.starts_with("file::memory:") ||
         path.find("mode=memory") != std::string::npos;
}

// Runs `change` on each reader with its query_only lifted for the change,
// and put back after it, also when it throws.
void changeEachReader(const std::vector<Connection*>& readers, FunctionRef<void(Connection&)> change) {
  for (Connection* reader : readers) {
    reader->execute("PRAGMA query_only = 0");
    try {
      change(*reader);
    } catch (...) {
      reader->execute("PRAGMA query_only = 1");
      throw;
    }
    reader->execute("PRAGMA query_only = 1");
  }
}

// After every commit of the writer in WAL mode, for each database file it
// wrote: the pages its log now holds. Installing it also ends SQLite's own
// checkpoint after a commit, which ran on the committing connection.
int writerLogHook(void* data, sqlite3* handle, const char* schema, int pages) {
  const char* file = sqlite3_db_filename(handle, schema);
  if (file != nullptr && *file != '\0') static_cast<DatabaseImpl*>(data)->noteLogPages(file, pages);
  // A bound for when the checkpoints off the writer fall behind (the pool
  // busy, a reader holding old pages): the writer copies what it can itself,
  // as SQLite does after a commit, without waiting for any lock.
  if (pages >= 10 * DatabaseImpl::checkpointPages)
    sqlite3_wal_checkpoint_v2(handle, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  return SQLITE_OK;
}

// One passive checkpoint of the log of `file`, on a connection opened for
// it: it copies the pages no reader still needs into the file and never
// waits for a lock. A failure leaves the log as it was, for the next one.
void checkpointLog(const std::string& file) {
  sqlite3* handle = nullptr;
  int code = sqlite3_open_v2(file.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  // A connection finds the log at its first read.
  if (code == SQLITE_OK) code = sqlite3_exec(handle, "PRAGMA schema_version", nullptr, nullptr, nullptr);
  if (code == SQLITE_OK) code = sqlite3_wal_checkpoint_v2(handle, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  if (code != SQLITE_OK && code != SQLITE_BUSY) {
    databaseLogger().notice("The log of %s was not checkpointed: %s", file.c_str(),
                            handle != nullptr ? sqlite3_errmsg(handle) : sqlite3_errstr(code));
  }
  sqlite3_close_v2(handle);
}

[[noreturn]] void throwReentrancy() {
  reportIssue("Database methods are not reentrant: a write or a single-connection read was "
              "started from inside a write of the same database");
  throw DatabaseError(SQLITE_MISUSE, "Database methods are not reentrant");
}

}  // namespace

// Worker threads -----------------------------------------------------------------

std::shared_ptr<WorkerThreads> WorkerThreads::start(const std::string& name, int threadCount) {
  std::shared_ptr<WorkerThreads> workers(new WorkerThreads());
  std::unique_lock lock(workers->mutex_);
  for (int i = 0; i < threadCount; ++i) {
    // A database does nothing without its threads: a refusal of the
    // system's is waited out for a while (pauses of 10 ms growing to 1 s,
    // half a minute in all) before the opening fails with it.
    std::thread thread;
    auto pause = std::chrono::milliseconds(10);
    std::chrono::milliseconds waited{0};
    while (!startThread(thread, [self = workers, name] {
      pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
      self->loop();
    })) {
      if (waited >= std::chrono::seconds(30)) {
        // The threads started end with no job; none is joined.
        workers->stopping_ = true;
        for (auto& started : workers->threads_) started.detach();
        lock.unlock();
        workers->condition_.notify_all();
        throw SystemRefusalError(EAGAIN, "The system refused to start a database's thread for now");
      }
      std::this_thread::sleep_for(pause);
      waited += pause;
      pause = std::min(2 * pause, std::chrono::milliseconds(1000));
    }
    workers->threadIDs_.push_back(thread.get_id());
    workers->threads_.push_back(std::move(thread));
  }
  return workers;
}

bool WorkerThreads::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    jobs_.push_back(std::move(job));
    ++posted_;
  }
  condition_.notify_one();
  return true;
}

bool WorkerThreads::isCurrentThread() const {
  auto current = std::this_thread::get_id();
  return std::find(threadIDs_.begin(), threadIDs_.end(), current) != threadIDs_.end();
}

void WorkerThreads::loop() {
  std::unique_lock lock(mutex_);
  while (true) {
    condition_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // stopping, and nothing left to run
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    try {
      job();
    } catch (const std::exception& error) {
      reportIssue(std::string("A database job threw: ") + error.what());
    } catch (...) {
      reportIssue("A database job threw");
    }
    job = nullptr;  // its captures may hold the last owner of anything
    lock.lock();
    ++finished_;
    finishedCondition_.notify_all();
  }
}

void WorkerThreads::noteFinished() {
  std::lock_guard lock(mutex_);
  ++finished_;
  finishedCondition_.notify_all();
}

std::uint64_t WorkerThreads::postedCount() {
  std::lock_guard lock(mutex_);
  return posted_;
}

bool WorkerThreads::waitForFinished(std::uint64_t count, std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  return finishedCondition_.wait_until(lock, deadline, [&] { return finished_ >= count; });
}

void WorkerThreads::shutdown() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  condition_.notify_all();
  if (isCurrentThread()) {
    // The owner is going away on one of these threads: what is still queued
    // may refer to it, so it runs here, before the owner's members go.
    while (true) {
      std::function<void()> job;
      {
        std::lock_guard lock(mutex_);
        if (jobs_.empty()) break;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
      job = nullptr;
      noteFinished();
    }
  }
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    threads.swap(threads_);
  }
  condition_.notify_all();
  for (auto& thread : threads) {
    if (thread.get_id() == std::this_thread::get_id()) {
      thread.detach();
    } else {
      thread.join();
    }
  }
}

// Reader pool --------------------------------------------------------------------

ReaderPool::Lease ReaderPool::acquire() {
  std::unique_lock lock(mutex_);
  auto available = [this] {
    return closed_ || (!exclusive_ && (!idle_.empty() || static_cast<int>(connections_.size()) +
                                                                 opening_ < maximumCount_));
  };
  if (!available()) blockingWait([&] { condition_.wait(lock, available); });
  if (closed_) throw DatabaseError(SQLITE_MISUSE, "The database is closed");
  if (!idle_.empty()) {
    Connection* connection = idle_.back();
    idle_.pop_back();
    return Lease(*this, connection);
  }
  ++opening_;
  lock.unlock();
  std::unique_ptr<Connection> connection;
  try {
    connection = factory_();
  } catch (...) {
    lock.lock();
    --opening_;
    condition_.notify_all();
    throw;
  }
  lock.lock();
  --opening_;
  Connection* raw = connection.get();
  connections_.push_back(std::move(connection));
  condition_.notify_all();
  return Lease(*this, raw);
}

void ReaderPool::release(Connection* connection) {
  {
    std::lock_guard lock(mutex_);
    idle_.push_back(connection);
  }
  condition_.notify_all();
}

void ReaderPool::withAllConnections(FunctionRef<void(const std::vector<Connection*>&)> body) {
  std::unique_lock lock(mutex_);
  condition_.wait(lock, [this] { return !exclusive_; });
  exclusive_ = true;
  condition_.wait(lock, [this] { return opening_ == 0 && idle_.size() == connections_.size(); });
  std::vector<Connection*> all;
  for (auto& connection : connections_) all.push_back(connection.get());
  try {
    body(all);
  } catch (...) {
    exclusive_ = false;
    condition_.notify_all();
    throw;
  }
  exclusive_ = false;
  condition_.notify_all();
}

void ReaderPool::releaseIdleMemory() {
  const std::lock_guard lock(mutex_);
  if (closed_ || exclusive_) return;
  for (Connection* connection : idle_) sqlite3_db_release_memory(connection->handle());
}

void ReaderPool::close() {
  std::vector<std::unique_ptr<Connection>> closing;
  {
    std::unique_lock lock(mutex_);
    closed_ = true;
    condition_.notify_all();
    auto quiet = [this] { return opening_ == 0 && !exclusive_ && idle_.size() == connections_.size(); };
    if (!quiet()) blockingWait([&] { condition_.wait(lock, quiet); });
    closing.swap(connections_);
    idle_.clear();
  }
  closing.clear();  // closes them, outside the lock
}

// Database implementation ----------------------------------------------------------

TemporaryFolder::TemporaryFolder(std::string path) : path_(std::move(path)) { noteTemporaryFolder(path_); }

TemporaryFolder::~TemporaryFolder() {
  forgetTemporaryFolder(path_);
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

DatabaseImpl::DatabaseImpl(std::string path, DatabaseConfiguration configuration, bool pool,
                           std::unique_ptr<TemporaryFolder> temporaryFolder)
    : temporaryFolder_(std::move(temporaryFolder)),
      path_(std::move(path)),
      configuration_(std::move(configuration)),
      pool_(pool) {
  writer_ = openConnection(ConnectionRole::writer);
  if (pool_) {
    readers_ = std::make_unique<ReaderPool>(configuration_.maximumReaderCount,
                                            [this] { return openConnection(ConnectionRole::reader); });
  }
  writerThread_ = WorkerThreads::start("pelora.writer", 1);
}

DatabaseImpl::~DatabaseImpl() { close(); }

void DatabaseImpl::close() {
  if (closing_.exchange(true)) return;
  // Queued writes run before the writer closes.
  if (writerThread_) writerThread_->shutdown();
  if (readers_) readers_->close();
  // No checkpoint runs beside the writer's close, which checkpoints the
  // whole log itself.
  {
    std::unique_lock lock(checkpointMutex_);
    checkpointsStopped_ = true;
    checkpointFiles_.clear();
    checkpointIdle_.wait(lock, [this] { return !checkpointRunning_; });
  }
  // The writer goes last: the last connection to close checkpoints the WAL
  // and removes its file.
  writer_.reset();
  temporaryFolder_.reset();
  std::vector<std::shared_ptr<ObservationCore>> observers;
  {
    std::lock_guard lock(observersMutex_);
    for (auto& weak : observers_) {
      if (auto observer = weak.lock()) observers.push_back(std::move(observer));
    }
    observers_.clear();
  }
  for (auto& observer : observers) observer->cancel();
  std::deque<std::shared_ptr<ObservationCore>> queued;
  {
    std::lock_guard lock(fetchMutex_);
    queued.swap(fetchQueue_);
  }
}

void DatabaseImpl::offerPageCaches() {
  pageCaches_ = registerReleasableMemory([weak = weak_from_this()] {
    if (const auto self = weak.lock()) self->releasePageCaches();
  });
}

void DatabaseImpl::releasePageCaches() {
  if (closing_.load()) return;
  if (readers_) readers_->releaseIdleMemory();
  // One release waiting on the writer's queue serves every request.
  if (writerReleasePending_.exchange(true)) return;
  const bool posted = writerThread_->post([this] {
    writerReleasePending_.store(false);
    if (writer_) sqlite3_db_release_memory(writer_->handle());
  });
  if (!posted) writerReleasePending_.store(false);
}

void DatabaseImpl::throwClosed() const { throw DatabaseError(SQLITE_MISUSE, "The database is closed"); }

std::unique_ptr<Connection> DatabaseImpl::openConnection(ConnectionRole role) {
  ConnectionOptions options;
  options.readonly = configuration_.readonly;
  // The writer, opened first, makes the file; a reader opened later that
  // finds it gone (moved, deleted) fails instead of making an empty one
  // where it was. Its ATTACHes open files with its flags: they make none
  // either.
  options.create = role == ConnectionRole::writer;
  options.busyTimeout = configuration_.busyTimeout;
  options.role = role;
  options.acceptsDoubleQuotedStringLiterals = configuration_.acceptsDoubleQuotedStringLiterals;
  auto connection = Connection::open(path_, options);
  if (configuration_.foreignKeysEnabled) connection->execute("PRAGMA foreign_keys = ON");
  if (pool_ && role == ConnectionRole::writer && !configuration_.readonly) {
    auto mode = connection->fetchOne<std::string>("PRAGMA journal_mode = WAL");
    if (mode != "wal") {
      throw DatabaseError(SQLITE_ERROR, "Could not switch the database to WAL mode");
    }
  }
  // In WAL mode a commit then waits for no flush to the device: the log is
  // synced at checkpoints, and a crash of the system can lose the last
  // commits but never leaves the file inconsistent. Flushing every commit
  // cost each undoable edit milliseconds on the main thread.
  if (pool_ && !configuration_.readonly) connection->execute("PRAGMA synchronous = NORMAL");
  if (pool_ && role == ConnectionRole::writer && !configuration_.readonly)
    sqlite3_wal_hook(connection->handle(), &writerLogHook, this);
  {
    std::lock_guard lock(attachmentsMutex_);
    for (const auto& [attachedPath, schemaName] : attachments_) {
      connection->attach(attachedPath, schemaName);
    }
  }
  prepare(*connection);
  if (role == ConnectionRole::reader) connection->execute("PRAGMA query_only = 1");
  if (role == ConnectionRole::writer) connection->startTrackingChanges();
  return connection;
}

void DatabaseImpl::prepare(Connection& connection) {
  if (configuration_.prepareConnection) configuration_.prepareConnection(connection);
}

void DatabaseImpl::perform(Mode mode, FunctionRef<void(Connection&)> body, Connection& connection) {
  switch (mode) {
    case Mode::transaction:
      connection.inTransaction(TransactionKind::immediate, body);
      break;
    case Mode::read:
      // A single connection serves reads too: query_only keeps them reads.
      connection.execute("PRAGMA query_only = 1");
      try {
        connection.inTransaction(TransactionKind::deferred, body);
      } catch (...) {
        connection.execute("PRAGMA query_only = 0");
        throw;
      }
      connection.execute("PRAGMA query_only = 0");
      break;
    case Mode::withoutTransaction:
      try {
        body(connection);
      } catch (...) {
        connection.rollback();
        throw;
      }
      if (connection.isInsideTransaction()) {
        reportIssue("A write without transaction left a transaction open; it was rolled back");
        connection.rollback();
      }
      break;
    case Mode::raw:
      body(connection);
      break;
  }
}

void DatabaseImpl::runOnWriter(Mode mode, FunctionRef<void(Connection&)> body) {
  if (writerThread_->isCurrentThread()) throwReentrancy();
  struct Completion {
    std::mutex mutex;
    std::condition_variable condition;
    bool done = false;
    std::exception_ptr error;
  } completion;
  bool posted = writerThread_->post([&, context = TaskLocalContext::current()] {
    {
      TaskLocalContext::Scope scope(context);
      try {
        perform(mode, body, *writer_);
      } catch (...) {
        completion.error = std::current_exception();
      }
    }
    afterWriterJob();
    // Notify under the lock: the waiter owns `completion` and may destroy it
    // as soon as it sees `done`.
    std::lock_guard lock(completion.mutex);
    completion.done = true;
    completion.condition.notify_one();
  });
  if (!posted) throwClosed();
  // A blocked task-pool thread is made up for while the writer works.
  blockingWait([&] {
    std::unique_lock lock(completion.mutex);
    completion.condition.wait(lock, [&] { return completion.done; });
  });
  if (completion.error) std::rethrow_exception(completion.error);
}

void DatabaseImpl::postToWriter(std::function<void(Connection&)> updates,
                                std::function<void(std::exception_ptr)> completion, std::function<void()> admit) {
  // The database runs queued writes before it closes (see `close`), so the
  // job may refer to it.
  bool posted = writerThread_->post([this, updates = std::move(updates),
                                     completion = std::move(completion), admit = std::move(admit),
                                     context = TaskLocalContext::current()] {
    std::exception_ptr error;
    {
      TaskLocalContext::Scope scope(context);
      try {
        if (admit) admit();
        perform(Mode::transaction, updates, *writer_);
      } catch (...) {
        error = std::current_exception();
      }
    }
    afterWriterJob();
    if (completion) {
      TaskLocalContext::Scope scope(context);
      completion(error);
    } else if (error) {
      databaseLogger().error("Asynchronous write failed: %s", describeError(error).c_str());
    }
  });
  if (!posted) throwClosed();
}

void DatabaseImpl::read(FunctionRef<void(Connection&)> body) {
  if (!pool_) {
    runOnWriter(Mode::read, body);
    return;
  }
  auto reader = readers_->acquire();
  reader->inTransaction(TransactionKind::deferred, body);
}

void DatabaseImpl::withIdleConnection(FunctionRef<void(Connection&)> body) {
  if (!pool_) {
    runOnWriter(Mode::raw, body);
    return;
  }
  auto reader = readers_->acquire();
  body(*reader);
}

void DatabaseImpl::attach(const std::string& path, const std::string& schemaName) {
  runOnWriter(Mode::withoutTransaction, [&](Connection& connection) {
    connection.attach(path, schemaName);
    prepare(connection);
  });
  changeAttachments(
      [&] {
        std::lock_guard lock(attachmentsMutex_);
        attachments_.emplace_back(path, schemaName);
      },
      [&](Connection& reader) {
        reader.attach(path, schemaName);
        prepare(reader);
      });
}

void DatabaseImpl::detach(const std::string& schemaName) {
  runOnWriter(Mode::withoutTransaction,
              [&](Connection& connection) { connection.detach(schemaName); });
  changeAttachments(
      [&] {
        std::lock_guard lock(attachmentsMutex_);
        std::erase_if(attachments_, [&](const auto& item) { return item.second == schemaName; });
      },
      // Their temporary triggers go with the schema (see Connection::detach).
      [&](Connection& reader) { reader.detach(schemaName); });
}

void DatabaseImpl::reattach(const std::string& path, const std::string& schemaName) {
  std::vector<std::function<void(Connection&)>> setUps;
  {
    std::lock_guard lock(writerSetUpsMutex);
    for (const auto& entry : writerSetUps) setUps.push_back(entry.second);
  }
  // One connection's swap: the old attachment goes and the new one comes
  // with nothing run in between.
  auto swap = [&](Connection& connection) {
    if (connection.isAttached(schemaName)) connection.detach(schemaName);
    connection.attach(path, schemaName);
    prepare(connection);
  };
  runOnWriter(Mode::raw, [&](Connection& connection) {
    // The file is opened on its own first, never created: one that is gone
    // or holds no database leaves the attachment as it was.
    ConnectionOptions options;
    options.create = false;
    options.readonly = configuration_.readonly;
    Connection::open(path, options)->fetchOne<std::int64_t>("SELECT count(*) FROM sqlite_master");
    swap(connection);
    if (!setUps.empty()) {
      connection.inTransaction(TransactionKind::immediate, [&](Connection& c) {
        for (const auto& setUp : setUps) setUp(c);
      });
    }
  });
  changeAttachments(
      [&] {
        std::lock_guard lock(attachmentsMutex_);
        std::erase_if(attachments_, [&](const auto& item) { return item.second == schemaName; });
        attachments_.emplace_back(path, schemaName);
      },
      swap);
}

void DatabaseImpl::changeAttachments(FunctionRef<void()> record, FunctionRef<void(Connection&)> eachReader) {
  if (!pool_) {
    record();
    return;
  }
  readers_->withAllConnections([&](const std::vector<Connection*>& readers) {
    record();
    changeEachReader(readers, eachReader);
  });
}

void DatabaseImpl::afterWriterJob() {
  TableSet changes = writer_->takeCommittedChanges();
  if (changes.empty()) return;
  // Before any observation hears of it: a fetch job that sees the count
  // unchanged since its read began knows that every observation it takes
  // from the queue meanwhile can read in that transaction's snapshot.
  commitsTold_.fetch_add(1);
  std::vector<std::shared_ptr<ObservationCore>> observers;
  {
    std::lock_guard lock(observersMutex_);
    for (auto& weak : observers_) {
      if (auto observer = weak.lock()) observers.push_back(std::move(observer));
    }
  }
  std::erase_if(observers, [&](const auto& observer) { return !observer->databaseDidCommit(changes); });
  if (!observers.empty()) queueFetches(std::move(observers));
}

int DatabaseImpl::fetchJobLimit() const {
  return pool_ ? std::max(1, configuration_.maximumReaderCount - 1) : 1;
}

void DatabaseImpl::queueFetches(std::vector<std::shared_ptr<ObservationCore>> observations) {
  int jobs = 0;
  {
    std::lock_guard lock(fetchMutex_);
    for (auto& observation : observations) fetchQueue_.push_back(std::move(observation));
    const int wanted = std::min<int>(fetchJobLimit(), static_cast<int>(fetchQueue_.size()));
    jobs = std::max(0, wanted - fetchJobs_);
    fetchJobs_ += jobs;
  }
  for (int i = 0; i < jobs; ++i) {
    postObservationJob([weak = weak_from_this()] {
      if (const auto self = weak.lock()) self->runQueuedFetches();
    });
  }
}

std::shared_ptr<ObservationCore> DatabaseImpl::takeQueuedFetch() {
  std::lock_guard lock(fetchMutex_);
  if (fetchQueue_.empty()) return nullptr;
  auto observation = std::move(fetchQueue_.front());
  fetchQueue_.pop_front();
  return observation;
}

void DatabaseImpl::runQueuedFetches() {
  const auto self = shared_from_this();
  for (;;) {
    {
      std::lock_guard lock(fetchMutex_);
      if (fetchQueue_.empty()) {
        --fetchJobs_;
        return;
      }
    }
    ObservationCore::fetchQueued(self);
  }
}

void DatabaseImpl::noteLogPages(const std::string& file, int pages) {
  int& asked = logPagesAsked_[file];
  if (pages < asked) asked = 0;  // the log started again from its beginning
  if (pages < checkpointPages || (asked > 0 && pages - asked < checkpointPages)) return;
  asked = pages;
  {
    std::lock_guard lock(checkpointMutex_);
    if (checkpointsStopped_) return;
    if (std::find(checkpointFiles_.begin(), checkpointFiles_.end(), file) == checkpointFiles_.end())
      checkpointFiles_.push_back(file);
    if (checkpointJob_) return;
    checkpointJob_ = true;
  }
  // Foreground: queued from the writer's thread it would default to the
  // background, behind an import's backlog, while the log grows.
  TaskPool::shared().submit(
      [weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->runCheckpoints();
      },
      TaskPool::Priority::foreground);
}

void DatabaseImpl::runCheckpoints() {
  for (;;) {
    std::vector<std::string> files;
    {
      std::lock_guard lock(checkpointMutex_);
      if (checkpointsStopped_ || checkpointFiles_.empty()) {
        checkpointJob_ = false;
        checkpointRunning_ = false;
        checkpointIdle_.notify_all();
        return;
      }
      checkpointRunning_ = true;
      files.swap(checkpointFiles_);
    }
    for (const auto& file : files) checkpointLog(file);
  }
}

void DatabaseImpl::waitForCheckpoints() {
  std::unique_lock lock(checkpointMutex_);
  checkpointIdle_.wait(lock, [this] { return !checkpointJob_; });
}

void DatabaseImpl::addObserver(const std::shared_ptr<ObservationCore>& observer) {
  std::lock_guard lock(observersMutex_);
  std::erase_if(observers_, [](const auto& weak) { return weak.expired(); });
  observers_.push_back(observer);
}

void DatabaseImpl::removeObserver(const ObservationCore* observer) {
  std::lock_guard lock(observersMutex_);
  std::erase_if(observers_, [&](const auto& weak) {
    auto strong = weak.lock();
    return !strong || strong.get() == observer;
  });
}

void DatabaseImpl::postObservationJob(std::function<void()> job) {
  if (configuration_.observationExecutor) {
    configuration_.observationExecutor(std::move(job));
    return;
  }
  // A fetch for an observer is short and its result is what a window shows
  // next: interactive work, which runs even while every other thread of the
  // pool waits (an import's streams and groups, a sampler's sleep).
  TaskPool::shared().submit(
      [job = std::move(job)] {
        try {
          job();
        } catch (const std::exception& error) {
          reportIssue(std::string("An observation job threw: ") + error.what());
        } catch (...) {
          reportIssue("An observation job threw");
        }
      },
      TaskPool::Priority::interactive);
}

std::pair<std::shared_ptr<SharedObservationBase>, bool> DatabaseImpl::sharedObservation(
    std::size_t hash, FunctionRef<bool(SharedObservationBase&)> matches,
    FunctionRef<std::shared_ptr<SharedObservationBase>()> make,
    FunctionRef<void(SharedObservationBase&)> subscribe) {
  std::lock_guard lock(sharedMutex_);
  auto [first, last] = shared_.equal_range(hash);
  for (auto it = first; it != last;) {
    auto existing = it->second.lock();
    if (!existing) {
      it = shared_.erase(it);
      continue;
    }
    if (matches(*existing)) {
      subscribe(*existing);
      return {existing, false};
    }
    ++it;
  }
  auto created = make();
  shared_.emplace(hash, created);
  subscribe(*created);
  return {created, true};
}

bool DatabaseImpl::retireSharedObservation(std::size_t hash, SharedObservationBase& observation,
                                           FunctionRef<bool()> isUnused) {
  std::lock_guard lock(sharedMutex_);
  if (!isUnused()) return false;
  auto [first, last] = shared_.equal_range(hash);
  for (auto it = first; it != last; ++it) {
    auto existing = it->second.lock();
    if (existing.get() == &observation) {
      shared_.erase(it);
      break;
    }
  }
  return true;
}

}  // namespace detail

// Database ---------------------------------------------------------------------------

Database::Database(std::shared_ptr<detail::DatabaseImpl> impl)
    : impl_(std::move(impl)), closer_(impl_.get(), [impl = impl_](void*) { impl->close(); }) {
  impl_->offerPageCaches();
}

Database Database::openPool(const std::string& path, DatabaseConfiguration configuration) {
  if (detail::isInMemoryPath(path)) {
    throw DatabaseError(SQLITE_MISUSE, "A pool of readers needs a database file");
  }
  return Database(std::make_shared<detail::DatabaseImpl>(path, std::move(configuration), true));
}

Database Database::openSingle(const std::string& path, DatabaseConfiguration configuration) {
  return Database(std::make_shared<detail::DatabaseImpl>(path, std::move(configuration), false));
}

const std::string& Database::path() const noexcept { return impl_->path(); }
bool Database::isPool() const noexcept { return impl_->isPool(); }

void Database::run(WriteMode mode, detail::FunctionRef<void(Connection&)> body) const {
  switch (mode) {
    case WriteMode::transaction:
      impl_->runOnWriter(detail::DatabaseImpl::Mode::transaction, body);
      break;
    case WriteMode::withoutTransaction:
      impl_->runOnWriter(detail::DatabaseImpl::Mode::withoutTransaction, body);
      break;
    case WriteMode::read:
      impl_->read(body);
      break;
  }
}

QueuedWrites Database::queuedWrites() const {
  QueuedWrites writes;
  const auto& writer = impl_->writerThreads();
  writes.writer_ = writer;
  writes.count_ = writer ? writer->postedCount() : 0;
  return writes;
}

bool QueuedWrites::waitFor(std::chrono::milliseconds bound) const {
  const auto writer = writer_.lock();
  // Gone: its thread ended once every job posted to it had run.
  if (!writer) return true;
  return writer->waitForFinished(count_, std::chrono::steady_clock::now() + bound);
}

void Database::asyncWrite(std::function<void(Connection&)> updates,
                          std::function<void(std::exception_ptr)> completion) const {
  impl_->postToWriter(std::move(updates), std::move(completion));
}

void Database::asyncWriteAdmitted(std::function<void()> admit, std::function<void(Connection&)> updates,
                                  std::function<void(std::exception_ptr)> completion) const {
  impl_->postToWriter(std::move(updates), std::move(completion), std::move(admit));
}

void Database::attach(const std::string& path, const std::string& schemaName) const {
  impl_->attach(path, schemaName);
}

void Database::detach(const std::string& schemaName) const { impl_->detach(schemaName); }

void Database::reattach(const std::string& path, const std::string& schemaName) const {
  impl_->reattach(path, schemaName);
}

void Database::setWriterSetUp(const std::string& name, std::function<void(Connection&)> setUp) const {
  std::lock_guard lock(impl_->writerSetUpsMutex);
  auto& setUps = impl_->writerSetUps;
  auto found = std::find_if(setUps.begin(), setUps.end(), [&](const auto& entry) { return entry.first == name; });
  if (found != setUps.end()) {
    found->second = std::move(setUp);
  } else {
    setUps.emplace_back(name, std::move(setUp));
  }
}

void Database::runWriterSetUps() const {
  std::vector<std::function<void(Connection&)>> setUps;
  {
    std::lock_guard lock(impl_->writerSetUpsMutex);
    for (const auto& entry : impl_->writerSetUps) setUps.push_back(entry.second);
  }
  write([&](Connection& connection) {
    for (const auto& setUp : setUps) setUp(connection);
  });
}

void Database::backup(const Database& destination) const {
  if (destination.impl_ == impl_) {
    throw DatabaseError(SQLITE_MISUSE, "Cannot back up a database into itself");
  }
  destination.impl_->runOnWriter(detail::DatabaseImpl::Mode::raw, [&](Connection& target) {
    impl_->withIdleConnection([&](Connection& source) { Connection::backup(source, target); });
  });
}

void Database::backup(const std::string& path) const {
  auto target = Connection::open(path);
  impl_->withIdleConnection([&](Connection& source) { Connection::backup(source, *target); });
}

}  // namespace pelora

// The inside of a Database: the writer's thread and connection, the reader
// pool, the registry of observations. Used by Database and by observation.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Concurrency/ReleasableMemory.h"
#include "Database/Connection.h"
#include "Database/Database.h"
#include "Database/detail/FunctionRef.h"

namespace pelora::detail {

class ObservationCore;
class SharedObservationBase;

// Threads that run posted jobs in order of posting (one thread: strictly in
// order). Jobs posted before `shutdown` all run; later posts are refused. The
// threads keep the object alive, so the last owner may release it from one of
// its own jobs.
class WorkerThreads : public std::enable_shared_from_this<WorkerThreads> {
 public:
  static std::shared_ptr<WorkerThreads> start(const std::string& name, int threadCount);
  // Answers false, and drops `job`, once `shutdown` has begun.
  [[nodiscard]] bool post(std::function<void()> job);
  bool isCurrentThread() const;
  // Lets queued jobs finish, then ends the threads; waits for them unless
  // called from one of them.
  void shutdown();

  // How many jobs were posted so far.
  std::uint64_t postedCount();
  // Waits until `count` jobs have run, or `deadline` passes; answers whether
  // they ran. With one thread, the jobs run in order: the first `count`
  // posted are then done.
  bool waitForFinished(std::uint64_t count, std::chrono::steady_clock::time_point deadline);

 private:
  WorkerThreads() = default;
  void loop();
  void noteFinished();

  std::mutex mutex_;
  std::condition_variable condition_;
  std::condition_variable finishedCondition_;
  std::deque<std::function<void()>> jobs_;
  std::uint64_t posted_ = 0;
  std::uint64_t finished_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
  std::vector<std::thread::id> threadIDs_;
};

class ReaderPool {
 public:
  using Factory = std::function<std::unique_ptr<Connection>()>;
  ReaderPool(int maximumCount, Factory factory)
      : maximumCount_(maximumCount < 1 ? 1 : maximumCount), factory_(std::move(factory)) {}

  class Lease {
   public:
    Lease(ReaderPool& pool, Connection* connection) noexcept : pool_(&pool), connection_(connection) {}
    Lease(Lease&& other) noexcept
        : pool_(other.pool_), connection_(std::exchange(other.connection_, nullptr)) {}
    Lease& operator=(Lease&&) = delete;
    ~Lease() {
      if (connection_ != nullptr) pool_->release(connection_);
    }
    Connection& operator*() const noexcept { return *connection_; }
    Connection* operator->() const noexcept { return connection_; }

   private:
    ReaderPool* pool_;
    Connection* connection_;
  };

  // A free reader, opened when none is free and fewer than the maximum
  // exist; otherwise waits for one.
  Lease acquire();
  // The page caches of the readers not in use go back to the allocator; a
  // reader in use keeps its own. Waits for nothing.
  void releaseIdleMemory();
  // Waits until no reader is in use and none is opening, then runs `body`
  // with every reader while no read can start.
  void withAllConnections(FunctionRef<void(const std::vector<Connection*>&)> body);
  // Refuses new leases (they throw), waits for the reads in progress, then
  // closes every reader.
  void close();

 private:
  void release(Connection* connection);

  std::mutex mutex_;
  std::condition_variable condition_;
  int maximumCount_;
  Factory factory_;
  std::vector<std::unique_ptr<Connection>> connections_;
  std::vector<Connection*> idle_;
  int opening_ = 0;
  bool exclusive_ = false;
  bool closed_ = false;
};

// Removes a folder and everything in it when destroyed.
class TemporaryFolder {
 public:
  // Listed for the ways out of the process that run no destructor
  // (TemporaryFolders) while it lives.
  explicit TemporaryFolder(std::string path);
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::string& path() const noexcept { return path_; }

 private:
  std::string path_;
};

class DatabaseImpl : public std::enable_shared_from_this<DatabaseImpl> {
 public:
  // `temporaryFolder`, when given, holds the database file and goes with
  // the database, after its connections closed.
  DatabaseImpl(std::string path, DatabaseConfiguration configuration, bool pool,
               std::unique_ptr<TemporaryFolder> temporaryFolder = nullptr);
  ~DatabaseImpl();
  DatabaseImpl(const DatabaseImpl&) = delete;
  DatabaseImpl& operator=(const DatabaseImpl&) = delete;

  const std::string& path() const noexcept { return path_; }
  bool isPool() const noexcept { return pool_; }
  const DatabaseConfiguration& configuration() const noexcept { return configuration_; }

  // Closes the database when its last handle goes, even while work that
  // holds the inside (an observed fetch) is still running: queued writes
  // run, the reads in progress end, every connection closes (so the -wal
  // file is checkpointed and removed), then the observations end. Later
  // reads and writes throw DatabaseError. Runs once.
  void close();
  bool isClosing() const noexcept { return closing_.load(); }
  // The writer's thread, which outlives the inside while it runs a job.
  const std::shared_ptr<WorkerThreads>& writerThreads() const noexcept { return writerThread_; }

  // From now on the connections' page caches go back whenever the process
  // gives its kept memory back (Concurrency/ReleasableMemory.h): at once
  // for the readers not in use, after the writes queued for the writer.
  // A connection fills its cache again as it reads.
  void offerPageCaches();
  void releasePageCaches();

  enum class Mode { transaction, withoutTransaction, read, raw };

  // Runs `body` on the writer's thread with the caller's task-local values,
  // waits, and rethrows what it threw.
  void runOnWriter(Mode mode, FunctionRef<void(Connection&)> body);
  void postToWriter(std::function<void(Connection&)> updates,
                    std::function<void(std::exception_ptr)> completion,
                    std::function<void()> admit = {});
  // Runs `body` in a read transaction (on a reader, or on the writer).
  void read(FunctionRef<void(Connection&)> body);
  // Runs `body` on a connection outside any transaction, for backups.
  void withIdleConnection(FunctionRef<void(Connection&)> body);

  void attach(const std::string& path, const std::string& schemaName);
  void detach(const std::string& schemaName);
  void reattach(const std::string& path, const std::string& schemaName);
  // Records a change of the attachments and makes it on every reader, while
  // no reader is lent out: a connection opened later and those already
  // open then agree.
  void changeAttachments(FunctionRef<void()> record, FunctionRef<void(Connection&)> eachReader);

  // The writer's commits never checkpoint the write-ahead log themselves (a
  // checkpoint syncs the files, which on a busy disk made a commit wait for
  // seconds): a commit that leaves a log of `checkpointPages` or more asks
  // for a passive checkpoint, run on a connection of its own off the
  // writer's thread, one at a time. Passive: it copies what no reader still
  // needs and never waits for a reader or the writer. Should those fall
  // behind until the log holds ten times that, the writer's commit copies
  // what it can itself, passively too.
  static constexpr int checkpointPages = 1000;
  // On the writer's thread, after a commit left `pages` in the log of the
  // database file `file`.
  void noteLogPages(const std::string& file, int pages);
  // Waits until no checkpoint job is queued or running.
  void waitForCheckpoints();

  // Database::setWriterSetUp's list: name, set-up.
  std::mutex writerSetUpsMutex;
  std::vector<std::pair<std::string, std::function<void(Connection&)>>> writerSetUps;

  // Observation ----------------------------------------------------------------
  void addObserver(const std::shared_ptr<ObservationCore>& observer);
  void removeObserver(const ObservationCore* observer);
  void postObservationJob(std::function<void()> job);
  // Queues the fetches of observations that wait for one. They run in a
  // few jobs (one fewer than the readers, so a reader stays free for the
  // reads of everyone else), each taking the queued observations one at a
  // time into shared read transactions (see ObservationCore::fetchQueued):
  // after a commit that wakes many observations, a few threads read,
  // instead of one thread per observation each waiting for a reader, and
  // one slow fetch holds up no other observation but those already in its
  // transaction.
  void queueFetches(std::vector<std::shared_ptr<ObservationCore>> observations);
  // The observation first in the queue, taken from it; none when it is empty.
  std::shared_ptr<ObservationCore> takeQueuedFetch();
  // Grows before the observations hear of a commit (see afterWriterJob).
  std::uint64_t commitsTold() const { return commitsTold_.load(); }
  // A clock of fetches ending: `fetchEnded` moves it on and answers the
  // new time; `fetchesEnded` answers the time now.
  std::uint64_t fetchEnded() { return fetchesEnded_.fetch_add(1) + 1; }
  std::uint64_t fetchesEnded() const { return fetchesEnded_.load(); }

  // Finds the shared observation that `matches`, or registers the one that
  // `make` builds; answers it and whether it is new. `subscribe` runs on it
  // under the registry's lock, so that it cannot be retired meanwhile.
  std::pair<std::shared_ptr<SharedObservationBase>, bool> sharedObservation(
      std::size_t hash, FunctionRef<bool(SharedObservationBase&)> matches,
      FunctionRef<std::shared_ptr<SharedObservationBase>()> make,
      FunctionRef<void(SharedObservationBase&)> subscribe);
  // Unregisters `observation` if no subscriber is left; answers whether it
  // did.
  bool retireSharedObservation(std::size_t hash, SharedObservationBase& observation,
                               FunctionRef<bool()> isUnused);

 private:
  std::unique_ptr<Connection> openConnection(ConnectionRole role);
  void prepare(Connection& connection);
  void perform(Mode mode, FunctionRef<void(Connection&)> body, Connection& connection);
  void afterWriterJob();
  void runCheckpoints();
  void runQueuedFetches();
  int fetchJobLimit() const;
  [[noreturn]] void throwClosed() const;

  std::unique_ptr<TemporaryFolder> temporaryFolder_;  // first: goes last
  std::string path_;
  DatabaseConfiguration configuration_;
  bool pool_;
  std::atomic<bool> closing_{false};

  std::mutex attachmentsMutex_;
  std::vector<std::pair<std::string, std::string>> attachments_;  // path, schema name

  std::shared_ptr<WorkerThreads> writerThread_;
  std::unique_ptr<Connection> writer_;
  std::unique_ptr<ReaderPool> readers_;

  std::mutex observersMutex_;
  std::vector<std::weak_ptr<ObservationCore>> observers_;

  std::mutex fetchMutex_;
  std::deque<std::shared_ptr<ObservationCore>> fetchQueue_;
  int fetchJobs_ = 0;
  std::atomic<std::uint64_t> commitsTold_{0};
  std::atomic<std::uint64_t> fetchesEnded_{0};

  std::mutex sharedMutex_;
  std::unordered_multimap<std::size_t, std::weak_ptr<SharedObservationBase>> shared_;

  // Checkpoints: the files whose logs wait for one, and whether a job for
  // them is queued or running. `logPagesAsked_` (the writer's thread only)
  // holds each file's log size at its last request, so that a log that
  // cannot shrink yet (a reader holds its end) asks again only after as many
  // pages more.
  std::mutex checkpointMutex_;
  std::condition_variable checkpointIdle_;
  std::vector<std::string> checkpointFiles_;
  bool checkpointJob_ = false;      // queued or running
  bool checkpointRunning_ = false;  // the close waits for this one only
  bool checkpointsStopped_ = false;
  std::unordered_map<std::string, int> logPagesAsked_;

  ReleasableMemoryRegistration pageCaches_;
  std::atomic<bool> writerReleasePending_{false};
};

}  // namespace pelora::detail

#include "TransferCore/TransferRunner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <set>
#include <stop_token>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "Concurrency/Blocking.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskLocal.h"
#include "Concurrency/Threads.h"
#include "IssueReporting/ErrorDescription.h"
#include "Logging/Logger.h"
#include "TransferCore/DestinationPaths.h"
#include "TransferCore/FileCopyError.h"
#include "TransferCore/FileWriter.h"
#include "TransferCore/SourceOrigin.h"
#include "TransferCore/StagedFileSweep.h"
#include "TransferCore/VolumeCaseFolding.h"
#include "TransferWatching/ArrivalTimeProbe.h"

namespace pelora {

namespace {

const Logger& runnerLog() {
  static const Logger logger("TransferRunner", "TransferCore");
  return logger;
}

// A path that stays strictly below a root: not empty, not absolute, and no
// component that is empty, "." or "..". The system reads a path only up to a
// NUL ("..<NUL>x" is ".."), so a path holding one is refused.
bool isUsablePath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.find('\0') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view component = path.substr(start, slash - start);
    if (component.empty() || component == "." || component == "..") return false;
    start = slash + 1;
  }
  return true;
}

// The run-wide byte totals of each kind of progress, and the total each
// kind's last event carried.
struct ProgressTotals {
  std::array<std::int64_t, 3> total{};
  std::array<std::int64_t, 3> reported{};
};

// What the ledger recorded in place below the run's roots, asked for once
// per root and run, and only when a size match is to be trusted.
class RecordedCopies {
 public:
  explicit RecordedCopies(std::shared_ptr<const TransferLedger> ledger) : ledger_(std::move(ledger)) {}

  // Whether the ledger records the copy at `url` (below `root`) as made
  // from this very file: its identity, and read from `origin`. Without a
  // ledger, without an origin, or with a ledger that cannot be read, none
  // is.
  bool holdCopyOf(const URL& url, const RootURL& root, const SourceFile& file,
                  const std::optional<std::string>& origin) {
    if (!ledger_ || !origin) return false;
    auto relative = RelativeURL::fromURL(url, root);
    if (!relative) return false;
    auto [entry, fresh] = byRoot_.try_emplace(root.rawValue());
    if (fresh) {
      try {
        for (auto& copy : ledger_->placedCopies(root)) entry->second.paths[copy.path.rawValue()].push_back(copy);
      } catch (...) {
        runnerLog().error("Could not read the copies recorded below %s: %s", root.rawValue().c_str(),
                          describeError(std::current_exception()).c_str());
        entry->second.unreadable = true;
      }
    }
    if (entry->second.unreadable) return false;
    auto found = entry->second.paths.find(relative->rawValue());
    if (found == entry->second.paths.end()) return false;
    const FileIdentity identity = file.identity();
    for (const auto& copy : found->second)
      if (copy.origin == origin && sameIdentity(copy.source, identity)) return true;
    return false;
  }

 private:
  struct Copies {
    std::unordered_map<std::string, std::vector<PlacedCopy>> paths;
    bool unreadable = false;
  };
  std::shared_ptr<const TransferLedger> ledger_;
  std::unordered_map<std::string, Copies> byRoot_;
};

// At most this many files are copied at once, and at most this many are in
// flight (copied, or waiting to be copied or told), holding at most this
// many bytes together (a larger file goes alone): the waits of small files
// on their devices overlap, while large files, which the devices'
// throughput paces anyway, are not read from a card side by side. Files
// copied ahead of one that waits long on its device keep the copies going
// meanwhile, where a window no wider than the copies at once left them
// idle until that one was told.
constexpr std::size_t kCopiesAtOnce = 8;
constexpr std::size_t kFilesInFlight = 64;
// At most this many files of those in flight are placed at once, ahead of
// their copies, in the survey's order. A placement that reads the file's
// metadata waits on the metadata reader, whose waiting reads share its
// commands and spread over its processes (up to 4 of 8 reads each): a
// placement inside each copy's turn left at most the copies at once
// waiting, which that reader answered in about one process.
constexpr std::size_t kPlacementsAtOnce = 32;
constexpr std::int64_t kBytesInFlight = std::int64_t(64) << 20;

// One file of a run from its admission to its `finished`.
struct FileFlight {
  FileFlight(std::size_t index, SourceFile file) : index(index), file(std::move(file)) {}
  // Its place in the survey's included files.
  std::size_t index;
  SourceFile file;
  std::optional<std::string> origin;
  // Its placement (set once, under the flights' mutex, with `placed`):
  // the path below the destinations, or the file's failure, or what the
  // placement threw beyond the file's failures.
  bool placementTaken = false;
  bool placed = false;
  std::optional<std::string> relativePath;
  std::optional<FileCopyError> placementFailure;
  std::exception_ptr placementThrown;
  // Set once, when its copy is over (under the flights' mutex): the
  // copy's result or the file's failure.
  bool staged = false;
  std::optional<FileCopyResult> copied;
  std::optional<FileCopyError> failure;
  // What its staging threw beyond the file's failures, for the run's
  // thread to rethrow.
  std::exception_ptr thrown;
  // Progress not told yet.
  std::vector<CopyProgress> increments;
  // A worker (or the run's thread) took it.
  bool taken = false;
};

// The files a run has in flight, in the survey's order, and the workers
// that stage them. Only the run's thread admits, lands and pops files.
class FileFlights {
 public:
  using Stage = std::function<void(const std::shared_ptr<FileFlight>&)>;
  // Sets the flight's `relativePath`, `placementFailure` or
  // `placementThrown`; throws nothing.
  using Place = std::function<void(FileFlight&)>;

  // `told`: the files the run has told, which `end` leaves their copies.
  explicit FileFlights(const std::vector<FileDelivery>& told) : told_(told) {}
  FileFlights(const FileFlights&) = delete;
  FileFlights& operator=(const FileFlights&) = delete;
  ~FileFlights() { end(); }

  // Lets up to `files` files be in flight, and starts up to `workers`
  // workers (no more than `files`) with the caller's task-locals, each
  // cancelled with the run; as many as the system gives (none: the run's
  // thread copies every file itself, as it does for a run of one file at a
  // time). With workers, up to `placers` threads more place the files in
  // flight ahead of their workers, in the survey's order; a worker places
  // a file itself that no placer took yet.
  void start(std::size_t files, std::size_t workers, std::size_t placers, const Stage& stage, const Place& place) {
    limit_ = std::max<std::size_t>(files, 1);
    const std::size_t count = limit_ > 1 ? std::min(limit_, workers) : 0;
    const TaskLocalContext context = TaskLocalContext::current();
    for (std::size_t i = 0; i < count; ++i) {
      std::thread worker;
      if (!startThread(worker, [this, context, stage] {
            context.run([&] { withStopToken(stopping_.get_token(), [&] { work(stage); }); });
          }))
        break;
      workers_.push_back(std::move(worker));
    }
    if (workers_.empty()) return;
    placing_ = true;
    for (std::size_t i = 0; i < std::min(limit_, placers); ++i) {
      std::thread placer;
      if (!startThread(placer, [this, context, place] {
            context.run([&] { withStopToken(stopping_.get_token(), [&] { placeAhead(place); }); });
          }))
        break;
      workers_.push_back(std::move(placer));
    }
  }

  // Gives the flight its placement: placed here when no placer took it,
  // else once its placer is done. False when the run ended meanwhile.
  bool awaitPlaced(FileFlight& flight, const Place& place) {
    {
      std::unique_lock lock(mutex_);
      if (flight.placementTaken) {
        placedOne_.wait(lock, [&] { return flight.placed || ending_; });
        return flight.placed;
      }
      flight.placementTaken = true;
      std::erase_if(unplaced_, [&](const auto& unplaced) { return unplaced.get() == &flight; });
    }
    place(flight);
    {
      std::lock_guard lock(mutex_);
      flight.placed = true;
    }
    return true;
  }

  // Whether a file of `byteCount` bytes may join those in flight.
  bool admits(std::int64_t byteCount) const {
    if (window_.empty()) return true;
    return window_.size() < limit_ && bytes_ + std::max<std::int64_t>(byteCount, 0) <= kBytesInFlight;
  }
  void queue(std::shared_ptr<FileFlight> flight) {
    bytes_ += std::max<std::int64_t>(flight->file.byteCount, 0);
    window_.push_back(flight);
    {
      std::lock_guard lock(mutex_);
      if (placing_) unplaced_.push_back(flight);
      queued_.push_back(std::move(flight));
    }
    queuedOne_.notify_one();
    if (placing_) unplacedOne_.notify_one();
  }
  std::shared_ptr<FileFlight> head() const { return window_.empty() ? nullptr : window_.front(); }
  void pop() {
    bytes_ -= std::max<std::int64_t>(window_.front()->file.byteCount, 0);
    window_.pop_front();
    {
      std::lock_guard lock(mutex_);
      ++landed_;
    }
    turns_.notify_all();
  }

  // Waits until every file before `index` has taken its names and ended;
  // false when the run ended meanwhile.
  bool awaitLanded(std::size_t index) {
    std::unique_lock lock(mutex_);
    turns_.wait(lock, [&] { return landed_ == index || ending_; });
    return !ending_;
  }

  // Waits until `flight` (the head) is copied, telling its progress as it
  // comes; copies it here when no worker can.
  void land(FileFlight& flight, const Stage& stage, const std::function<void(const CopyProgress&)>& tell) {
    for (;;) {
      std::vector<CopyProgress> increments;
      bool staged = false;
      std::shared_ptr<FileFlight> here;
      {
        std::unique_lock lock(mutex_);
        if (!flight.taken && workers_.empty()) {
          flight.taken = true;
          std::erase_if(queued_, [&](const auto& queued) { return queued.get() == &flight; });
          here = window_.front();
        } else {
          auto moved = [&] { return flight.staged || !flight.increments.empty(); };
          // Only the flight the run's thread waits on wakes it.
          if (!moved()) {
            landing_ = &flight;
            blockingWait([&] { headMoved_.wait(lock, moved); });
            landing_ = nullptr;
          }
          increments.swap(flight.increments);
          staged = flight.staged;
        }
      }
      if (here) {
        stage(here);
        continue;
      }
      for (const auto& increment : increments) tell(increment);
      if (staged) return;
    }
  }

  // Waits until every file before `index` has claimed its paths; false when
  // the run ended meanwhile.
  bool awaitClaimTurn(std::size_t index) {
    std::unique_lock lock(mutex_);
    turns_.wait(lock, [&] { return nextClaim_ == index || ending_; });
    return !ending_;
  }
  void claimed() {
    {
      std::lock_guard lock(mutex_);
      ++nextClaim_;
    }
    turns_.notify_all();
  }
  // On a worker.
  void report(FileFlight& flight, const CopyProgress& increment) {
    bool awaited;
    {
      std::lock_guard lock(mutex_);
      flight.increments.push_back(increment);
      awaited = landing_ == &flight;
    }
    if (awaited) headMoved_.notify_one();
  }
  void staged(FileFlight& flight, std::optional<FileCopyResult> copied, std::optional<FileCopyError> failure,
              std::exception_ptr thrown) {
    bool awaited;
    {
      std::lock_guard lock(mutex_);
      flight.copied = std::move(copied);
      flight.failure = std::move(failure);
      flight.thrown = std::move(thrown);
      flight.staged = true;
      awaited = landing_ == &flight;
    }
    if (awaited) headMoved_.notify_one();
  }

  // Stops the copies in flight (the run was cancelled).
  void cancel() { stopping_.request_stop(); }

  // Stops the files in flight, waits for the workers and removes the
  // copies of every file not told: this run made them moments ago, under
  // names nobody else took, and no ledger records them. Idempotent.
  void end() {
    {
      std::lock_guard lock(mutex_);
      ending_ = true;
      queued_.clear();
      unplaced_.clear();
    }
    stopping_.request_stop();
    queuedOne_.notify_all();
    unplacedOne_.notify_all();
    placedOne_.notify_all();
    turns_.notify_all();
    headMoved_.notify_all();
    for (auto& worker : workers_)
      if (worker.joinable()) blockingWait([&] { worker.join(); });
    workers_.clear();
    removeUntoldCopies();
    window_.clear();
  }

 private:
  // The first flight of `queue`, once there is one, marked by `taken`;
  // none once the run ends.
  std::shared_ptr<FileFlight> take(std::deque<std::shared_ptr<FileFlight>>& queue, std::condition_variable& more,
                                   bool FileFlight::*taken) {
    std::unique_lock lock(mutex_);
    more.wait(lock, [&] { return ending_ || !queue.empty(); });
    if (ending_) return nullptr;
    auto flight = std::move(queue.front());
    queue.pop_front();
    (*flight).*taken = true;
    return flight;
  }

  void placeAhead(const Place& place) {
    while (auto flight = take(unplaced_, unplacedOne_, &FileFlight::placementTaken)) {
      place(*flight);
      {
        std::lock_guard lock(mutex_);
        flight->placed = true;
      }
      placedOne_.notify_all();
    }
  }

  void work(const Stage& stage) {
    while (auto flight = take(queued_, queuedOne_, &FileFlight::taken)) stage(flight);
  }

  // The copies the files in flight made, but for one that a told file
  // found its own bytes in: a destination the run's paths cannot see
  // through (a folder that is a link to another, a share that ignores
  // case) can show an earlier file the copy a later one made meanwhile,
  // and the told file's copy is that one. Told files are looked at only
  // when there is a copy to remove.
  void removeUntoldCopies() {
    using Identity = std::pair<dev_t, ino_t>;
    auto identity = [](const std::string& path) -> std::optional<Identity> {
      struct stat status {};
      if (::stat(path.c_str(), &status) != 0) return std::nullopt;
      return Identity{status.st_dev, status.st_ino};
    };
    std::vector<std::pair<std::string, std::optional<Identity>>> untold;
    for (auto& flight : window_)
      if (flight->copied)
        for (const auto& destination : flight->copied->destinations)
          if (destination.outcome.isCreated()) {
            std::string path = destination.url.fileSystemPath();
            auto found = identity(path);
            untold.emplace_back(std::move(path), found);
          }
    if (untold.empty()) return;
    std::set<Identity> found;
    for (const FileDelivery& file : told_)
      for (const auto& destination : file.destinations)
        if (std::holds_alternative<DestinationCopyResult::Outcome::AlreadyPresent>(destination.outcome.value))
          if (auto there = identity(destination.fileURL().fileSystemPath())) found.insert(*there);
    for (const auto& [path, id] : untold)
      if (!(id && found.contains(*id))) ::unlink(path.c_str());
  }

  const std::vector<FileDelivery>& told_;
  std::mutex mutex_;
  // Each wait has its own condition, so that a file's progress wakes only
  // the run's thread, and only while it waits on that file: a condition
  // shared by every wait woke all the workers at every chunk.
  // Workers: a file was queued.
  std::condition_variable queuedOne_;
  // Placers: a file was queued. Workers: a placer placed a file.
  std::condition_variable unplacedOne_;
  std::condition_variable placedOne_;
  // Workers: a claim turn passed, a file landed.
  std::condition_variable turns_;
  // The run's thread: the flight it lands moved on.
  std::condition_variable headMoved_;
  FileFlight* landing_ = nullptr;
  std::deque<std::shared_ptr<FileFlight>> queued_;
  // The files no placer or worker took to place yet, in the survey's order.
  std::deque<std::shared_ptr<FileFlight>> unplaced_;
  bool placing_ = false;
  std::size_t nextClaim_ = 0;
  std::size_t landed_ = 0;
  bool ending_ = false;
  std::stop_source stopping_;
  std::vector<std::thread> workers_;
  // The run's thread's own.
  std::deque<std::shared_ptr<FileFlight>> window_;
  std::int64_t bytes_ = 0;
  std::size_t limit_ = 1;
};

}  // namespace

TransferRunner::TransferRunner(FileCopier copier, std::int64_t progressInterval, PlaceFile place,
                               std::shared_ptr<const SourceContentProviding> contentProvider)
    : copier_(std::move(copier)),
      progressInterval_(progressInterval),
      place_(std::move(place)),
      contentProvider_(std::move(contentProvider)) {}

TransferRunner::TransferRunner(FileCopier copier, std::int64_t progressInterval)
    : TransferRunner(std::move(copier), progressInterval, MirrorPlacement(),
                     std::make_shared<const FolderContentProvider>()) {}

TransferRunner TransferRunner::consulting(std::shared_ptr<const TransferLedger> ledger) const {
  TransferRunner runner = *this;
  runner.ledger_ = std::move(ledger);
  return runner;
}

TransferRunner TransferRunner::leavingFolderSyncs() const {
  TransferRunner runner = *this;
  runner.copier_.syncsFolders = false;
  return runner;
}

AsyncStream<TransferEvent> TransferRunner::events(SourceSurvey survey, std::vector<RootURL> destinations,
                                                  TransferRunID runID) const {
  auto [stream, continuation] = AsyncStream<TransferEvent>::makeStream();
  auto task = Task<void>::detached([runner = *this, survey = std::move(survey),
                                    destinations = std::move(destinations), runID, continuation] {
    runner.run(survey, destinations, runID, [&](const TransferEvent& event) { continuation.yield(event); });
    continuation.finish();
  });
  continuation.onTermination([task](AsyncStreamTermination) { task.cancel(); });
  return std::move(stream);
}

TransferDelivery TransferRunner::run(const SourceSurvey& survey, const std::vector<RootURL>& destinations,
                                     const TransferRunID& runID,
                                     const std::function<void(const TransferEvent&)>& emit) const {
  TransferDelivery result{runID, TransferOpened{runID, {}}, {}, TransferRunStatus::completed};
  TransferOpened& opening = result.opening;
  for (const RootURL& root : destinations) {
    std::error_code ignored;
    std::filesystem::create_directories(root.path(), ignored);
    opening.destinations.push_back({root, probeArrivalTime(root.url(), Date::now())});
  }
  emit(TransferEvent::opened(opening));
  // Staging files of copies cut off (a crash, a kill) would otherwise stay
  // beside the photos for good; those of copies still going, this process's
  // or another's, are claimed by their writers and stay.
  removeStagedLeftovers(destinations);

  DestinationPaths paths;
  for (const RootURL& root : destinations) paths.roots.push_back({root, volumeFoldsCase(root.url())});
  ProgressTotals totals;
  RecordedCopies recorded(ledger_);
  const std::optional<SourceOrigin> origin = SourceOrigin::of(survey.root);

  // The copies' files are made ahead a batch at a time while the run
  // lasts (see FileCreationBatches); the last of them go with it.
  FileCreationBatches fileBatches;
  // The files in flight (below); ended before the run's end is told, so
  // that no copy of an untold file is left staged or under a name.
  FileFlights flights(result.deliveries);
  auto finish = [&](TransferRunStatus status) {
    flights.end();
    result.status = status;
    emit(TransferEvent::delivered(result));
    return result;
  };

  // What the scan could not examine cannot be copied; it is told with the
  // run's other failures.
  for (const UnreadableFile& unreadable : survey.unreadable) {
    if (isCancelled()) return finish(TransferRunStatus::cancelled);
    emit(TransferEvent::started(unreadable.file));
    FileDelivery delivery = FileDelivery::of(
        unreadable.file, FileCopyError::sourceUnreadable(unreadable.file.url(), unreadable.reason), opening);
    result.deliveries.push_back(delivery);
    emit(TransferEvent::finished(std::move(delivery)));
  }

  // Files overlap from their placement to their copies under their names,
  // so that one file's waits on the devices (its flush, its read-back, its
  // rename) pass while others are read. They claim their paths, and are
  // told and end, one after another in the survey's order, so the events
  // are those of a run that copied them one at a time. A run that ends
  // early removes the copies of the files after the last one it told.
  std::mutex namingMutex;
  const std::thread::id runThread = std::this_thread::get_id();

  // Tells a file's progress; on the run's thread only, in file order.
  auto tell = [&](const SourceFile& file, const CopyProgress& increment) {
    auto kind = static_cast<std::size_t>(increment.kind);
    totals.total[kind] += increment.byteCount;
    if (totals.total[kind] - totals.reported[kind] < progressInterval_) return;
    totals.reported[kind] = totals.total[kind];
    emit(TransferEvent::progress(file, CopyProgress{increment.kind, totals.total[kind]}));
  };

  // A file's placement: on a placer ahead of its copy, or on the worker
  // (or the run's thread) that copies it.
  auto placeFile = [&](FileFlight& flight) {
    const SourceFile& file = flight.file;
    try {
      flight.relativePath = place_(file, survey);
      if (!isUsablePath(*flight.relativePath))
        throw PlacementError::templateRefused(
            file.url(), "The path template gives an unusable path: '" + *flight.relativePath + "'");
    } catch (const PlacementError& error) {
      flight.placementFailure = error.isTemplateRefusal()
                                    ? FileCopyError::templateRefused(error.url(), error.message())
                                    : FileCopyError::templateInputsFailed(error.url(), error.message());
    } catch (const CancellationError&) {
      // Cancelled while the placement read the file's metadata.
      flight.placementFailure = FileCopyError::cancelled();
    } catch (...) {
      flight.placementThrown = std::current_exception();
    }
  };

  // A file's claim and copy, after its placement, on a worker (or on the
  // run's thread when no worker could start).
  auto stageFile = [&](const std::shared_ptr<FileFlight>& flight) {
    const SourceFile& file = flight->file;
    std::optional<std::string> relativePath;
    std::optional<FileCopyError> failure;
    std::exception_ptr thrown;
    if (flights.awaitPlaced(*flight, placeFile)) {
      relativePath = std::move(flight->relativePath);
      failure = std::move(flight->placementFailure);
      thrown = std::move(flight->placementThrown);
    } else {
      failure = FileCopyError::cancelled();
    }
    // Paths are claimed in the survey's order, so that the file a path
    // goes to first is the one that comes first, as in a run of one file
    // at a time. Every file takes its turn, so that none after it waits
    // for good.
    std::optional<DestinationPaths::Claim> claim;
    if (!flights.awaitClaimTurn(flight->index)) failure = FileCopyError::cancelled();
    if (!failure && !thrown) {
      try {
        std::lock_guard naming(namingMutex);
        claim = paths.claim(*relativePath);
      } catch (...) {
        thrown = std::current_exception();
      }
    }
    // A file sent to a path an earlier file of the run claimed too is
    // judged against that file's copy, and the names it then takes beside
    // it come before the claims of the files after it: it is staged only
    // once every earlier file has taken its names, and holds the next
    // claim until it has staged.
    struct Turn {
      FileFlights& flights;
      bool held = true;
      void pass() {
        if (held) flights.claimed();
        held = false;
      }
      ~Turn() { pass(); }
    } turn{flights};
    if (!claim || claim->collisions.empty()) turn.pass();
    else if (!flights.awaitLanded(flight->index)) {
      claim.reset();
      failure = FileCopyError::cancelled();
    }
    std::optional<FileCopyResult> copied;
    if (claim) {
      auto collisions = std::make_shared<const std::set<AbsoluteURL>>(std::move(claim->collisions));
      FileCopier::Naming naming{
          .doubtsMatch =
              [&, collisions, file, fileOrigin = flight->origin](const URL& url) {
                const AbsoluteURL absolute = AbsoluteURL::fromUnsafeURL(url);
                if (collisions->contains(absolute)) return true;
                std::lock_guard lock(namingMutex);
                for (const RootURL& root : destinations)
                  if (absolute.rawValue().starts_with(root.rawValue()))
                    return !recorded.holdCopyOf(url, root, file, fileOrigin);
                return true;
              },
          .takeName =
              [&](const URL& url) {
                std::lock_guard lock(namingMutex);
                return paths.take(url);
              },
      };
      // The copy ends within this call, which holds the flight.
      FileFlight* const raw = flight.get();
      auto progress = [&, raw](const CopyProgress& increment) {
        if (std::this_thread::get_id() == runThread) return tell(raw->file, increment);
        flights.report(*raw, increment);
      };
      try {
        auto content = contentProvider_->requireContent(file);
        StagedFileCopy staged =
            copier_.stage(std::move(content), claim->urls, std::move(progress), std::move(naming));
        // Names are taken here, beside the other files in flight, for a
        // name is each file's alone: its path was claimed for it, and a
        // name beside another file is taken through the run.
        checkCancellation();
        copied = staged.promote(opening);
      } catch (const SourceFileReaderError& error) {
        failure = FileCopyError(error, file.url());
      } catch (const CancellationError&) {
        failure = FileCopyError::cancelled();
      } catch (...) {
        thrown = std::current_exception();
      }
    }
    turn.pass();
    flights.staged(*flight, std::move(copied), std::move(failure), thrown);
  };

  // The workers use what is declared above; they end before it does,
  // however the run ends.
  struct Landing {
    FileFlights& flights;
    ~Landing() { flights.end(); }
  } landing{flights};
  std::stop_callback forwardCancellation(currentStopToken(), [&] { flights.cancel(); });
  // A camera answers one request of its connection at a time: its files
  // are read one after another, on the run's thread.
  const bool oneAtATime = survey.root.cameraSource() != nullptr;
  flights.start(oneAtATime ? 1 : kFilesInFlight, oneAtATime ? 0 : std::min(kCopiesAtOnce, survey.included.size()),
                std::min(kPlacementsAtOnce, survey.included.size()), stageFile, placeFile);

  std::size_t next = 0;
  for (;;) {
    if (isCancelled()) return finish(TransferRunStatus::cancelled);
    while (next < survey.included.size() && flights.admits(survey.included[next].byteCount)) {
      const SourceFile& file = survey.included[next];
      auto flight = std::make_shared<FileFlight>(next++, file);
      if (origin) flight->origin = origin->fileOrigin(file);
      flights.queue(std::move(flight));
    }
    std::shared_ptr<FileFlight> head = flights.head();
    if (!head) break;
    emit(TransferEvent::started(head->file));
    flights.land(*head, stageFile, [&](const CopyProgress& increment) { tell(head->file, increment); });
    if (head->thrown) std::rethrow_exception(head->thrown);

    std::optional<FileCopyResult> copied = std::move(head->copied);
    std::optional<FileCopyError> failure = std::move(head->failure);
    flights.pop();

    if (failure && std::holds_alternative<FileCopyError::Cancelled>(failure->value()))
      return finish(TransferRunStatus::cancelled);
    FileDelivery delivery = copied ? FileDelivery::of(head->file, *copied, opening)
                                   : FileDelivery::of(head->file, std::move(*failure), opening);
    delivery.origin = head->origin;
    result.deliveries.push_back(delivery);
    emit(TransferEvent::finished(std::move(delivery)));
    if (failure && !contentProvider_->isAvailable(survey.root)) return finish(TransferRunStatus::sourceRemoved);
  }
  return finish(TransferRunStatus::completed);
}

}  // namespace pelora

// The processing side of an engine run: the queue that reads the image
// information of new import items and writes their first edits, and the
// re-importer of chosen items.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "BaseModel/ContentType.h"
#include "Clocks/Clock.h"
#include "Concurrency/AsyncStream.h"
#include "Concurrency/Continuation.h"
#include "Database/Database.h"
#include "Database/DefaultDatabase.h"
#include "DatabaseTables/SQLFragment.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "ImageInfoClient/ImageInfoClient.h"
#include "Concurrency/LockIsolated.h"
#include "ImportClient/ImportClient.h"
#include "ImportClient/Internal/BatchedWriter.h"
#include "ImportClient/Internal/PhotoWriter.h"
#include "ImportClient/Service/BatchWaits.h"
#include "ImportClient/Service/ImageProcessor.h"
#include "ImportClient/Service/WriteRetry.h"
#include "NativeDomainClient/DecodeLimiterClient.h"
#include "ProjectModel/Tables/ImportItemLocation.h"
#include "RootedPaths/RootedPaths.h"

namespace pelora {

// Processes the project's `notStarted` items, at most the decode limiter's
// total plus `slotsAboveDecodes` at once, and stores each outcome through the
// batched writer; processed items whose file arrived in a watched folder are
// reported, per flush, by the writer's callback.
struct ImageProcessingQueue {
  std::int64_t projectId = 0;
  std::int64_t slotsAboveDecodes = 0;
  std::shared_ptr<ArrivalFolders> arrivalFolders;
  std::optional<AsyncStream<ImportEvent>::Continuation> report;
  std::shared_ptr<BatchedWriter<std::optional<WatchedFolderImage>>> writes;
  // The versions of the files whose metadata the scans stored: a file item
  // is processed with its entry (or, without one, as of an unknown
  // version), so that metadata that may be another version's is read again
  // (ImageProcessor::Input::storedMetadata); the entry goes once the
  // item's outcome is stored. None: stored metadata stands.
  std::shared_ptr<MetadataReads> metadataReads;
  // Told when the disk holding the project refuses a claim or the storing
  // of outcomes for want of room, and when it takes outcomes again. None:
  // nothing is told.
  std::shared_ptr<BatchWaits> waits;
  std::shared_ptr<LockIsolated<std::int64_t>> limit = std::make_shared<LockIsolated<std::int64_t>>(0);
  // Items whose outcome could not be stored (the database refused the
  // flush, as on a full disk): still `processing`, they go back to
  // `notStarted` with the next claim that the database takes.
  std::shared_ptr<LockIsolated<std::set<std::int64_t>>> unstored =
      std::make_shared<LockIsolated<std::set<std::int64_t>>>();
  // Items the system refused a thread or a process for while they were
  // processed, with when: still `processing`, each goes back to `notStarted`
  // with the first claim once `WriteRetry::pause` has passed (the retry
  // wakes the queue then), so that a refusal that lasts is not asked again
  // at once, over and over.
  std::shared_ptr<LockIsolated<std::map<std::int64_t, Clock::Instant>>> refused =
      std::make_shared<LockIsolated<std::map<std::int64_t, Clock::Instant>>>();
  // How often each item's file was still changing when it was processed;
  // after `kMostStillChanging` times (minutes of a file that keeps
  // changing) its next read stands however the file changes, so that no
  // import waits on one file for ever.
  static constexpr int kMostStillChanging = 20;
  std::shared_ptr<LockIsolated<std::map<std::int64_t, int>>> stillChanging =
      std::make_shared<LockIsolated<std::map<std::int64_t, int>>>();
  // Whether the reset of interrupted items at the start was refused: the
  // first claim the database takes does it first.
  std::shared_ptr<std::atomic<bool>> resetLeft = std::make_shared<std::atomic<bool>>(false);
  // Wakes the queue again a while after the database refused a claim or
  // the storing of an outcome: no commit may come to wake it otherwise.
  std::shared_ptr<const WriteRetry> retry = std::make_shared<const WriteRetry>();
  // The outcomes handed to the writer and not yet written: the run returns
  // only once they are, as when each hand-over waited for its flush, while
  // none of them holds a thread in the meantime.
  struct HandOvers {
    std::int64_t unwritten = 0;
    std::vector<Continuation<void>> waiting;  // resumed when `unwritten` falls to 0
  };
  std::shared_ptr<LockIsolated<HandOvers>> handOvers = std::make_shared<LockIsolated<HandOvers>>();
  // Items claimed (`processing`) and not yet given to the driver, in image
  // id order: a claim takes as many items as the limit allows at once, so
  // that the driver, which mostly asks for the one slot an item freed, is
  // served from here without a write transaction of its own.
  std::shared_ptr<LockIsolated<std::deque<ImageProcessor::Input>>> claimed =
      std::make_shared<LockIsolated<std::deque<ImageProcessor::Input>>>();
  // Whether items were claimed since the queue last ran dry.
  std::shared_ptr<std::atomic<bool>> claimedSinceIdle = std::make_shared<std::atomic<bool>>(false);
  // From the registry when the queue is made.
  ImageProcessor processor;
  Database database = dependency<DefaultDatabaseKey>();
  DecodeLimiterClient decodeLimiter = dependency<DecodeLimiterClient>();
  std::shared_ptr<Clock> clock = dependency<ContinuousClockKey>();

  // Sets interrupted `processing` items back to `notStarted`, and the items
  // an earlier build stored failed for a full disk (their text says so: the
  // disk, not their file, was at fault), then processes
  // until the calling task is cancelled: woken by each decode total (which
  // sets the limit), by each change of the number of `notStarted` items, and
  // `WriteRetry::pause` after a claim or a store the database refused.
  // Never throws; failed steps are reported as runtime issues.
  void run() const;

  // The driver's conformance. `take` gives at most `count` items in
  // ascending image id: first those claimed before and not given yet; for
  // the rest it claims at most the larger of the rest and the limit of the
  // project's `notStarted` items, marking them `processing`, and keeps those
  // it does not give for the next calls. A claim is one write (none when it fails)
  // that first sets the unstored items (and,
  // when the start's reset was refused, every interrupted item) back to
  // `notStarted` (and the refused items that are due); `process` is the
  // processor's (an item the system refused a thread or a process for, or
  // whose file was still changing, or whose processing a disk had no room
  // for, is noted as refused); `handOver` hands one output to the batched writer and
  // returns at once (an outcome the writer could not store is noted as
  // unstored when its flush ends); `waitForHandOvers` returns once every
  // output handed over has been written or refused.
  std::vector<ImageProcessor::Input> take(std::int64_t count) const;
  std::optional<ImageProcessor::Output> process(const ImageProcessor::Input& input) const;
  void handOver(ImageProcessor::Output output) const;
  void waitForHandOvers() const;
  // The queue ran dry: the writer stores the outcomes it holds at once
  // (hurry) instead of at the end of its interval; and when the queue had
  // processed items since it last ran dry, the memory their decodes, renders
  // and proxy encodes freed goes back to the system (releaseFreedMemorySoon,
  // on the releaser's thread), so that what an import held does not stay
  // with the process once it has ended.
  void idle() const;

  // The unit of work of one output on the flush's connection: nothing for an
  // item no longer `processing`; otherwise the outcome and its status. The
  // item's arrival-folder entry goes with a processed or failed outcome (a
  // deferred item is processed again later and keeps it); the arrival is
  // given only when the first edit was inserted.
  static std::optional<WatchedFolderImage> record(const ImageProcessor::Output& output, Connection& connection,
                                                  ArrivalFolders& arrivalFolders);

  // A write of the queue failed: it is tried again `WriteRetry::pause`
  // later; a full disk is told to `waits`, any other error reported as a
  // runtime issue.
  void writeRefused(const std::exception_ptr& error) const;
};

// Gives finished import items a second pass through processing: a file
// item's metadata is read again from its file and stored, an Apple Photos
// item is taken as it is, and either goes back to `notStarted` for the queue
// to claim. Items that are unavailable (offline folder, missing file) are
// counted and left alone; items not finished (or unknown) are not counted.
struct ItemReImporter {
  // Both from the registry when the value is made.
  Database database = dependency<DefaultDatabaseKey>();
  ImageInfoClient imageInfoClient = dependency<ImageInfoClient>();
  // Where the version of each file read again is noted (none: not noted).
  std::shared_ptr<MetadataReads> metadataReads;

  // One finished item as the re-importer reads it.
  struct Item {
    std::int64_t id = 0;
    std::optional<RootURL> rootUrl;
    std::optional<ImportItemLocation> location;
    ContentType contentType;
    bool isUnavailable = false;
  };

  // One read of the items, then one conditional update per item (its own
  // write, only while the item is still finished and available). A failed
  // read of a file is logged ("Re-import could not read item %ld: %s") and
  // counted unreadable; so is an update that fails (reported as a runtime
  // issue unless cancelled) or matches no row. Throws the read's error, a
  // SystemRefusalError of a metadata read (the file is not at fault), and
  // CancellationError at the next item once the calling task is cancelled.
  ReImportOutcome reImport(const std::set<std::int64_t>& importItemIds) const;

  // The finished items among the ids, in slices of 500 ids inside one read.
  std::vector<Item> fetchItems(const std::set<std::int64_t>& importItemIds) const;
  std::optional<ImageMetadata> readMetadata(const Item& item) const;
  bool rewrite(const Item& item, const SQLAssignments& update) const;
};

}  // namespace pelora

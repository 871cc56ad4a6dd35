// The clients through which an open project window drives the import of its
// project: the import engine (`importClient`) and the imports observer that
// keeps the availability of import folders and files current
// (`importsObserverClient`, forwarding to the project's
// `importsObserverProviderClient`). Each project window installs values of
// its own, bound to its project database.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "Coding/UUID.h"
#include "Concurrency/AsyncStream.h"
#include "Database/Database.h"
#include "Dependencies/Dependencies.h"
#include "RootedPaths/RootedPaths.h"

namespace pelora {

// One image whose file arrived in a watched folder, once it is processed.
struct WatchedFolderImage {
  std::int64_t projectImageId = 0;
  RootURL folder;  // the watched folder it arrived in
  bool operator==(const WatchedFolderImage&) const = default;
};

// What one run of a batch wrote: images new to the project, images it holds
// already, and images that could not be read.
struct RunOutcome {
  std::int64_t imported = 0;
  std::int64_t alreadyImported = 0;
  std::int64_t unreadable = 0;
  bool operator==(const RunOutcome&) const = default;
};

// Already imported photos that a batch put into its group, and that group's
// name.
struct FiledPhotos {
  std::int64_t photos = 0;
  std::string groupName;
  bool operator==(const FiledPhotos&) const = default;
};

// How a batch that was added ended.
struct ImportBatchFinish {
  enum class Kind {
    removed,   // it held no items afterwards and was ended at once
    quiet,     // it held items before this run; its counts stay as they were
    reported,  // its found and skipped counts were stored
  };
  Kind kind = Kind::reported;
  RunOutcome outcome;

  static ImportBatchFinish removed(RunOutcome outcome) { return {Kind::removed, outcome}; }
  static ImportBatchFinish quiet(RunOutcome outcome) { return {Kind::quiet, outcome}; }
  static ImportBatchFinish reported(RunOutcome outcome) { return {Kind::reported, outcome}; }
  bool operator==(const ImportBatchFinish&) const = default;
};

// How adding one batch ended: completed (with how, the photos filed into its
// group and the number of its folders that could not be read), nothing
// readable, failed or cancelled.
struct ImportBatchOutcome {
  struct Completed {
    ImportBatchFinish finish;
    std::optional<FiledPhotos> filed;
    std::int64_t foldersNotRead = 0;
    bool operator==(const Completed&) const = default;
  };
  struct NothingReadable {
    bool operator==(const NothingReadable&) const = default;
  };
  struct Failed {
    bool diskFull = false;  // the project's disk had no room for what the batch wrote
    bool operator==(const Failed&) const = default;
  };
  struct Cancelled {
    bool operator==(const Cancelled&) const = default;
  };
  std::variant<Completed, NothingReadable, Failed, Cancelled> value;

  static ImportBatchOutcome completed(ImportBatchFinish finish, std::optional<FiledPhotos> filed = std::nullopt,
                                      std::int64_t foldersNotRead = 0) {
    return {Completed{finish, std::move(filed), foldersNotRead}};
  }
  static ImportBatchOutcome nothingReadable() { return {NothingReadable{}}; }
  static ImportBatchOutcome failed(bool diskFull = false) { return {Failed{diskFull}}; }
  static ImportBatchOutcome cancelled() { return {Cancelled{}}; }
  const Completed* asCompleted() const { return std::get_if<Completed>(&value); }
  bool operator==(const ImportBatchOutcome&) const = default;
};

// What the engine of one run reports to the window.
struct ImportEvent {
  // A batch that held no items wrote its first photo. `groupHadPhotos`: the
  // batch's group already held photos that neither this batch nor a batch
  // still waiting or being added brought.
  struct FirstPhoto {
    std::int64_t importBatchId = 0;
    std::optional<std::int64_t> groupId;
    std::int64_t projectItemId = 0;
    bool groupHadPhotos = false;
    bool operator==(const FirstPhoto&) const = default;
  };
  // The engine stopped adding a batch it took up.
  struct Finished {
    std::int64_t importBatchId = 0;
    ImportBatchOutcome outcome;
    bool operator==(const Finished&) const = default;
  };
  // Processed images of watched folders; never empty.
  struct WatchedArrivals {
    std::vector<WatchedFolderImage> images;
    bool operator==(const WatchedArrivals&) const = default;
  };
  // While a batch is added: how many files new to the project its scan has
  // found so far, their photos written or not yet. Told again whenever the
  // count grows; a batch that finds nothing new tells nothing.
  struct FoundFiles {
    std::int64_t importBatchId = 0;
    std::int64_t files = 0;
    bool operator==(const FoundFiles&) const = default;
  };
  // The system refused, for the moment, what adding a batch needed (a
  // helper program, a thread), or the disk holding the project has no room
  // for what the batch writes: no fault of its files. The batch waits, with
  // `reason` ("The system refused to start a helper program.", "The disk
  // holding “Trip” is full."; the former also stored as its error), and goes
  // on by itself after a pause or once there is room, or at once on
  // `ImportClient.retry`. Told once, until the batch goes on (`resumed`) or
  // its adding ends; no `finished` follows until then. A batch that is being
  // processed is told so too while the disk refuses what its processing
  // stores.
  struct Refused {
    std::int64_t importBatchId = 0;
    std::string reason;
    bool operator==(const Refused&) const = default;
  };
  // A batch told `refused` goes on: photos of it were written, or the disk
  // took what its processing stores. It may be refused again later.
  struct Resumed {
    std::int64_t importBatchId = 0;
    bool operator==(const Resumed&) const = default;
  };
  std::variant<FirstPhoto, Finished, WatchedArrivals, FoundFiles, Refused, Resumed> value;

  static ImportEvent firstPhoto(std::int64_t importBatchId, std::optional<std::int64_t> groupId,
                                std::int64_t projectItemId, bool groupHadPhotos) {
    return {FirstPhoto{importBatchId, groupId, projectItemId, groupHadPhotos}};
  }
  static ImportEvent finished(std::int64_t importBatchId, ImportBatchOutcome outcome) {
    return {Finished{importBatchId, std::move(outcome)}};
  }
  static ImportEvent watchedArrivals(std::vector<WatchedFolderImage> images) {
    return {WatchedArrivals{std::move(images)}};
  }
  static ImportEvent foundFiles(std::int64_t importBatchId, std::int64_t files) {
    return {FoundFiles{importBatchId, files}};
  }
  static ImportEvent refused(std::int64_t importBatchId, std::string reason) {
    return {Refused{importBatchId, std::move(reason)}};
  }
  static ImportEvent resumed(std::int64_t importBatchId) { return {Resumed{importBatchId}}; }
  bool operator==(const ImportEvent&) const = default;
};

// Whether a batch's reason to wait is a full disk ("The disk holding “Trip”
// is full."), which the photographer ends by making room, rather than a
// refusal of the system's, which ends by itself.
bool isFullDiskReason(std::string_view reason);

// How many batches a client adds at once, and the processing slots above
// the decode limit.
struct ImportConcurrency {
  std::int64_t maxAddingBatches = 1;
  std::int64_t processingSlotsAboveDecodes = 0;
  bool operator==(const ImportConcurrency&) const = default;
};

struct ReImportOutcome {
  std::int64_t reread = 0;
  std::int64_t unavailable = 0;
  std::int64_t unreadable = 0;
  PELORA_RECORD(ReImportOutcome, reread, unavailable, unreadable)
};

struct ImportClient {
  // Starts the engine; ending the stream stops it.
  std::function<AsyncStream<ImportEvent>()> run = [] {
    reportUnimplemented("ImportClient.run");
    return AsyncStream<ImportEvent>::finished();
  };
  // Stops one import batch.
  std::function<void(std::int64_t)> cancel = unimplementedThrowing<void(std::int64_t)>("ImportClient.cancel");
  // Fails the batches waiting for the transfer copy of run `runId`.
  std::function<void(const UUID&, const std::string&)> failTransferCopy =
      unimplementedThrowing<void(const UUID&, const std::string&)>("ImportClient.failTransferCopy");
  // Takes up at once a batch that waits after the system's refusal (see
  // `ImportEvent::Refused`) instead of after its pause.
  std::function<void(std::int64_t)> retry = unimplemented<void(std::int64_t)>("ImportClient.retry");
  // Reads the given import items (import item ids) again.
  std::function<ReImportOutcome(const std::set<std::int64_t>&)> reImport =
      unimplementedThrowing<ReImportOutcome(const std::set<std::int64_t>&)>("ImportClient.reImport");

  // The live client of one project. `run` starts an engine run: the batch
  // queue and the processing queue side by side, reporting into the
  // returned stream, and once the re-reading of the HEIF photos whose
  // information was read turned twice (TurnedHEIFItems.h); ending the stream
  // cancels the run, and a later run
  // starts working only once the previous run's task has ended. `cancel`
  // stops a batch of the current run (waiting for its adding to end), then
  // pauses its watched folder, drops its unprocessed items and ends it;
  // `retry` lets a batch of the current run that waits after a refusal be
  // taken up now (nothing without a run, or for a batch that does not wait);
  // `failTransferCopy` stops and fails the unfinished batches of a transfer
  // copy run. Every service of a run and of `reImport` uses `writer` as the
  // project database. `reImport` takes import item ids.
  static ImportClient forProject(const Database& writer, std::int64_t projectId, std::int64_t maxBatches,
                                 std::int64_t maxProcessing);

  static constexpr std::string_view dependencyName = "importClient";
  static ImportClient testValue() { return {}; }
};

// The imports observer of one project database.
struct ImportsObserverProviderClient {
  // Keeps the observer working until the calling task is cancelled.
  std::function<void()> run = unimplemented<void()>("ImportsObserverProviderClient.run");
  // Classifies folder and file availability again now.
  std::function<void()> refresh = unimplemented<void()>("ImportsObserverProviderClient.refresh");

  // One observer for the project whose database is `writer` (the volume
  // client is taken from the registry here): `run` starts it, waits until
  // the calling task is cancelled and stops it; `refresh` runs one
  // availability pass.
  static ImportsObserverProviderClient forDatabase(const Database& writer);

  static constexpr std::string_view dependencyName = "importsObserverProviderClient";
  static ImportsObserverProviderClient testValue() { return {}; }
};

// What features call: forwards to the provider installed where it is called.
struct ImportsObserverClient {
  std::function<void()> run = unimplemented<void()>("ImportsObserverClient.run");
  std::function<void()> refresh = unimplemented<void()>("ImportsObserverClient.refresh");

  static constexpr std::string_view dependencyName = "importsObserverClient";
  static ImportsObserverClient liveValue();
  static ImportsObserverClient previewValue() { return liveValue(); }
  static ImportsObserverClient testValue() { return {}; }
};

}  // namespace pelora

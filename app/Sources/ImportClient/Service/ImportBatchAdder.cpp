/*
 * Carries one import batch from its stored request to the end of its adding phase, and makes
 * batches that scan overlapping folders follow one another. A run reads its starting state, waits
 * for its turn, feeds the parts one after another into a single photo writer and commits. Only
 * then does it file known photos into the group and decide, in one last write, how the batch ends.
 * An error in one part does not stop the parts after it, while a cancellation or a failed commit
 * ends the run at once. Copies of an adder share the turns, so the waiting also works between
 * them.
 */
#include "ImportClient/Service/ImportBatchAdder.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

#include "Concurrency/Cancellation.h"
#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "Dependencies/Dependencies.h"
#include "ImportClient/Service/FolderWatches.h"
#include "ImportClient/Service/ImportErrorText.h"
#include "ImportClient/Sources/LightroomRecording.h"
#include "ImportClient/Sources/PhotosAssetsSource.h"
#include "ImportClient/Sources/ScannedFiles.h"
#include "Logging/Logger.h"
#include "ProjectModel/Browsing/NavConfig.h"
#include "ProjectModel/ImportBatch.h"
#include "ProjectModel/ImportItem.h"
#include "ProjectModel/ProjectGroup.h"
#include "IssueReporting/ErrorDescription.h"

namespace pelora {

namespace {

const Logger& adderLogger() {
  static const Logger instance("Importing");
  return instance;
}

std::string adderErrorText(const std::exception_ptr& error) {
  return describeError(error, "An unknown error occurred.");
}

std::int64_t itemCount(Connection& connection, std::int64_t importBatchId) {
  return connection.fetchOne<std::int64_t>(R"(SELECT count(*) FROM "importItems" WHERE "importBatchId" = ?)",
                                           importBatchId)
      .value_or(0);
}

}  // namespace

// The scans of the adder's batches that cover folders, and the batches
// waiting for their turn. Two scans overlap when one root lies at or below
// the other (roots end with "/", so the test is one of prefixes). Watched
// folders, whose scans never end, and transfer runs, each of which
// delivers files of its own, neither wait nor make others wait: the commit
// of the photo writer still leaves out a file that one of them wrote first.
class ScanTurns {
 public:
  // Held while a batch scans; ending it lets the batches waiting for it go.
  class Turn {
   public:
    Turn(std::shared_ptr<ScanTurns> turns, std::uint64_t ticket) : turns_(std::move(turns)), ticket_(ticket) {}
    // Not copyable, because each copy would end the same ticket when destroyed and let waiting
    // batches go while this one still scans.
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    ~Turn() {
      if (turns_) turns_->end(ticket_);
    }

   private:
    // Null for a batch that took no turn. Otherwise it keeps the shared state alive until the
    // ticket is given back.
    std::shared_ptr<ScanTurns> turns_;
    std::uint64_t ticket_;
  };

  // The roots whose files the parts scan to an end.
  static std::vector<RootURL> scannedRoots(const std::vector<ImportPart>& parts) {
    std::vector<RootURL> roots;
    for (const auto& part : parts) {
      const auto* files = std::get_if<ImportPart::Files>(&part.value);
      if (!files) continue;
      // Other kinds of scan add no root, and neither do Photos assets. A batch made only of those
      // gets an empty list and so never waits.
      if (std::holds_alternative<FileScan::Picked>(files->scan.value) ||
          std::holds_alternative<FileScan::Folder>(files->scan.value))
        roots.push_back(files->root);
    }
    return roots;
  }

  // Waits until no scan under way overlaps `roots`, then holds them until
  // the turn ends. Throws CancellationError when the calling task is
  // cancelled while it waits.
  static Turn take(const std::shared_ptr<ScanTurns>& turns, std::int64_t importBatchId, std::vector<RootURL> roots) {
    // Nothing to hold: the turn has no owner, and its destructor does nothing.
    if (roots.empty()) return Turn(nullptr, 0);
    std::unique_lock lock(turns->mutex_);
    if (auto scanned = turns->overlapping(roots))
      adderLogger().info("ImportBatch %lld waits for the scan of %s to end", static_cast<long long>(importBatchId),
                         scanned->path().c_str());
    // The wait gives up the mutex and tests again after each ended turn. It answers false only
    // when a stop was requested while an overlap remained; if the folders are free, the turn is
    // taken even then.
    const bool free = turns->changed_.wait(lock, currentStopToken(), [&] { return !turns->overlapping(roots); });
    if (!free) throw CancellationError();
    // Still under the lock that found the roots free, so two waiting batches with overlapping
    // roots cannot both pass. One batch's own roots may overlap each other, since they are stored
    // together under one ticket.
    const std::uint64_t ticket = ++turns->lastTicket_;
    turns->scanning_.emplace(ticket, std::move(roots));
    return Turn(turns, ticket);
  }

 private:
  static bool overlap(const RootURL& a, const RootURL& b) {
    // The closing "/" keeps siblings apart: "/Photos/" overlaps "/Photos/2024/", but not
    // "/Photos2/". Equal roots overlap too.
    return a.rawValue().starts_with(b.rawValue()) || b.rawValue().starts_with(a.rawValue());
  }
  // The first root being scanned that overlaps one of `roots`.
  std::optional<RootURL> overlapping(const std::vector<RootURL>& roots) const {
    // Call with the mutex held. The answer is the root under scan, not the one asked for, so that
    // the log can name what the batch waits for.
    for (const auto& [ticket, scanned] : scanning_)
      for (const auto& other : scanned)
        for (const auto& root : roots)
          if (overlap(root, other)) return other;
    return std::nullopt;
  }
  void end(std::uint64_t ticket) {
    {
      std::lock_guard lock(mutex_);
      scanning_.erase(ticket);
    }
    // Wakes every waiter, not one: the one woken might still overlap another scan, while a
    // different one could go on now.
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::uint64_t lastTicket_ = 0;
  std::map<std::uint64_t, std::vector<RootURL>> scanning_;
};

ImportBatchNotFoundError::ImportBatchNotFoundError(std::int64_t importBatchId)
    : std::runtime_error("ImportBatchNotFoundError(importBatchId: " + std::to_string(importBatchId) + ")"),
      importBatchId(importBatchId) {}

ImportBatchFoundNothingReadableError::ImportBatchFoundNothingReadableError(std::int64_t importBatchId)
    : std::runtime_error("ImportBatchFoundNothingReadableError(importBatchId: " + std::to_string(importBatchId) + ")"),
      importBatchId(importBatchId) {}

ImportBatchAdder::ImportBatchAdder(std::shared_ptr<ArrivalFolders> arrivalFolders,
                                   AsyncStream<ImportEvent>::Continuation report, PartsProvider parts,
                                   FilesSource files)
    : arrivalFolders_(std::move(arrivalFolders)),
      report_(std::move(report)),
      parts_(std::move(parts)),
      files_(files ? std::move(files) : ScannedFiles::filesSource()),
      database_(dependency<DefaultDatabaseKey>()),
      turns_(std::make_shared<ScanTurns>()) {}

void ImportBatchAdder::reportFirstPhoto(std::int64_t importBatchId, std::optional<std::int64_t> groupId,
                                        std::int64_t projectItemId) const {
  // Stays false without a group. Otherwise it becomes true only if the group holds a photo that
  // comes neither from this batch nor from a batch still waiting or being added. With two photos
  // of this batch and one of a finished import, it is true.
  bool groupHadPhotos = false;
  if (groupId) {
    try {
      groupHadPhotos = database_.read([&](Connection& c) {
        return c.fetchOne<std::int64_t>(
                   R"(SELECT EXISTS (SELECT 1 FROM "projectGroupsItems" WHERE "projectGroupId" = ? AND "projectItemId" )"
                   R"(NOT IN (SELECT "projectImages"."projectItemId" FROM "importItems" )"
                   R"(JOIN "imports" ON "importItems"."importBatchId" = "imports"."id" )"
                   R"(JOIN "projectImages" ON "projectImages"."importItemId" = "importItems"."id" )"
                   R"(WHERE "imports"."id" = ? OR "imports"."status" IN ('notStarted', 'inProgress', 'importing'))))",
                   *groupId, importBatchId)
                   .value_or(0) != 0;
      });
    } catch (const std::exception& error) {
      // The check only adds a detail to the event, so a failure is logged and the first photo is
      // still reported.
      adderLogger().error("ImportBatch %lld group check failed: %s", static_cast<long long>(importBatchId),
                          error.what());
      groupHadPhotos = false;
    }
  }
  report_.yield(ImportEvent::firstPhoto(importBatchId, groupId, projectItemId, groupHadPhotos));
}

ImportBatchOutcome ImportBatchAdder::add(std::int64_t importBatchId) const {
  struct Start {
    ImportBatch batch;
    std::int64_t existingItems = 0;
    std::optional<ProjectGroup> group;
  };
  // The item count must be taken before any source writes: it later tells a first run from a
  // re-run.
  const auto start = database_.read([&](Connection& c) {
    auto batch = findByKey<ImportBatch>(c, importBatchId);
    if (!batch) throw ImportBatchNotFoundError(importBatchId);
    Start result{*batch, itemCount(c, importBatchId), std::nullopt};
    if (batch->defaultProjectGroupId) result.group = findByKey<ProjectGroup>(c, *batch->defaultProjectGroupId);
    return result;
  });
  const auto& batch = start.batch;

  const auto parts = parts_(batch.request, importBatchId);
  // Held until this function returns or throws, so a waiting batch starts only after this one's
  // last write.
  const ScanTurns::Turn turn = ScanTurns::take(turns_, importBatchId, ScanTurns::scannedRoots(parts));

  const auto groupId = start.group ? std::optional(start.group->id) : std::nullopt;
  // Captures a copy of the adder, so the callback does not depend on the lifetime of this object.
  const auto firstImported = [self = *this, existing = start.existingItems, importBatchId,
                              defaultGroup = batch.defaultProjectGroupId](std::int64_t projectItemId) {
    if (existing != 0) return;  // a re-run reports no first photo
    self.reportFirstPhoto(importBatchId, defaultGroup, projectItemId);
  };
  // A catalog selection carries what the catalog knows of its photos.
  std::shared_ptr<const SourceRecording> recording;
  if (const auto* catalog = std::get_if<LightroomCatalogPhotosImportRequest>(&batch.request.payload))
    recording = LightroomRecording::make(batch.projectId, *catalog);
  PhotoWriter writer(batch.projectId, importBatchId, groupId, recording, arrivalFolders_, firstImported);
  writer.reportFoundFiles(
      [report = report_, importBatchId](std::int64_t files) { report.yield(ImportEvent::foundFiles(importBatchId, files)); });
  if (committed_) writer.reportCommits([committed = committed_, importBatchId] { committed(importBatchId); });
  writer.noteMetadataReads(metadataReads_);

  std::exception_ptr firstPartError;
  // The system refused what a part needed (a helper program, a thread).
  std::exception_ptr refusal;
  std::int64_t foldersNotRead = 0;
  for (const auto& part : parts) {
    try {
      if (const auto* assets = std::get_if<ImportPart::PhotosAssets>(&part.value)) {
        PhotosAssetsSource(assets->identifiers).write(writer);
      } else {
        const auto& files = std::get<ImportPart::Files>(part.value);
        if (!files_) throw std::runtime_error("Files of " + files.root.path() + " cannot be read by this import.");
        files_(files, writer);
      }
    } catch (const CancellationError&) {
      // Keeps the photos gathered before the cancellation. If this commit fails too, its error is
      // dropped, so that the caller still sees the cancellation.
      try {
        writer.commitIgnoringCancellation();
      } catch (...) {
      }
      throw;
    } catch (const PhotoWriterCommitError&) {
      // Photos that failed to be written must not pass for a folder that
      // could not be read: the run ends with the failure.
      throw;
    } catch (...) {
      auto error = std::current_exception();
      // A refusal is kept apart from a part's own failure: it is not counted as a folder not read
      // and cannot pause the folder watch.
      if (systemRefusalReason(error)) {
        adderLogger().notice("ImportBatch %lld %s was refused: %s", static_cast<long long>(importBatchId),
                             part.description().c_str(), adderErrorText(error).c_str());
        if (!refusal) refusal = error;
        continue;
      }
      adderLogger().error("ImportBatch %lld %s failed: %s", static_cast<long long>(importBatchId),
                          part.description().c_str(), adderErrorText(error).c_str());
      if (!firstPartError) firstPartError = error;
      if (std::holds_alternative<ImportPart::Files>(part.value)) ++foldersNotRead;
    }
  }
  checkCancellation();
  writer.commit();
  // Not finished: the photos found so far are stored, and the batch's next
  // add finds them there and takes up the files the refusal left.
  if (refusal) std::rethrow_exception(refusal);

  const auto& written = writer.written();
  const RunOutcome outcome{static_cast<std::int64_t>(written.imported.size()),
                           static_cast<std::int64_t>(written.alreadyImported.size()),
                           static_cast<std::int64_t>(written.unreadable.size())};

  std::optional<FiledPhotos> filed;
  // Skipped when this batch made the group itself and the group has an origin.
  if (start.group && (!batch.didCreateGroup || !start.group->origin) && !written.alreadyImported.empty()) {
    std::vector<std::int64_t> items;
    std::unordered_set<std::int64_t> met;
    // The list may name a photo more than once. Ids 7, 7, 9 count as three already imported above,
    // but only 7 and 9 are filed, in the order first met.
    for (auto id : written.alreadyImported)
      if (met.insert(id).second) items.push_back(id);
    auto inserted = database_.write(
        [&](Connection& c) { return ProjectGroupItem::insertItems(c, start.group->id, items); });
    filed = FiledPhotos{static_cast<std::int64_t>(inserted.size()), start.group->name};
  }

  // Counts the items again, now including those just committed, in the same write that ends the
  // phase.
  const auto finish = database_.write([&](Connection& c) {
    const bool empty = itemCount(c, importBatchId) == 0;
    if (firstPartError) {
      // With nothing stored and nothing already known, the part's error explains the empty result
      // better than unreadable images do, so it is tested first.
      if (empty && outcome.alreadyImported == 0) std::rethrow_exception(firstPartError);
      if (empty && outcome.unreadable >= 1) throw ImportBatchFoundNothingReadableError(importBatchId);
      // Reached when the run still has a result despite the failed part, either items in the batch
      // or photos already imported: the watch is paused and the batch ends normally.
      FolderWatches::pauseWatch(c, batch.projectId, importBatchId);
    } else if (empty && outcome.unreadable >= 1) {
      throw ImportBatchFoundNothingReadableError(importBatchId);
    }
    // Only a batch without unreadable images gets here empty: it found nothing new, or nothing at
    // all. Ending it may delete its group, whose entry must then leave the navigation settings in
    // the same write.
    if (empty) {
      auto ended = ImportBatch::end(c, importBatchId, ImportBatchEnd::completed());
      if (auto group = ended.deletedGroupId()) NavConfig::removeGroup(c, *group);
      return ImportBatchFinish::removed(outcome);
    }
    // A re-run goes on to processing without passing new counts.
    if (start.existingItems >= 1) {
      ImportBatch::markProcessing(c, importBatchId);
      return ImportBatchFinish::quiet(outcome);
    }
    // Photos already imported count towards the total and are also passed on their own: 12 new and
    // 3 known ones give 15 and 3.
    ImportBatch::markProcessing(c, importBatchId, outcome.imported + outcome.alreadyImported, outcome.alreadyImported);
    return ImportBatchFinish::reported(outcome);
  });
  return ImportBatchOutcome::completed(finish, filed, foldersNotRead);
}

}  // namespace pelora

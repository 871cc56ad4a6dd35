/*
 * Takes imported photos through processing: items are claimed in the database, handed to the image
 * processor, and their outcomes written back through a shared writer. An item's status column
 * carries the state between these steps, while sets in memory remember the items that have to go
 * back to `notStarted`: those refused by the system and those whose outcome could not be stored. A
 * claim puts them back, and the retry's signal wakes the queue for it. The re-importer feeds the
 * same cycle from outside, by storing fresh metadata and resetting the status of finished items.
 */
#include "ImportClient/Service/ImageProcessing.h"

#include <algorithm>
#include <exception>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Concurrency/Cancellation.h"
#include "Concurrency/SystemRefusal.h"
#include "ImportClient/Internal/ReadFootprints.h"
#include "ImportClient/Service/ImportErrorText.h"
#include "ImportClient/Service/ObservedStreams.h"
#include "ImportClient/Service/ProcessingQueue.h"
#include "Database/Connection.h"
#include "ImageEngine/ProcessMemory.h"
#include "ImageSourceReader/ImageSourceReader.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "UserFiles/UserFiles.h"
#include "ProjectModel/ImportItem.h"
#include "ProjectModel/Tables/ImportItemUrlResolving.h"
#include "IssueReporting/ErrorDescription.h"

namespace pelora {

namespace {

const Logger& processingLogger() {
  static const Logger instance("Importing");
  return instance;
}

// The number of ids bound into one statement, since SQLite limits how many parameters a statement
// may have.
constexpr std::size_t sliceSize = 500;

}  // namespace

namespace {

std::string processingErrorText(const std::exception_ptr& error) {
  return describeError(error, "An unknown error occurred.");
}

// Runs a guarded step: a cancellation is dropped, another error reported.
template <class F>
void guarded(F&& step) {
  try {
    step();
  } catch (const CancellationError&) {
  } catch (...) {
    reportIssue(processingErrorText(std::current_exception()));
  }
}

// The file version an outcome was read from, as its item stores it.
std::optional<std::string> storedFootprint(const ImageProcessor::Output& output) {
  if (!output.readFootprint) return std::nullopt;
  return readFootprintText(*output.readFootprint);
}

// Touches the items of every project in the database, and cannot tell an interrupted item from one
// in work. It must therefore run before this run's first claim.
void resetInterruptedItems(Connection& c) {
  c.execute(R"(UPDATE "importItems" SET "status" = 'notStarted' WHERE "status" = 'processing')");
}

// Items that an earlier build stored failed because a disk was full (the
// proxy cache's, most often): the disk was at fault, not their file, and
// they are processed again. Their texts are those the system and SQLite
// give a write without room.
void retryItemsFailedForRoom(Connection& c) {
  c.execute(R"(UPDATE "importItems" SET "status" = 'notStarted', "statusError" = NULL )"
            R"(WHERE "status" = 'processingFailed' AND ("statusError" LIKE '%No space left on device%' OR )"
            R"("statusError" LIKE '%Disk quota exceeded%' OR "statusError" LIKE '%database or disk is full%'))");
  if (const auto again = c.changesCount(); again > 0)
    processingLogger().notice("%lld items stored failed for a full disk are processed again",
                              static_cast<long long>(again));
}

// A refused write is tried again `WriteRetry::pause` later; a full disk is
// told to the waits, any other error reported as a runtime issue.
void noteRefusedWrite(const WriteRetry& retry, const std::shared_ptr<BatchWaits>& waits,
                      const std::exception_ptr& error) {
  // Asked for before the kind of error is looked at, so that a full disk is retried as well: a
  // later write that goes through is what ends the wait for room.
  retry.refused();
  if (isDiskFullError(error)) {
    if (waits) waits->diskFull();
    return;
  }
  reportIssue(processingErrorText(error));
}

}  // namespace

void ImageProcessingQueue::writeRefused(const std::exception_ptr& error) const {
  noteRefusedWrite(*retry, waits, error);
}

// Blocks until the processing loop is over and the outcomes it handed over are settled. Three
// producers feed one trigger stream: the decode capacity, the count of waiting items and the retry
// after a refusal. Each of them just wakes the loop; what there is to do is read from the database
// in `take`.
void ImageProcessingQueue::run() const {
  // What an earlier run claimed and did not give is reset with the rest.
  claimed->withValue([](auto& items) { items.clear(); });
  try {
    database.write([](Connection& c) {
      resetInterruptedItems(c);
      retryItemsFailedForRoom(c);
    });
  } catch (const CancellationError&) {
  } catch (...) {
    // The reset did not happen, so the flag has `take` do it in the transaction of its first
    // claim. Without it, items left `processing` by an earlier run would not be found, as claims
    // look for `notStarted`.
    resetLeft->store(true);
    writeRefused(std::current_exception());
  }

  // One buffered signal is enough: signals carry nothing, and several that arrive while the loop
  // is busy ask for the same new look.
  auto [triggers, trigger] = AsyncStream<ImportSignal>::makeStream(AsyncStreamBuffering::bufferingNewest(1));
  // Two producers: the decode capacity (which also sets the limit) and the
  // number of items waiting.
  // The capacity and the waiting items are followed without a thread while
  // they stay as they are.
  Task<void> capacity = forEachValue(
      AsyncStream<std::int64_t>::deferred([decodeLimiter = decodeLimiter] { return decodeLimiter.observeTotal(); }),
      [trigger, limit = limit, slots = slotsAboveDecodes](std::int64_t total) {
        // Set before the signal, so that the woken loop reads the new limit. A capacity of 4 with
        // 2 slots above it allows 6 items at once.
        limit->setValue(total + slots);
        trigger.yield(ImportSignal{});
      },
      [](std::exception_ptr) {});
  Task<void> pending = forEachValue(
      AsyncStream<std::int64_t>::deferred([database = database] {
        return observedStream<std::int64_t>(database, [](Connection& c) {
          return c.fetchOne<std::int64_t>(R"(SELECT count(*) FROM "importItems" WHERE "status" = 'notStarted')")
              .value_or(0);
        });
      }),
      [trigger](std::int64_t) { trigger.yield(ImportSignal{}); },
      [](std::exception_ptr error) {
        if (error) guarded([&] { std::rethrow_exception(error); });
      });
  Task<void> retrying = retry->follow([trigger] { trigger.yield(ImportSignal{}); });
  // The producers are also stopped when the stream ends by itself, for instance because its
  // consumer went away; otherwise they would go on observing for nobody.
  trigger.onTermination([capacity, pending, retrying](AsyncStreamTermination) {
    capacity.cancel();
    pending.cancel();
    retrying.cancel();
  });

  // The copy shares the claims, the sets and the counters with this object, as they are held
  // through pointers.
  ImageProcessingQueue conformer = *this;
  processItems(std::move(triggers), [limit = limit] { return limit->value(); }, conformer);
  // Outcomes are written after `process` has returned, so the loop can end with some still on
  // their way. Waiting here means that when `run` returns, each one was stored or its failure was
  // dealt with.
  waitForHandOvers();
  capacity.cancel();
  pending.cancel();
  retrying.cancel();
}

// Gives up to `count` items, first those claimed earlier and then newly claimed ones. It claims up
// to the whole limit at once to save write transactions: with a limit of 6, nothing left over and
// a count of 2, six rows are claimed, two are returned and four wait in `claimed` for the next
// calls. When the write fails, the items already gathered are still returned.
std::vector<ImageProcessor::Input> ImageProcessingQueue::take(std::int64_t count) const {
  std::vector<ImageProcessor::Input> inputs;
  const auto give = [&] {
    claimed->withValue([&](auto& items) {
      while (!items.empty() && static_cast<std::int64_t>(inputs.size()) < count) {
        inputs.push_back(std::move(items.front()));
        items.pop_front();
      }
    });
  };
  give();
  const std::int64_t wanted = count - static_cast<std::int64_t>(inputs.size());
  if (wanted <= 0) return inputs;
  std::set<std::int64_t> returned;
  // The sets are copied here and cleared of these ids further down, once the write has gone
  // through. If the write fails, the ids are still there for the next attempt.
  unstored->withValue([&](const auto& items) { returned = items; });
  std::set<std::int64_t> due;
  const auto now = clock->now();
  refused->withValue([&](const auto& items) {
    // An item refused more recently than the pause stays in the set and keeps its `processing`
    // status, so the query below does not find it yet.
    for (const auto& [itemId, when] : items)
      if (now - when >= WriteRetry::pause) due.insert(itemId);
  });
  returned.insert(due.begin(), due.end());
  // Nothing of this run is in work before its first claim, so every
  // `processing` item is an interrupted one then.
  const bool resetting = resetLeft->load();
  try {
    auto claim = database.write([&](Connection& c) {
      if (resetting) {
        resetInterruptedItems(c);
        retryItemsFailedForRoom(c);
      }
      // Done in the same write as the query, so that the returned items can be claimed again right
      // away. The status condition leaves an item alone that was given another status in the
      // meantime.
      for (const auto itemId : returned)
        c.execute(R"(UPDATE "importItems" SET "status" = 'notStarted' WHERE "id" = ? AND "status" = 'processing')",
                  itemId);
      using Row = std::tuple<std::int64_t, std::int64_t, std::optional<std::string>, std::optional<std::int64_t>,
                             std::optional<std::string>, std::optional<std::string>, std::optional<std::string>,
                             std::string, bool>;
      const auto rows = c.fetchAll<Row>(
          R"(SELECT "projectImages"."id", "importItems"."id", "importFolders"."rootUrl", "importItems"."importFolderId", )"
          R"("importItems"."relativeUrl", "importItems"."assetLocalIdentifier", "importItems"."assetCloudIdentifier", )"
          R"("importItems"."contentType", "importItems"."extractedMetadata" IS NOT NULL FROM "projectImages" )"
          R"(JOIN "projectItems" ON "projectImages"."projectItemId" = "projectItems"."id" )"
          R"(JOIN "importItems" ON "projectImages"."importItemId" = "importItems"."id" )"
          R"(LEFT JOIN "importFolders" ON "importItems"."importFolderId" = "importFolders"."id" )"
          R"(WHERE "projectItems"."projectId" = ? AND "importItems"."status" = 'notStarted' )"
          R"(ORDER BY "projectImages"."id" LIMIT ?)",
          projectId, std::max(wanted, limit->value()));
      std::vector<ImageProcessor::Input> rowsClaimed;
      for (const auto& [imageId, itemId, root, folderId, relative, asset, cloud, type, hasMetadata] : rows) {
        ImageProcessor::Input input{.id = imageId, .importItemId = itemId, .contentType = ContentType(type),
                                    .hasExtractedMetadata = hasMetadata};
        if (root) input.rootUrl = RootURL::fromRawValue(*root);
        // The folder and path go before the asset. A path that does not parse leaves the location
        // empty, yet the item is claimed and handed on like the others.
        if (folderId && relative) {
          if (auto url = RelativeURL::fromRawValue(*relative)) input.location = ImportItemFile{*folderId, *url};
        } else if (asset) {
          std::optional<PhotosAssetCloudIdentifier> cloudId;
          if (cloud) cloudId = PhotosAssetCloudIdentifier{*cloud};
          input.location = ImportItemPhotosAsset{PhotosAssetLocalIdentifier{*asset}, cloudId};
        }
        // Marked in the transaction that selected it, so that a later claim does not find the same
        // item again. The error text of an earlier attempt goes too.
        c.execute(R"(UPDATE "importItems" SET "status" = 'processing', "statusError" = NULL WHERE "id" = ?)", itemId);
        rowsClaimed.push_back(std::move(input));
      }
      return rowsClaimed;
    });
    // For file items, the processor is told which version of the file the stored metadata was read
    // from. An item without an entry gets an empty record; a photo library asset gets nothing set.
    if (metadataReads) {
      metadataReads->withValue([&](const auto& reads) {
        for (auto& input : claim) {
          if (!input.location || !std::holds_alternative<ImportItemFile>(*input.location)) continue;
          const auto found = reads.find(input.importItemId);
          input.storedMetadata = found == reads.end() ? MetadataRead{} : found->second;
        }
      });
    }
    // Filled after the write has returned: a claim that threw leaves no items here whose rows were
    // not marked.
    claimed->withValue([&](auto& items) {
      for (auto& input : claim) items.push_back(std::move(input));
    });
    give();
    if (resetting) resetLeft->store(false);
    if (!inputs.empty()) claimedSinceIdle->store(true);
    if (!due.empty()) {
      refused->withValue([&](auto& items) {
        for (const auto itemId : due) items.erase(itemId);
      });
      processingLogger().notice(
          "%zu items the system refused a thread or a process for, or whose file was changing, are processed again",
          due.size());
    }
    if (!returned.empty()) {
      std::size_t unstoredCount = 0;
      unstored->withValue([&](auto& items) {
        // Erasing counts the ids that were in this set, so those returned because their pause was
        // over are not reported as unstored.
        for (const auto itemId : returned) unstoredCount += items.erase(itemId);
      });
      if (unstoredCount > 0)
        processingLogger().notice("%zu items whose outcome could not be stored are processed again", unstoredCount);
    }
  } catch (const CancellationError&) {
  } catch (...) {
    writeRefused(std::current_exception());
  }
  return inputs;
}

// Called when the queue has run dry. The memory release is tied to a claim since the last idle
// moment, so being idle repeatedly without new work does not ask for it again.
void ImageProcessingQueue::idle() const {
  // No item is in work and none waits: the outcomes handed over last are
  // stored now rather than at the end of the writer's interval.
  if (writes) writes->hurry();
  if (!claimedSinceIdle->exchange(false)) return;
  releaseFreedMemorySoon();
}

// Returns nothing when the item is to be tried again; its row then stays `processing` until a
// claim finds its pause over. Errors other than the three caught here pass to the caller.
std::optional<ImageProcessor::Output> ImageProcessingQueue::process(const ImageProcessor::Input& input) const {
  // Not the photo's failure (the system refused a thread or a process, or
  // the file is still being written): the item goes back to `notStarted`
  // with the next claim, which the retry makes a while later if nothing
  // else does.
  const auto processAgainLater = [&](const std::exception& reason) -> std::optional<ImageProcessor::Output> {
    processingLogger().notice("Item %lld waits to be processed again: %s", static_cast<long long>(input.importItemId),
                              reason.what());
    // The time starts the item's pause, and a further refusal of the same item starts it afresh.
    // The retry's signal is needed as well, because an otherwise idle queue would make no further
    // claim.
    refused->withValue([&](auto& items) { items.insert_or_assign(input.importItemId, clock->now()); });
    retry->refused();
    return std::nullopt;
  };
  int timesStillChanging = 0;
  stillChanging->withValue([&](auto& items) {
    if (auto found = items.find(input.importItemId); found != items.end()) timesStillChanging = found->second;
  });
  try {
    std::optional<ImageProcessor::Output> output;
    // Counts from 0 up to one below the limit still judge whether the file is changing. Once the
    // count reaches the limit, the file is read as it stands, so that one written to without end
    // does not circle forever.
    if (timesStillChanging < kMostStillChanging) {
      output = processor.process(input);
    } else {
      processingLogger().notice("Item %lld's file kept changing for minutes; it is read as it is now",
                                static_cast<long long>(input.importItemId));
      // A copy is changed, so that other items are still judged by the shared processor's
      // settings.
      ImageProcessor asItIs = processor;
      asItIs.settling.judgesChanges = false;
      output = asItIs.process(input);
    }
    // An outcome ends the series, and a later import of the item counts from zero. A refusal by
    // the system in between leaves the count as it is.
    if (timesStillChanging > 0) stillChanging->withValue([&](auto& items) { items.erase(input.importItemId); });
    return output;
  } catch (const SystemRefusalError& refusal) {
    return processAgainLater(refusal);
  } catch (const ImageProcessor::FileStillChangingError& changing) {
    // A missing entry starts at 0, so the first time makes it 1.
    stillChanging->withValue([&](auto& items) { ++items[input.importItemId]; });
    return processAgainLater(changing);
  } catch (const ImageProcessor::NoRoomError& noRoom) {
    return processAgainLater(noRoom);
  }
}

// Runs inside the writer's transaction and stores one outcome. Returns an image when a photo that
// arrived through a watched folder has been given its first edit, and nothing in the other cases.
std::optional<WatchedFolderImage> ImageProcessingQueue::record(const ImageProcessor::Output& output,
                                                               Connection& connection, ArrivalFolders& arrivalFolders) {
  const bool stillProcessing =
      connection
          .fetchOne<std::int64_t>(R"(SELECT count(*) FROM "importItems" WHERE "id" = ? AND "status" = 'processing')",
                                  output.importItemId)
          .value_or(0) > 0;
  // The item was removed or given another status while it was being processed, for example reset
  // to be read again. Writing the outcome would overwrite that newer state.
  if (!stillProcessing) return std::nullopt;
  // The file changed after the outcome was read from it (a copy went on
  // after a pause the read took for its end): the outcome is of a version
  // that is gone, and the item is read again.
  if (output.readFootprint && output.readPath) {
    const auto now = fileFootprint(*output.readPath);
    // A file that has no footprint now, such as one that is gone, does not count as changed, and
    // the outcome is stored. When the item is sent back, its arrival entry is left in place for
    // the outcome of the next read.
    if (now && fileChangedSinceRead(*output.readFootprint, *now)) {
      connection.execute(R"(UPDATE "importItems" SET "status" = 'notStarted', "statusError" = NULL WHERE "id" = ?)",
                         output.importItemId);
      processingLogger().notice("Item %lld's file changed after it was read; it is read again",
                                static_cast<long long>(output.importItemId));
      return std::nullopt;
    }
  }
  // Gives the watched folder the item arrived through and removes the entry, so that an arrival is
  // answered once.
  const auto takeArrival = [&] {
    std::optional<RootURL> folder;
    arrivalFolders.withValue([&](auto& folders) {
      if (auto found = folders.find(output.importItemId); found != folders.end()) {
        folder = found->second;
        folders.erase(found);
      }
    });
    return folder;
  };
  return std::visit(
      [&](const auto& outcome) -> std::optional<WatchedFolderImage> {
        using O = std::decay_t<decltype(outcome)>;
        if constexpr (std::is_same_v<O, ImageProcessor::Outcome::Processed>) {
          const bool firstEdit = ImageProcessor::writeProcessed(outcome.pipeline, output, connection);
          connection.execute(
              R"(UPDATE "importItems" SET "status" = 'processed', "statusError" = NULL, "readFootprint" = ? WHERE "id" = ?)",
              storedFootprint(output), output.importItemId);
          // Taken even when this was not the first edit, or the entry would outlive the processing
          // it belongs to.
          auto folder = takeArrival();
          if (firstEdit && folder) return WatchedFolderImage{output.projectImageId, *folder};
          return std::nullopt;
        } else if constexpr (std::is_same_v<O, ImageProcessor::Outcome::Failed>) {
          // A photo read whole before, read again because its file changed
          // since (damaged in place, half rewritten and left so): it stays
          // the photo it was, with its rendering information, and the
          // renders of the file as it is now say what is wrong with it. The
          // version read is kept, so that it is read again once the file
          // changes once more (put back whole).
          const bool readWholeBefore =
              connection
                  .fetchOne<std::int64_t>(R"(SELECT "pipelineDocument" IS NOT NULL AND "readFootprint" IS NOT NULL )"
                                          R"(FROM "importItems" WHERE "id" = ?)",
                                          output.importItemId)
                  .value_or(0) != 0;
          // Both conditions are needed: a failure that comes without a footprint has no file
          // version to keep, and is stored as failed below even for a photo read whole before.
          if (readWholeBefore && output.readFootprint) {
            connection.execute(
                R"(UPDATE "importItems" SET "status" = 'processed', "statusError" = NULL, "readFootprint" = ? )"
                R"(WHERE "id" = ?)",
                storedFootprint(output), output.importItemId);
            processingLogger().notice("Item %lld, read whole before, could not be read again and stays as it was: %s",
                                      static_cast<long long>(output.importItemId), outcome.message.c_str());
            takeArrival();
            return std::nullopt;
          }
          connection.execute(
              R"(UPDATE "importItems" SET "status" = 'processingFailed', "statusError" = ?, "readFootprint" = ? )"
              R"(WHERE "id" = ?)",
              outcome.message, storedFootprint(output), output.importItemId);
          takeArrival();
          return std::nullopt;
        } else {
          // Deferred is not an end: the arrival entry and the stored footprint stay as they are
          // for the processing that follows.
          connection.execute(
              R"(UPDATE "importItems" SET "status" = 'processingDeferred', "statusError" = NULL WHERE "id" = ?)",
              output.importItemId);
          return std::nullopt;
        }
      },
      output.outcome.value);
}

// Gives the outcome to the shared writer and returns without waiting for it to be stored. The
// callbacks hold copies of the pointers they need instead of this object, as they run later.
void ImageProcessingQueue::handOver(ImageProcessor::Output output) const {
  // The id and the kind of outcome are read here because the output is moved into the write below.
  const std::int64_t itemId = output.importItemId;
  const bool ends = !std::holds_alternative<ImageProcessor::Outcome::Deferred>(output.outcome.value);
  // A cancelled write is not noted: the item stays `processing`, and the reset at the start of the
  // next run picks it up. After any other error the item is put in the set that the next claim
  // returns to `notStarted`.
  const auto noteUnstored = [itemId, unstored = unstored, retry = retry, waits = waits](const std::exception_ptr& error) {
    try {
      std::rethrow_exception(error);
    } catch (const CancellationError&) {
    } catch (...) {
      unstored->withValue([&](auto& items) { items.insert(itemId); });
      noteRefusedWrite(*retry, waits, std::current_exception());
    }
  };
  // Stored: the disk took the outcome, and an ended item's file version is
  // no longer needed.
  const auto noteStored = [itemId, ends, reads = metadataReads, waits = waits] {
    if (ends && reads) reads->withValue([&](auto& entries) { entries.erase(itemId); });
    if (waits) waits->wrote();
  };
  // Counted before the submission, since the write may be finished before `submit` returns.
  // Counting afterwards could bring the number below zero or let a waiter go too early.
  handOvers->withValue([](HandOvers& state) { ++state.unwritten; });
  const auto written = [handOvers = handOvers] {
    // The waiters are taken out under the lock and resumed after it is released, so that what they
    // go on to do can use the same state.
    std::vector<Continuation<void>> waiting;
    handOvers->withValue([&](HandOvers& state) {
      if (--state.unwritten == 0) waiting = std::exchange(state.waiting, {});
    });
    for (const auto& continuation : waiting) continuation.resume();
  };
  try {
    writes->submit(
        [output = std::move(output), arrivals = arrivalFolders](Connection& c) { return record(output, c, *arrivals); },
        [noteUnstored, noteStored, written](std::exception_ptr error) {
          // The result is noted before the write is counted as done, so that a waiter let go by
          // the last one finds the sets up to date.
          if (error)
            noteUnstored(error);
          else
            noteStored();
          written();
        });
  } catch (...) {
    // The writer did not take the outcome, so it is noted and counted here; otherwise the count
    // would stay above zero and `run` would not return.
    noteUnstored(std::current_exception());
    written();
  }
}

void ImageProcessingQueue::waitForHandOvers() const {
  // The check and the registration happen under one lock. Between two separate ones the last write
  // could finish, find no waiter, and leave this one waiting for good.
  withContinuation<void>([&](Continuation<void> continuation) {
    bool none = false;
    handOvers->withValue([&](HandOvers& state) {
      none = state.unwritten == 0;
      if (!none) state.waiting.push_back(continuation);
    });
    if (none) continuation.resume();
  });
}

// Ids that are missing or whose item has not finished processing are left out without notice, so
// fewer items than ids may come back. The slices share one read, and all items are seen in the
// same state of the database.
std::vector<ItemReImporter::Item> ItemReImporter::fetchItems(const std::set<std::int64_t>& importItemIds) const {
  const std::vector<std::int64_t> ids(importItemIds.begin(), importItemIds.end());
  return database.read([&](Connection& c) {
    std::vector<Item> items;
    // With 1200 ids the slices hold 500, 500 and 200; an empty set runs no query.
    for (std::size_t start = 0; start < ids.size(); start += sliceSize) {
      std::vector<DatabaseValue> slice;
      for (std::size_t i = start; i < std::min(ids.size(), start + sliceSize); ++i) slice.emplace_back(ids[i]);
      const SQLFragment query =
          SQLFragment(R"(SELECT "importItems"."id", "importFolders"."rootUrl", "importItems"."importFolderId", )"
                      R"("importItems"."relativeUrl", "importItems"."assetLocalIdentifier", )"
                      R"("importItems"."assetCloudIdentifier", "importItems"."contentType", )") +
          ImportItem::isUnavailable() +
          R"( FROM "importItems" LEFT JOIN "importFolders" ON "importItems"."importFolderId" = "importFolders"."id")"
          " WHERE " + inList(SQLFragment::column("importItems", "id"), slice) + " AND " +
          ImportItem::hasFinishedProcessing();
      using Row = std::tuple<std::int64_t, std::optional<std::string>, std::optional<std::int64_t>,
                             std::optional<std::string>, std::optional<std::string>, std::optional<std::string>,
                             std::string, bool>;
      for (const auto& [id, root, folderId, relative, asset, cloud, type, unavailable] : fetchAll<Row>(c, query)) {
        Item item{.id = id, .contentType = ContentType(type), .isUnavailable = unavailable};
        if (root) item.rootUrl = RootURL::fromRawValue(*root);
        // The first case whose columns are all set, as the table reads it.
        if (folderId && relative) {
          if (auto url = RelativeURL::fromRawValue(*relative)) item.location = ImportItemFile{*folderId, *url};
        } else if (asset) {
          std::optional<PhotosAssetCloudIdentifier> cloudId;
          if (cloud) cloudId = PhotosAssetCloudIdentifier{*cloud};
          item.location = ImportItemPhotosAsset{PhotosAssetLocalIdentifier{*asset}, cloudId};
        }
        items.push_back(std::move(item));
      }
    }
    return items;
  });
}

// Returns nothing when the item has no file URL or its file cannot be read. Cancellation and a
// refusal by the system are passed on and end the whole re-import, as they say nothing about this
// file.
std::optional<ImageMetadata> ItemReImporter::readMetadata(const Item& item) const {
  auto fileURL = url(item);
  if (!fileURL) return std::nullopt;
  try {
    auto source = ImageSourceFile::fromFileURL(*fileURL);
    return imageInfoClient.readMetadata(*source);
  } catch (const CancellationError&) {
    throw;
  } catch (const SystemRefusalError&) {
    throw;  // the system's moment, not the file's
  } catch (const std::exception& error) {
    processingLogger().notice("Re-import could not read item %lld: %s", static_cast<long long>(item.id), error.what());
    return std::nullopt;
  }
}

bool ItemReImporter::rewrite(const Item& item, const SQLAssignments& update) const {
  try {
    return database.write([&](Connection& c) {
      // The conditions of the fetch are repeated because the file was read outside a transaction,
      // and the item may have become unavailable or gone back into processing since. The id
      // returned tells whether a row was still updated.
      const SQLFragment statement =
          updateStatement("importItems", update,
                          SQLFragment::column("importItems", "id") + " = " + SQLFragment::value(item.id) + " AND " +
                              ImportItem::hasFinishedProcessing() + " AND NOT (" + ImportItem::isUnavailable() + ")") +
          R"( RETURNING "id")";
      return fetchOne<std::int64_t>(c, statement).has_value();
    });
  } catch (const CancellationError&) {
    return false;
  } catch (const std::exception& error) {
    reportIssue(error.what());
    return false;
  }
}

// Works through the items one by one, each with a write of its own, so a cancellation or refusal
// midway leaves the earlier ones rewritten. Items that `fetchItems` left out appear in none of the
// three counts.
ReImportOutcome ItemReImporter::reImport(const std::set<std::int64_t>& importItemIds) const {
  ReImportOutcome outcome;
  if (importItemIds.empty()) return outcome;
  for (const auto& item : fetchItems(importItemIds)) {
    checkCancellation();
    if (item.isUnavailable) {
      ++outcome.unavailable;
      continue;
    }
    if (!item.location) {
      ++outcome.unreadable;
      continue;
    }
    SQLAssignments update;
    std::optional<MetadataRead> read;
    // A photo library asset skips this branch: its metadata is left as stored, and resetting its
    // status has it processed again.
    if (std::holds_alternative<ImportItemFile>(*item.location)) {
      // The file as it was when the read began: the processing reads the
      // metadata again if it changed from then on.
      const auto fileURL = url(item);
      read = MetadataRead{fileURL ? fileFootprint(fileURL->path()) : std::nullopt, std::nullopt};
      auto metadata = readMetadata(item);
      if (!metadata) {
        ++outcome.unreadable;
        continue;
      }
      update = ImportItem::Updates::setExtractedMetadata(ExtractedMetadata{*metadata});
    }
    // The metadata and the status go into one statement, so that the processing cannot claim the
    // item while it still has its old metadata.
    update += ImportItem::Updates::resetStatus();
    if (rewrite(item, update)) {
      ++outcome.reread;
      // Noted after a rewrite that took effect, since the footprint describes the metadata just
      // stored. The queue passes it to the processor with the item's claim.
      if (read && metadataReads) metadataReads->withValue([&](auto& reads) { reads[item.id] = *read; });
    } else {
      // A rewrite that found the item changed, failed or was cancelled is counted here too,
      // although the file itself could be read.
      ++outcome.unreadable;
    }
  }
  return outcome;
}

}  // namespace pelora

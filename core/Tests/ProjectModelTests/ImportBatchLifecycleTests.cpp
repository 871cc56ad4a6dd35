/*
 * Drives the operations that take an import batch from waiting through importing and processing to
 * its end, and checks the rows they leave in a project database. A test inserts batches, items and
 * groups through the fixture's helpers, calls an operation on the same connection, then reads the
 * rows back by key. Claiming makes waiting batches importing, marking makes importing ones
 * processing, and ending or cancelling either keeps the row with a final status or removes it,
 * sometimes together with its project group. Status and error text are checked side by side
 * because the operations differ in whether they clear, keep or replace the text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ProjectDatabaseTest.h"

namespace pelora {
namespace {

using Ids = std::vector<std::int64_t>;
// The value is arbitrary, but it must differ from the 8 that the transfer-copy test gives its
// other run.
const UUID kLifecycleRun = UUID::fromInteger(7);

// The helpers name project 1 literally, so the project is inserted in the constructor, ahead of
// the first draft that refers to it.
class ImportBatchLifecycle : public ProjectDatabaseTest {
 protected:
  ImportBatchLifecycle() { insertProject(); }

  // Each batch starts with the error text "earlier", so a test can tell a cleared text (null) from
  // one left alone ("earlier") or replaced.
  std::int64_t batch(ImportBatchStatus status, ImportRequest request = FilesImportRequest{},
                     std::optional<std::int64_t> group = std::nullopt) {
    return insert(*connection, ImportBatch::Draft{.projectId = 1, .defaultProjectGroupId = group, .status = status,
                                                  .statusError = "earlier", .request = std::move(request)});
  }
  // The item gets no location. With withDocument it carries a default PipelineDocument, which is
  // enough for cancelling to treat it as already rendered.
  std::int64_t item(std::int64_t batchId, ImportItemStatus status, bool withDocument = false) {
    return insert(*connection,
                  ImportItem::Draft{.importBatchId = batchId, .contentType = ContentType("public.jpeg"),
                                    .status = status,
                                    .pipelineDocument = withDocument ? std::optional(PipelineDocument{}) : std::nullopt});
  }
  // Several groups may share the default name "G"; the tests tell them apart by id.
  std::int64_t group(std::optional<ProjectGroupOrigin> origin, const std::string& name = "G") {
    return insert(*connection, ProjectGroup::Draft{.projectId = 1, .name = name, .origin = origin});
  }
  std::optional<ImportBatch> stored(std::int64_t id) { return findByKey<ImportBatch>(*connection, id); }
  bool groupExists(std::int64_t id) { return findByKey<ProjectGroup>(*connection, id).has_value(); }
  // SQLite's total_changes() counts the rows inserted, updated or deleted on this connection, even
  // by an UPDATE that stores the same values. An equal count before and after therefore proves
  // that a call wrote no row, which comparing contents would not.
  std::int64_t totalChanges() { return *connection->fetchOne<std::int64_t>("SELECT total_changes()"); }
};

TEST_F(ImportBatchLifecycle, ClaimingTakesTheLowestWaitingBatches) {
  // The declarators run from left to right, so the ids rise in the order a, done, b, c. The
  // expected claim order rests on that.
  auto a = batch(ImportBatchStatus::notStarted), done = batch(ImportBatchStatus::completed),
       b = batch(ImportBatchStatus::inProgress), c = batch(ImportBatchStatus::notStarted);
  auto before = totalChanges();
  // Zero and negative limits must claim nothing. SQLite reads a negative LIMIT as no limit, so -1
  // handed straight to the query would take all the waiting batches.
  EXPECT_EQ(ImportBatch::claimPending(*connection, 1, 0), Ids{});
  EXPECT_EQ(ImportBatch::claimPending(*connection, 1, -1), Ids{});
  EXPECT_EQ(totalChanges(), before);

  // Both notStarted and inProgress count as waiting. With a limit of 2 the claim passes over the
  // completed batch between a and b, takes those two and leaves c.
  EXPECT_EQ(ImportBatch::claimPending(*connection, 1, 2), (Ids{a, b}));
  EXPECT_EQ(stored(a)->status, ImportBatchStatus::importing);
  // A claim clears the text of an earlier attempt along with changing the status.
  EXPECT_EQ(stored(a)->statusError, std::nullopt);
  EXPECT_EQ(stored(c)->status, ImportBatchStatus::notStarted);
  EXPECT_EQ(stored(done)->status, ImportBatchStatus::completed);
  // c is still waiting in project 1, so a claim that ignored the project would return it here.
  EXPECT_EQ(ImportBatch::claimPending(*connection, 2, 5), Ids{});

  // Restarting the queue puts claimed batches back, keeping their error text.
  ImportBatch::resetImporting(*connection, 1);
  EXPECT_EQ(stored(a)->status, ImportBatchStatus::notStarted);
  EXPECT_EQ(stored(c)->status, ImportBatchStatus::notStarted);
  // a is waiting again and has the lowest id, so a limit of 1 picks it and not b or c.
  ImportBatch::claimPending(*connection, 1, 1);
  // The claim has just cleared the text, so one is written afterwards to give the reset something
  // to keep.
  connection->execute("UPDATE imports SET statusError = 'kept' WHERE id = ?", a);
  ImportBatch::resetImporting(*connection, 1);
  EXPECT_EQ(stored(a)->statusError, "kept");
}

// A batch the system refused is put back to waiting with its reason, and a
// claim leaves out the batches held back; a batch no longer importing
// (cancelled meanwhile, ended) is not brought back.
TEST_F(ImportBatchLifecycle, PostponingPutsABatchBackToWaitingWithItsReasonAndClaimsLeaveHeldOnesOut) {
  auto refused = batch(ImportBatchStatus::importing), ended = batch(ImportBatchStatus::completed),
       other = batch(ImportBatchStatus::notStarted);
  ImportBatch::postpone(*connection, refused, "The system refused to start a helper program.");
  ImportBatch::postpone(*connection, ended, "The system refused to start a helper program.");
  EXPECT_EQ(stored(refused)->status, ImportBatchStatus::notStarted);
  EXPECT_EQ(stored(refused)->statusError, "The system refused to start a helper program.");
  EXPECT_EQ(stored(ended)->status, ImportBatchStatus::completed);
  // The text from the insert is still there: for a batch that is not importing, the reason is
  // dropped as well as the status change.
  EXPECT_EQ(stored(ended)->statusError, "earlier");

  // The limit of 5 leaves room for both waiting batches, so refused can be absent only because it
  // is in the held-back list.
  EXPECT_EQ(ImportBatch::claimPending(*connection, 1, 5, {refused}), Ids{other});
  EXPECT_EQ(stored(refused)->status, ImportBatchStatus::notStarted);
  // The previous claim made other importing, which leaves refused as the one waiting batch once
  // nothing is held back.
  EXPECT_EQ(ImportBatch::claimPending(*connection, 1, 5), Ids{refused});
  EXPECT_EQ(stored(refused)->statusError, std::nullopt) << "taken up again without its reason";
}

// A deferred item whose folder is offline holds its batch back (its card
// may come back); one deferred with its file gone (its folder is not
// offline) ends as missing and lets its batch end; an item still waiting to
// be processed holds its batch back.
TEST_F(ImportBatchLifecycle, MarkingProcessingAndFindingBatchesReadyToComplete) {
  // waiting has no items, like empty, but is never marked as processing. It shows that having no
  // open items is not enough to be ready.
  auto empty = batch(ImportBatchStatus::importing), done = batch(ImportBatchStatus::importing),
       deferred = batch(ImportBatchStatus::importing), waiting = batch(ImportBatchStatus::notStarted),
       gone = batch(ImportBatchStatus::importing), unprocessed = batch(ImportBatchStatus::importing);
  // Folders are inserted straight as rows, because the deferred items need a folder whose offline
  // state can be looked up.
  const auto folder = [&](const char* path) {
    return insert(*connection, ImportFolder::Draft{.projectId = 1, .rootUrl = RootURL::fromFileSystemPath(path)});
  };
  const auto card = folder("/media/me/Card"), disk = folder("/home/me/Pictures");
  connection->execute("INSERT INTO offlineImportFolders (importFolderId, volumeName) VALUES (?, 'Card')", card);
  // Unlike item(), this gives the item a file location, which ties it to a folder that can be
  // offline or not.
  const auto fileItem = [&](std::int64_t batchId, ImportItemStatus status, std::int64_t folderId) {
    return insert(*connection, ImportItem::Draft{.importBatchId = batchId,
                                                 .location = ImportItemFile{folderId, *RelativeURL::fromPath("a.jpg")},
                                                 .contentType = ContentType("public.jpeg"),
                                                 .status = status});
  };
  // A failed item counts as finished just like a processed one, so done has nothing open.
  item(done, ImportItemStatus::processed);
  item(done, ImportItemStatus::processingFailed);
  item(deferred, ImportItemStatus::processed);
  fileItem(deferred, ImportItemStatus::processingDeferred, card);
  fileItem(gone, ImportItemStatus::processed, disk);
  fileItem(gone, ImportItemStatus::processingDeferred, disk);
  fileItem(unprocessed, ImportItemStatus::processingDeferred, disk);
  fileItem(unprocessed, ImportItemStatus::notStarted, disk);
  ImportBatch::markProcessing(*connection, empty);
  // The optional counts are the found items (12) and the skipped duplicates (3). The calls without
  // them leave the found count null, as checked on empty below.
  ImportBatch::markProcessing(*connection, done, 12, 3);
  ImportBatch::markProcessing(*connection, deferred);
  ImportBatch::markProcessing(*connection, gone);
  ImportBatch::markProcessing(*connection, unprocessed);
  ImportBatch::markProcessing(*connection, 999);  // no row: nothing happens

  auto marked = *stored(done);
  EXPECT_EQ(marked.status, ImportBatchStatus::processing);
  EXPECT_EQ(marked.statusError, std::nullopt);
  EXPECT_EQ(marked.foundItemsCount, 12);
  EXPECT_EQ(marked.skippedDuplicateCount, 3);
  EXPECT_EQ(stored(empty)->foundItemsCount, std::nullopt);

  // deferred is held back by its offline card and unprocessed by its notStarted item, which leaves
  // empty, done and gone. The result is sorted because its order is not part of what is tested;
  // the expected ids rise in the order of creation.
  auto ready = ImportBatch::readyToComplete(*connection, 1);
  std::sort(ready.begin(), ready.end());
  EXPECT_EQ(ready, (Ids{empty, done, gone}));
  EXPECT_EQ(ImportBatch::readyToComplete(*connection, 2), Ids{});
  // The card's folder no longer offline, its deferred item ends as missing
  // too (the imports observer processes it again if its file is there).
  connection->execute("DELETE FROM offlineImportFolders");
  // Nothing about deferred itself has changed; readiness is worked out afresh from the offline
  // table on each call. unprocessed still has its notStarted item and stays out.
  ready = ImportBatch::readyToComplete(*connection, 1);
  std::sort(ready.begin(), ready.end());
  EXPECT_EQ(ready, (Ids{empty, done, deferred, gone}));
  (void)waiting;
}

TEST_F(ImportBatchLifecycle, EndingAnEmptyUnprocessedBatchRemovesItWithItsImportGroup) {
  struct Case {
    const char* name;
    std::optional<ProjectGroupOrigin> origin;
    // Either flag alone is enough to keep a group that would otherwise be deleted with its batch.
    bool groupHasPhoto, groupNamedByAnotherBatch;
    ImportBatchEnd end;
    bool groupDeleted;
  };
  // The first two rows show that the group goes whether the batch completed or failed, and for
  // both origins. The other three each change one thing that keeps the group.
  const Case cases[] = {
      {"import group, completed", ProjectGroupOrigin::importBatch, false, false, ImportBatchEnd::completed(), true},
      {"import group, failed", ProjectGroupOrigin::importFolder, false, false, ImportBatchEnd::failed("no disk"), true},
      {"group without origin", std::nullopt, false, false, ImportBatchEnd::completed(), false},
      {"group holding a photo", ProjectGroupOrigin::importBatch, true, false, ImportBatchEnd::completed(), false},
      {"group of another batch", ProjectGroupOrigin::importBatch, false, true, ImportBatchEnd::completed(), false},
  };
  for (const auto& c : cases) {
    auto g = group(c.origin);
    if (c.groupHasPhoto) {
      auto photo = insertPhoto();
      connection->execute("INSERT INTO projectGroupsItems (projectGroupId, projectItemId) VALUES (?, ?)", g,
                          photo.projectItem);
    }
    // The other batch has already completed, yet its reference still protects the group.
    if (c.groupNamedByAnotherBatch) batch(ImportBatchStatus::completed, FilesImportRequest{}, g);
    auto b = batch(ImportBatchStatus::importing, FilesImportRequest{}, g);
    // The batch itself is removed in all five cases. The outcome carries a group id only when the
    // group was deleted too, so a caller can tell which group is gone.
    EXPECT_EQ(ImportBatch::end(*connection, b, c.end),
              ImportBatchEnded::removed(c.groupDeleted ? std::optional(g) : std::nullopt))
        << c.name;
    EXPECT_FALSE(stored(b)) << c.name;
    EXPECT_EQ(groupExists(g), !c.groupDeleted) << c.name;
  }
  // No group at all, and an unknown id.
  auto lone = batch(ImportBatchStatus::notStarted);
  EXPECT_EQ(ImportBatch::end(*connection, lone, ImportBatchEnd::completed()), ImportBatchEnded::removed());
  auto before = totalChanges();
  // An unknown id is reported as removed, the same as a batch that was just deleted, and nothing
  // is written. Ending a batch twice is therefore harmless to the caller.
  EXPECT_EQ(ImportBatch::end(*connection, 12345, ImportBatchEnd::completed()), ImportBatchEnded::removed());
  EXPECT_EQ(totalChanges(), before);
}

TEST_F(ImportBatchLifecycle, DeletingTheTargetGroupHandsTheTargetOn) {
  auto target = group(ProjectGroupOrigin::importBatch, "Import");
  auto other = group(std::nullopt, "Mine");
  // The target has to be set before the batch ends, since the hand-over happens as part of
  // deleting the group.
  ProjectGroup::setTargetGroup(*connection, 1, target);
  auto b = batch(ImportBatchStatus::importing, FilesImportRequest{}, target);
  EXPECT_EQ(ImportBatch::end(*connection, b, ImportBatchEnd::completed()), ImportBatchEnded::removed(target));
  EXPECT_TRUE(findByKey<ProjectGroup>(*connection, other)->isTargetGroup);
}

TEST_F(ImportBatchLifecycle, BatchesThatStayTakeTheirFinalStatus) {
  // Three reasons to stay, one per batch: a watched-folder request even without items, a batch
  // that has already reached processing, and an importing batch that holds an item.
  auto watched = batch(ImportBatchStatus::importing, WatchedFolderRequest{RootURL::fromFileSystemPath("/w")});
  auto processing = batch(ImportBatchStatus::processing);
  auto withItems = batch(ImportBatchStatus::importing);
  item(withItems, ImportItemStatus::notStarted);

  EXPECT_EQ(ImportBatch::end(*connection, watched, ImportBatchEnd::completed()), ImportBatchEnded::kept());
  EXPECT_EQ(stored(watched)->status, ImportBatchStatus::completed);
  EXPECT_EQ(stored(watched)->statusError, std::nullopt);
  EXPECT_EQ(ImportBatch::end(*connection, processing, ImportBatchEnd::failed("The disk is full.")),
            ImportBatchEnded::kept());
  EXPECT_EQ(stored(processing)->status, ImportBatchStatus::failed);
  EXPECT_EQ(stored(processing)->statusError, "The disk is full.");
  EXPECT_EQ(ImportBatch::end(*connection, withItems, ImportBatchEnd::completed()), ImportBatchEnded::kept());
  EXPECT_EQ(stored(withItems)->status, ImportBatchStatus::completed);

  // A row that does not decode fails the end and is left as it is.
  connection->execute("UPDATE imports SET status = 'paused' WHERE id = ?", withItems);
  EXPECT_THROW(ImportBatch::end(*connection, withItems, ImportBatchEnd::completed()), std::exception);
}

TEST_F(ImportBatchLifecycle, CancellingDropsUnprocessedItemsAndCompletes) {
  auto processing = batch(ImportBatchStatus::processing);
  auto unstarted = item(processing, ImportItemStatus::notStarted);
  auto running = item(processing, ImportItemStatus::processing);
  auto deferred = item(processing, ImportItemStatus::processingDeferred);
  // Same status as running, but with a document. That alone decides that this item survives the
  // cancel and running does not.
  auto rendered = item(processing, ImportItemStatus::processing, true);
  auto processed = item(processing, ImportItemStatus::processed);
  auto failed = item(processing, ImportItemStatus::processingFailed);
  EXPECT_EQ(ImportBatch::cancel(*connection, processing), ImportBatchEnded::kept());
  EXPECT_EQ(stored(processing)->status, ImportBatchStatus::completed);
  for (auto id : {unstarted, running, deferred}) EXPECT_FALSE(findByKey<ImportItem>(*connection, id)) << id;
  for (auto id : {rendered, processed, failed}) EXPECT_TRUE(findByKey<ImportItem>(*connection, id)) << id;

  // A batch still importing that loses every item goes away.
  auto importing = batch(ImportBatchStatus::importing);
  item(importing, ImportItemStatus::notStarted);
  // With its single item dropped the batch is empty and was never processing, so it is removed as
  // by an end. It named no group, so no group id comes back.
  EXPECT_EQ(ImportBatch::cancel(*connection, importing), ImportBatchEnded::removed());
  EXPECT_FALSE(stored(importing));
}

TEST_F(ImportBatchLifecycle, EndingATransferCopyRunEndsItsUnfinishedBatches) {
  auto destination = RootURL::fromFileSystemPath("/Pictures/In");
  auto empty = batch(ImportBatchStatus::notStarted, TransferCopyRequest{kLifecycleRun, destination});
  auto filled = batch(ImportBatchStatus::importing, TransferCopyRequest{kLifecycleRun, destination});
  item(filled, ImportItemStatus::notStarted);
  // A processing batch has finished its copying part and no longer counts as unfinished, so ending
  // the run must leave it alone even though the run id matches.
  auto processing = batch(ImportBatchStatus::processing, TransferCopyRequest{kLifecycleRun, destination});
  auto otherRun = batch(ImportBatchStatus::notStarted, TransferCopyRequest{UUID::fromInteger(8), destination});
  auto files = batch(ImportBatchStatus::notStarted);

  auto ids = ImportBatch::unfinishedTransferCopyBatchIds(*connection, kLifecycleRun);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (Ids{empty, filled}));
  // One outcome comes back per ended batch, in no promised order, hence the counting: empty is
  // removed, and filled is kept because it holds an item.
  auto outcomes = ImportBatch::endTransferCopyRun(*connection, kLifecycleRun, ImportBatchEnd::failed("Card removed"));
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), ImportBatchEnded::kept()), 1);
  EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), ImportBatchEnded::removed()), 1);
  EXPECT_FALSE(stored(empty));
  EXPECT_EQ(stored(filled)->statusError, "Card removed");
  EXPECT_EQ(stored(processing)->status, ImportBatchStatus::processing);
  EXPECT_EQ(stored(otherRun)->status, ImportBatchStatus::notStarted);
  EXPECT_EQ(stored(files)->status, ImportBatchStatus::notStarted);

  // A request that does not decode among the unfinished batches fails the whole look-up.
  connection->execute("UPDATE imports SET request = '{}' WHERE id = ?", files);
  EXPECT_THROW(ImportBatch::unfinishedTransferCopyBatchIds(*connection, kLifecycleRun), DecodingError);
}

TEST_F(ImportBatchLifecycle, StatusConditions) {
  // Fragments are compared by SQL text and bound values, so the order of the statuses matters.
  // Unfinished is pending plus importing; processing is in neither.
  EXPECT_EQ(ImportBatch::isPending(),
            SQLFragment(R"("imports"."status" IN (?, ?))", {"notStarted", "inProgress"}));
  EXPECT_EQ(ImportBatch::isUnfinished(),
            SQLFragment(R"("imports"."status" IN (?, ?, ?))", {"notStarted", "inProgress", "importing"}));
}

}  // namespace
}  // namespace pelora

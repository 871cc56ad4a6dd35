/*
 * Drives import items through their processing states and checks which rows each write or
 * condition touches. Rows are put into a state with plain SQL, changed through `ImportItem`, and
 * read back as a pair of status and error text. The first test is one sequence in which later
 * steps start from the state left by earlier ones, so its order matters.
 */
#include <gtest/gtest.h>

#include "ProjectDatabaseTest.h"
#include "ProjectModel/ImportItem.h"

namespace pelora {
namespace {

using Status = ImportItemStatus;

class ImportItemStatuses : public ProjectDatabaseTest {
 protected:
  ImportItemStatuses() { insertProject(); }

  // Sets the state directly, so the setup does not rely on the methods being tested. Without an
  // error argument `statusError` becomes NULL.
  std::int64_t item(Status status, std::optional<std::string> error = {}) {
    auto id = insertPhoto().item;
    connection->execute("UPDATE importItems SET status = ?, statusError = ? WHERE id = ?", status, error, id);
    return id;
  }
  // The row must exist, as the lookup is dereferenced; id 999 in the tests below is therefore
  // never passed here.
  std::pair<Status, std::optional<std::string>> state(std::int64_t id) {
    auto row = *findByKey<ImportItem>(*connection, id);
    return {row.status, row.statusError};
  }
  std::vector<std::int64_t> matching(const SQLFragment& condition) {
    return fetchAll<std::int64_t>(*connection,
                                  R"(SELECT "id" FROM "importItems" WHERE )" + condition + R"( ORDER BY "id")");
  }
};

TEST_F(ImportItemStatuses, WritesChangeOnlyTheirItems) {
  auto processing = item(Status::processing, "earlier");
  auto failed = item(Status::processingFailed, "bad file");
  auto deferred = item(Status::processingDeferred, "later");

  // Only the interrupted item goes back to not started, and it keeps its old error text. The
  // failed item stays as it was.
  ImportItem::resetInterruptedProcessing(*connection);
  EXPECT_EQ(state(processing), std::pair(Status::notStarted, std::optional<std::string>("earlier")));
  EXPECT_EQ(state(failed), std::pair(Status::processingFailed, std::optional<std::string>("bad file")));

  // Being listed is not enough: the failed item is skipped because it is not deferred, and 999
  // matches no row. The requeued item loses its error, unlike the reset above.
  ImportItem::requeueDeferred(*connection, {failed, deferred, 999});
  EXPECT_EQ(state(deferred), std::pair(Status::notStarted, std::optional<std::string>()));
  EXPECT_EQ(state(failed).first, Status::processingFailed);

  EXPECT_FALSE(ImportItem::isProcessing(*connection, processing));
  // Marking works from the failed state too and clears `bad file`, so an old error does not stay
  // on a running item.
  ImportItem::markProcessing(*connection, failed);
  EXPECT_EQ(state(failed), std::pair(Status::processing, std::optional<std::string>()));
  EXPECT_TRUE(ImportItem::isProcessing(*connection, failed));
  EXPECT_FALSE(ImportItem::isProcessing(*connection, 999));

  ImportItem::setStatus(*connection, failed, Status::processingFailed, "no decoder");
  EXPECT_EQ(state(failed), std::pair(Status::processingFailed, std::optional<std::string>("no decoder")));
  ImportItem::setStatus(*connection, 999, Status::processed, std::nullopt);  // no row: nothing, no failure

  execute(*connection, updateStatement<ImportItem>(ImportItem::Updates::resetStatus(),
                                                   SQLFragment(R"("id" = )") + SQLFragment::value(failed)));
  EXPECT_EQ(state(failed), std::pair(Status::notStarted, std::optional<std::string>()));
}

TEST_F(ImportItemStatuses, ConditionsSelectByStatus) {
  auto notStarted = item(Status::notStarted);
  auto processed = item(Status::processed);
  auto failed = item(Status::processingFailed);
  auto deferred = item(Status::processingDeferred);
  // Its id is not kept because neither status condition may select it.
  item(Status::processing);
  EXPECT_EQ(matching(ImportItem::hasFinishedProcessing()), (std::vector<std::int64_t>{processed, failed, deferred}));
  // Differs from the condition above by leaving out the deferred item.
  EXPECT_EQ(matching(ImportItem::isProcessedOrFailed()), (std::vector<std::int64_t>{processed, failed}));
  // An empty JSON object counts as a document, and the item's status plays no part: this one has
  // not started.
  connection->execute(R"(UPDATE importItems SET pipelineDocument = '{}' WHERE id = ?)", notStarted);
  EXPECT_EQ(matching(ImportItem::hasPipelineDocument()), (std::vector<std::int64_t>{notStarted}));
}

}  // namespace
}  // namespace pelora

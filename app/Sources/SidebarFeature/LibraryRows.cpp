/*
 * Backs the sidebar's library rows with their state, the rejected and not-rejected counts, and the
 * rating changes made by dropping photos. A drop enters through onRow, which either updates the
 * shared hover state or flattens the payloads to ids and queues the given write under a step name.
 * The writes bind all ids as one JSON array that json_each unpacks, so the SQL text stays the same
 * for any number of photos.
 */
#include "SidebarFeature/LibraryRows.h"

#include <utility>

#include "Database/Connection.h"
#include "ProjectModel/WorkingSet/JSONIdArray.h"
#include "SidebarFeature/ReducerWrites.h"
#include "SidebarFeature/SectionFetches.h"

namespace pelora {

LibraryRowState::LibraryRowState(std::int64_t projectId, Shared<std::optional<TargetedDropAction>> targetedDropAction)
    : projectId(projectId), navConfig(sectionFetches::navConfig()), targetedDropAction(std::move(targetedDropAction)) {}

template <bool rejected>
std::int64_t RejectionCount<rejected>::fetch(Connection& connection) const {
  // The outer optional is a missing row, the inner one a NULL value; both end as 0.
  return connection
      .fetchOne<std::optional<std::int64_t>>(
          rejected ? R"(SELECT count(*) FROM "projectItems" WHERE "projectId" = ? AND "rating" = -1)"
                   : R"(SELECT count(*) FROM "projectItems" WHERE "projectId" = ? AND "rating" <> -1)",
          projectId)
      .value_or(std::nullopt)
      .value_or(0);
}

// fetch is defined in this source, so other units link against these two instantiations.
template struct RejectionCount<true>;
template struct RejectionCount<false>;

namespace ratingDrops {

// Keeps payload order and duplicates; a repeated id is harmless to the writes, which only test
// membership with IN.
std::vector<std::int64_t> itemIds(const std::vector<DraggedProjectItems>& dropped) {
  std::vector<std::int64_t> ids;
  for (const auto& payload : dropped)
    ids.insert(ids.end(), payload.projectItemIds.begin(), payload.projectItemIds.end());
  return ids;
}

// Raises without lowering: ratings -1, 0 and 3 become 1, 1 and 3.
void addToStarred(Connection& connection, const std::vector<std::int64_t>& itemIds) {
  connection.execute(R"(UPDATE "projectItems" SET "rating" = 1
                        WHERE "rating" <= 0 AND "id" IN (SELECT value FROM json_each(?)))",
                     jsonIdArray(itemIds));
}

// Unlike addToStarred, this overwrites whatever rating is there, a rejection included.
void setRating(Connection& connection, const std::vector<std::int64_t>& itemIds, Rating rating) {
  connection.execute(R"(UPDATE "projectItems" SET "rating" = ?
                        WHERE "id" IN (SELECT value FROM json_each(?)))",
                     rawValue(rating), jsonIdArray(itemIds));
}

void reject(Connection& connection, const std::vector<std::int64_t>& itemIds) {
  connection.execute(R"(UPDATE "projectItems" SET "rating" = -1
                        WHERE "id" IN (SELECT value FROM json_each(?)))",
                     jsonIdArray(itemIds));
}

// Touches rejected photos only, so -1, 0 and 4 become 0, 0 and 4.
void keep(Connection& connection, const std::vector<std::int64_t>& itemIds) {
  connection.execute(R"(UPDATE "projectItems" SET "rating" = 0
                        WHERE "rating" = -1 AND "id" IN (SELECT value FROM json_each(?)))",
                     jsonIdArray(itemIds));
}

void onRow(const ProjectItemsDropAction& drop, const Shared<std::optional<TargetedDropAction>>& targeted,
           const std::optional<TargetedDropAction>& announced, const std::string& stepName,
           std::function<void(Connection&, const std::vector<std::int64_t>&)> write,
           std::source_location location) {
  // Hovering must return before the write below; a row that passes no announced action leaves the
  // shared value alone.
  if (const auto* hover = std::get_if<ProjectItemsDropAction::IsTargeted>(&drop.value)) {
    if (announced) updateTargetedDropAction(targeted, hover->value, *announced);
    return;
  }
  const auto ids = itemIds(std::get<ProjectItemsDropAction::Drop>(drop.value).values);
  // The closure owns the write and the ids, so it needs nothing from the drop once this returns.
  sidebarWrites::queueWrite(
      stepName, [write = std::move(write), ids](Connection& connection) { write(connection, ids); }, {}, location);
}

}  // namespace ratingDrops

}  // namespace pelora

/*
 * Marks the target group of a project, adds and removes the photos of a group, and tests whether a
 * group holds a given list. The functions run on the connection they are given and open no
 * transaction, so making several statements atomic is up to the caller. Adding and removing report
 * the ids that really changed, taken from the RETURNING rows of the statement. Lists with repeated
 * ids are reduced first where their length matters.
 */
#include <algorithm>
#include <unordered_set>

#include "Calendar/Locale.h"
#include "Database/Connection.h"
#include "Dependencies/Dependencies.h"
#include "ProjectModel/ProjectGroup.h"
#include "ProjectModel/ProjectItem.h"

namespace pelora {

namespace {

// Each row takes two values, so a full chunk carries 800 of them in one statement, however long
// the list is.
constexpr std::size_t insertChunkSize = 400;

SQLFragment groupItems(std::string_view column) { return SQLFragment::column("projectGroupsItems", column); }

std::vector<DatabaseValue> values(const std::vector<std::int64_t>& ids) { return {ids.begin(), ids.end()}; }

// Keeps the first occurrence of each id: {3, 1, 3, 2} becomes {3, 1, 2}. The set only answers
// whether an id is new; the order comes from the vector.
std::vector<std::int64_t> distinctInOrder(const std::vector<std::int64_t>& ids) {
  std::unordered_set<std::int64_t> seen;
  std::vector<std::int64_t> out;
  for (std::int64_t id : ids)
    if (seen.insert(id).second) out.push_back(id);
  return out;
}

}  // namespace

void setTargetProjectGroup(Connection& connection, std::int64_t projectId, std::int64_t groupId) {
  // Clearing comes first, as it covers the whole project and would otherwise wipe the new mark as
  // well.
  connection.execute(R"(UPDATE "projectGroups" SET "isTargetGroup" = 0 WHERE "projectId" = ?)", projectId);
  // A group id that is not of this project matches no row, and the project is then left without a
  // target group.
  connection.execute(R"(UPDATE "projectGroups" SET "isTargetGroup" = 1 WHERE "projectId" = ? AND "id" = ?)",
                     projectId, groupId);
}

std::string importedProjectGroupName(Date date) {
  // The `j` of the skeleton stands for the hour form the locale prefers, so one moment can read as
  // 3:05 PM or 15:05. The name holds no day, so imports on different days can get the same one.
  return "Imported " + formatDateWithSkeleton(date, "jmm", dependency<LocaleKey>(), dependency<TimeZoneKey>());
}

std::vector<std::int64_t> insertProjectGroupItems(Connection& connection, std::int64_t groupId,
                                                  const std::vector<std::int64_t>& itemIds) {
  std::vector<std::int64_t> ids = distinctInOrder(itemIds);
  std::vector<std::int64_t> inserted;
  // 900 ids make chunks of 400, 400 and 100. An empty list never enters the loop, which avoids an
  // INSERT with no VALUES.
  for (std::size_t start = 0; start < ids.size(); start += insertChunkSize) {
    std::size_t end = std::min(ids.size(), start + insertChunkSize);
    SQLFragment statement(R"(INSERT INTO "projectGroupsItems" ("projectGroupId", "projectItemId") VALUES )");
    for (std::size_t i = start; i < end; ++i) {
      if (i > start) statement += ", ";
      statement += "(" + SQLFragment::value(groupId) + ", " + SQLFragment::value(ids[i]) + ")";
    }
    // A pair that already exists is passed over and gives no RETURNING row, so the result holds
    // just the newly added photos.
    statement += R"( ON CONFLICT ("projectGroupId", "projectItemId") DO NOTHING RETURNING "projectItemId")";
    for (std::int64_t id : fetchAll<std::int64_t>(connection, statement)) inserted.push_back(id);
  }
  return inserted;
}

// Ids that were not in the group are missing from the result, so callers can tell what was really
// removed.
std::vector<std::int64_t> removeProjectGroupItems(Connection& connection, std::int64_t groupId,
                                                  const std::vector<std::int64_t>& itemIds) {
  SQLFragment statement = R"(DELETE FROM "projectGroupsItems" WHERE )" + groupItems("projectGroupId") + " = " +
                          SQLFragment::value(groupId) + " AND " +
                          inList(groupItems("projectItemId"), values(itemIds)) + R"( RETURNING "projectItemId")";
  return fetchAll<std::int64_t>(connection, statement);
}

// Compares the number of matching rows with the number of distinct ids. Duplicates must go first:
// for {4, 4, 9} the group can match two rows at most, which would never equal three.
bool projectGroupContainsAll(Connection& connection, std::int64_t groupId, const std::vector<std::int64_t>& itemIds) {
  std::vector<std::int64_t> ids = distinctInOrder(itemIds);
  // An empty list counts as not contained, although "all of none" would logically hold.
  if (ids.empty()) return false;
  SQLFragment statement = R"(SELECT count(*) FROM "projectGroupsItems" WHERE )" + groupItems("projectGroupId") +
                          " = " + SQLFragment::value(groupId) + " AND " +
                          inList(groupItems("projectItemId"), values(ids));
  auto count = fetchOne<std::int64_t>(connection, statement);
  return count.value_or(0) == static_cast<std::int64_t>(ids.size());
}

// Meant to be embedded as a subquery. Several images can belong to one item, hence DISTINCT.
SQLFragment projectItemIdsForImageIds(const std::vector<std::int64_t>& imageIds) {
  return R"(SELECT DISTINCT "projectItemId" FROM "projectImages" WHERE )" +
         inList(SQLFragment::column("projectImages", "id"), values(imageIds));
}

}  // namespace pelora

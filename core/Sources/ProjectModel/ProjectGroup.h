// Named, ordered groups of a project's photos (`projectGroups`) and the
// membership of photos in them (`projectGroupsItems`). One group of a project
// is its target group; the database keeps one in place (see the schema).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Coding/Coding.h"
#include "Database/EnumColumns.h"
#include "DatabaseTables/SQLFragment.h"
#include "DatabaseTables/TableStatements.h"

namespace pelora {

// What a group was made for; stored as the case name.
enum class ProjectGroupOrigin { importFolder, importBatch };
PELORA_ENUM_TEXTS(ProjectGroupOrigin, {importFolder, "importFolder"}, {importBatch, "importBatch"})

class Connection;
struct Date;

// Moves the target mark of project `projectId` to group `groupId`: cleared
// on every group of the project first (one target per project is indexed),
// then set; a group outside the project leaves the project without one.
void setTargetProjectGroup(Connection& connection, std::int64_t projectId, std::int64_t groupId);
// "Imported " and the time of `date` as hour and minute in the locale and
// time zone of the dependency registry (a day period where the locale uses
// one): the name of an import's group when nothing better is known.
std::string importedProjectGroupName(Date date);

// Membership writes and reads; each runs on the caller's transaction.
// Inserts the distinct ids (first occurrences, in order) in statements of
// at most 400 rows; answers the ids that became members.
std::vector<std::int64_t> insertProjectGroupItems(Connection& connection, std::int64_t groupId,
                                                  const std::vector<std::int64_t>& itemIds);
// Answers the ids that stopped being members.
std::vector<std::int64_t> removeProjectGroupItems(Connection& connection, std::int64_t groupId,
                                                  const std::vector<std::int64_t>& itemIds);
// Whether every id is a member; false for no ids, without a query.
bool projectGroupContainsAll(Connection& connection, std::int64_t groupId, const std::vector<std::int64_t>& itemIds);

template <class Key>
struct ProjectGroupRow {
  Key id{};
  std::int64_t projectId = 0;
  std::string name;
  // Order among the project's groups, ascending.
  std::int64_t position = 0;
  std::optional<ProjectGroupOrigin> origin;
  bool isTargetGroup = false;

  using Draft = ProjectGroupRow<DraftKey>;
  static constexpr std::string_view tableName = "projectGroups";
  static constexpr auto tableColumns() {
    using R = ProjectGroupRow;
    return std::tuple{column("id", &R::id).primaryKey(),
                      column("projectId", &R::projectId),
                      column("name", &R::name),
                      column("position", &R::position).defaulted(),
                      column("origin", &R::origin),
                      column("isTargetGroup", &R::isTargetGroup).defaulted()};
  }
  bool operator==(const ProjectGroupRow&) const = default;

  static void setTargetGroup(Connection& connection, std::int64_t projectId, std::int64_t groupId) {
    setTargetProjectGroup(connection, projectId, groupId);
  }
  static std::string importedName(Date date) { return importedProjectGroupName(date); }
};
using ProjectGroup = ProjectGroupRow<RowKey>;

// A photo's membership in a group; the pair is unique.
struct ProjectGroupItem {
  std::int64_t projectGroupId = 0;
  std::int64_t projectItemId = 0;

  static constexpr std::string_view tableName = "projectGroupsItems";
  static constexpr auto tableColumns() {
    return std::tuple{column("projectGroupId", &ProjectGroupItem::projectGroupId),
                      column("projectItemId", &ProjectGroupItem::projectItemId)};
  }
  bool operator==(const ProjectGroupItem&) const = default;

  static std::vector<std::int64_t> insertItems(Connection& connection, std::int64_t groupId,
                                               const std::vector<std::int64_t>& itemIds) {
    return insertProjectGroupItems(connection, groupId, itemIds);
  }
  static std::vector<std::int64_t> removeItems(Connection& connection, std::int64_t groupId,
                                               const std::vector<std::int64_t>& itemIds) {
    return removeProjectGroupItems(connection, groupId, itemIds);
  }
  static bool containsAll(Connection& connection, std::int64_t groupId, const std::vector<std::int64_t>& itemIds) {
    return projectGroupContainsAll(connection, groupId, itemIds);
  }

  // The membership rows of the groups, listed in the set's order.
  template <class Ids>
  static SQLFragment groupIdsCondition(const Ids& groupIds) {
    std::vector<DatabaseValue> ids(groupIds.begin(), groupIds.end());
    return inList(SQLFragment::column(tableName, "projectGroupId"), ids);
  }
};

}  // namespace pelora

PELORA_TEXT_ENUM_COLUMN(pelora::ProjectGroupOrigin);

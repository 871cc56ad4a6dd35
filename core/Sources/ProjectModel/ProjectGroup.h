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
  friend bool operator==(const ProjectGroupRow&, const ProjectGroupRow&) = default;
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
  friend bool operator==(const ProjectGroupItem&, const ProjectGroupItem&) = default;

  // The membership rows of the groups, listed in the set's order.
  template <class Ids>
  static SQLFragment groupIdsCondition(const Ids& groupIds) {
    std::vector<DatabaseValue> ids(groupIds.begin(), groupIds.end());
    return inList(SQLFragment::column(tableName, "projectGroupId"), ids);
  }
};

}  // namespace pelora

PELORA_TEXT_ENUM_COLUMN(pelora::ProjectGroupOrigin);

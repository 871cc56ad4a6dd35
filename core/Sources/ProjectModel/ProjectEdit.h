// The stored edits of project images (`projectEdits`): one row is one version
// of the edit settings of one image, split into five component groups, with
// the edit currently applied to the image marked "current".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "Coding/Coding.h"
#include "Database/EnumColumns.h"
#include "DatabaseTables/TableStatements.h"
#include "ProjectModel/Editing/ComponentFields.h"
#include "ProjectModel/Editing/EditVersion.h"

namespace pelora {

// The status of an edit; stored and coded as its raw text.
enum class AdjustmentVersionStatus { current, compare };
PELORA_ENUM_TEXTS(AdjustmentVersionStatus, {current, "current"}, {compare, "compare"})

// The layout version of a row's documents, for the data migrations; stored
// and coded as its integer. `v4` is current.
enum class ProjectEditDataVersion { v0, v1, v2, v3, v4 };
PELORA_ENUM_RAW_VALUES(ProjectEditDataVersion, {v0, 0}, {v1, 1}, {v2, 2}, {v3, 3}, {v4, 4})

class Connection;
struct ProjectEditUpdates;  // ProjectModel/Editing/ComponentColumns.h

// Conditions on a projectEdits row: its status is "current"; and it also
// refers to the look `lookId`.
SQLFragment projectEditIsCurrent();
SQLFragment projectEditIsCurrentWithLook(std::int64_t lookId);

// The upgrade steps the edits table needs to reach `v4`: for each version
// below it, its rows times the versions they lack.
std::int64_t countPendingProjectEditMigrations(Connection& connection);

// A row is 36 columns wide: six plain ones, then the groups' 11 + 2 + 11 + 4 + 2.
template <class Key>
struct ProjectEditRow {
  using DataVersion = ProjectEditDataVersion;

  Key id{};
  DataVersion dataVersion = DataVersion::v4;
  EditVersion editVersion;
  // The projectImages row this edit belongs to.
  std::int64_t projectImageId = 0;
  std::optional<AdjustmentVersionStatus> status;
  // The projectLooks row whose look this edit references.
  std::optional<std::int64_t> lookId;
  BalanceComponentFields balanceComponentFields;
  FormationComponentFields formationComponentFields;
  GeometryComponentFields geometryComponentFields;
  InputComponentFields inputComponentFields;
  IntermediateComponentFields intermediateComponentFields;

  using Draft = ProjectEditRow<DraftKey>;
  using Updates = ProjectEditUpdates;
  static constexpr std::string_view tableName = "projectEdits";
  static constexpr auto tableColumns() {
    using R = ProjectEditRow;
    return std::tuple{column("id", &R::id).primaryKey(),
                      column("dataVersion", &R::dataVersion).defaulted(),
                      column("editVersion", &R::editVersion).defaulted(),
                      column("projectImageId", &R::projectImageId),
                      column("status", &R::status),
                      column("lookId", &R::lookId),
                      columnGroup("balanceComponentFields", &R::balanceComponentFields).defaulted(),
                      columnGroup("formationComponentFields", &R::formationComponentFields).defaulted(),
                      columnGroup("geometryComponentFields", &R::geometryComponentFields).defaulted(),
                      columnGroup("inputComponentFields", &R::inputComponentFields).defaulted(),
                      columnGroup("intermediateComponentFields", &R::intermediateComponentFields).defaulted()};
  }
  template <class Record = ProjectEditRow>
  static constexpr auto codingFields() { return codingFieldsFromColumns<Record>(); }
  bool operator==(const ProjectEditRow&) const = default;

  static std::int64_t countPendingMigrations(Connection& connection) {
    return countPendingProjectEditMigrations(connection);
  }
  static SQLAssignment stampNewEditVersion() { return pelora::stampNewEditVersion(); }
  static SQLFragment isCurrent() { return projectEditIsCurrent(); }
  static SQLFragment isCurrentWithLook(std::int64_t lookId) { return projectEditIsCurrentWithLook(lookId); }
};
using ProjectEdit = ProjectEditRow<RowKey>;

}  // namespace pelora

PELORA_TEXT_ENUM_COLUMN(pelora::AdjustmentVersionStatus);
PELORA_INTEGER_ENUM_COLUMN(pelora::ProjectEditDataVersion);

// The looks of a project (`projectLooks`): named, reusable formations and
// look graphs, ordered by a fractional position and optionally reached by a
// number key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Coding/Coding.h"
#include "Database/EnumColumns.h"
#include "DatabaseTables/TableStatements.h"
#include "ProjectModel/Editing/ComponentFields.h"
#include "ProjectModel/Editing/EditVersion.h"

namespace pelora {

// The layout version of a row's documents; stored and coded as its integer.
// `v1` is current.
enum class ProjectLookDataVersion { v0, v1 };
PELORA_ENUM_RAW_VALUES(ProjectLookDataVersion, {v0, 0}, {v1, 1})

// A row is 10 columns wide: seven plain ones and the three of the group.
// `position` is required although its column admits NULL: such a row does
// not read. JSON: one key per field, name and shortcut left out when absent.
template <class Key>
struct ProjectLookRow {
  using DataVersion = ProjectLookDataVersion;

  Key id{};
  std::int64_t projectId = 0;
  DataVersion dataVersion = DataVersion::v1;
  std::optional<std::string> name;
  // Place in the project's look list, ascending.
  double position = 0;
  std::optional<LookShortcut> shortcut;
  EditVersion editVersion;
  LookComponentFields lookComponentFields;

  using Draft = ProjectLookRow<DraftKey>;
  static constexpr std::string_view tableName = "projectLooks";
  static constexpr auto tableColumns() {
    using R = ProjectLookRow;
    return std::tuple{column("id", &R::id).primaryKey(),
                      column("projectId", &R::projectId),
                      column("dataVersion", &R::dataVersion).defaulted(),
                      column("name", &R::name),
                      column("position", &R::position).defaulted(),
                      column("shortcut", &R::shortcut),
                      column("editVersion", &R::editVersion).defaulted(),
                      columnGroup("lookComponentFields", &R::lookComponentFields).defaulted()};
  }
  static auto codingFields() { return codingFieldsFromColumns<ProjectLookRow>(); }
  friend bool operator==(const ProjectLookRow&, const ProjectLookRow&) = default;
};
using ProjectLook = ProjectLookRow<RowKey>;

}  // namespace pelora

PELORA_INTEGER_ENUM_COLUMN(pelora::ProjectLookDataVersion);

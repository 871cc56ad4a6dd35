// The looks of a project (`projectLooks`): named, reusable formations and
// look graphs, ordered by a fractional position and optionally reached by a
// number key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

class Connection;
struct ProjectLookUpdates;  // ProjectModel/Editing/ComponentColumns.h

// Moves a look to `index` of the ordered looks `orderedIds` (the list as
// shown before the move; the look may be in it or arrive from outside) by
// giving it a new position between its new neighbours, and clears its
// shortcut. Runs inside the caller's write. Positions are only halved while
// the midpoint stays strictly between the neighbours; once it would not
// (about fifty moves into one gap), the listed looks are first renumbered
// 1, 2, 3, ... in list order.
void repositionProjectLook(Connection& connection, std::int64_t lookId, std::size_t index,
                           const std::vector<std::int64_t>& orderedIds);
// Binds `shortcut` to the look, or clears the look's binding when absent.
// A shortcut held by another look is handed over as a swap: that look takes
// this look's old shortcut (or none). Four statements, ordered so that the
// table's uniqueness holds after each; runs inside the caller's write, which
// sees them commit together.
void setProjectLookShortcut(Connection& connection, std::int64_t lookId, std::optional<LookShortcut> shortcut);
// The upgrade steps the looks table needs to reach `v1`: rows below it times
// the versions each lacks.
std::int64_t countPendingProjectLookMigrations(Connection& connection);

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
  using Updates = ProjectLookUpdates;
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
  template <class Record = ProjectLookRow>
  static constexpr auto codingFields() { return codingFieldsFromColumns<Record>(); }
  bool operator==(const ProjectLookRow&) const = default;

  static void reposition(Connection& connection, std::int64_t lookId, std::size_t index,
                         const std::vector<std::int64_t>& orderedIds) {
    repositionProjectLook(connection, lookId, index, orderedIds);
  }
  static void setShortcut(Connection& connection, std::int64_t lookId, std::optional<LookShortcut> shortcut) {
    setProjectLookShortcut(connection, lookId, shortcut);
  }
  static std::int64_t countPendingMigrations(Connection& connection) {
    return countPendingProjectLookMigrations(connection);
  }
  static SQLAssignment stampNewEditVersion() { return pelora::stampNewEditVersion(); }
};
using ProjectLook = ProjectLookRow<RowKey>;

}  // namespace pelora

PELORA_INTEGER_ENUM_COLUMN(pelora::ProjectLookDataVersion);

// The working set of a project window: the photos that its sidebar item,
// filters and sort select, one row each in `itemSet` with its display
// position, and which of them a command acts on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "Coding/Coding.h"
#include "DatabaseTables/SQLFragment.h"
#include "DatabaseTables/TableStatements.h"

namespace pelora {

// Which photos of the working set a command acts on: all of them, the
// selected ones, or the primary (shown) one.
enum class WorkingSetScope { all, selected, primary };
PELORA_ENUM_TEXTS(WorkingSetScope, {all, "all"}, {selected, "selected"}, {primary, "primary"})

// A row of `itemSet`, keyed by its photo; positions are unique.
struct WorkingSetItem {
  std::int64_t projectItemId = 0;
  std::int64_t position = 0;
  std::optional<std::string> groupKey;

  static constexpr std::string_view tableName = "itemSet";
  static constexpr auto tableColumns() {
    using R = WorkingSetItem;
    return std::tuple{column("projectItemId", &R::projectItemId).primaryKey(), column("position", &R::position),
                      column("groupKey", &R::groupKey)};
  }
  friend bool operator==(const WorkingSetItem&, const WorkingSetItem&) = default;

  // The scope's condition on `itemSet` rows: always true for all; the row's
  // photo among the selected photos (`itemSelection`) for selected; the
  // photo of the primary selection row for primary.
  static SQLFragment inScope(WorkingSetScope scope);
};

// The persistent selection of a project window's working set
// (`itemSelection`): one row per selected photo, at most one of them primary.
struct WorkingSetSelectedItem {
  std::int64_t projectItemId = 0;
  bool isPrimary = false;
  // Order of selection.
  std::int64_t position = 0;

  static constexpr std::string_view tableName = "itemSelection";
  static constexpr auto tableColumns() {
    using R = WorkingSetSelectedItem;
    return std::tuple{column("projectItemId", &R::projectItemId), column("isPrimary", &R::isPrimary).defaulted(),
                      column("position", &R::position)};
  }
  friend bool operator==(const WorkingSetSelectedItem&, const WorkingSetSelectedItem&) = default;
};

}  // namespace pelora

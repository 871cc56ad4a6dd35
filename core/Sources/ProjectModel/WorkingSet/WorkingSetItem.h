// The persistent selection of a project window's working set
// (`itemSelection`): one row per selected photo, at most one of them primary.
#pragma once

#include <cstdint>
#include <string_view>
#include <tuple>

#include "DatabaseTables/TableStatements.h"

namespace pelora {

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

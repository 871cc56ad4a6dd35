// The filter query of a project window's navigation: which photos its grid
// lists (the sidebar item's condition) and in which order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Coding/Coding.h"
#include "Database/EnumColumns.h"
#include "Database/Statement.h"
#include "ProjectModel/Browsing/NavConfig.h"
#include "ProjectModel/Browsing/SidebarItemID.h"

namespace pelora {

// How the working set is grouped; absent means not grouped. Stored as its
// raw text.
enum class WorkingSetGrouping { byRating };
PELORA_ENUM_TEXTS(WorkingSetGrouping, {byRating, "byRating"})

struct ProjectFilterQuery {
  std::int64_t projectId = 0;
  SidebarItemID sidebarItemId{};
  WorkingSetSort sortOrder = WorkingSetSort::originalDateTime;
  bool sortInvert = false;
  std::optional<WorkingSetGrouping> grouping;

  // SQL text with its bound values, in parameter order.
  struct Fragment {
    std::string sql;
    StatementArguments arguments;
  };

  // "FROM projectItems" with the photo's primary image, its import item, its
  // group memberships (one row per membership) and its import-item facts
  // left-joined, restricted to the query's project and its sidebar item.
  // Carries no column list and no order.
  Fragment filteredSelect() const;

  // The display order: with grouping by rating the rating group (five stars
  // first, rejected last), then the sort order's terms; total, ending with
  // the photo id where the sort key can tie.
  std::vector<std::string> orderingTerms() const;

  friend bool operator==(const ProjectFilterQuery&, const ProjectFilterQuery&) = default;
};

}  // namespace pelora

PELORA_TEXT_ENUM_COLUMN(pelora::WorkingSetGrouping);

// How a project's photos are browsed: the selected sidebar item, the rating
// filter, the value filters of the metadata facets and of groups, and the
// sort order. Stored in ten columns of the project's row.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "BaseModel/ContentType.h"
#include "Coding/Coding.h"
#include "Database/EnumColumns.h"
#include "DatabaseTables/TableStatements.h"
#include "ProjectModel/Browsing/Ratings.h"
#include "ProjectModel/Browsing/SidebarItemID.h"
#include "ProjectModel/FacetValues.h"

namespace pelora {

// JSON: {"all": {}}, {"exactly": {"_0": 3}}, {"atLeast": {"_0": 3}}, {"unstarred": {}}.
struct RatingFilter {
  struct All {
    PELORA_EMPTY_CASE(All, "all")
  };
  struct Exactly {
    Rating rating = Rating::one;
    PELORA_UNLABELLED_CASE(Exactly, "exactly", rating)
  };
  struct AtLeast {
    Rating rating = Rating::one;
    PELORA_UNLABELLED_CASE(AtLeast, "atLeast", rating)
  };
  struct Unstarred {
    PELORA_EMPTY_CASE(Unstarred, "unstarred")
  };

  std::variant<All, Exactly, AtLeast, Unstarred> value;
  PELORA_SINGLE_VALUE(RatingFilter, value)
};

// The sort order of the working set; stored and coded as its raw text.
enum class WorkingSetSort { originalDateTime, importOrder, originalFileName, rating };
PELORA_ENUM_TEXTS(WorkingSetSort, {originalDateTime, "originalDateTime"}, {importOrder, "importOrder"},
                  {originalFileName, "originalFileName"}, {rating, "rating"})

// A column group of `projects`: the sidebar item, the rating filter and the
// five set filters as JSON text, the sort order as its raw text, the two
// flags as 0 or 1. The default value has every optional field absent and
// both flags false. JSON: one key per field, the absent ones left out.
struct NavConfig {
  std::optional<SidebarItemID> sidebarItemId;
  std::optional<RatingFilter> ratingFilter;
  std::optional<std::set<ImportItemFactsCaptureDay>> captureDateFilter;
  std::optional<std::set<ContentType>> fileTypeFilter;
  std::optional<std::set<ImportItemFactsCamera>> cameraFilter;
  std::optional<std::set<std::string>> lensFilter;
  std::optional<std::set<std::int64_t>> groupFilter;
  std::optional<WorkingSetSort> sortOrder;
  bool sortInvert = false;
  bool isFilteringDisabled = false;

  static constexpr auto tableColumns() {
    using R = NavConfig;
    return std::tuple{column("sidebarItemId", &R::sidebarItemId).json(),
                      column("ratingFilter", &R::ratingFilter).json(),
                      column("captureDateFilter", &R::captureDateFilter).json(),
                      column("fileTypeFilter", &R::fileTypeFilter).json(),
                      column("cameraFilter", &R::cameraFilter).json(),
                      column("lensFilter", &R::lensFilter).json(),
                      column("groupFilter", &R::groupFilter).json(),
                      column("sortOrder", &R::sortOrder),
                      column("sortInvert", &R::sortInvert),
                      column("isFilteringDisabled", &R::isFilteringDisabled)};
  }
  static auto codingFields() { return codingFieldsFromColumns<NavConfig>(); }
  friend bool operator==(const NavConfig&, const NavConfig&) = default;
};

}  // namespace pelora

PELORA_TEXT_ENUM_COLUMN(pelora::WorkingSetSort);

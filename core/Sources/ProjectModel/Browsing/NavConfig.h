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
#include "Database/JSONColumn.h"
#include "DatabaseTables/SQLFragment.h"
#include "DatabaseTables/TableStatements.h"
#include "Dumping/Dump.h"
#include "ProjectModel/Browsing/Ratings.h"
#include "ProjectModel/Browsing/SidebarItemID.h"
#include "ProjectModel/FacetValues.h"
#include "SettingsModel/BrowsingSettings.h"

namespace pelora {

template <class Key>
struct ProjectRow;
class Connection;
struct FolderRelocation;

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

  static RatingFilter all() { return {All{}}; }
  static RatingFilter exactly(Rating rating) { return {Exactly{rating}}; }
  static RatingFilter atLeast(Rating rating) { return {AtLeast{rating}}; }
  static RatingFilter unstarred() { return {Unstarred{}}; }
  bool isAll() const { return std::holds_alternative<All>(value); }

  // The condition on projectItems.rating: true; = n; >= n; = 0.
  SQLFragment condition() const;

  PELORA_SINGLE_VALUE(RatingFilter, value)
};

// Grouping of the working set; stored and coded as "byRating".
enum class WorkingSetGrouping { byRating };
PELORA_ENUM_TEXTS(WorkingSetGrouping, {byRating, "byRating"})

// The filter applied to the working set, in memory only. An empty set, and
// the rating filter `all`, do not restrict. `fixedField` names the facet the
// selected sidebar item already fixes; it restricts nothing itself.
struct WorkingSetFilter {
  RatingFilter rating = RatingFilter::all();
  std::set<ImportItemFactsCaptureDay> captureDates;
  std::set<ContentType> fileTypes;
  std::set<ImportItemFactsCamera> cameras;
  std::set<std::string> lenses;
  std::set<std::int64_t> groups;
  std::optional<FilterField> fixedField;

  // The filter with the dimension that `item` fixes cleared or narrowed:
  //   camera with model, captureDate of a day, fileType, group, lens: that
  //     set emptied, fixedField set to the facet;
  //   camera make: only the cameras of that make kept;
  //   captureDate month or year: only the days the period contains kept;
  //   rating, rejected: rating all, fixedField rating;
  //   starred: unstarred becomes all;
  //   any other item: unchanged.
  WorkingSetFilter fixingSidebarItem(const SidebarItemID& item) const;
  // Some rating condition or some non-empty set (fixedField plays no part).
  bool isAnyFilterActive() const;
  bool isFixed(FilterField field) const { return fixedField == field; }

  bool operator==(const WorkingSetFilter&) const = default;
  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    hasher.combine(rating);
    hasher.combine(captureDates);
    hasher.combine(fileTypes);
    hasher.combine(cameras);
    hasher.combine(lenses);
    hasher.combine(groups);
    hasher.combine(fixedField);
  }
};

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

  // A template, so that only the units that read or write the group build
  // its descriptors.
  template <class R = NavConfig>
  static constexpr auto tableColumns() {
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
  template <class Record = NavConfig>
  static constexpr auto codingFields() { return codingFieldsFromColumns<Record>(); }
  bool operator==(const NavConfig&) const = default;

  // The stored item, or allPhotos.
  SidebarItemID effectiveSidebarItemId() const;
  bool isFilteringEnabled() const { return !isFilteringDisabled; }
  // The stored filters; absent ones empty, the rating filter all.
  WorkingSetFilter workingSetFilter() const;
  // workingSetFilter fixed by the effective sidebar item.
  WorkingSetFilter effectiveFilter() const;
  // Last Import is always in import order, never inverted; otherwise the
  // stored sort, or by capture time.
  WorkingSetSort effectiveSortOrder() const;
  bool effectiveSortInvert() const;
  bool isAnyFilterActive() const;

  // The statement that reads the ten columns from the project's row (id 1);
  // no row gives no value, and readers then use the default value. A
  // template only so that the project record, which holds this group, is
  // complete where it is called.
  template <class Row = ProjectRow<RowKey>>
  static auto projectQuery() {
    return Row::current().selecting(&Row::navConfig);
  }

  // Upkeep of the stored configuration. Each runs inside the caller's write
  // and opens none; errors of reads and updates pass unchanged.
  //
  // Replaces a selected item that shows no photo (counted without any
  // filter) by the nearest item above it that does, or by no item.
  static void fallBackFromEmptySidebarItem(Connection& connection, std::int64_t projectId);
  // Forgets a deleted group: a selection of it, and its place in the group
  // filter (an emptied filter is stored as [], not NULL).
  static void removeGroup(Connection& connection, std::int64_t groupId);
  // The folder of the selected item when it is a folder.
  static std::optional<RootURL> selectedFolder(Connection& connection);
  // Moves a selected folder item along with a relocation.
  static void followFolderRelocation(Connection& connection, const FolderRelocation& relocation);
};

// Compiled once, in BrowsingCodings.cpp.
extern template void Hasher::combine<RatingFilter>(const RatingFilter&);
extern template void encodeValue<RatingFilter>(Encoder&, const RatingFilter&);
extern template RatingFilter decodeValue<RatingFilter>(const Decoder&);
extern template void Hasher::combine<WorkingSetFilter>(const WorkingSetFilter&);
extern template void Hasher::combine<NavConfig>(const NavConfig&);
extern template void encodeValue<NavConfig>(Encoder&, const NavConfig&);
extern template NavConfig decodeValue<NavConfig>(const Decoder&);
// Reading and binding the ten columns decode and encode every filter set:
// compiled once, in CompiledProjectRows.cpp, for the many units that read
// or write the group.
extern template std::optional<NavConfig> detail::readGroupValue<NavConfig>(RowReader&);
extern template void detail::bindRecordColumns<NavConfig>(Statement&, int&, const NavConfig&);
// Feature states hold the configuration in shared values, so their dumps and
// diffs dump and diff it (every filter set) in each unit that defines such
// a state: compiled once, in BrowsingCodings.cpp, instead.
extern template void dumpInto<NavConfig>(std::string&, const NavConfig&);
extern template void diffInto<NavConfig>(DiffLines&, const std::string&, const NavConfig&, const NavConfig&);
extern template bool detail::sameValue<NavConfig>(const NavConfig&, const NavConfig&);
extern template void detail::dumpErased<NavConfig>(std::string&, const void*);
extern template void detail::diffErased<NavConfig>(DiffLines&, const std::string&, std::string_view, const void*,
                                                   const void*);

}  // namespace pelora

PELORA_TEXT_ENUM_COLUMN(pelora::WorkingSetGrouping);
// Bound as a plain value (a parameter compared with the stored column), a
// rating filter takes its stored form: the compact JSON text.
PELORA_JSON_COLUMN(pelora::RatingFilter);

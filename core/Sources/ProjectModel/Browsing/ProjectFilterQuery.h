// The recipe of the photo list a project window shows (sidebar item,
// working-set filter, sort, inversion, grouping) and the SQL it becomes:
// the base select of a project's photos with their primary image, import
// item, group memberships and facts; one condition per sidebar item and per
// filter dimension; the ordering terms; and the statements of the sorted
// ids, the ids with ratings and the two counts. Building touches no
// database; every value is bound, nothing is filtered in memory.
//
// A photo in several groups yields one base row per membership: lists group
// by projectItems.id and counts count distinct ids.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Coding/Hashing.h"
#include "DatabaseTables/SQLFragment.h"
#include "ProjectModel/Browsing/NavConfig.h"
#include "SettingsModel/BrowsingSettings.h"

namespace pelora {

class Connection;

struct ProjectFilterQuery {
  std::int64_t projectId = 0;
  SidebarItemID sidebarItemId = SidebarItemID::allPhotos();
  WorkingSetFilter filter;
  WorkingSetSort sortOrder = WorkingSetSort::originalDateTime;
  bool sortInvert = false;
  std::optional<WorkingSetGrouping> grouping;

  // The stored navigation's query: the effective item, filter (empty when
  // filtering is disabled) and sort; grouped by rating under Starred.
  static ProjectFilterQuery fromNavConfig(const NavConfig& navConfig, std::int64_t projectId);

  // projectItems of the project, LEFT JOIN projectImages (primary image),
  // importItems, projectGroupsItems, importItemFacts, in this order. The
  // project restriction is its one condition.
  SQLQuery baseQuery() const;
  SQLFragment sidebarCondition() const;
  // The base query restricted by the sidebar condition, the rating filter
  // and the five value filters, in this order.
  SQLQuery filteredQuery() const;
  std::vector<OrderingTerm> orderingTerms() const;
  // The rating as 10 (five stars) down to 5 (unrated) and 4 (rejected); 0
  // for any other value. Inverted for the rating sort: unrated 10 up to five
  // stars 5; rejected stays 4.
  static SQLFragment groupingKey();
  SQLFragment ratingSortKey() const;

  // Rows: one project item id each, in display order.
  SQLFragment sortedIdsQuery() const;
  // Rows: project item id and its XMPRating, in no particular order.
  SQLFragment idsAndRatingsQuery() const;
  // One row: the number of photos shown.
  SQLFragment filteredCountQuery() const;
  // One row: the number of photos of the sidebar item before the filter.
  SQLFragment unfilteredCountQuery() const;

  bool operator==(const ProjectFilterQuery&) const = default;
  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    hasher.combine(projectId);
    hasher.combine(sidebarItemId);
    hasher.combine(filter);
    hasher.combine(sortOrder);
    hasher.combine(sortInvert);
    hasher.combine(grouping);
  }
};

// The condition of each value filter: true for an empty set.
SQLFragment captureDatesCondition(const std::set<ImportItemFactsCaptureDay>& days);
SQLFragment fileTypesCondition(const std::set<ContentType>& types);
SQLFragment lensesCondition(const std::set<std::string>& lenses);
SQLFragment groupsCondition(const std::set<std::int64_t>& groups);

// Hashing a query visits its sidebar item and every filter set: compiled
// once, in BrowsingCodings.cpp.
extern template void Hasher::combine<ProjectFilterQuery>(const ProjectFilterQuery&);

}  // namespace pelora

template <>
struct std::hash<pelora::ProjectFilterQuery> {
  std::size_t operator()(const pelora::ProjectFilterQuery& value) const noexcept;
};

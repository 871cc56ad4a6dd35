/*
 * Turns a navigation state into SQL: fromNavConfig fills in the recipe, baseQuery joins the
 * tables, and sidebarCondition and the filter conditions narrow the rows for the four statement
 * builders at the end. The conditions name tables that baseQuery joins, so they work only in a
 * statement built on it. The join with group memberships can repeat a photo, and each final
 * statement has to undo that by grouping or by a distinct count.
 */
#include "ProjectModel/Browsing/ProjectFilterQuery.h"

#include <array>

#include "ProjectModel/ImportItemFacts.h"
#include "ProjectModel/ProjectGroup.h"
#include "ProjectModel/ProjectItem.h"

namespace pelora {

namespace {

SQLFragment filterItemColumn(std::string_view column) { return SQLFragment::column("projectItems", column); }
SQLFragment filterFactColumn(std::string_view column) { return SQLFragment::column("importItemFacts", column); }
SQLFragment importItems(std::string_view column) { return SQLFragment::column("importItems", column); }

// For sidebar items that don't choose a rating themselves. A NULL rating also fails the test,
// because NULL <> -1 is not true in SQL.
SQLFragment notRejectedAnd(SQLFragment condition) {
  return allOf({ProjectItem::isNotRejected(), std::move(condition)});
}

// CASE on projectItems.rating mapping 5, 4, 3, 2, 1, 0, -1 to `keys`; 0 otherwise.
SQLFragment ratingCase(const std::array<int, 7>& keys) {
  // Keys pair with ratings by position: with {10, 9, 8, 7, 6, 5, 4}, a photo rated 3 is matched at
  // index 2 and gets 8. A NULL rating matches no WHEN and gets 0. The numbers become part of the
  // SQL text as literals.
  SQLFragment out = "CASE " + filterItemColumn("rating");
  const int ratings[7] = {5, 4, 3, 2, 1, 0, -1};
  for (int i = 0; i < 7; ++i)
    out += " WHEN " + std::to_string(ratings[i]) + " THEN " + std::to_string(keys[static_cast<std::size_t>(i)]);
  return out + " ELSE 0 END";
}

}  // namespace

SQLFragment captureDatesCondition(const std::set<ImportItemFactsCaptureDay>& days) {
  // An empty set means this filter is off; a list with no entries would match no photo at all.
  if (days.empty()) return sqlTrue();
  std::vector<DatabaseValue> texts;
  for (const auto& day : days) texts.emplace_back(captureDayText(day));
  // Photos without a facts row have NULL here after the LEFT JOIN, so an active filter leaves them
  // out. The file type and lens filters work the same way.
  return inList(filterFactColumn("captureDay"), texts);
}

SQLFragment fileTypesCondition(const std::set<ContentType>& types) {
  if (types.empty()) return sqlTrue();
  std::vector<DatabaseValue> identifiers;
  for (const auto& type : types) identifiers.emplace_back(type.identifier);
  return inList(filterFactColumn("contentType"), identifiers);
}

SQLFragment lensesCondition(const std::set<std::string>& lenses) {
  if (lenses.empty()) return sqlTrue();
  return inList(filterFactColumn("lensModel"), std::vector<DatabaseValue>(lenses.begin(), lenses.end()));
}

SQLFragment groupsCondition(const std::set<std::int64_t>& groups) {
  if (groups.empty()) return sqlTrue();
  // Looks memberships up in a subselect instead of testing the joined row. With group 4 in the
  // sidebar and the filter {7}, a photo in both passes: its joined row for 4 meets the sidebar
  // condition and the subselect finds 7. A test on the joined column would need one row to belong
  // to both groups.
  return filterItemColumn("id") + " IN (SELECT " + SQLFragment::column("projectGroupsItems", "projectItemId") + " FROM " +
         SQLFragment::table("projectGroupsItems") + " WHERE " + ProjectGroupItem::groupIdsCondition(groups) + ")";
}

ProjectFilterQuery ProjectFilterQuery::fromNavConfig(const NavConfig& navConfig, std::int64_t projectId) {
  ProjectFilterQuery query;
  query.projectId = projectId;
  query.sidebarItemId = navConfig.effectiveSidebarItemId();
  if (!navConfig.isFilteringDisabled) query.filter = navConfig.effectiveFilter();
  query.sortOrder = navConfig.effectiveSortOrder();
  query.sortInvert = navConfig.effectiveSortInvert();
  // Puts the star rating ahead of the chosen sort in orderingTerms; the sort then applies within
  // each rating.
  if (query.sidebarItemId.is<SidebarItemID::Starred>()) query.grouping = WorkingSetGrouping::byRating;
  return query;
}

SQLQuery ProjectFilterQuery::baseQuery() const {
  // The joins must keep this order, since each ON clause may use only tables already joined:
  // importItems needs projectImages, and importItemFacts needs importItems. LEFT JOIN keeps a
  // photo that has no primary image, facts or group, with NULL in those columns.
  return SQLQuery::from("projectItems")
      .leftJoin("projectImages", filterItemColumn("primaryImageId") + " = " + SQLFragment::column("projectImages", "id"))
      .leftJoin("importItems", SQLFragment::column("projectImages", "importItemId") + " = " + importItems("id"))
      .leftJoin("projectGroupsItems", filterItemColumn("id") + " = " + SQLFragment::column("projectGroupsItems", "projectItemId"))
      .leftJoin("importItemFacts", importItems("id") + " = " + filterFactColumn("importItemId"))
      .where(filterItemColumn("projectId") + " = " + SQLFragment::value(projectId));
}

SQLFragment ProjectFilterQuery::sidebarCondition() const {
  using S = SidebarItemID;
  return std::visit(
      [&](const auto& item) -> SQLFragment {
        using I = std::decay_t<decltype(item)>;
        if constexpr (std::is_same_v<I, S::AllPhotos>) {
          return ProjectItem::isNotRejected();
        } else if constexpr (std::is_same_v<I, S::LastImport>) {
          return notRejectedAnd(ProjectItem::lastImportCondition(projectId));
        } else if constexpr (std::is_same_v<I, S::Starred>) {
          return filterItemColumn("rating") + " >= 1";
        } else if constexpr (std::is_same_v<I, S::Rejected>) {
          // Must stay without notRejectedAnd: the two tests together could never be true.
          return filterItemColumn("rating") + " = -1";
        } else if constexpr (std::is_same_v<I, S::RatingItem>) {
          return filterItemColumn("rating") + " = " + SQLFragment::value(rawValue(item.rating));
        } else if constexpr (std::is_same_v<I, S::Group>) {
          // Tests the joined membership row itself, so a photo's rows for other groups drop out
          // here.
          return notRejectedAnd(SQLFragment::column("projectGroupsItems", "projectGroupId") + " = " +
                                SQLFragment::value(item.id));
        } else if constexpr (std::is_same_v<I, S::Folder>) {
          return notRejectedAnd(ProjectItem::folderCondition(item.root));
        } else if constexpr (std::is_same_v<I, S::Folders>) {
          return notRejectedAnd(ProjectItem::anyFolderCondition());
        } else if constexpr (std::is_same_v<I, S::LightroomCatalog>) {
          return notRejectedAnd(ProjectItem::lightroomCatalogCondition(item.catalog));
        } else if constexpr (std::is_same_v<I, S::LightroomCollection>) {
          return notRejectedAnd(ProjectItem::lightroomCollectionCondition(item.id));
        } else if constexpr (std::is_same_v<I, S::PhotosCollection>) {
          return notRejectedAnd(ProjectItem::photosCollectionCondition(item.localIdentifier));
        } else if constexpr (std::is_same_v<I, S::PhotosLibrary>) {
          return notRejectedAnd(ProjectItem::photosLibraryCondition());
        } else if constexpr (std::is_same_v<I, S::Camera>) {
          return notRejectedAnd(ImportItemFacts::cameraCondition(item.make, item.model));
        } else if constexpr (std::is_same_v<I, S::Cameras>) {
          // Also drops photos without a facts row, because the LEFT JOIN leaves their columns
          // NULL.
          return notRejectedAnd(filterFactColumn("cameraMake") + " IS NOT NULL");
        } else if constexpr (std::is_same_v<I, S::CaptureDate>) {
          return notRejectedAnd(ImportItemFacts::capturePeriodCondition(item.period));
        } else if constexpr (std::is_same_v<I, S::CaptureDates>) {
          return notRejectedAnd(filterFactColumn("captureDay") + " IS NOT NULL");
        } else if constexpr (std::is_same_v<I, S::FileType>) {
          return notRejectedAnd(filterFactColumn("contentType") + " = " + SQLFragment::value(item.contentType.identifier));
        } else if constexpr (std::is_same_v<I, S::FileTypes>) {
          return notRejectedAnd(filterFactColumn("contentType") + " IS NOT NULL");
        } else if constexpr (std::is_same_v<I, S::Lens>) {
          return notRejectedAnd(filterFactColumn("lensModel") + " = " + SQLFragment::value(item.model));
        } else {
          // Makes a newly added sidebar item a compile error here; otherwise it would silently be
          // treated as Lenses.
          static_assert(std::is_same_v<I, S::Lenses>);
          return notRejectedAnd(filterFactColumn("lensModel") + " IS NOT NULL");
        }
      },
      sidebarItemId.value);
}

SQLQuery ProjectFilterQuery::filteredQuery() const {
  // The conditions add up, so a photo has to meet every active filter. Within one set, any listed
  // value is enough. The empty check for cameras is made here, while the other value conditions
  // make their own.
  return baseQuery()
      .where(sidebarCondition())
      .where(filter.rating.condition())
      .where(captureDatesCondition(filter.captureDates))
      .where(fileTypesCondition(filter.fileTypes))
      .where(filter.cameras.empty() ? sqlTrue() : ImportItemFacts::camerasCondition(filter.cameras))
      .where(lensesCondition(filter.lenses))
      .where(groupsCondition(filter.groups));
}

// Ignores sortInvert, so groups run from five stars down even when the sort inside them is
// inverted.
SQLFragment ProjectFilterQuery::groupingKey() { return ratingCase({10, 9, 8, 7, 6, 5, 4}); }

SQLFragment ProjectFilterQuery::ratingSortKey() const {
  // Both key sets are meant for descending order. Inverting swaps keys instead of direction:
  // unrated gets 10, one star 9, five stars 5, and rejected keeps 4 and stays last. Sorting the
  // normal keys ascending would put rejected photos first.
  return sortInvert ? ratingCase({5, 6, 7, 8, 9, 10, 4}) : ratingCase({10, 9, 8, 7, 6, 5, 4});
}

std::vector<OrderingTerm> ProjectFilterQuery::orderingTerms() const {
  std::vector<OrderingTerm> terms;
  // Has to be the first term, or photos of one rating would not stay together.
  if (grouping == WorkingSetGrouping::byRating) terms.push_back(OrderingTerm::descendingBy(groupingKey()));
  // Ids are unique, so this last term settles ties and keeps the order the same from one fetch to
  // the next. It stays ascending when the sort is inverted.
  const OrderingTerm byId = OrderingTerm::ascending(filterItemColumn("id"));
  switch (sortOrder) {
    case WorkingSetSort::originalDateTime:
      terms.push_back({importItems("originalDateTime"), sortInvert, true});
      terms.push_back(byId);
      break;
    case WorkingSetSort::importOrder:
      // The id is the sort key itself, so no tie-breaker is needed.
      terms.push_back({filterItemColumn("id"), sortInvert, false});
      break;
    case WorkingSetSort::originalFileName:
      terms.push_back({importItems("originalFileName"), sortInvert, true});
      terms.push_back(byId);
      break;
    case WorkingSetSort::rating:
      terms.push_back(OrderingTerm::descendingBy(ratingSortKey()));
      // Within one rating, photos run from oldest to newest whether or not the rating sort is
      // inverted.
      terms.push_back(OrderingTerm::ascending(importItems("originalDateTime"), true));
      terms.push_back(byId);
      break;
  }
  return terms;
}

SQLFragment ProjectFilterQuery::sortedIdsQuery() const {
  // Grouping by id is compatible with the ordering because the terms use only item and import item
  // columns, which are equal in all membership rows of a photo.
  return filteredQuery().groupBy({filterItemColumn("id")}).orderBy(orderingTerms()).select({filterItemColumn("id")});
}

SQLFragment ProjectFilterQuery::idsAndRatingsQuery() const {
  return filteredQuery().groupBy({filterItemColumn("id")}).select({filterItemColumn("id"), filterItemColumn("rating")});
}

SQLFragment ProjectFilterQuery::filteredCountQuery() const { return filteredQuery().selectCountDistinct(filterItemColumn("id")); }

SQLFragment ProjectFilterQuery::unfilteredCountQuery() const {
  // Leaves the filter out but keeps the sidebar condition, so the difference from
  // filteredCountQuery is the number of photos the filter hides.
  return baseQuery().where(sidebarCondition()).selectCountDistinct(filterItemColumn("id"));
}

}  // namespace pelora

std::size_t std::hash<pelora::ProjectFilterQuery>::operator()(const pelora::ProjectFilterQuery& value) const noexcept {
  // Equal queries must hash alike. The defaulted == picks up a new field by itself, but hashInto
  // has to be extended by hand.
  return pelora::hashValue(value);
}

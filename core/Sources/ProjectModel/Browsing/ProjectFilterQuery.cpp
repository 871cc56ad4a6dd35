#include "ProjectModel/Browsing/ProjectFilterQuery.h"

#include <stdexcept>
#include <type_traits>
#include <variant>

namespace pelora {

namespace {

constexpr const char* notRejected = "\"projectItems\".\"rating\" <> -1";

// The rank of a rating: 5 stars 10 ... unrated 5, rejected 4, other 0.
std::string ratingRank(bool inverted) {
  if (!inverted) {
    return "CASE \"projectItems\".\"rating\" WHEN 5 THEN 10 WHEN 4 THEN 9 WHEN 3 THEN 8 WHEN 2 THEN 7 "
           "WHEN 1 THEN 6 WHEN 0 THEN 5 WHEN -1 THEN 4 ELSE 0 END";
  }
  return "CASE \"projectItems\".\"rating\" WHEN 5 THEN 5 WHEN 4 THEN 6 WHEN 3 THEN 7 WHEN 2 THEN 8 "
         "WHEN 1 THEN 9 WHEN 0 THEN 10 WHEN -1 THEN 4 ELSE 0 END";
}

}  // namespace

ProjectFilterQuery::Fragment ProjectFilterQuery::filteredSelect() const {
  Fragment fragment;
  fragment.sql =
      "FROM \"projectItems\"\n"
      "LEFT JOIN \"projectImages\" ON \"projectItems\".\"primaryImageId\" = \"projectImages\".\"id\"\n"
      "LEFT JOIN \"importItems\" ON \"projectImages\".\"importItemId\" = \"importItems\".\"id\"\n"
      "LEFT JOIN \"projectGroupsItems\" ON \"projectItems\".\"id\" = \"projectGroupsItems\".\"projectItemId\"\n"
      "LEFT JOIN \"importItemFacts\" ON \"importItems\".\"id\" = \"importItemFacts\".\"importItemId\"\n"
      "WHERE \"projectItems\".\"projectId\" = ? AND ";
  fragment.arguments.emplace_back(projectId);
  std::visit(
      [&](const auto& item) {
        using Item = std::decay_t<decltype(item)>;
        if constexpr (std::is_same_v<Item, SidebarItemID::AllPhotos>) {
          fragment.sql += notRejected;
        } else if constexpr (std::is_same_v<Item, SidebarItemID::Starred>) {
          fragment.sql += "\"projectItems\".\"rating\" >= 1";
        } else if constexpr (std::is_same_v<Item, SidebarItemID::Rejected>) {
          fragment.sql += "\"projectItems\".\"rating\" = -1";
        } else {
          throw std::invalid_argument("The working set cannot list this sidebar item yet");
        }
      },
      sidebarItemId.value);
  return fragment;
}

std::vector<std::string> ProjectFilterQuery::orderingTerms() const {
  std::vector<std::string> terms;
  if (grouping == WorkingSetGrouping::byRating) terms.push_back(ratingRank(false) + " DESC");
  const std::string direction = sortInvert ? " DESC NULLS LAST" : " ASC NULLS LAST";
  switch (sortOrder) {
    case WorkingSetSort::originalDateTime:
      terms.push_back("\"importItems\".\"originalDateTime\"" + direction);
      terms.push_back("\"projectItems\".\"id\" ASC");
      break;
    case WorkingSetSort::importOrder:
      terms.push_back(std::string("\"projectItems\".\"id\"") + (sortInvert ? " DESC" : " ASC"));
      break;
    case WorkingSetSort::originalFileName:
      terms.push_back("\"importItems\".\"originalFileName\"" + direction);
      terms.push_back("\"projectItems\".\"id\" ASC");
      break;
    case WorkingSetSort::rating:
      terms.push_back(ratingRank(sortInvert) + " DESC");
      terms.push_back("\"importItems\".\"originalDateTime\" ASC NULLS LAST");
      terms.push_back("\"projectItems\".\"id\" ASC");
      break;
  }
  return terms;
}

}  // namespace pelora

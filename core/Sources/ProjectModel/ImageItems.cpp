/*
 * Splits the image ids into slices, runs one query for each and merges the results in a set, so a
 * photo found in several slices appears once.
 */
#include "ProjectModel/ImageItems.h"

#include <algorithm>
#include <cstddef>

#include "DatabaseTables/SQLFragment.h"
#include "ProjectModel/ProjectItem.h"

namespace pelora {

std::set<std::int64_t> fetchProjectItemIds(Connection& connection, const std::vector<std::int64_t>& imageIds) {
  constexpr std::size_t slice = 500;
  std::set<std::int64_t> items;
  // With 1200 ids the slices start at 0, 500 and 1000; the min ends the last at 1200, not 1500.
  for (std::size_t start = 0; start < imageIds.size(); start += slice) {
    const auto first = imageIds.begin() + static_cast<std::ptrdiff_t>(start);
    const auto last = imageIds.begin() + static_cast<std::ptrdiff_t>(std::min(imageIds.size(), start + slice));
    for (std::int64_t id : fetchAll<std::int64_t>(connection, ProjectImage::projectItemIds({first, last})))
      items.insert(id);
  }
  return items;
}

}  // namespace pelora

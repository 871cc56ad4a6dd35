/*
 * Reads the values that the filter chips offer and puts them in display order. Capture days, file
 * types, cameras and lenses are the keys of one project-wide count, while groups come from their
 * own table, so a group without photos is listed too. sortedTitleOrder serves makeOptions in the
 * header, which appends selected values the project no longer has.
 */
#include "FiltersFeature/FilterValues.h"

#include <algorithm>
#include <numeric>

#include "Database/Connection.h"
#include "LocalizedText/LocalizedStandardOrder.h"
#include "ProjectModel/Browsing/FilterValueCounts.h"
#include "ProjectModel/Browsing/ProjectFilterQuery.h"

namespace pelora {

namespace detail {

// Returns positions rather than sorted titles, so the caller can reorder a parallel list: titles
// "b", "a" give 1, 0.
std::vector<std::size_t> sortedTitleOrder(const std::vector<std::string>& titles) {
  std::vector<std::size_t> order(titles.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // With fewer than two titles there is nothing to compare, so the user's order isn't looked up.
  if (titles.size() < 2) return order;
  const LocalizedStandardOrder compare = LocalizedStandardOrder::current();
  // Stable, so equal titles keep their input order, which for makeOptions is the order of the
  // selection set.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return compare(titles[a], titles[b]); });
  return order;
}

}  // namespace detail

namespace {

// The keys of `counts` as values titled by `title`, sorted by title.
template <class Value, class Title>
std::vector<FilterValue<Value>> titled(const std::map<Value, std::int64_t>& counts, Title title,
                                       const LocalizedStandardOrder& order) {
  std::vector<FilterValue<Value>> values;
  values.reserve(counts.size());
  // Only the keys are kept; makeOptions pairs the values with counts passed to it separately.
  for (const auto& entry : counts) values.push_back({entry.first, title(entry.first), std::nullopt});
  std::stable_sort(values.begin(), values.end(),
                   [&](const FilterValue<Value>& a, const FilterValue<Value>& b) { return order(a.title, b.title); });
  return values;
}

}  // namespace

FilterValues FilterValuesRequest::fetch(Connection& connection) const {
  // All Photos, unfiltered: the values stay offered whatever the filters hide.
  ProjectFilterQuery query;
  query.projectId = projectId;
  const FilterValueCounts counts = fetchValueCounts(query, connection);

  FilterValues values;
  // The id breaks ties between groups at the same position, which keeps their order the same from
  // one fetch to the next.
  connection.forEachRow(
      R"(SELECT "id", "name" FROM "projectGroups" WHERE "projectId" = ? ORDER BY "position", "id")",
      [&](RowReader& row) {
        auto [id, name] = row.read<std::int64_t, std::string>();
        values.groups.push_back({id, std::move(name), std::nullopt});
      },
      projectId);

  values.captureDays.reserve(counts.captureDays.size());
  // The map runs from the oldest day to the newest, so it is walked backwards: the 3rd, 4th and
  // 7th of a month come out as 7th, 4th, 3rd. Days are stored without titles, since
  // CaptureDateFilter::values formats them in the user's locale when a chip lists them.
  for (auto day = counts.captureDays.rbegin(); day != counts.captureDays.rend(); ++day)
    values.captureDays.push_back(day->first);

  // One order object serves all three sorts, so the lists agree on the same user setting.
  const LocalizedStandardOrder order = LocalizedStandardOrder::current();
  values.fileTypes = titled(counts.fileTypes, &importItemFactsFileTypeDisplayName, order);
  values.cameras = titled(counts.cameras, [](const ImportItemFactsCamera& camera) { return camera.displayName(); }, order);
  values.lenses = titled(counts.lenses, [](const std::string& lens) { return lens; }, order);
  return values;
}

}  // namespace pelora

std::size_t std::hash<pelora::FilterValuesRequest>::operator()(const pelora::FilterValuesRequest& value) const noexcept {
  return pelora::hashValue(value);
}

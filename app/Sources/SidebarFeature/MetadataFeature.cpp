/*
 * Counts a project's photos by capture day, camera, lens and file type, and builds the sidebar's
 * metadata rows from those counts. The State constructor observes the counts through a request
 * that reads them in one call; the rows are not stored but made anew from the counts and the
 * selected item. Making them first adds the selected value with a count of 0 where it is missing,
 * then hands each table to its own root builder, which returns nothing for an empty table.
 */
#include "SidebarFeature/MetadataFeature.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <set>
#include <utility>

#include "Calendar/Locale.h"
#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "Dependencies/Dependencies.h"
#include "LocalizedText/LocalizedStandardOrder.h"
#include "ProjectModel/Browsing/FilterValueCounts.h"
#include "ProjectModel/Browsing/ProjectFilterQuery.h"
#include "ProjectModel/ImportItemFacts.h"

namespace pelora {

MetadataFacets MetadataFacetsRequest::fetch(Connection& connection) const {
  // Only the project and the all-photos item are set; the other query fields keep their defaults,
  // so neither the filter bar nor the selection narrows the counts.
  ProjectFilterQuery query;
  query.projectId = projectId;
  query.sidebarItemId = SidebarItemID::allPhotos();
  FilterValueCounts counts = fetchValueCounts(query, connection);
  // The tables are moved in the order in which MetadataFacets declares its members; reordering
  // those means changing this line.
  return {std::move(counts.captureDays), std::move(counts.cameras), std::move(counts.lenses),
          std::move(counts.fileTypes)};
}

MetadataFeature::State::State(std::int64_t projectId)
    : projectId(projectId),
      facets(MetadataFacets(), MetadataFacetsRequest{projectId}, dependency<DefaultDatabaseKey>()) {}

std::vector<MetadataFacetNode> MetadataFacets::nodes(const SidebarItemID& selectedItem) const {
  return MetadataFacetNode::make(*this, selectedItem);
}

namespace {

using I = SidebarItemID;

// Totals a level of rows already built, while sumOf totals a table of counts before any rows
// exist.
std::int64_t sum(const std::vector<MetadataFacetNode>& nodes) {
  std::int64_t total = 0;
  for (const auto& node : nodes) total += node.count;
  return total;
}

template <class Table>
std::int64_t sumOf(const Table& table) {
  std::int64_t total = 0;
  for (const auto& [key, count] : table) total += count;
  return total;
}

// Sorts by title in the locale's standard order.
void sortByTitle(std::vector<MetadataFacetNode>& nodes, const LocalizedStandardOrder& order) {
  std::sort(nodes.begin(), nodes.end(),
            [&](const MetadataFacetNode& a, const MetadataFacetNode& b) { return order(a.title, b.title); });
}

// Pads to four digits, so 987 becomes "0987", and adds no digit grouping. The buffer has room for
// any 64-bit value with its sign.
std::string yearTitle(std::int64_t year) {
  char buffer[32];
  const int length = std::snprintf(buffer, sizeof buffer, "%04" PRId64, year);
  return std::string(buffer, static_cast<std::size_t>(length));
}

// The day at noon in the user's locale by an ICU skeleton, as the stored
// calendar day whatever the machine's zone.
std::string dateTitle(const ImportItemFactsCaptureDay& day, std::string_view skeleton, const Locale& locale) {
  // The date and the zone belong together: formatting the date in another zone could move it to a
  // neighbouring day.
  return day.formatted(
      [&](Date date, const TimeZone& zone) { return formatDateWithSkeleton(date, skeleton, locale, zone); });
}

std::optional<MetadataFacetNode> datesRoot(std::map<ImportItemFactsCaptureDay, std::int64_t> days, const I& selected) {
  // year -> month -> day -> count; a month or year may have no days.
  std::map<std::int64_t, std::map<std::int64_t, std::map<std::int64_t, std::int64_t>>> years;
  // Splits the flat table into levels: 3 photos on May 17, 2024 become years[2024][5][17] = 3.
  for (const auto& [day, count] : days) years[day.year][day.month][day.day] = count;
  // Indexing a map creates the missing entry and leaves an existing one as it is. A selected
  // February 2024 without photos thus becomes a month row with count 0 and no days. A selected day
  // needs nothing here, as make has already put it into the table.
  if (const auto* date = selected.as<I::CaptureDate>()) {
    if (const auto* month = std::get_if<CaptureDatePeriod::InMonth>(&date->period.value))
      years[month->year][month->month];
    else if (const auto* year = std::get_if<CaptureDatePeriod::InYear>(&date->period.value))
      years[year->year];
  }
  // Tested after the selection is added, so a selected month or year keeps the Dates root even
  // when no photo has a capture day.
  if (years.empty()) return std::nullopt;

  const Locale locale = dependency<LocaleKey>();
  std::vector<MetadataFacetNode> yearRows;
  // The maps run in ascending order; walking all three levels backwards puts the newest first
  // without a sort.
  for (auto y = years.rbegin(); y != years.rend(); ++y) {
    std::vector<MetadataFacetNode> monthRows;
    for (auto m = y->second.rbegin(); m != y->second.rend(); ++m) {
      std::vector<MetadataFacetNode> dayRows;
      for (auto d = m->second.rbegin(); d != m->second.rend(); ++d) {
        const ImportItemFactsCaptureDay day{y->first, m->first, d->first};
        dayRows.push_back({I::captureDate(CaptureDatePeriod::day(day.year, day.month, day.day)),
                           dateTitle(day, "yMMMd", locale), d->second, {}});
      }
      // Taken while `dayRows` still holds its rows, since they are moved into the month row next.
      // The year's count below is taken the same way.
      const std::int64_t count = sum(dayRows);
      // The 1 only completes a date for the formatter; the "MMMM" pattern shows the month alone.
      monthRows.push_back({I::captureDate(CaptureDatePeriod::month(y->first, m->first)),
                           dateTitle({y->first, m->first, 1}, "MMMM", locale), count, std::move(dayRows)});
    }
    const std::int64_t count = sum(monthRows);
    yearRows.push_back({I::captureDate(CaptureDatePeriod::year(y->first)), yearTitle(y->first), count,
                        std::move(monthRows)});
  }
  // The total comes from the original table and equals the sum of the year rows, as rows added for
  // the selection count 0.
  return MetadataFacetNode{{I::CaptureDates{}}, "Dates", sumOf(days), std::move(yearRows)};
}

// Groups the cameras by make, then decides for each make between a single camera row and a make
// row with its models as children.
std::optional<MetadataFacetNode> camerasRoot(const std::map<ImportItemFactsCamera, std::int64_t>& cameras,
                                             const I& selected, const LocalizedStandardOrder& order) {
  if (cameras.empty()) return std::nullopt;
  std::map<std::string, std::vector<std::pair<ImportItemFactsCamera, std::int64_t>>> makes;
  for (const auto& entry : cameras) makes[entry.first.make].push_back(entry);
  const auto* selectedCamera = selected.as<I::Camera>();

  std::vector<MetadataFacetNode> rows;
  for (const auto& [make, entries] : makes) {
    // True only when the make itself is selected, without a model; a selected model does not
    // count.
    const bool makeSelected = selectedCamera && selectedCamera->make == make && !selectedCamera->model;
    // Canon with just an R5 at 12 photos is one row. With 3 more photos that name no model there
    // are two entries, so it becomes a Canon row of 15 with the single child R5 at 12. A lone
    // entry without a model also takes the make row, as it has no camera to name.
    if (entries.size() == 1 && entries.front().first.model && !makeSelected) {
      const auto& [camera, count] = entries.front();
      rows.push_back({I::camera(camera.make, camera.model), camera.displayName(), count, {}});
      continue;
    }
    std::vector<MetadataFacetNode> models;
    std::int64_t count = 0;
    // An entry without a model adds to the make's count but gets no child, so the children can add
    // up to less than their parent. A selected make may arrive as such an entry with count 0,
    // which changes no total.
    for (const auto& [camera, n] : entries) {
      count += n;
      if (camera.model) models.push_back({I::camera(camera.make, camera.model), *camera.model, n, {}});
    }
    sortByTitle(models, order);
    rows.push_back({I::camera(make), make, count, std::move(models)});
  }
  // A make row is titled with its make and a single camera with its name,
  // which may differ from the make: sort by make, as the rows are grouped.
  std::vector<std::pair<std::string, MetadataFacetNode>> byMake;
  // Every row above has a camera id, so as<> finds one. The pair copies the make into its first
  // member before the row is moved into the second; with the members swapped, the make would be
  // read from a row already moved from.
  for (auto& row : rows) byMake.emplace_back(row.id.as<I::Camera>()->make, std::move(row));
  std::sort(byMake.begin(), byMake.end(), [&](const auto& a, const auto& b) { return order(a.first, b.first); });
  std::vector<MetadataFacetNode> sorted;
  for (auto& [make, row] : byMake) sorted.push_back(std::move(row));
  return MetadataFacetNode{{I::Cameras{}}, "Cameras", sumOf(cameras), std::move(sorted)};
}

std::optional<MetadataFacetNode> lensesRoot(const std::map<std::string, std::int64_t>& lenses,
                                            const LocalizedStandardOrder& order) {
  if (lenses.empty()) return std::nullopt;
  std::vector<MetadataFacetNode> rows;
  // The lens name serves as both id and title, so no two rows here share a title.
  for (const auto& [lens, count] : lenses) rows.push_back({{I::Lens{lens}}, lens, count, {}});
  sortByTitle(rows, order);
  return MetadataFacetNode{{I::Lenses{}}, "Lenses", sumOf(lenses), std::move(rows)};
}

std::optional<MetadataFacetNode> fileTypesRoot(const std::map<ContentType, std::int64_t>& types,
                                               const LocalizedStandardOrder& order) {
  if (types.empty()) return std::nullopt;
  std::vector<MetadataFacetNode> rows;
  for (const auto& [type, count] : types)
    rows.push_back({{I::FileType{type}}, ImportItemFacts::fileTypeDisplayName(type), count, {}});
  sortByTitle(rows, order);
  return MetadataFacetNode{{I::FileTypes{}}, "File Types", sumOf(types), std::move(rows)};
}

}  // namespace

// Works on a copy of the facets, so the observed counts never contain the zero entries added for
// the selection.
std::vector<MetadataFacetNode> MetadataFacetNode::make(const MetadataFacets& facets, const SidebarItemID& selected) {
  // The selected value keeps its row, with no photos if need be. Months and
  // years are kept while the dates are grouped.
  MetadataFacets shown = facets;
  // try_emplace leaves a value that is present with its real count and inserts 0 only when it is
  // missing. Selecting an R6 in a project with only R5 photos makes two entries for Canon, so the
  // make is shown as a group with both models.
  if (const auto* camera = selected.as<I::Camera>()) {
    shown.cameras.try_emplace({camera->make, camera->model}, 0);
  } else if (const auto* date = selected.as<I::CaptureDate>()) {
    if (const auto* day = std::get_if<CaptureDatePeriod::InDay>(&date->period.value))
      shown.captureDays.try_emplace({day->year, day->month, day->day}, 0);
  } else if (const auto* type = selected.as<I::FileType>()) {
    shown.fileTypes.try_emplace(type->contentType, 0);
  } else if (const auto* lens = selected.as<I::Lens>()) {
    shown.lenses.try_emplace(lens->model, 0);
  }

  // One order is taken for the whole build, so the cameras, lenses and file types are sorted by
  // the same rules.
  const LocalizedStandardOrder order = LocalizedStandardOrder::current();
  std::vector<MetadataFacetNode> roots;
  // A braced list is evaluated left to right, which fixes the order of the roots. Its elements are
  // const, so `root` is a copy, and that copy is what is moved from. Moving captureDays out is
  // fine because the other builders read different tables.
  for (auto root : {datesRoot(std::move(shown.captureDays), selected), camerasRoot(shown.cameras, selected, order),
                    lensesRoot(shown.lenses, order), fileTypesRoot(shown.fileTypes, order)})
    if (root) roots.push_back(std::move(*root));
  return roots;
}

// The section has nothing to carry out: the state stays as it is and no effect starts.
Effect<MetadataFeature::Action> MetadataFeature::reduce(State&, const Action&) const {
  return Effect<Action>::none();
}

MetadataFeature::State::State() = default;
MetadataFeature::State::State(const State&) = default;
MetadataFeature::State::State(State&&) noexcept = default;
MetadataFeature::State& MetadataFeature::State::operator=(const State&) = default;
MetadataFeature::State& MetadataFeature::State::operator=(State&&) noexcept = default;
MetadataFeature::State::~State() = default;

PELORA_ACTION_DEFINITION(MetadataFeature)
PELORA_STATE_DEFINITION(MetadataFeature)

}  // namespace pelora

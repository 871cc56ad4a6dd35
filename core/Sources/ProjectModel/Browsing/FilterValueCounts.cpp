/*
 * Counts how many project items carry each filterable value. One function counts within the
 * sidebar selection alone, in a single statement over all fact columns; the other runs a statement
 * per dimension, each under the query's other filters. Both count distinct items and build their
 * SQL from the query's own selects.
 */
#include "ProjectModel/Browsing/FilterValueCounts.h"

#include <optional>
#include <tuple>

#include "DatabaseTables/SQLFragment.h"

namespace pelora {

namespace {

SQLFragment countedFactColumn(std::string_view column) { return SQLFragment::column("importItemFacts", column); }
// Distinct, so that an item which joined rows repeat, such as one in several groups, counts once.
SQLFragment distinctItems() { return "count(DISTINCT " + SQLFragment::column("projectItems", "id") + ")"; }

using Text = std::optional<std::string>;

// Counts of the query's filtered select with one dimension left out,
// grouped by `columns` (tested IS NOT NULL on the first): calls
// `add(row)` with the grouped columns followed by the count.
template <class Add>
void countDimension(ProjectFilterQuery query, Connection& connection, const std::vector<SQLFragment>& columns,
                    Add&& add) {
  std::vector<SQLFragment> selected = columns;
  // The count goes last, and the callers' `row.read` types must follow that order.
  selected.push_back(distinctItems());
  auto statement = query.filteredQuery().where(columns.front() + " IS NOT NULL").groupBy(columns).select(selected);
  forEachRow(connection, statement, add);
}

}  // namespace

FilterValueCounts fetchValueCounts(const ProjectFilterQuery& query, Connection& connection) {
  FilterValueCounts counts;
  const std::vector<SQLFragment> columns{countedFactColumn("captureDay"), countedFactColumn("contentType"), countedFactColumn("cameraMake"),
                                         countedFactColumn("cameraModel"), countedFactColumn("lensModel")};
  std::vector<SQLFragment> selected = columns;
  selected.push_back(distinctItems());
  // Each row is one combination of the five columns, so a value's count is the sum over its rows:
  // a day with 3 items on one lens and 2 on another gets 5, and the lenses 3 and 2.
  auto statement = query.baseQuery().where(query.sidebarCondition()).groupBy(columns).select(selected);
  forEachRow(connection, statement, [&](RowReader& row) {
    auto [day, type, make, model, lens, n] = row.read<Text, Text, Text, Text, Text, std::int64_t>();
    if (day) {
      // A day text that does not parse is left out, but the row's other columns still count.
      if (auto captureDay = ImportItemFactsCaptureDay::fromCaptureDay(*day)) counts.captureDays[*captureDay] += n;
    }
    if (type) counts.fileTypes[ContentType(*type)] += n;
    // A make without a model is a key of its own; a model without a make is not counted.
    if (make) counts.cameras[ImportItemFactsCamera{*make, model}] += n;
    if (lens) counts.lenses[*lens] += n;
  });
  return counts;
}

FilterValueCounts fetchFilterCounts(const ProjectFilterQuery& query, Connection& connection) {
  FilterValueCounts counts;
  // Clears one dimension in a copy of the query. With a camera and a lens chosen, the camera
  // counts still obey the lens but not the chosen camera, so the other cameras keep their numbers.
  auto without = [&](auto member) {
    ProjectFilterQuery copy = query;
    (copy.filter.*member).clear();
    return copy;
  };
  countDimension(without(&WorkingSetFilter::captureDates), connection, {countedFactColumn("captureDay")}, [&](RowReader& row) {
    auto [day, n] = row.read<std::string, std::int64_t>();
    // Assigned, not added: the grouping returns each day text once.
    if (auto captureDay = ImportItemFactsCaptureDay::fromCaptureDay(day)) counts.captureDays[*captureDay] = n;
  });
  countDimension(without(&WorkingSetFilter::fileTypes), connection, {countedFactColumn("contentType")}, [&](RowReader& row) {
    auto [type, n] = row.read<std::string, std::int64_t>();
    counts.fileTypes[ContentType(type)] = n;
  });
  countDimension(without(&WorkingSetFilter::cameras), connection, {countedFactColumn("cameraMake"), countedFactColumn("cameraModel")},
                 [&](RowReader& row) {
                   // The model is read as optional because only the first grouped column, the
                   // make, is tested for null.
                   auto [make, model, n] = row.read<std::string, Text, std::int64_t>();
                   counts.cameras[ImportItemFactsCamera{make, model}] = n;
                 });
  countDimension(without(&WorkingSetFilter::lenses), connection, {countedFactColumn("lensModel")}, [&](RowReader& row) {
    auto [lens, n] = row.read<std::string, std::int64_t>();
    counts.lenses[lens] = n;
  });
  // Groups are counted only here; `fetchValueCounts` leaves them empty.
  countDimension(without(&WorkingSetFilter::groups), connection,
                 {SQLFragment::column("projectGroupsItems", "projectGroupId")}, [&](RowReader& row) {
                   auto [group, n] = row.read<std::int64_t, std::int64_t>();
                   counts.groups[group] = n;
                 });
  return counts;
}

}  // namespace pelora

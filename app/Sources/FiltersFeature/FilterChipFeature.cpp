/*
 * Gives the filter chips their observed fetches, the fixed-facet test, the undoable write of one
 * facet's column and the count load. Writing and reading meet only in the `projects` row:
 * writeSelection returns nothing to the chip, whose selection changes when its NavConfig fetch
 * delivers the new row.
 */
#include "FiltersFeature/FilterChipFeature.h"

#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "FiltersFeature/ProjectRowWrite.h"
#include "ProjectModel/Browsing/ProjectFilterQuery.h"
#include "ProjectModel/Project.h"

namespace pelora {

namespace {

// A missing row becomes the default settings here, so neither the fetches nor fetchCounts has to
// handle an absent project.
NavConfig readNavConfig(Connection& connection) {
  return NavConfig::projectQuery().fetchOne(connection).value_or(NavConfig());
}

}  // namespace

namespace filterChip {

SharedFetch<NavConfig> navConfigFetch(FetchTiming timing) {
  if (timing == FetchTiming::inBackground)
    return SharedFetch<NavConfig>(NavConfig(), FetchRequest<NavConfig>(&readNavConfig),
                                  dependency<DefaultDatabaseKey>());
  SharedFetch<NavConfig> fetch(NavConfig{});
  fetch.load(FetchRequest<NavConfig>(&readNavConfig));
  return fetch;
}

SharedFetch<FilterValues> projectValuesFetch(std::int64_t projectId) {
  return SharedFetch<FilterValues>(FilterValues(), FilterValuesRequest{projectId}, dependency<DefaultDatabaseKey>());
}

bool isFixed(const NavConfig& navConfig, FilterField field) {
  return navConfig.workingSetFilter().fixingSidebarItem(navConfig.effectiveSidebarItemId()).fixedField == field;
}

// The column name is spliced into the SQL because a bound parameter can stand only for a value, so
// it has to be a facet's `column` constant. The JSON is bound: nullopt stores NULL and takes the
// chip off the bar, while an empty set's JSON keeps the chip with nothing selected.
void writeSelection(std::string_view column, const std::optional<std::string>& json, const std::string& undoName) {
  const std::string sql =
      "UPDATE \"projects\" SET \"" + std::string(column) + "\" = ?, \"isFilteringDisabled\" = 0 WHERE \"id\" = 1";
  filterWrites::undoableWrite(undoName, [sql, json](Connection& c) { c.execute(sql, json); });
}

std::string toggleUndoName(FilterField field, bool isOn) {
  return (isOn ? "Add " : "Remove ") + std::string(title(field)) + " Filter";
}

std::string selectionUndoName(FilterField field) { return "Filter " + std::string(pluralTitle(field)); }

FilterValueCounts fetchCounts(const Database& database, std::int64_t projectId) {
  return database.read([&](Connection& connection) {
    // Reads the settings afresh instead of using the chip's observed copy, which can lag behind a
    // write.
    const ProjectFilterQuery query = ProjectFilterQuery::fromNavConfig(readNavConfig(connection), projectId);
    return fetchFilterCounts(query, connection);
  });
}

}  // namespace filterChip

}  // namespace pelora

/*
 * Counts the photos for the Last Added row in two queries, a check that a qualifying batch exists
 * and then the sidebar filter's own count; the state hands this fetch to its observed field, and
 * the reducer changes nothing.
 */
#include "SidebarFeature/LastImportFeature.h"

#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "DatabaseTables/SQLFragment.h"
#include "ProjectModel/Browsing/ProjectFilterQuery.h"
#include "ProjectModel/ImportBatch.h"

namespace pelora {

std::optional<std::int64_t> LastImportFeature::Counts::fetch(Connection& connection) const {
  // Only batches the last-import condition can choose count.
  const SQLFragment batches = SQLFragment("SELECT count(*) FROM ") + SQLFragment::table("imports") + " WHERE " +
                              SQLFragment::column("imports", "projectId") + " = " + SQLFragment::value(projectId) +
                              " AND NOT " + ImportBatch::isWatchedFolder();
  // Absent and zero differ: no qualifying batch returns nullopt and hides the row, while a batch
  // whose photos are all rejected passes here and returns 0.
  if (fetchOne<std::int64_t>(connection, batches).value_or(0) <= 0) return std::nullopt;
  ProjectFilterQuery query;
  query.projectId = projectId;
  // The filter's last-import condition picks the batch; the check above only establishes that
  // there is one to pick.
  query.sidebarItemId = SidebarItemID::lastImport();
  return fetchOne<std::int64_t>(connection, query.filteredCountQuery()).value_or(0);
}

// Inside the initialisers projectId is the parameter, so the query's id does not depend on member
// order.
LastImportFeature::State::State(std::int64_t projectId)
    : projectId(projectId), count(std::nullopt, Counts{projectId}, dependency<DefaultDatabaseKey>()) {}

Effect<LastImportFeature::Action> LastImportFeature::reduce(State&, const Action&) const {
  return Effect<Action>::none();
}

LastImportFeature::State::State() = default;
LastImportFeature::State::State(const State&) = default;
LastImportFeature::State::State(State&&) noexcept = default;
LastImportFeature::State& LastImportFeature::State::operator=(const State&) = default;
LastImportFeature::State& LastImportFeature::State::operator=(State&&) noexcept = default;
LastImportFeature::State::~State() = default;

PELORA_ACTION_DEFINITION(LastImportFeature)
PELORA_STATE_DEFINITION(LastImportFeature)

}  // namespace pelora

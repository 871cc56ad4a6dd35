/*
 * Turns the stored navigation configuration into one grid value, with up to four queries on the
 * connection it is given, and supplies the hashes of the request and its value. `fetch` builds the
 * filter query first, since ratings, ids and count are all read through it.
 */
#include "ProjectFeature/Primary/WorkingSetRequest.h"

#include <tuple>

#include "Database/Connection.h"
#include "DatabaseTables/SQLFragment.h"
#include "Logging/Logger.h"
#include "ProjectModel/Project.h"

namespace pelora {

const WorkingSetRequest::Value WorkingSetRequest::Value::empty{};

const Logger& WorkingSetRequest::logger() {
  static const Logger instance("Collection");
  return instance;
}

WorkingSetRequest::Value WorkingSetRequest::fetch(Connection& connection) const {
  const NavConfig navConfig = NavConfig::projectQuery().fetchOne(connection).value_or(NavConfig());
  Value value;
  value.query = ProjectFilterQuery::fromNavConfig(navConfig, projectId);
  const ProjectFilterQuery& query = *value.query;
  if (query.grouping) {
    // Filled locally and moved in whole, as the value's own map is frozen and shared by its
    // copies.
    std::map<std::int64_t, XMPRating> ratings;
    for (const auto& [id, rating] : fetchAll<std::tuple<std::int64_t, XMPRating>>(connection, query.idsAndRatingsQuery()))
      ratings.emplace(id, rating);
    value.ratings = std::move(ratings);
  }
  value.filteredIds = fetchAll<std::int64_t>(connection, query.sortedIdsQuery());
  value.unfilteredCount = fetchOne<std::int64_t>(connection, query.unfilteredCountQuery()).value_or(0);
  return value;
}

}  // namespace pelora

std::size_t std::hash<pelora::WorkingSetRequest>::operator()(const pelora::WorkingSetRequest& request) const noexcept {
  return pelora::hashValue(request);
}
// Hashes the same four fields that equality compares, so equal values hash alike.
std::size_t std::hash<pelora::WorkingSetRequest::Value>::operator()(const pelora::WorkingSetRequest::Value& value) const noexcept {
  return pelora::hashValue(value);
}

// The working set of a project window: `itemSet` (the photos that the
// sidebar item, filters and sort select, with their display position and
// group key) and `itemSetContext` (the one row that says what produced it).
// Both are ordinary tables of the project file, dropped and recreated at
// every opening. The temporary triggers on the persistent selection
// (`itemSelection`) keep exactly one primary row while any row is selected.
#pragma once

#include <string_view>

namespace pelora {

class Connection;

// Inside a write: drops and recreates both tables in `schema`, the context
// holding its default row (all photos, by capture time, not inverted, not
// grouped). Throws the first error.
void createWorkingSetTables(Connection& connection, std::string_view schema = "main");

// Inside a write: the four temporary triggers on `itemSelection`, each
// dropped and created anew (see createProjectTemporaryTriggers).
void createWorkingSetTriggers(Connection& connection);

}  // namespace pelora

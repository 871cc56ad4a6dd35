// A project database prepared as an opening prepares it, in memory: the
// project connection set-up, every schema migration, the per-opening tables
// and the temporary triggers.
#pragma once

#include <functional>

#include "Database/Connection.h"
#include "Database/Database.h"

namespace pelora::testing {

// A new in-memory project database, prepared. Observed queries re-fetch
// through `observationExecutor` when one is given.
Database openProjectFixtureDatabase(std::function<void(std::function<void()>)> observationExecutor = {});

// The same preparation on a connection opened by hand (foreign keys on).
void prepareProjectFixtureConnection(Connection& connection);

}  // namespace pelora::testing

// The schema of a project database as the schema migrations leave it: every
// table in its stored column order with its keys, defaults, foreign keys and
// indexes, the SQL functions `projectUUID()` and `projectCreatedAt()` that
// two column defaults call, and the temporary triggers that keep the tables
// consistent. Tests create project tables from here until the migrations
// that produce them exist; it is the one place to replace then.
#pragma once

#include "Database/Connection.h"
#include "Database/Database.h"

namespace pelora::testing {

// Foreign keys on; every connection registers the two functions and runs
// "PRAGMA legacy_alter_table = ON".
DatabaseConfiguration projectFixtureConfiguration();

// The functions and the pragma, on one connection.
void prepareProjectFixtureConnection(Connection& connection);
// Every table and index (inside the caller's transaction).
void createProjectFixtureSchema(Connection& connection);
// The twelve temporary triggers of a project connection.
void createProjectFixtureTriggers(Connection& connection);

// A new in-memory database with the configuration, the schema and the
// triggers.
Database openProjectFixtureDatabase();

}  // namespace pelora::testing

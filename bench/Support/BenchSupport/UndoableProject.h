// A project database set up as a project window runs its flows (the undo
// engine recording each step on the window's undo stack, toasts on a bus),
// and beside it a plain connection of the same schema without undo
// triggers, for the bare statement the flow is compared with. Needs the
// Database, ProjectModel, ProjectSchemaFixture, SQLiteUndo, ToastClient and
// UndoManager modules.
#pragma once

#include <memory>

#include "Database/Connection.h"
#include "Database/Database.h"
#include "Dependencies/Dependencies.h"
#include "ProjectModel/Schema/ProjectInstallation.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"
// The undo stack has a member named `emit`, which Qt defines as a macro.
#pragma push_macro("emit")
#undef emit
#include "SQLiteUndo/UndoStack.h"
#pragma pop_macro("emit")
#include "ToastClient/ToastClient.h"
#include "UndoManager/UndoManager.h"

namespace pelora::bench {

struct UndoableProject {
  Database database = testing::openProjectFixtureDatabase();
  std::shared_ptr<UndoManager> manager = std::make_shared<UndoManager>();
  DependencyValues values = DependencyValues::current();
  std::unique_ptr<Connection> bare = Connection::open(":memory:");

  // Fills both databases with `fill(Connection&)`, each in one write.
  template <class Fill>
  explicit UndoableProject(const Fill& fill) {
    bootstrapDefaultProjectDatabase(values, database);
    installDefaultUndoStack(values, manager);
    values.set<ToastClient>(ToastClient::makeBus());
    database.write([&](Connection& t) { fill(t); });
    testing::prepareProjectFixtureConnection(*bare);
    bare->inTransaction(TransactionKind::immediate, [&](Connection& t) { fill(t); });
  }
};

}  // namespace pelora::bench

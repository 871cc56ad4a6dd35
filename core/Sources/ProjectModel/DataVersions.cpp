// How many upgrade steps the rows of the three tables whose documents change
// shape need to reach their current data version.
#include "ProjectModel/ImportItem.h"
#include "ProjectModel/ProjectEdit.h"
#include "ProjectModel/ProjectLook.h"

namespace pelora {

namespace {
// The sum over the versions below `current` of rows × (current − version).
std::int64_t pendingSteps(Connection& connection, std::string_view table, std::int64_t current) {
  return *connection.fetchOne<std::int64_t>("SELECT coalesce(sum(? - \"dataVersion\"), 0) FROM " +
                                                quoteIdentifier(table) + " WHERE \"dataVersion\" < ?",
                                            current, current);
}
}  // namespace

std::int64_t countPendingImportItemMigrations(Connection& connection) {
  return pendingSteps(connection, ImportItem::tableName, *enumRawValue(ImportItemDataVersion::v2));
}

std::int64_t countPendingProjectEditMigrations(Connection& connection) {
  return pendingSteps(connection, ProjectEdit::tableName, *enumRawValue(ProjectEditDataVersion::v4));
}

std::int64_t countPendingProjectLookMigrations(Connection& connection) {
  return pendingSteps(connection, ProjectLook::tableName, *enumRawValue(ProjectLookDataVersion::v1));
}

}  // namespace pelora

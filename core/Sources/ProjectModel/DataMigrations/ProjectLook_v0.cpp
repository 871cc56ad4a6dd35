/*
 * Raises looks from version 0 to 1 by decoding the stored document, converting it to a resolved
 * look and writing that look's formations and graph as JSON text. The batch step checks for
 * cancellation before each row, hands the row to the row step, and counts it as progress even when
 * its document could only be reported.
 */
#include "ProjectModel/DataMigrations/ProjectLook_v0.h"

#include "Concurrency/Cancellation.h"
#include "Database/JSONColumn.h"
#include "EditsModelV0/StoredRoot.h"
#include "EditsModelV0/UpgradeGraphs.h"
#include "ProjectModel/DataMigrations/MigrationSupport.h"
#include "ProjectModel/Tables/CompiledRecords.h"

namespace pelora {

void ProjectLook_v0::upgrade(Connection& connection) const {
  // A record read at another version is left alone, so its columns are not overwritten by a second
  // conversion.
  if (dataVersion != ProjectLookDataVersion::v0) return;
  auto stored = dataMigrations::readColumn("_document", document, [](std::string_view text) {
    return v0::decodeStoredRoot<v0::LookDocumentV0>(text).realValue;
  });
  std::optional<std::string> formations, graph;
  if (stored) {
    ResolvedLook look = v0::upgradeLook(*stored);
    formations = encodeColumnJSON(look.formations);
    graph = encodeColumnJSON(look.graph);
  }
  connection.execute(
      "UPDATE \"projectLooks\" SET \"dataVersion\" = 1, \"editsFormations\" = ?, \"editsLookGraph\" = ?"
      " WHERE \"id\" = ?",
      formations, graph, id);
}

void ProjectLook_v0::upgradeAll(Connection& connection, const DataMigrationProgress& progress) {
  std::int64_t after = 0;
  while (true) {
    auto rows = Select<ProjectLook_v0>::all()
                    .where("\"id\" > ?", after)
                    .orderBy("\"id\"")
                    .limit(dataMigrations::kSliceSize)
                    .fetchAll(connection);
    if (rows.empty()) return;
    for (const auto& row : rows) {
      // Advanced before the row step, so that a row left at version 0 by a read error is not
      // fetched again.
      after = row.id;
      checkCancellation();
      try {
        row.upgrade(connection);
      } catch (const dataMigrations::UnreadableRow& error) {
        dataMigrations::reportMigrationError("ProjectLook_v0", row.id, error.description);
      }
      progress(1);
    }
  }
}

}  // namespace pelora

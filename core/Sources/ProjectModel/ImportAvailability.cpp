#include "ProjectModel/ImportAvailability.h"

#include "Database/Connection.h"
#include "Database/TableDefinition.h"

namespace pelora {

void createImportAvailabilityTables(Connection& connection, std::string_view schema) {
  // Qualified, so that the objects land beside the project tables when the
  // project is attached; SQLite stores the CREATE text without the schema.
  const std::string in = quoteIdentifier(schema) + ".";
  connection.execute("DROP VIEW IF EXISTS " + in + "unavailableImportItems");
  // Older builds kept these two; nothing creates them any more.
  connection.execute("DROP TABLE IF EXISTS " + in + "offlineImportItems");
  connection.execute("DROP TABLE IF EXISTS " + in + "offlineImportBatches");
  connection.execute("DROP TABLE IF EXISTS " + in + "offlineImportFolders");
  connection.execute("DROP TABLE IF EXISTS " + in + "missingImportItems");
  connection.execute("CREATE TABLE " + in +
                     "offlineImportFolders (\n"
                     "  importFolderId INTEGER NOT NULL PRIMARY KEY,\n"
                     "  volumeName TEXT NOT NULL,\n"
                     "  FOREIGN KEY (importFolderId) REFERENCES importFolders(id) ON DELETE CASCADE\n"
                     ")");
  connection.execute("CREATE TABLE " + in +
                     "missingImportItems (\n"
                     "  importItemId INTEGER NOT NULL PRIMARY KEY,\n"
                     "  FOREIGN KEY (importItemId) REFERENCES importItems(id) ON DELETE CASCADE\n"
                     ")");
  // An item of an offline folder is reported offline even when it is also
  // listed as missing; the NOT EXISTS keeps the two branches disjoint.
  connection.execute("CREATE VIEW " + in +
                     "unavailableImportItems AS\n"
                     "SELECT importItems.id AS importItemId, 1 AS isVolumeOffline, offlineImportFolders.volumeName\n"
                     "FROM importItems\n"
                     "JOIN offlineImportFolders ON offlineImportFolders.importFolderId = importItems.importFolderId\n"
                     "UNION ALL\n"
                     "SELECT missingImportItems.importItemId, 0, NULL\n"
                     "FROM missingImportItems\n"
                     "WHERE NOT EXISTS (\n"
                     "  SELECT 1 FROM importItems\n"
                     "  JOIN offlineImportFolders ON offlineImportFolders.importFolderId = importItems.importFolderId\n"
                     "  WHERE importItems.id = missingImportItems.importItemId\n"
                     ")");
}

UnavailableImportItemCounts::Value UnavailableImportItemCounts::fetch(Connection& connection) const {
  Value value;
  value.volumeOffline =
      connection.fetchOne<std::int64_t>("SELECT count(*) FROM \"unavailableImportItems\" WHERE \"isVolumeOffline\"")
          .value_or(0);
  value.fileMissing =
      connection
          .fetchOne<std::int64_t>("SELECT count(*) FROM \"unavailableImportItems\" WHERE NOT (\"isVolumeOffline\")")
          .value_or(0);
  return value;
}

}  // namespace pelora

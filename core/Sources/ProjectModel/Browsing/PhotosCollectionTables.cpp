/*
 * Builds the empty mirror tables for the photo library's collections and their assets in the given
 * schema. Existing tables are dropped first, so their rows are lost and have to be written again
 * by whoever fills the mirror.
 */
#include "ProjectModel/Browsing/PhotosCollectionTables.h"

#include <string>

#include "Database/Connection.h"
#include "Database/TableDefinition.h"

namespace pelora {

void createPhotosCollectionTables(Connection& connection, std::string_view schema) {
  const std::string in = quoteIdentifier(schema) + ".";
  // Memberships refer to collections, so they are dropped first and no row is left pointing at a
  // dropped table.
  connection.execute("DROP TABLE IF EXISTS " + in + "photosCollectionAssets");
  connection.execute("DROP TABLE IF EXISTS " + in + "photosCollections");
  connection.execute("CREATE TABLE " + in +
                     "photosCollections (\n"
                     "  localIdentifier TEXT NOT NULL PRIMARY KEY,\n"
                     "  parentLocalIdentifier TEXT,\n"
                     "  title TEXT NOT NULL,\n"
                     "  kind TEXT NOT NULL,\n"
                     "  position INTEGER NOT NULL,\n"
                     "  FOREIGN KEY (parentLocalIdentifier) REFERENCES photosCollections(localIdentifier)\n"
                     "    ON DELETE CASCADE\n"
                     ")");
  connection.execute("CREATE TABLE " + in +
                     "photosCollectionAssets (\n"
                     "  collectionLocalIdentifier TEXT NOT NULL,\n"
                     "  assetLocalIdentifier TEXT NOT NULL,\n"
                     "  PRIMARY KEY (collectionLocalIdentifier, assetLocalIdentifier),\n"
                     "  FOREIGN KEY (collectionLocalIdentifier) REFERENCES photosCollections(localIdentifier)\n"
                     "    ON DELETE CASCADE\n"
                     ")");
  // The primary key starts with the collection, so it cannot serve a search by asset alone; this
  // index does. The schema prefix belongs on the index name, as SQLite takes no prefix on the
  // table after ON.
  connection.execute("CREATE INDEX " + in +
                     "idx_photosCollectionAssets_asset\n"
                     "ON photosCollectionAssets(assetLocalIdentifier)");
}

}  // namespace pelora

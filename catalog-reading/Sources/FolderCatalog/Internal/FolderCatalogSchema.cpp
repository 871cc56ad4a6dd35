/*
 * Builds the catalog's tables and carries older databases forward. The constants hold the SQL
 * texts, and the lambdas in folderCatalogMigrator run them in dependency order: files needs roots,
 * photoFiles needs photos and files, and an index needs its table. Two steps also convert stored
 * rows, one filling capture times from metadata, the other turning root paths into URLs. The
 * capture times go through the same captureTimeText as later reads, so old and new rows hold text
 * of one form.
 */
#include "FolderCatalog/Internal/FolderCatalogSchema.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Coding/CodingErrors.h"
#include "Coding/Coding.h"
#include "Database/Connection.h"
#include "FolderCatalog/Internal/PhotoRebuild.h"
#include "ImageMetadata/ImageMetadata.h"
#include "Logging/Logger.h"
#include "RootedPaths/RootedPaths.h"

namespace pelora::folderindex {

namespace schema {

const char* const createRootsTable =
    "CREATE TABLE \"roots\" (\n"
    "  \"id\" INTEGER PRIMARY KEY,\n"
    "  \"url\" TEXT NOT NULL UNIQUE\n"
    ") STRICT";

// The captureTime column is absent here because the second migration adds it, on a new database
// too; naming it here as well would make that ALTER TABLE fail on a duplicate column. The UNIQUE
// pair lets a root id and a plain path name one row, which storeReadResults relies on for its
// updates.
const char* const createFilesTable =
    "CREATE TABLE \"files\" (\n"
    "  \"id\" INTEGER PRIMARY KEY,\n"
    "  \"rootId\" INTEGER NOT NULL REFERENCES \"roots\"(\"id\") ON DELETE CASCADE,\n"
    "  \"relativePath\" TEXT NOT NULL,\n"
    "  \"contentType\" TEXT NOT NULL,\n"
    "  \"size\" INTEGER NOT NULL,\n"
    "  \"modificationTime\" REAL NOT NULL,\n"
    "  \"metadata\" TEXT,\n"
    "  \"error\" TEXT,\n"
    "  \"scannerVersion\" INTEGER,\n"
    "  \"captureDay\" TEXT,\n"
    "  \"rating\" INTEGER,\n"
    "  UNIQUE (\"rootId\", \"relativePath\")\n"
    ") STRICT";

const char* const createFilesRootIdCaptureDayIndex =
    "CREATE INDEX \"files_rootId_captureDay\" ON \"files\" (\"rootId\", \"captureDay\")";

const char* const createPhotosTable =
    "CREATE TABLE \"photos\" (\n"
    "  \"id\" INTEGER PRIMARY KEY,\n"
    "  \"rootId\" INTEGER NOT NULL REFERENCES \"roots\"(\"id\") ON DELETE CASCADE,\n"
    "  \"folder\" TEXT NOT NULL,\n"
    "  \"path\" TEXT NOT NULL,\n"
    "  \"fileName\" TEXT NOT NULL,\n"
    "  \"captureTime\" TEXT\n"
    ") STRICT";

const char* const createPhotosRootIdFolderIndex =
    "CREATE INDEX \"photos_rootId_folder\" ON \"photos\" (\"rootId\", \"folder\")";

// The texts in the CHECK must match those of PhotoFileRole, so a new role needs a migration as
// well as an enum case. The cascades drop links along with their photo or file where the
// connection enforces foreign keys.
const char* const createPhotoFilesTable =
    "CREATE TABLE \"photoFiles\" (\n"
    "  \"photoId\" INTEGER NOT NULL REFERENCES \"photos\"(\"id\") ON DELETE CASCADE,\n"
    "  \"fileId\" INTEGER NOT NULL REFERENCES \"files\"(\"id\") ON DELETE CASCADE,\n"
    "  \"role\" TEXT NOT NULL CHECK (\"role\" IN ('image', 'imageSidecar', 'photoSidecar')),\n"
    "  \"imageIndex\" INTEGER\n"
    ") STRICT";

const char* const createPhotoFilesPhotoIdIndex =
    "CREATE INDEX \"photoFiles_photoId\" ON \"photoFiles\" (\"photoId\")";

const char* const createPhotoFilesFileIdIndex = "CREATE INDEX \"photoFiles_fileId\" ON \"photoFiles\" (\"fileId\")";

// The column has to allow NULL: rows already in the table get no value when it is added.
const char* const addFilesCaptureTimeColumn = "ALTER TABLE \"files\" ADD COLUMN \"captureTime\" TEXT";

}  // namespace schema

namespace {

// Files read before capture times were kept get theirs from the metadata
// they hold. A row whose stored metadata no longer decodes (written by
// another build, or damaged) is a cache row like any other: it is taken as
// having no metadata, so that one row cannot keep the index from opening.
void backfillCaptureTimes(Connection& connection) {
  // All rows are fetched before the first update, so no query is still walking the table while it
  // is being changed.
  const auto rows = connection.fetchAll<std::tuple<std::int64_t, std::optional<std::string>>>(
      "SELECT \"id\", \"metadata\" FROM \"files\"");
  for (const auto& [id, text] : rows) {
    if (!text) continue;
    std::optional<ImageMetadata> metadata;
    try {
      metadata = decodeJSON<ImageMetadata>(*text);
    } catch (const DecodingError& error) {
      Logger("FolderCatalog").error("File %lld keeps no capture time: its metadata does not decode (%s)",
                                static_cast<long long>(id), error.what());
      continue;
    }
    if (!metadata->captureDateTime) continue;
    connection.execute("UPDATE \"files\" SET \"captureTime\" = ? WHERE \"id\" = ?",
                       captureTimeText(*metadata->captureDateTime), id);
  }
}

// Takes each stored url as a plain file system path, so it must run exactly once: a second pass
// would treat finished URLs as paths.
void rewriteRootsAsFileURLs(Connection& connection) {
  const auto rows = connection.fetchAll<std::tuple<std::int64_t, std::string>>("SELECT \"id\", \"url\" FROM \"roots\"");
  for (const auto& [id, path] : rows) {
    connection.execute("UPDATE \"roots\" SET \"url\" = ? WHERE \"id\" = ?",
                       RootURL::fromFileSystemPath(path).rawValue(), id);
  }
}

}  // namespace

DatabaseMigrator folderCatalogMigrator(std::size_t count) {
  DatabaseMigrator migrator;
  const std::vector<std::pair<std::string_view, std::function<void(Connection&)>>> migrations = {
      {createRootsAndFiles,
       [](Connection& connection) {
         connection.execute(schema::createRootsTable);
         connection.execute(schema::createFilesTable);
         connection.execute(schema::createFilesRootIdCaptureDayIndex);
       }},
      {createPhotos,
       [](Connection& connection) {
         connection.execute(schema::createPhotosTable);
         connection.execute(schema::createPhotosRootIdFolderIndex);
         connection.execute(schema::createPhotoFilesTable);
         connection.execute(schema::createPhotoFilesPhotoIdIndex);
         connection.execute(schema::createPhotoFilesFileIdIndex);
         // Has to come before the backfill, which writes to this column. The photos table stays
         // empty here; reconcile finds no photos for a root and builds them on its next sync.
         connection.execute(schema::addFilesCaptureTimeColumn);
         backfillCaptureTimes(connection);
       }},
      {storeRootsAsFileURLs, rewriteRootsAsFileURLs},
  };
  // A count above the list's length registers all of it and 0 registers nothing. With 2, the roots
  // keep their plain paths, since the URL rewrite is left out.
  for (std::size_t i = 0; i < count && i < migrations.size(); ++i) {
    migrator.registerMigration(std::string(migrations[i].first), migrations[i].second);
  }
  return migrator;
}

}  // namespace pelora::folderindex

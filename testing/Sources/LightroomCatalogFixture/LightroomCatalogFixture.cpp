/*
 * Turns the in-memory description into a SQLite catalog file. Table and insert statements are
 * generated from the column descriptors of each lrcat record, so the values bound for a row must
 * follow the order of that record's tableColumns(). write() creates the schema and the rows in one
 * transaction, then adds the lock file, and may run a second transaction whose photos stay in the
 * write-ahead log. The addPhoto overloads only fill the vectors; nothing reaches the disk before
 * write().
 */
#include "LightroomCatalogFixture/LightroomCatalogFixture.h"

#include <fstream>
#include <stdexcept>
#include <tuple>
#include <type_traits>

#include "Database/Connection.h"
#include "Database/TableDefinition.h"
#include "LightroomCatalog/Internal/CatalogTables.h"

namespace pelora::testing {

namespace {

// The catalog's declaration of a record's table: INTEGER for the id and the
// links (integer fields), no declared type for the rest, as Lightroom
// Classic declares them.
template <class Record>
void createTableOf(Connection& connection) {
  std::string sql = "CREATE TABLE " + quoteIdentifier(Record::tableName) + " (";
  bool first = true;
  std::apply(
      [&](const auto&... descriptor) {
        (
            [&] {
              using D = std::decay_t<decltype(descriptor)>;
              // The flag puts a comma before each column but the first, so the list never ends in
              // one.
              if (!first) sql += ", ";
              first = false;
              sql += quoteIdentifier(descriptor.columnName);
              // The primary key test comes first because "INTEGER PRIMARY KEY" makes the column
              // SQLite's rowid alias; a plain INTEGER column would accept repeated ids.
              if (descriptor.isPrimaryKey) {
                sql += " INTEGER PRIMARY KEY";
              } else if constexpr (std::is_integral_v<typename D::ValueType>) {
                sql += " INTEGER";
              }
            }(),
            ...);
      },
      Record::tableColumns());
  connection.executeScript(sql + ")");
}

// Lists the columns and as many placeholders in the same pass, so the two counts agree. For
// columns a and b the statement ends in VALUES (?, ?).
template <class Record>
std::string insertStatementOf() {
  std::string columns, parameters;
  std::apply(
      [&](const auto&... descriptor) {
        ((columns += (columns.empty() ? "" : ", ") + quoteIdentifier(descriptor.columnName),
          parameters += parameters.empty() ? "?" : ", ?"),
         ...);
      },
      Record::tableColumns());
  return "INSERT INTO " + quoteIdentifier(Record::tableName) + " (" + columns + ") VALUES (" + parameters + ")";
}

// An absent link becomes an empty DatabaseValue, stored as NULL rather than as id 0.
DatabaseValue optionalInteger(const std::optional<std::int64_t>& value) {
  return value ? DatabaseValue(*value) : DatabaseValue();
}

// Shared by both transactions of write(), so photos in the log and photos in the catalog file get
// the same columns.
void insertPhoto(Connection& connection, const LightroomCatalogFixture::Photo& photo) {
  connection.execute(insertStatementOf<lrcat::AdobeImage>(),
                     StatementArguments{photo.id, photo.rootFile, optionalInteger(photo.masterImage),
                                        photo.captureTime, photo.rating, photo.pick, photo.colorLabels});
}

}  // namespace

// The ids set in `photo` are overwritten; its other fields are kept. The file row starts without
// sidecar extensions, so a test that needs them sets files.back() afterwards.
void LightroomCatalogFixture::addPhoto(std::int64_t id, std::int64_t folder, std::string baseName,
                                       std::string extension, Photo photo) {
  files.push_back({id, folder, std::move(baseName), std::move(extension), {}});
  photo.id = id;
  photo.rootFile = id;
  photos.push_back(std::move(photo));
}

void LightroomCatalogFixture::addPhoto(std::int64_t id, std::int64_t folder, std::string baseName,
                                       std::string extension) {
  addPhoto(id, folder, std::move(baseName), std::move(extension), Photo{});
}

std::shared_ptr<Connection> LightroomCatalogFixture::write(const std::filesystem::path& path) const {
  // Checked before opening, so a catalog already at the path is left untouched.
  if (std::filesystem::exists(path)) throw std::invalid_argument("the catalog file exists: " + path.string());
  std::shared_ptr<Connection> connection = Connection::open(path.string());
  // A single transaction spares SQLite a commit for every row.
  connection->inTransaction(TransactionKind::immediate, [&](Connection& c) {
    createTableOf<lrcat::AdobeImage>(c);
    createTableOf<lrcat::LibraryFile>(c);
    createTableOf<lrcat::LibraryFolder>(c);
    createTableOf<lrcat::LibraryRootFolder>(c);
    createTableOf<lrcat::LibraryCollection>(c);
    createTableOf<lrcat::LibraryCollectionImage>(c);
    // The indexes of a real catalog that these columns take part in.
    c.executeScript(
        "CREATE INDEX index_Adobe_images_rootFile ON Adobe_images(rootFile);"
        "CREATE INDEX index_Adobe_images_masterImage ON Adobe_images(masterImage);"
        "CREATE INDEX index_Adobe_images_captureTime ON Adobe_images(captureTime);"
        "CREATE INDEX index_AgLibraryFile_folder ON AgLibraryFile(folder);"
        "CREATE UNIQUE INDEX index_AgLibraryFolder_rootFolderAndPath ON AgLibraryFolder(rootFolder, pathFromRoot);"
        "CREATE INDEX index_AgLibraryCollection_parentAndName ON AgLibraryCollection(parent, name);"
        "CREATE INDEX index_AgLibraryCollectionImage_collection ON AgLibraryCollectionImage(collection);"
        "CREATE INDEX index_AgLibraryCollectionImage_imageCollection ON AgLibraryCollectionImage(image, collection);");
    // The tables declare no foreign keys, so a link to a missing row is stored as given, and the
    // order of these loops is not a constraint.
    for (const auto& root : roots) {
      c.execute(insertStatementOf<lrcat::LibraryRootFolder>(), root.id, root.name, root.absolutePath);
    }
    // The unique index rejects a second folder with the same root and path, for example two rows
    // of root 1 with "2021/06/".
    for (const auto& folder : folders) {
      c.execute(insertStatementOf<lrcat::LibraryFolder>(), folder.id, folder.rootFolder, folder.pathFromRoot);
    }
    for (const auto& file : files) {
      c.execute(insertStatementOf<lrcat::LibraryFile>(),
                StatementArguments{file.id, file.folder, file.baseName, file.extension, file.sidecarExtensions});
    }
    for (const auto& photo : photos) insertPhoto(c, photo);
    for (const auto& collection : collections) {
      c.execute(insertStatementOf<lrcat::LibraryCollection>(),
                StatementArguments{collection.id, optionalInteger(collection.parent), collection.name,
                                   collection.creationId, collection.systemOnly});
    }
    for (const auto& membership : memberships) {
      c.execute(insertStatementOf<lrcat::LibraryCollectionImage>(), membership.id, membership.collection,
                membership.image);
    }
  });
  // The suffix is appended to the whole name: "a.lrcat" gets "a.lrcat.lock". An empty text still
  // creates the file, since only the optional is tested. The stream is a temporary, so it is
  // flushed and closed at the end of this statement.
  if (lockFile) std::ofstream(std::filesystem::path(path.string() + ".lock"), std::ios::binary) << *lockFile;
  if (photosInWriteAheadLog.empty()) return nullptr;
  // No checkpoint runs while the writer is open, so the photos stay in the
  // log; closing the writer would fold them in and delete it.
  connection->execute("PRAGMA journal_mode = WAL");
  // By default SQLite checkpoints once a commit leaves 1000 pages or more in the log, which a long
  // photo list could reach.
  connection->execute("PRAGMA wal_autocheckpoint = 0");
  // Only photo rows are added here: the file each one names through rootFile must already be in
  // `files`.
  connection->inTransaction(TransactionKind::immediate, [&](Connection& c) {
    for (const auto& photo : photosInWriteAheadLog) insertPhoto(c, photo);
  });
  return connection;
}

// Removes a single leading slash: "/opt/app" with process 42 gives "opt/app", a line break, "42"
// and a final line break. The empty check guards front().
std::string LightroomCatalogFixture::lockText(const std::string& executablePath, long processId) {
  std::string path = executablePath;
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  return path + "\n" + std::to_string(processId) + "\n";
}

}  // namespace pelora::testing

// A project database with photos described field by field, for the tests of
// the browsing model: ratings, capture times, camera facts, folders, groups,
// import batches and Photos assets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DatabaseTables/SQLFragment.h"
#include "ProjectDatabaseTest.h"

namespace pelora {

// Describes one photo for addPhoto. The fields have defaults, so a test names only those it is
// about, and an absent optional is stored as NULL or left out of the metadata.
struct PhotoSpec {
  std::int64_t rating = 0;
  std::optional<std::string> dateTime;  // "2024-05-03 10:00:00.000"
  std::optional<std::string> fileName;
  std::optional<std::string> make, model, lens;
  std::string contentType = "public.jpeg";
  std::optional<std::int64_t> folder;  // an importFolders id
  std::optional<std::string> relativeUrl;
  std::optional<std::string> asset;  // a Photos asset identifier
  std::optional<std::int64_t> batch;  // a new plain batch when absent
  // Ids from addGroup; the groups have to exist before the photo is added.
  std::vector<std::int64_t> groups;
};

// The helpers write project id 1 literally and so depend on the project inserted by the
// constructor. They answer row ids, which tests feed into a PhotoSpec.
class BrowsingDatabase : public ProjectDatabaseTest {
 protected:
  BrowsingDatabase() {
    insertProject();
    // The working set of a window, as each opening creates it.
    connection->execute(
        "CREATE TABLE itemSet (projectItemId INTEGER NOT NULL PRIMARY KEY REFERENCES projectItems(id), "
        "position INTEGER NOT NULL UNIQUE, groupKey TEXT)");
  }

  // The two kinds differ only in the request JSON. The watched form names folder 1 whatever
  // folders the test has added.
  std::int64_t addBatch(bool watchedFolder = false) {
    connection->execute("INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', ?)",
                        std::string(watchedFolder ? R"({"watchedFolder":{"_0":{"folder":1}}})" : R"({"files":{}})"));
    return connection->lastInsertedRowID();
  }
  // Stores the raw value of a RootURL and not the bare path, so that it compares equal to roots
  // built the same way.
  std::int64_t addFolder(const std::string& path) {
    connection->execute("INSERT INTO importFolders (projectId, rootUrl) VALUES (1, ?)",
                        RootURL::fromFileSystemPath(path).rawValue());
    return connection->lastInsertedRowID();
  }
  std::int64_t addGroup(const std::string& name) {
    connection->execute("INSERT INTO projectGroups (projectId, name) VALUES (1, ?)", name);
    return connection->lastInsertedRowID();
  }

  // Answers the project item id.
  std::int64_t addPhoto(const PhotoSpec& spec = {}) {
    // The import item refers to its batch, so the batch comes first. Photos without one given each
    // get a batch of their own.
    std::int64_t batch = spec.batch ? *spec.batch : addBatch();
    std::string metadata = R"({"imageMetadata":{)";
    // Values are inserted without escaping and must therefore hold no quotes or backslashes. An
    // open brace at the end marks the first member, which takes no comma: a make alone gives
    // {"imageMetadata":{"cameraMake":"Canon"}}.
    auto member = [&](const char* key, const std::optional<std::string>& value) {
      if (!value) return;
      if (metadata.back() != '{') metadata += ",";
      metadata += "\"" + std::string(key) + "\":\"" + *value + "\"";
    };
    member("cameraMake", spec.make);
    member("cameraModel", spec.model);
    member("lensModel", spec.lens);
    metadata += "}}";
    connection->execute(
        "INSERT INTO importItems (importBatchId, contentType, extractedMetadata, originalDateTime, originalFileName, "
        "importFolderId, relativeUrl, assetLocalIdentifier) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        batch, spec.contentType, metadata, spec.dateTime, spec.fileName, spec.folder, spec.relativeUrl, spec.asset);
    // The row id belongs to the latest insert, so it must be saved before the next one.
    std::int64_t item = connection->lastInsertedRowID();
    connection->execute("INSERT INTO projectItems (projectId, rating) VALUES (1, ?)", spec.rating);
    std::int64_t photo = connection->lastInsertedRowID();
    connection->execute("INSERT INTO projectImages (importItemId, projectItemId) VALUES (?, ?)", item, photo);
    // Item and image refer to each other, so the item is inserted without its primary image and
    // completed once the image has an id.
    connection->execute("UPDATE projectItems SET primaryImageId = ? WHERE id = ?", connection->lastInsertedRowID(),
                        photo);
    for (std::int64_t group : spec.groups)
      connection->execute("INSERT INTO projectGroupsItems (projectGroupId, projectItemId) VALUES (?, ?)", group,
                          photo);
    return photo;
  }

  std::vector<std::int64_t> ids(const SQLFragment& statement) { return fetchAll<std::int64_t>(*connection, statement); }
  // The statement must return a row, as a COUNT does, because the result is dereferenced
  // unchecked.
  std::int64_t count(const SQLFragment& statement) { return *fetchOne<std::int64_t>(*connection, statement); }
  // In order of id, which is the order in which the photos were added.
  std::vector<std::int64_t> ratings() {
    return connection->fetchAll<std::int64_t>("SELECT rating FROM projectItems ORDER BY id");
  }
};

}  // namespace pelora

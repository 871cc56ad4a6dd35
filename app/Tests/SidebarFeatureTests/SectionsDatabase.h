// A prepared project database (project 1) with helpers that add import
// batches, import items carrying camera, lens, day and type facts, and
// photos made of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Database/Connection.h"
#include "Database/Database.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"

namespace pelora::testing {

// An empty optional means that the item lacks the fact: make, model and lens are then left out of
// the metadata, and the date is bound without a value.
struct ItemFacts {
  std::optional<std::string> make, model, lens;
  std::optional<std::string> dateTime;  // "2024-05-17 10:00:00.000"
  std::string contentType = "public.jpeg";
};

class SectionsDatabase {
 public:
  // The database member is declared last but has its own initializer, so it is already open when
  // this body runs.
  SectionsDatabase() { sql("INSERT INTO projects (id, name) VALUES (1, 'Trip')"); }

  void sql(const std::string& script) const {
    database.write([&](Connection& c) { c.executeScript(script); });
  }
  // A batch counts as coming from a watched folder by what its request JSON holds; an ordinary one
  // has an empty object.
  std::int64_t batch(bool watchedFolder = false) const {
    return database.write([&](Connection& c) {
      c.execute("INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', ?)",
                std::string(watchedFolder ? R"({"watchedFolder":{"folder":"file:///w/"}})" : "{}"));
      return c.lastInsertedRowID();
    });
  }
  // Camera and lens go into the metadata JSON, type and date into columns of their own.
  std::int64_t item(std::int64_t batchId, const ItemFacts& facts = {}) const {
    std::string metadata = "{\"imageMetadata\":{";
    bool first = true;
    auto add = [&](const char* key, const std::optional<std::string>& value) {
      if (!value) return;
      // The comma goes before every key but the first. A make of X and a lens of Y give
      // {"imageMetadata":{"cameraMake":"X","lensModel":"Y"}}. Values are inserted as they are, so
      // facts should be plain text without quotes or backslashes.
      metadata += std::string(first ? "" : ",") + "\"" + key + "\":\"" + *value + "\"";
      first = false;
    };
    add("cameraMake", facts.make);
    add("cameraModel", facts.model);
    add("lensModel", facts.lens);
    metadata += "}}";
    return database.write([&](Connection& c) {
      c.execute("INSERT INTO importItems (importBatchId, contentType, extractedMetadata, originalDateTime) "
                "VALUES (?, ?, ?, ?)",
                batchId, facts.contentType, metadata, facts.dateTime);
      return c.lastInsertedRowID();
    });
  }
  // A photo of these import items; the first is its primary image.
  std::int64_t photo(const std::vector<std::int64_t>& items, std::int64_t rating = 0) const {
    // Photo, images and primary image are written in one go, so no reader sees a photo halfway
    // made.
    return database.write([&](Connection& c) {
      c.execute("INSERT INTO projectItems (projectId, rating) VALUES (1, ?)", rating);
      // Kept before the loop, because each image inserted there changes the last inserted row id.
      const auto photo = c.lastInsertedRowID();
      for (std::size_t i = 0; i < items.size(); ++i) {
        c.execute("INSERT INTO projectImages (importItemId, projectItemId) VALUES (?, ?)", items[i], photo);
        // Here the last inserted id is that of the image just added. With an empty list this is
        // not reached and the photo has no primary image.
        if (i == 0) c.execute("UPDATE projectItems SET primaryImageId = ? WHERE id = ?", c.lastInsertedRowID(), photo);
      }
      return photo;
    });
  }
  std::int64_t photo(std::int64_t batchId, const ItemFacts& facts = {}, std::int64_t rating = 0) const {
    // The item is committed by a write of its own before the photo's write starts. Naming the
    // vector type selects the overload above.
    return photo(std::vector<std::int64_t>{item(batchId, facts)}, rating);
  }
  // Takes any request with a fetch that accepts a connection, so tests can run a section's request
  // without a store.
  template <class Request>
  auto fetch(const Request& request) const {
    return database.read([&](Connection& c) { return request.fetch(c); });
  }

  Database database = openProjectFixtureDatabase();
};

}  // namespace pelora::testing

// A project database in memory, migrated, with the functions and triggers of
// a project connection, for the table tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Database/Connection.h"
#include "ProjectModel/Schema.h"
#include "ProjectModel/Tables/CompiledRecords.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"

namespace pelora {

class ProjectDatabaseTest : public ::testing::Test {
 protected:
  ProjectDatabaseTest() : connection(Connection::open(":memory:")) {
    testing::prepareProjectFixtureConnection(*connection);
  }

  void insertProject() { connection->execute("INSERT INTO projects (id, name) VALUES (1, 'Test')"); }

  // A batch of the project, an item of it, a photo and its image.
  struct Photo {
    std::int64_t batch, item, projectItem, image;
  };
  Photo insertPhoto() {
    Photo photo{};
    photo.batch = insert(*connection, ImportBatch::Draft{.projectId = 1});
    photo.item = insert(*connection, ImportItem::Draft{.importBatchId = photo.batch,
                                                       .contentType = ContentType("public.jpeg")});
    photo.projectItem = insert(*connection, ProjectItem::Draft{.projectId = 1});
    photo.image = insert(*connection, ProjectImage::Draft{.importItemId = photo.item, .projectItemId = photo.projectItem});
    connection->execute("UPDATE projectItems SET primaryImageId = ? WHERE id = ?", photo.image, photo.projectItem);
    return photo;
  }

  // The stored form of one column of one row: "type:quoted value".
  std::string stored(const std::string& table, const std::string& column, std::int64_t rowid) {
    return *connection->fetchOne<std::string>("SELECT typeof(\"" + column + "\") || ':' || quote(\"" + column +
                                                  "\") FROM \"" + table + "\" WHERE rowid = ?",
                                              rowid);
  }

  std::unique_ptr<Connection> connection;
};

}  // namespace pelora

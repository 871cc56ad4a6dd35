/*
 * Fills a project database with photos whose ratings and group memberships follow from the photo's
 * index alone, so the same shape gives the same rows. Ids are the index plus one, for photos and
 * groups alike. Photos are seeded before groups, because the membership rows refer to photo ids.
 */
#include "SidebarSectionsFixture/SidebarSectionsFixture.h"

#include <string>

#include "Database/Connection.h"
#include "ProjectModel/Samples/SampleRecords.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"

namespace pelora::testing {

std::int64_t sidebarSectionsRating(const SidebarSectionsShape& shape, std::int64_t index) {
  // Rejection wins over the rating cycle: with rejectedEvery 10, index 20 gives -1, while index 11
  // gives 5.
  if (shape.rejectedEvery > 0 && index % shape.rejectedEvery == 0) return -1;
  return index % 6;
}

std::int64_t sidebarSectionsGroupOf(const SidebarSectionsShape& shape, std::int64_t index, std::int64_t membership) {
  // Memberships step through the groups by a fixed stride from the photo's
  // first group, so a photo's groups are distinct while membership < groups.
  const std::int64_t stride = shape.groupsPerPhoto > 0 ? shape.groups / shape.groupsPerPhoto : 1;
  // With 12 groups and 3 per photo the stride is 4, so index 10 lands in groups 10, 2 and 6. The
  // group count must not be zero here.
  return (index + membership * (stride > 0 ? stride : 1)) % shape.groups;
}

void seedSidebarSectionsPhotos(Connection& connection, const SidebarSectionsShape& shape) {
  auto& c = connection;
  c.execute("INSERT INTO projects (id, name) VALUES (1, 'Sidebar Sections')");
  c.execute("INSERT INTO imports (id, projectId, status, request) VALUES (1, 1, 'completed', '{}')");
  insert(c, ImportFolderSamples::sample(1, 1, "file:///data/Photos/"));
  for (std::int64_t i = 0; i < shape.photos; ++i) {
    const std::string relative = std::to_string(2000 + i % 25) + "/IMG_" + std::to_string(10000 + i) + ".CR3";
    // lastInsertedRowID below reads this row's id, so no other insert may come between. Index 27
    // is stored as 2002/IMG_10027.CR3.
    c.execute("INSERT INTO importItems (importBatchId, importFolderId, relativeUrl, contentType) "
              "VALUES (1, 1, ?, 'public.camera-raw-image')",
              relative);
    // Photo and image share the photo's id.
    ProjectItemSamples::insertWithImage(c, i + 1, i + 1, 1, c.lastInsertedRowID(),
                                        *xmpRatingFromRawValue(sidebarSectionsRating(shape, i)));
  }
}

void seedSidebarSectionsGroups(Connection& connection, const SidebarSectionsShape& shape) {
  auto& c = connection;
  for (std::int64_t g = 0; g < shape.groups; ++g)
    c.execute("INSERT INTO projectGroups (id, projectId, name, position) VALUES (?, 1, ?, ?)", g + 1,
              "Group " + std::to_string(g + 1), g);
  if (shape.groups > 0) c.execute("UPDATE projectGroups SET isTargetGroup = 1 WHERE id = 1");
  if (shape.groups == 0) return;
  // The bound on shape.groups stops a photo from joining a group twice: with 4 groups and 6 per
  // photo, the stride falls back to 1 and four rows are written.
  for (std::int64_t i = 0; i < shape.photos; ++i)
    for (std::int64_t m = 0; m < shape.groupsPerPhoto && m < shape.groups; ++m)
      c.execute("INSERT INTO projectGroupsItems (projectGroupId, projectItemId) VALUES (?, ?)",
                sidebarSectionsGroupOf(shape, i, m) + 1, i + 1);
}

void seedSidebarSectionsProject(Connection& connection, const SidebarSectionsShape& shape) {
  connection.inTransaction(TransactionKind::immediate, [&](Connection& t) {
    seedSidebarSectionsPhotos(t, shape);
    seedSidebarSectionsGroups(t, shape);
  });
}

std::unique_ptr<Connection> makeSidebarSectionsProject(const SidebarSectionsShape& shape) {
  auto c = Connection::open(":memory:");
  // The schema must exist before seeding, and this call runs its own transaction, so it stays
  // outside the seeding one.
  prepareProjectFixtureConnection(*c);
  seedSidebarSectionsProject(*c, shape);
  return c;
}

}  // namespace pelora::testing

/*
 * Checks the sample imports that fill a project database for previews: how many rows each list
 * gives, how their ids line up, where the folders lie, and that a failed seeding leaves nothing
 * behind. The first two tests call the prepare functions, which return a filled database, and
 * query it directly. The last seeds a database of its own, after planting a trigger that makes one
 * insert fail.
 */
#include <gtest/gtest.h>

#include <string>

#include "Database/Connection.h"
#include "RootedPaths/RootedPathsDatabase.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"
#include "SidebarFeature/FolderTree.h"
#include "SidebarFeature/Samples/SeededImport.h"
#include "VolumeClient/VolumeClient.h"
#include "XDGDirectories/XDGDirectories.h"

namespace pelora {
namespace {

// The fallback of -1 can't be mistaken for a real count, so a query without a result fails its
// comparison even where 0 is expected.
std::int64_t count(const Database& database, const std::string& sql) {
  return database.read([&](Connection& c) { return c.fetchOne<std::int64_t>(sql).value_or(-1); });
}

// Both sample lists go through the same queries, with only the expected numbers differing.
TEST(SeededImport, TheListsGiveTheirPhotosBatchesAndFoldersWithCoincidingIds) {
  struct Case {
    const char* name;
    Database (*prepare)(DependencyValues&);
    std::int64_t photos, batches, folders;
  };
  const std::vector<Case> cases = {
      {"basic", &prepareSeededFoldersPreview, 7, 3, 3},
      {"extended", &prepareSeededFoldersWithVolumesPreview, 13, 5, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so what one prepare function sets in the values does not carry
    // over to the next.
    DependencyValues values = DependencyValues::current();
    const Database database = c.prepare(values);
    EXPECT_EQ(count(database, "SELECT count(*) FROM projects WHERE id = 1 AND name = 'Folders'"), 1);
    EXPECT_EQ(count(database, "SELECT count(*) FROM projectItems"), c.photos);
    EXPECT_EQ(count(database, "SELECT count(*) FROM imports WHERE projectId = 1"), c.batches);
    EXPECT_EQ(count(database, "SELECT count(*) FROM importFolders WHERE projectId = 1"), c.folders);
    // Photo n has image n, whose import item is n, and is its primary image.
    EXPECT_EQ(count(database, R"(SELECT count(*) FROM projectItems p
                                 JOIN projectImages m ON m.id = p.id AND m.projectItemId = p.id
                                 JOIN importItems i ON i.id = m.importItemId
                                 WHERE p.primaryImageId = p.id AND p.id BETWEEN 1 AND )" +
                                  std::to_string(c.photos)),
              c.photos);
    // Equal to the number of photos, so each import item must have this type, whatever its file is
    // called; the stored path checked in the next test ends in .raf.
    EXPECT_EQ(count(database, "SELECT count(*) FROM importItems WHERE contentType = 'public.jpeg'"), c.photos);
  }
}

TEST(SeededImport, RootsLieInTheHomeFolderAndOnMountedVolumes) {
  DependencyValues values = DependencyValues::current();
  const Database database = prepareSeededFoldersWithVolumesPreview(values);
  // Ordered by id, so the list follows the order in which the folders were seeded and can be
  // compared as a whole.
  const auto roots = database.read(
      [](Connection& c) { return c.fetchAll<RootURL>("SELECT rootUrl FROM importFolders ORDER BY id"); });
  // Home folder and user name are looked up rather than written out, so the expected roots fit
  // whichever account runs the test.
  const std::string home = xdg::homeDirectory();
  const std::string media = "/media/" + VolumeClient::currentUserName();
  const std::vector<RootURL> expected = {
      RootURL::fromFileSystemPath(home + "/Pictures/Photography"),
      RootURL::fromFileSystemPath(home + "/Pictures/Photography/2026/03-30 GFX 100RF"),
      RootURL::fromFileSystemPath(home + "/Downloads"),
      RootURL::fromFileSystemPath(media + "/SD Card/DCIM"),
      RootURL::fromFileSystemPath(media + "/Archive/2026/Japan"),
  };
  EXPECT_EQ(roots, expected);
  // The folder tree files them under the two volumes.
  EXPECT_EQ(FolderTree::Domain::of(roots[3]).kind, FolderTree::Kind::volume);
  // The name is the path component right after the user's media folder: SD Card for a root ending
  // in SD Card/DCIM, and Archive for one two levels deeper.
  EXPECT_EQ(FolderTree::Domain::of(roots[3]).name, "SD Card");
  EXPECT_EQ(FolderTree::Domain::of(roots[4]).name, "Archive");
  // A file is stored below its root, the running number across seeds.
  EXPECT_EQ(database.read([](Connection& c) {
              // The path is relative to the item's import folder, so it begins with the subfolder
              // and repeats nothing of the root.
              return c.fetchOne<std::string>("SELECT relativeUrl FROM importItems WHERE id = 9");
            }),
            "100FUJI/DSCF1002.raf");
}

// Seeding reports its failure by throwing, and the tables must then be as empty as before the
// call.
TEST(SeededImport, AFailingInsertRollsTheWholeWriteBack) {
  const Database database = testing::openProjectFixtureDatabase();
  database.write([](Connection& c) {
    // The basic list has seven photos, so refusing image 5 stops the seeding midway, with earlier
    // rows already inserted. A failure on the first insert would not show that those are rolled
    // back.
    c.execute("CREATE TEMP TRIGGER refuseFifth BEFORE INSERT ON projectImages WHEN NEW.id = 5 "
              "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  });
  EXPECT_THROW(SeededImport::seed(SeededImport::basic(), database), std::exception);
  // Covers the tables written ahead of the failing insert as well, down to the project itself, so
  // a separate commit for any of them would show up as a count above 0.
  for (const char* table : {"projects", "imports", "importFolders", "importItems", "projectItems", "projectImages"})
    EXPECT_EQ(count(database, std::string("SELECT count(*) FROM ") + table), 0) << table;
}

}  // namespace
}  // namespace pelora

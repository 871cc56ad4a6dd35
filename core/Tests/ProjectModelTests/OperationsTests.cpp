/*
 * Runs single operations of the project model against a database that holds one project, and reads
 * the rows back to see what was written, replaced or left alone. Bookmarks and lookup table
 * imports work on real files, so the fixture has a temporary folder to write them into. The tests
 * cover finding or inserting import folders, storing lookup table files under their names, placing
 * a look between its neighbours, checking the selected group and counting outstanding data
 * migrations. Within a test, later steps work on the rows that earlier ones left.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ProjectDatabaseTest.h"
#include "ProjectModel/Browsing/ProjectInvariant.h"
#include "ProjectModel/DataMigrations/DataMigrations.h"
#include "TestSupport/TestSupport.h"
#include "URL/FileError.h"
#include "URL/URL.h"

namespace pelora {
namespace {

class Operations : public ProjectDatabaseTest {
 protected:
  Operations() { insertProject(); }

  // Binary mode keeps the bytes exactly as given, which matters where stored file data is
  // compared. The stream is a temporary that closes at the end of its statement, so the file is
  // complete before its URL is returned.
  URL writeFile(const std::string& relativePath, const std::string& contents) {
    auto path = folder.path() / relativePath;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
    return URL::fileURL(path.string(), false);
  }
  // SQLite's running count of rows changed on this connection. It rises even when an update stores
  // the values already there, which comparing the row before and after would not reveal.
  std::int64_t totalChanges() { return *connection->fetchOne<std::int64_t>("SELECT total_changes()"); }

  testing::TemporaryDirectory folder;
};

// Project and root URL decide which row is meant: all four calls return the same id, and one row
// exists at the end.
TEST_F(Operations, FindingOrInsertingAnImportFolder) {
  auto root = RootURL::fromFileSystemPath(folder.path().string());
  BookmarkedURL first(root.url());
  auto id = ImportFolder::findOrInsert(*connection, root, 1, first, FolderWatch::active);
  EXPECT_EQ(findByKey<ImportFolder>(*connection, id),
            (ImportFolder{.id = id, .projectId = 1, .rootUrl = root, .bookmark = first, .watch = FolderWatch::active}));

  // Neither bookmark nor watch state: the existing row is not written.
  auto before = totalChanges();
  EXPECT_EQ(ImportFolder::findOrInsert(*connection, root, 1), id);
  EXPECT_EQ(totalChanges(), before);

  // Given values replace the stored ones; absent ones leave them.
  auto inner = writeFile("inner/a.txt", "a");
  // Points at a different folder than the root, so the replaced bookmark can be told from the
  // first one. The text file above is written just to create that folder.
  BookmarkedURL second(URL::fileURL((folder.path() / "inner").string(), true));
  EXPECT_EQ(ImportFolder::findOrInsert(*connection, root, 1, second), id);
  auto stored = *findByKey<ImportFolder>(*connection, id);
  EXPECT_EQ(stored.bookmark, second);
  EXPECT_EQ(stored.watch, FolderWatch::active);
  EXPECT_EQ(ImportFolder::findOrInsert(*connection, root, 1, std::nullopt, FolderWatch::paused), id);
  EXPECT_EQ(findByKey<ImportFolder>(*connection, id)->watch, FolderWatch::paused);
  EXPECT_EQ(findByKey<ImportFolder>(*connection, id)->bookmark, second);
  EXPECT_EQ(Select<ImportFolder>::all().fetchCount(*connection), 1);
}

TEST_F(Operations, StoringALookupTableFile) {
  auto a = writeFile("a/Film.cube", "TITLE \"Film\"\nLUT_3D_SIZE 2\n");
  // The cube is handed in, not parsed from the file: the text above has no table entries, yet the
  // stored record returns this cube.
  ParsedColorCube cube{"Film", Data{1, 2, 3}, 2};
  auto first = upsertImportedLUT(*connection, a, cube);
  EXPECT_EQ(first.key, "Film.cube");
  EXPECT_EQ(first.name, "Film");
  EXPECT_EQ(first.sourceData, Data("TITLE \"Film\"\nLUT_3D_SIZE 2\n"));
  EXPECT_EQ(first.sourceContentType, ContentType(cubeContentType()));
  EXPECT_EQ(first.parsedColorCube(), cube);
  ASSERT_TRUE(first.sourceURL);
  EXPECT_EQ(first.sourceURL->currentUrl().path(), a.path());
  EXPECT_EQ(findByKey<ImportedLUT>(*connection, first.id), first);

  // A file of the same name from another folder replaces the row, keeping its id.
  auto b = writeFile("b/Film.cube", "other");
  // Without a parsed cube the title and table of the earlier file are cleared. If they stayed,
  // they would describe bytes that the row no longer holds.
  auto second = upsertImportedLUT(*connection, b, std::nullopt);
  EXPECT_EQ(second.id, first.id);
  EXPECT_EQ(second.sourceData, Data("other"));
  EXPECT_EQ(second.cubeTitle, std::nullopt);
  EXPECT_EQ(second.cubeData, std::nullopt);
  EXPECT_EQ(second.sourceURL->currentUrl().path(), b.path());
  EXPECT_EQ(Select<ImportedLUT>::all().fetchCount(*connection), 1);

  // The lookup goes by the last path component alone, so neither the folder nor the file has to
  // exist.
  EXPECT_EQ(findImportedLUT(*connection, URL::fileURL("/elsewhere/Film.cube", false)), second);
  EXPECT_EQ(findImportedLUT(*connection, URL::fileURL("/elsewhere/Other.cube", false)), std::nullopt);

  // A file that cannot be bookmarked writes nothing.
  EXPECT_THROW(upsertImportedLUT(*connection, URL::fileURL((folder.path() / "missing.cube").string(), false), cube),
               FileError);
  EXPECT_EQ(Select<ImportedLUT>::all().fetchCount(*connection), 1);
}

// A file name that is not UTF-8 is the row's key as it stands: the stored row,
// the returned record, a lookup by the file and the record written back agree.
TEST_F(Operations, StoringALookupTableFileWhoseNameIsNotUTF8) {
  // 0xE9 and 0xE8 each open a multi-byte sequence in UTF-8, but a space and an `m` follow, which
  // cannot continue one. Neither of these is a hex digit, so they also end the escapes in the
  // literal.
  auto url = writeFile("luts/Caf\xE9 cr\xE8me.cube", "cube");
  auto stored = upsertImportedLUT(*connection, url, std::nullopt);
  EXPECT_EQ(stored.key, "Caf\xE9 cr\xE8me.cube");
  EXPECT_EQ(stored.name, "Caf\xE9 cr\xE8me");
  EXPECT_EQ(findByKey<ImportedLUT>(*connection, stored.id), stored);
  EXPECT_EQ(findImportedLUT(*connection, url), stored);
  update(*connection, stored);
  EXPECT_EQ(findImportedLUT(*connection, url), stored);
  // The odd bytes have to survive JSON as well; a replacement character in their place would make
  // the records differ.
  EXPECT_EQ(decodeJSON<ImportedLUT>(encodeJSON(stored)), stored);
  EXPECT_EQ(upsertImportedLUT(*connection, url, std::nullopt).id, stored.id);
  EXPECT_EQ(Select<ImportedLUT>::all().fetchCount(*connection), 1);
}

// The new position is the middle between the two neighbours' stored positions, or one step beyond
// the only neighbour, or 1 when there is none.
TEST_F(Operations, RepositioningALook) {
  auto look = [&](double position) {
    return insert(*connection, ProjectLook::Draft{.projectId = 1, .position = position});
  };
  auto a = look(1), b = look(2), c = look(4);
  // Starts with a shortcut so that the first move can be seen to clear it.
  auto moving = insert(*connection, ProjectLook::Draft{.projectId = 1, .position = 9, .shortcut = LookShortcut::one});
  struct Case {
    // A place within `ids`: the neighbours are `ids[index - 1]` and `ids[index]`, so 0 has none
    // before it and `ids.size()` none after it.
    std::size_t index;
    std::vector<std::int64_t> ids;
    double expected;
  };
  // In the last case index 3 counts the moving look itself, so the neighbours are b at 2 and c at
  // 4, which gives 3.
  const Case cases[] = {
      {1, {a, b, c}, 1.5},          // between a and b
      {3, {a, b, c}, 5},            // at the end: after c
      {0, {a, b, c}, 0},            // at the start: before a
      {0, {}, 1},                   // no neighbours
      {1, {a, 999}, 2},             // a neighbour without a row counts as none
      {3, {a, moving, b, c}, 3},    // the moving look is in the list
  };
  // Here `c` is the case and hides the look id of the same name. The cases share one row, but the
  // position left by the previous case does not enter the next result.
  for (const auto& c : cases) {
    ProjectLook::reposition(*connection, moving, c.index, c.ids);
    auto stored = *findByKey<ProjectLook>(*connection, moving);
    EXPECT_EQ(stored.position, c.expected) << c.index;
    EXPECT_EQ(stored.shortcut, std::nullopt);
  }
  // A neighbour whose position is null is an error, unlike a neighbour without a row. The call
  // throws before writing, so the position 3 from the last case remains.
  connection->execute("UPDATE projectLooks SET position = NULL WHERE id = ?", b);
  EXPECT_THROW(ProjectLook::reposition(*connection, moving, 1, {a, b}), RowDecodingError);
  EXPECT_EQ(findByKey<ProjectLook>(*connection, moving)->position, 3);
}

TEST_F(Operations, TheSelectedGroupMustExist) {
  auto project = *Project::current().fetchOne(*connection);
  EXPECT_TRUE(violatingIds(ProjectInvariant::selectedGroupExists, *connection).empty());
  auto group = insert(*connection, ProjectGroup::Draft{.projectId = 1, .name = "Picks"});
  project.navConfig.sidebarItemId = SidebarItemID::group(group);
  update(*connection, project);
  EXPECT_TRUE(selectedGroupViolatingIds(*connection).empty());
  // Deletes the group without any upkeep of the selection, so the project still names it and the
  // check reports the missing group's id.
  deleteByKey<ProjectGroup>(*connection, group);
  EXPECT_EQ(selectedGroupViolatingIds(*connection), std::vector<std::int64_t>{group});
  project.navConfig.sidebarItemId = SidebarItemID::allPhotos();
  update(*connection, project);
  EXPECT_TRUE(selectedGroupViolatingIds(*connection).empty());
  // Without a project there is no selection to check, which counts as no violation rather than a
  // failure.
  connection->execute("DELETE FROM projects");
  EXPECT_TRUE(selectedGroupViolatingIds(*connection).empty());
}

TEST_F(Operations, CountingRowsBelowTheCurrentDataVersion) {
  // A SQL sum over no rows is NULL, so an empty table has to be turned into 0.
  EXPECT_EQ(ImportItem::countPendingMigrations(*connection), 0);
  auto photo = insertPhoto();
  for (int i = 0; i < 3; ++i) insert(*connection, ProjectEdit::Draft{.projectImageId = photo.image});
  insert(*connection, ProjectLook::Draft{.projectId = 1, .position = 1});
  // Relies on the edits having the ids 1, 2 and 3, as they get in a fresh table.
  connection->execute("UPDATE projectEdits SET dataVersion = id - 1");  // versions 0, 1, 2
  connection->execute("UPDATE importItems SET dataVersion = 1");
  connection->execute("UPDATE projectLooks SET dataVersion = 0");
  // Counts missing versions, not rows: with 4 as the current version, edits at 0, 1 and 2 lack 4,
  // 3 and 2.
  EXPECT_EQ(ProjectEdit::countPendingMigrations(*connection), 4 + 3 + 2);
  EXPECT_EQ(ImportItem::countPendingMigrations(*connection), 1);
  EXPECT_EQ(ProjectLook::countPendingMigrations(*connection), 1);
  EXPECT_EQ(PendingDataMigrationsCount{}.fetch(*connection), 9 + 1 + 1) << "the three tables summed";
  connection->execute("UPDATE projectEdits SET dataVersion = 4");
  EXPECT_EQ(ProjectEdit::countPendingMigrations(*connection), 0);
}

}  // namespace
}  // namespace pelora

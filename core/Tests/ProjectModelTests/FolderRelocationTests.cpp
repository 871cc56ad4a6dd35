/*
 * Plans and applies the move of imported folders to a new root. make() looks at the folders and
 * items below the old root, asks whether files can be read at their new places, and returns a
 * plan; apply() then writes it to the database. One found file is enough to move its whole folder.
 * planFolder() is the narrower route, which moves a single folder row.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ProjectDatabaseTest.h"
#include "ProjectModel/FolderRelocation.h"

namespace pelora {
namespace {

RootURL relocationRoot(const std::string& path) { return RootURL::fromFileSystemPath(path); }

// Sets up project 1 and an import batch, in that order because the batch refers to the project;
// the file() helper needs the batch id. Folders are registered by path, and files are plain rows,
// so no case that plans a move needs real images on disk.
class FolderRelocationTest : public ProjectDatabaseTest {
 protected:
  FolderRelocationTest() {
    insertProject();
    batch = insert(*connection, ImportBatch::Draft{.projectId = 1});
  }
  std::int64_t folder(const std::string& path) {
    return ImportFolder::findOrInsert(*connection, relocationRoot(path), 1, std::nullopt, std::nullopt);
  }
  // The relative URL is stored as given, so callers pass it percent-encoded, or pass nothing for
  // an item without one.
  std::int64_t file(std::int64_t folderId, const std::optional<std::string>& relative) {
    connection->execute("INSERT INTO importItems (importBatchId, importFolderId, relativeUrl, contentType) "
                        "VALUES (?, ?, ?, 'public.jpeg')",
                        batch, folderId, relative);
    return connection->lastInsertedRowID();
  }
  // Plans with only the files under `readable` (paths) found at the new place.
  FolderRelocation plan(const std::string& from, const std::string& to, std::set<std::string> readable) {
    // Starts from the current values and replaces just the readability test. The set holds decoded
    // paths, since it is compared with url.path(): "/Q/Trip/Day 1/c.jpg", not "Day%201".
    DependencyValues values = DependencyValues::current();
    values.set<IsFileReadableKey>([readable](const URL& url) { return readable.contains(url.path()); });
    return withDependencies(values, [&] { return FolderRelocation::make(*connection, 1, relocationRoot(from), relocationRoot(to)); });
  }
  std::string rootOf(std::int64_t folderId) {
    return *connection->fetchOne<std::string>("SELECT rootUrl FROM importFolders WHERE id = ?", folderId);
  }
  // Joins the root and the relative URL, which shows where a file ends up whether its folder row
  // was changed or the item was attached to another folder. The item needs a relative URL, as
  // joining with null gives null in SQL.
  std::string locationOf(std::int64_t item) {
    return *connection->fetchOne<std::string>(
        "SELECT f.rootUrl || i.relativeUrl FROM importItems i JOIN importFolders f ON f.id = i.importFolderId "
        "WHERE i.id = ?",
        item);
  }
  std::int64_t batch = 0;
};

TEST_F(FolderRelocationTest, AFolderMovesWholeOnOneFoundFileWithTheEmptyFoldersOnTheWay) {
  const auto trip = folder("/P/Trip");
  const auto day = folder("/P/Trip/Day 1");
  const auto empty = folder("/P/Trip/Empty");
  const auto lost = folder("/P/Trip/Lost");
  // Shares the text "/P/Trip" with the relocated root but is not inside it, so matching by text
  // prefix alone would wrongly move it.
  const auto sibling = folder("/P/Trip 2");
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) file(day, name);
  file(lost, "x.jpg");
  file(sibling, "s.jpg");
  // The folder at the relocated root only has a sub-folder with files.
  (void)trip;

  // One of the three files in Day 1 is found, and the other two move with it, giving a file count
  // of 3.
  const auto relocation = plan("/P/Trip", "/Q/Trip", {"/Q/Trip/Day 1/c.jpg"});
  ASSERT_EQ(relocation.movedFolders.size(), 2u);
  EXPECT_EQ(relocation.movedFolders[0].folderId, day);
  EXPECT_EQ(relocation.movedFolders[0].newRootUrl, relocationRoot("/Q/Trip/Day 1"));
  EXPECT_EQ(relocation.movedFolders[0].fileCount, 3);
  EXPECT_EQ(relocation.movedFolders[1].folderId, trip);  // empty, on the way to Day 1
  // Lost has a file that was not found and counts as unmatched. Empty has no files to look for, so
  // it stays without being counted.
  EXPECT_EQ(relocation.unmatchedFolderCount, 1);
  EXPECT_EQ(relocation.stayingFolderUrls, (std::vector<RootURL>{relocationRoot("/P/Trip/Empty"), relocationRoot("/P/Trip/Lost")}));
  EXPECT_EQ(relocation.movedFileCount(), 3);

  const auto holders = relocation.apply(*connection);
  // Each moved folder keeps its own row here, so both ids map to themselves.
  EXPECT_EQ(holders, (std::map<std::int64_t, std::int64_t>{{day, day}, {trip, trip}}));
  EXPECT_EQ(rootOf(day), relocationRoot("/Q/Trip/Day 1").rawValue());
  EXPECT_EQ(rootOf(trip), relocationRoot("/Q/Trip").rawValue());
  EXPECT_EQ(rootOf(empty), relocationRoot("/P/Trip/Empty").rawValue());
  EXPECT_EQ(rootOf(lost), relocationRoot("/P/Trip/Lost").rawValue());
  EXPECT_EQ(rootOf(sibling), relocationRoot("/P/Trip 2").rawValue());
}

// The relocated path has no folder row of its own; its files belong to the row for "/P". They have
// to be split from that row by their relative URLs, while the rest of the row's items stay where
// they are.
TEST_F(FolderRelocationTest, ItemsOfAnEnclosingFolderSplitOffOnlyWhenOneIsFound) {
  const auto p = folder("/P");
  const auto inDay = file(p, "Trip/Day%201/a.jpg");
  const auto deeper = file(p, "Trip/Day%201/raw/b.dng");
  const auto other = file(p, "Trip/Day%202/c.jpg");
  file(p, std::nullopt);

  const auto none = plan("/P/Trip/Day 1", "/Q/Day 1", {});
  EXPECT_TRUE(none.isEmpty());
  // Nothing moves, but the place still counts as one unmatched folder, so an empty plan does not
  // have to mean that nothing lies below the old root.
  EXPECT_EQ(none.unmatchedFolderCount, 1);

  const auto relocation = plan("/P/Trip/Day 1", "/Q/Day 1", {"/Q/Day 1/raw/b.dng"});
  ASSERT_EQ(relocation.movedItems.size(), 2u);
  EXPECT_EQ(relocation.movedItems[0].itemId, inDay);
  // The part up to the new root is cut off: "Trip/Day%201/a.jpg" becomes "a.jpg", and the deeper
  // file keeps "raw/b.dng".
  EXPECT_EQ(relocation.movedItems[0].relativeUrl.rawValue(), "a.jpg");
  EXPECT_EQ(relocation.unmatchedFolderCount, 0);
  relocation.apply(*connection);
  EXPECT_EQ(locationOf(inDay), relocationRoot("/Q/Day 1").rawValue() + "a.jpg");
  EXPECT_EQ(locationOf(deeper), relocationRoot("/Q/Day 1").rawValue() + "raw/b.dng");
  EXPECT_EQ(locationOf(other), relocationRoot("/P").rawValue() + "Trip/Day%202/c.jpg");
}

TEST_F(FolderRelocationTest, AnUnrelatedFolderGivesAnEmptyPlanThatWritesNothing) {
  file(folder("/P/A"), "a.jpg");
  const auto relocation = plan("/Elsewhere", "/Q", {"/Q/a.jpg"});
  EXPECT_TRUE(relocation.isEmpty());
  EXPECT_EQ(relocation.unmatchedFolderCount, 0);
  // SQLite's total_changes() counts the rows written on this connection, so an equal count before
  // and after shows that apply() wrote nothing.
  const auto before = *connection->fetchOne<std::int64_t>("SELECT total_changes()");
  EXPECT_TRUE(relocation.apply(*connection).empty());
  EXPECT_EQ(*connection->fetchOne<std::int64_t>("SELECT total_changes()"), before);
}

// No readable file is set up, and the folder is still planned to move. The sub-folder is reported
// as staying, and its file is not part of the count of 2.
TEST_F(FolderRelocationTest, PlanningOneFolderMovesOnlyItsRow) {
  auto trip = folder("/photos/trip"), day = folder("/photos/trip/day1");
  folder("/photos/other");
  file(trip, "a.jpg");
  file(trip, "b.jpg");
  file(day, "c.jpg");
  auto plan = FolderRelocation::planFolder(*connection, 1, relocationRoot("/photos/trip"), relocationRoot("/photos/trip 2024"), std::nullopt);
  ASSERT_EQ(plan.movedFolders.size(), 1u);
  EXPECT_EQ(plan.movedFolders[0],
            (FolderRelocation::MovedFolder{trip, relocationRoot("/photos/trip"), relocationRoot("/photos/trip 2024"), 2, std::nullopt}));
  EXPECT_EQ(plan.stayingFolderUrls, std::vector<RootURL>{relocationRoot("/photos/trip/day1")});
  EXPECT_TRUE(plan.movedItems.empty());
  // relocatedURL answers for the moved folder itself and not for paths below it.
  EXPECT_EQ(plan.relocatedURL(relocationRoot("/photos/trip/day1").rawValue()), std::nullopt) << "a sub-folder stays";
  EXPECT_EQ(plan.relocatedURL(relocationRoot("/photos/trip").rawValue()), relocationRoot("/photos/trip 2024"));

  EXPECT_TRUE(FolderRelocation::planFolder(*connection, 1, relocationRoot("/nowhere"), relocationRoot("/else"), std::nullopt).isEmpty());
}

// The live check is given a file from Linux's /proc, which exists while the test runs. The test
// value denies the same file, so a case that wants files to be found must override the key, as
// plan() does.
TEST(IsFileReadable, TheLiveValueTestsTheFileAndTheTestValueIsFalse) {
  const auto live = IsFileReadableKey::liveValue();
  EXPECT_TRUE(live(URL::fileURL("/proc/self/status")));
  EXPECT_FALSE(live(URL::fileURL("/no/such/file.jpg")));
  EXPECT_FALSE(IsFileReadableKey::testValue()(URL::fileURL("/proc/self/status")));
}

}  // namespace
}  // namespace pelora

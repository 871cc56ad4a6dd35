/*
 * Checks which folders of a project are watched and what happens when a folder's root moves, by
 * calling the ImportFolder operations and reading the rows back. The watch tests compare a map
 * from path to watch for the whole project, so a change to an unintended folder shows up as well.
 * The relocation tests build on the same fixture and add import items, which must still lead to
 * their files after a folder is renamed or merged into another.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ProjectDatabaseTest.h"

namespace pelora {
namespace {

RootURL watchRoot(const std::string& path) { return RootURL::fromFileSystemPath(path); }
// The single tag byte is the bookmark's data, so two bookmarks for the same path can be told
// apart, such as the 9 and 5 for "/t" in the merge cases.
BookmarkedURL bookmark(const std::string& path, std::uint8_t tag) {
  return BookmarkedURL(Data{tag}, watchRoot(path).url(), std::nullopt);
}

class ImportFolderWatch : public ProjectDatabaseTest {
 protected:
  ImportFolderWatch() { insertProject(); }

  // For a root that already has a row this finds it again, and a given watch replaces the stored
  // one. It does not apply the nesting rule of setWatch, so tests can build a watched folder below
  // another watched one.
  std::int64_t folder(const std::string& path, std::optional<FolderWatch> watch = std::nullopt) {
    return ImportFolder::findOrInsert(*connection, watchRoot(path), 1, std::nullopt, watch);
  }
  // Every folder of project 1 by path: its watch ("-" when none).
  std::map<std::string, std::string> watches() {
    std::map<std::string, std::string> out;
    for (const auto& f : Select<ImportFolder>::all().where(R"("projectId" = 1)").fetchAll(*connection))
      out[f.rootUrl.path()] = f.watch ? std::string(enumText(*f.watch)) : "-";
    return out;
  }
  std::int64_t totalChanges() { return *connection->fetchOne<std::int64_t>("SELECT total_changes()"); }
};

using Watches = std::map<std::string, std::string>;

TEST_F(ImportFolderWatch, WatchingAFolderAbsorbsTheWatchesBelowIt) {
  folder("/a/b", FolderWatch::active);
  folder("/a/c/d", FolderWatch::paused);
  // "/ab" begins with the same characters as "/a" but is not below it, so a plain string prefix
  // test would wrongly end its watch.
  folder("/ab", FolderWatch::active);

  // "/a" has no row yet; setting the watch creates it. Paused watches below are absorbed just like
  // active ones, and the rows below stay with no watch.
  EXPECT_TRUE(ImportFolder::setWatch(*connection, FolderWatch::active, watchRoot("/a"), 1));
  EXPECT_EQ(watches(), (Watches{{"/a", "active"}, {"/a/b", "-"}, {"/a/c/d", "-"}, {"/ab", "active"}}));
}

TEST_F(ImportFolderWatch, AFolderBelowAWatchedOneCannotBeWatchedOnItsOwn) {
  for (auto parentWatch : {FolderWatch::active, FolderWatch::paused}) {
    // On the second pass the row from the first is found again and turned from active to paused.
    folder("/a", parentWatch);
    auto before = totalChanges();
    for (auto watch : {FolderWatch::active, FolderWatch::paused})
      EXPECT_FALSE(ImportFolder::setWatch(*connection, watch, watchRoot("/a/x"), 1));
    // A refusal must write nothing, not even a row for "/a/x". A paused parent refuses just as an
    // active one does.
    EXPECT_EQ(totalChanges(), before);
    EXPECT_EQ(watches(), (Watches{{"/a", std::string(enumText(parentWatch))}}));
  }
}

TEST_F(ImportFolderWatch, ChangingAndEndingOneFoldersWatch) {
  auto id = ImportFolder::findOrInsert(*connection, watchRoot("/a"), 1, bookmark("/a", 7), FolderWatch::active);
  folder("/a/b");
  EXPECT_TRUE(ImportFolder::setWatch(*connection, FolderWatch::paused, watchRoot("/a"), 1));
  auto stored = *findByKey<ImportFolder>(*connection, id);
  EXPECT_EQ(stored.watch, FolderWatch::paused);
  // setWatch is given no bookmark, and the stored one must survive that.
  EXPECT_EQ(stored.bookmark, bookmark("/a", 7));

  // Ending a watch touches only that folder and never creates a row.
  folder("/a/b/c", FolderWatch::active);
  EXPECT_TRUE(ImportFolder::setWatch(*connection, std::nullopt, watchRoot("/a"), 1));
  // The result is true even for a folder that is not known: it is unwatched afterwards, which is
  // all the call asks for.
  EXPECT_TRUE(ImportFolder::setWatch(*connection, std::nullopt, watchRoot("/elsewhere"), 1));
  EXPECT_EQ(watches(), (Watches{{"/a", "-"}, {"/a/b", "-"}, {"/a/b/c", "active"}}));
}

TEST_F(ImportFolderWatch, StoppingEndsTheWatchOfTheFolderAndEverythingBelowIt) {
  folder("/a", FolderWatch::active);
  folder("/a/b", FolderWatch::active);
  folder("/a/b/c", FolderWatch::paused);
  folder("/a/bc", FolderWatch::active);
  // Unlike setWatch with no watch, this reaches the folders below. "/a" above it keeps its watch,
  // and so does "/a/bc", which only shares leading characters with "/a/b".
  ImportFolder::stopWatching(*connection, watchRoot("/a/b"), 1);
  EXPECT_EQ(watches(), (Watches{{"/a", "active"}, {"/a/b", "-"}, {"/a/b/c", "-"}, {"/a/bc", "active"}}));
}

class ImportFolderRelocation : public ImportFolderWatch {
 protected:
  // Takes a complete photo from the base fixture and points its import item at the folder, so the
  // location is the folder's root plus this relative path.
  std::int64_t itemIn(std::int64_t folderId, const char* relative) {
    auto item = insertPhoto().item;
    connection->execute("UPDATE importItems SET importFolderId = ?, relativeUrl = ? WHERE id = ?", folderId, relative,
                        item);
    return item;
  }
};

TEST_F(ImportFolderRelocation, AnUnknownRootGivesNothingAndWritesNothing) {
  folder("/a");
  auto before = totalChanges();
  EXPECT_EQ(ImportFolder::relocate(*connection, 1, watchRoot("/missing"), watchRoot("/a")), std::nullopt);
  // "/a" exists, but in project 1; roots are looked up within the given project.
  EXPECT_EQ(ImportFolder::relocate(*connection, 2, watchRoot("/a"), watchRoot("/b")), std::nullopt);
  EXPECT_EQ(totalChanges(), before);
}

TEST_F(ImportFolderRelocation, ToAFreeRootTheFolderIsRenamedInPlace) {
  auto id = ImportFolder::findOrInsert(*connection, watchRoot("/a"), 1, bookmark("/a", 1), FolderWatch::paused);
  auto item = itemIn(id, "x.jpg");
  // The row keeps its id, so the items that refer to it follow the move without being touched.
  EXPECT_EQ(ImportFolder::relocate(*connection, 1, watchRoot("/a"), watchRoot("/moved"), bookmark("/moved", 2)), id);
  EXPECT_EQ(*findByKey<ImportFolder>(*connection, id),
            (ImportFolder{.id = id, .projectId = 1, .rootUrl = watchRoot("/moved"), .bookmark = bookmark("/moved", 2),
                          .watch = FolderWatch::paused}));
  // Without a bookmark the stale one goes; the same root only replaces the bookmark.
  EXPECT_EQ(ImportFolder::relocate(*connection, 1, watchRoot("/moved"), watchRoot("/again")), id);
  EXPECT_EQ(findByKey<ImportFolder>(*connection, id)->bookmark, std::nullopt);
  // A move to the same root finds the folder's own row there. It must not be taken for a merge,
  // which would delete the folder.
  EXPECT_EQ(ImportFolder::relocate(*connection, 1, watchRoot("/again"), watchRoot("/again"), bookmark("/again", 3)), id);
  EXPECT_EQ(*findByKey<ImportFolder>(*connection, id),
            (ImportFolder{.id = id, .projectId = 1, .rootUrl = watchRoot("/again"), .bookmark = bookmark("/again", 3),
                          .watch = FolderWatch::paused}));
  auto location = findByKey<ImportItem>(*connection, item)->location;
  EXPECT_EQ(location, ImportItemLocation(ImportItemFile{id, *RelativeURL::fromRawValue("x.jpg")}));
}

TEST_F(ImportFolderRelocation, OntoAnExistingRootTheFoldersMerge) {
  struct Case {
    std::optional<FolderWatch> oldWatch, targetWatch, expectedWatch;
    std::optional<BookmarkedURL> given, expectedBookmark;
  };
  // The target's own watch wins and the old folder's is used only if the target has none: active
  // with none gives active, active with paused gives paused. A given bookmark replaces the
  // target's (5 over 9); otherwise 9 stays.
  const Case cases[] = {
      {FolderWatch::active, std::nullopt, FolderWatch::active, std::nullopt, bookmark("/t", 9)},
      {FolderWatch::active, FolderWatch::paused, FolderWatch::paused, bookmark("/t", 5), bookmark("/t", 5)},
      {std::nullopt, FolderWatch::paused, FolderWatch::paused, std::nullopt, bookmark("/t", 9)},
  };
  for (const auto& c : cases) {
    // Each case needs "/old" and "/t" to start without rows from the case before. Items go before
    // folders because they refer to them.
    connection->execute("DELETE FROM projectItems");
    connection->execute("DELETE FROM importItems");
    connection->execute("DELETE FROM importFolders");
    auto old = folder("/old", c.oldWatch);
    auto target = ImportFolder::findOrInsert(*connection, watchRoot("/t"), 1, bookmark("/t", 9), c.targetWatch);
    auto moved = itemIn(old, "2024/a.jpg"), stays = itemIn(target, "b.jpg");
    auto asset = insertPhoto().item;
    // An item with an asset identifier and no folder, to show that the merge moves only the items
    // of the old folder.
    connection->execute("UPDATE importItems SET assetLocalIdentifier = 'L' WHERE id = ?", asset);

    // The surviving id is the target's, so a caller that holds the old id must switch to the
    // returned one.
    EXPECT_EQ(ImportFolder::relocate(*connection, 1, watchRoot("/old"), watchRoot("/t"), c.given), target);
    EXPECT_EQ(findByKey<ImportFolder>(*connection, old), std::nullopt);
    auto merged = *findByKey<ImportFolder>(*connection, target);
    EXPECT_EQ(merged.watch, c.expectedWatch);
    EXPECT_EQ(merged.bookmark, c.expectedBookmark);
    // Items follow with their relative paths unchanged; assets are untouched.
    EXPECT_EQ(findByKey<ImportItem>(*connection, moved)->location,
              ImportItemLocation(ImportItemFile{target, *RelativeURL::fromRawValue("2024/a.jpg")}));
    EXPECT_EQ(findByKey<ImportItem>(*connection, stays)->location,
              ImportItemLocation(ImportItemFile{target, *RelativeURL::fromRawValue("b.jpg")}));
    EXPECT_EQ(findByKey<ImportItem>(*connection, asset)->location,
              ImportItemLocation(ImportItemPhotosAsset{{"L"}, std::nullopt}));
  }
}

}  // namespace
}  // namespace pelora

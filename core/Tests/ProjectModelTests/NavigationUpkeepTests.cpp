/*
 * Checks that the sidebar selection stored in project 1's row stays meaningful when photos, groups
 * or folders disappear or move, and that broken rows are reported. The fixture writes a selection
 * as JSON into that row, runs an upkeep function on the same connection and reads the row back
 * through the NavConfig query, so comparing `selected()` covers encoding, update and decoding
 * together. Steps within a test build on each other: a photo removed by one step stays removed for
 * the next. The invariant test plants damaged rows with raw SQL instead, and the last test covers
 * what stored columns decode to.
 */
#include <gtest/gtest.h>

#include "BrowsingDatabase.h"
#include "Database/JSONColumn.h"
#include "ProjectModel/Browsing/PhotosCollectionTables.h"
#include "ProjectModel/Browsing/ProjectInvariant.h"
#include "ProjectModel/FolderRelocation.h"

namespace pelora {
namespace {

using S = SidebarItemID;
using Period = CaptureDatePeriod;

class NavigationUpkeep : public BrowsingDatabase {
 protected:
  // Some tests insert into the Photos album tables directly, so these have to exist before a test
  // body runs.
  NavigationUpkeep() { createPhotosCollectionTables(*connection); }

  // Stores the item without asking whether it exists or shows photos, which lets a test start from
  // an empty day or from group 99, which has no row.
  void select(const std::optional<S>& item) {
    std::optional<std::string> text;
    if (item) text = encodeColumnJSON(*item);
    connection->execute("UPDATE projects SET sidebarItemId = ? WHERE id = 1", text);
  }
  // Dereferences the fetched row unchecked, so project 1 must exist; nullopt means that nothing is
  // selected.
  std::optional<S> selected() { return NavConfig::projectQuery().fetchOne(*connection)->sidebarItemId; }
  // Selects the item anew on each call, so the same item can be tried again after photos were
  // removed. The result is whatever the upkeep left in the row: the item itself, something further
  // up, or nothing.
  std::optional<S> fallBackFrom(const S& item) {
    select(item);
    NavConfig::fallBackFromEmptySidebarItem(*connection, 1);
    return selected();
  }
  void removePhoto(std::int64_t id) { connection->execute("DELETE FROM projectImages WHERE projectItemId = ?", id); }
};

// Each removal takes away the photo that held up the previous answer. With 20 May present the
// empty 3 May becomes May 2024, with only 1 June left in that year it becomes 2024, with only the
// 2023 photo it becomes the list of dates, and with no photo the selection is cleared.
TEST_F(NavigationUpkeep, AnEmptiedDayFallsBackToTheNearestPeriodThatShowsPhotos) {
  auto day = S::captureDate(Period::day(2024, 5, 3));
  auto may = addPhoto({.dateTime = "2024-05-20 10:00:00.000"});
  auto june = addPhoto({.dateTime = "2024-06-01 10:00:00.000"});
  auto other = addPhoto({.dateTime = "2023-01-01 10:00:00.000"});
  EXPECT_EQ(fallBackFrom(day), S::captureDate(Period::month(2024, 5)));
  removePhoto(may);
  EXPECT_EQ(fallBackFrom(day), S::captureDate(Period::year(2024)));
  removePhoto(june);
  EXPECT_EQ(fallBackFrom(day), S{S::CaptureDates{}});
  removePhoto(other);
  EXPECT_EQ(fallBackFrom(day), std::nullopt);
}

TEST_F(NavigationUpkeep, SourcesClimbTheirTrees) {
  // Model Y keeps maker M from being empty although model X has no photo. Maker N has none at all,
  // so its climb goes past the maker to the list of cameras.
  addPhoto({.make = "M", .model = "Y"});
  EXPECT_EQ(fallBackFrom(S::camera("M", "X")), S::camera("M"));
  EXPECT_EQ(fallBackFrom(S::camera("N", "X")), S{S::Cameras{}});

  // A folder two levels below an import root moves to the root, which is
  // the top of its chain.
  auto root = addFolder("/photos");
  auto atRoot = addPhoto({.folder = root, .relativeUrl = "a.jpg"});
  auto deep = S::folder(RootURL::fromFileSystemPath("/photos/Trip/Day 1"));
  EXPECT_EQ(fallBackFrom(deep), S::folder(RootURL::fromFileSystemPath("/photos")));
  // The camera photo is still there, yet the folder ends at no item: folders have no common list
  // above the root to stop at.
  removePhoto(atRoot);
  EXPECT_EQ(fallBackFrom(deep), std::nullopt);

  // Photos albums climb to their folder, then to the library.
  connection->execute(
      "INSERT INTO photosCollections VALUES ('F', NULL, 'Folder', 'folder', 0), ('A', 'F', 'Album', 'album', 1)");
  // The asset is filed under folder F alone, so album A shows nothing while F does.
  connection->execute("INSERT INTO photosCollectionAssets VALUES ('F', 'asset-1')");
  addPhoto({.asset = "asset-1"});
  EXPECT_EQ(fallBackFrom(S::photosCollection({"A"})), S::photosCollection({"F"}));
  // An id without a row has no parent to climb to, and so goes straight to the library.
  EXPECT_EQ(fallBackFrom(S::photosCollection({"gone"})), S{S::PhotosLibrary{}});

  // Items without a parent become no item at once; one with photos stays.
  EXPECT_EQ(fallBackFrom(S::group(99)), std::nullopt);
  EXPECT_EQ(fallBackFrom(S{S::Starred{}}), std::nullopt);
  EXPECT_EQ(fallBackFrom(S::lastImport()), S::lastImport());
}

// Collections 1 and 2 become each other's parent and hold no photos, so a climb that just followed
// parentId would never end.
TEST_F(NavigationUpkeep, ALoopingCollectionChainEndsWithNoItem) {
  connection->execute(
      "INSERT INTO lrcatCollections (id, projectId, catalogUrl, localId, parentId, name, kind) VALUES "
      "(1, 1, 'file:///c.lrcat', 1, NULL, 'One', 'collection'), (2, 1, 'file:///c.lrcat', 2, 1, 'Two', 'collection')");
  connection->execute("UPDATE lrcatCollections SET parentId = 2 WHERE id = 1");
  EXPECT_EQ(fallBackFrom(S::lightroomCollection(2)), std::nullopt);
  connection->execute("UPDATE lrcatCollections SET parentId = NULL WHERE id = 1");
  EXPECT_EQ(fallBackFrom(S::lightroomCollection(2)), std::nullopt) << "up to the catalog, which is empty too";
  // `fallbackItem` takes a single step and does not ask whether the target shows photos: 2 gives
  // its parent 1 although 1 is empty, 1 gives its catalog, and 7, which has no row, gives nothing.
  EXPECT_EQ(S::lightroomCollection(2).fallbackItem(*connection, 1), S::lightroomCollection(1));
  EXPECT_EQ(S::lightroomCollection(1).fallbackItem(*connection, 1),
            S::lightroomCatalog(*AbsoluteURL::fromRawValue("file:///c.lrcat")));
  EXPECT_EQ(S::lightroomCollection(7).fallbackItem(*connection, 1), std::nullopt);
}

TEST_F(NavigationUpkeep, RemovingAGroupForgetsItsSelectionAndItsFilterEntry) {
  auto filter = [&](const char* json) {
    connection->execute("UPDATE projects SET groupFilter = ? WHERE id = 1", std::string(json));
  };
  // Reads the raw text, so an empty array cannot be mistaken for an unset filter.
  auto storedFilter = [&] {
    return *connection->fetchOne<std::string>("SELECT groupFilter FROM projects WHERE id = 1");
  };
  select(S::group(7));
  filter("[7,9]");
  NavConfig::removeGroup(*connection, 7);
  EXPECT_EQ(selected(), std::nullopt);
  EXPECT_EQ(storedFilter(), "[9]");

  // Nothing is selected any more at this point, so the filter has to be updated independently of
  // the selection.
  filter("[7]");
  NavConfig::removeGroup(*connection, 7);
  EXPECT_EQ(storedFilter(), "[]");

  // The selection is cleared only when it is the removed group: 8 stays selected while 7 goes.
  select(S::group(8));
  filter("[7]");
  NavConfig::removeGroup(*connection, 7);
  EXPECT_EQ(selected(), S::group(8));
}

// A selection below a moved folder gets the new prefix, so /P/A/x becomes /Q/A/x.
TEST_F(NavigationUpkeep, ASelectedFolderFollowsItsRelocation) {
  auto from = RootURL::fromFileSystemPath("/P");
  FolderRelocation relocation{.projectId = 1, .folder = from, .newFolder = RootURL::fromFileSystemPath("/Q")};
  relocation.movedFolders.push_back({1, RootURL::fromFileSystemPath("/P/A"), RootURL::fromFileSystemPath("/Q/A"), 3});
  relocation.stayingFolderUrls.push_back(RootURL::fromFileSystemPath("/P/A/kept"));

  select(S::folder(RootURL::fromFileSystemPath("/P/A/x")));
  NavConfig::followFolderRelocation(*connection, relocation);
  EXPECT_EQ(selected(), S::folder(RootURL::fromFileSystemPath("/Q/A/x")));

  // The first item lies below the moved /P/A but also below the staying /P/A/kept, and the staying
  // folder wins. The second is outside the relocation, and the third is no folder.
  for (auto item : {S::folder(RootURL::fromFileSystemPath("/P/A/kept/y")), S::folder(RootURL::fromFileSystemPath("/R")),
                    S::allPhotos()}) {
    select(item);
    NavConfig::followFolderRelocation(*connection, relocation);
    EXPECT_EQ(selected(), item) << encodeJSON(item);
  }
  // The loop's last item, all photos, is still selected.
  EXPECT_EQ(NavConfig::selectedFolder(*connection), std::nullopt);
}

// The whole report is compared, so a violation too many fails as surely as a missing one.
// Invariants without offenders have no entry.
TEST_F(NavigationUpkeep, InvariantsReportTheirOffendingIdsInOrder) {
  EXPECT_TRUE(violations(*connection).empty());

  auto good = addPhoto({.folder = addFolder("/p"), .relativeUrl = "a.jpg"});
  auto batch = addBatch();
  // An import item without image, with both locations; a second without any.
  connection->execute("INSERT INTO importItems (id, importBatchId, importFolderId, assetLocalIdentifier) "
                      "VALUES (20, ?, 1, 'x'), (21, ?, 1, NULL)", batch, batch);
  // Item 20 keeps its facts, so just 21 is reported for lacking them.
  connection->execute("DELETE FROM importItemFacts WHERE importItemId = 21");
  // Photos without images, or whose primary image is another's.
  connection->execute("INSERT INTO projectItems (id, projectId) VALUES (30, 1), (31, 1)");
  // Gives item 20 an image and photo 31 an image of its own, leaving 21 and 30 as the ones
  // without.
  connection->execute("INSERT INTO projectImages (id, importItemId, projectItemId) VALUES (40, 20, 31)");
  // Photo 31 now points at the good photo's image instead of its own image 40. Photo 30 has no
  // image to point at, so both break the primary image rule.
  connection->execute("UPDATE projectItems SET primaryImageId = (SELECT primaryImageId FROM projectItems WHERE id = ?) "
                      "WHERE id = 31",
                      good);
  auto unused = addGroup("From folder");
  // Both new groups are empty, but only the one with this origin counts as an unused importer
  // group.
  connection->execute("UPDATE projectGroups SET origin = 'importFolder' WHERE id = ?", unused);
  addGroup("No origin");
  // For a dangling selection the reported id is that of the absent group, not of the project.
  select(S::group(99));

  using V = ProjectInvariantViolation;
  using P = ProjectInvariant;
  EXPECT_EQ(violations(*connection), (std::vector<V>{{P::importItemHasFacts, {21}},
                                                      {P::importItemHasImage, {21}},
                                                      {P::projectItemHasImage, {30}},
                                                      {P::primaryImageIsOwnImage, {30, 31}},
                                                      {P::importItemHasLocation, {21}},
                                                      {P::importItemHasOneLocation, {20}},
                                                      {P::importerGroupIsUsed, {unused}},
                                                      {P::selectedGroupExists, {99}}}));
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

TEST_F(NavigationUpkeep, StoredColumnsReadAsDefaultsOrFailTheRow) {
  EXPECT_EQ(NavConfig::projectQuery().fetchOne(*connection), NavConfig{});
  EXPECT_EQ(ViewSettings::projectQuery().fetchOne(*connection), ViewSettings{});
  // The spelling must match exactly, case included; an unknown value fails the fetch instead of
  // quietly becoming the default.
  connection->execute("UPDATE projects SET zoomPixels = 'Actual' WHERE id = 1");
  EXPECT_THROW(ViewSettings::projectQuery().fetchOne(*connection), std::exception);
  connection->execute("UPDATE projects SET zoomPixels = 'actual', projectMode = 'crop' WHERE id = 1");
  EXPECT_EQ(ViewSettings::projectQuery().fetchOne(*connection),
            (ViewSettings{.zoomPixels = ZoomSettings::Pixels::actual, .projectMode = ProjectMode::crop}));
  // Well-formed JSON, but it names two cases where an item is exactly one, so decoding throws
  // rather than choosing.
  connection->execute(R"(UPDATE projects SET sidebarItemId = '{"allPhotos":{},"starred":{}}' WHERE id = 1)");
  EXPECT_THROW(NavConfig::projectQuery().fetchOne(*connection), DecodingError);
}

}  // namespace
}  // namespace pelora

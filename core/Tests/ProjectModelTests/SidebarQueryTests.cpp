/*
 * Runs the sidebar queries against a database and checks which photo ids come back, in which
 * order, and with which counts. A test adds photos, groups or import batches through the
 * BrowsingDatabase helpers, builds a ProjectFilterQuery from a sidebar item, a filter and a sort,
 * and compares the result with the ids it kept. The first test pins the SQL text and bound values
 * of the source conditions instead, and the last one runs rating assignments in an UPDATE over the
 * rows listed in itemSet. Id lists are compared in order, so a changed sort term fails here just
 * as a changed condition does.
 */
#include <gtest/gtest.h>

#include "BrowsingDatabase.h"
#include "ProjectModel/Browsing/FilterValueCounts.h"
#include "ProjectModel/Browsing/ProjectFilterQuery.h"

namespace pelora {
namespace {

using S = SidebarItemID;
using Ids = std::vector<std::int64_t>;

class SidebarQueries : public BrowsingDatabase {
 protected:
  // Building the struct directly skips the choices fromNavConfig makes, such as the fixed sort of
  // the last import or the rating blocks of Starred, so a test gets exactly the sort and direction
  // it passes.
  ProjectFilterQuery query(S item, WorkingSetFilter filter = {}, WorkingSetSort sort = WorkingSetSort::originalDateTime,
                           bool invert = false) {
    return ProjectFilterQuery{1, std::move(item), std::move(filter), sort, invert, std::nullopt};
  }
  Ids shown(const ProjectFilterQuery& q) { return ids(q.sortedIdsQuery()); }
};

TEST_F(SidebarQueries, TheSevenSourceConditionsRenderTheirTextAndBindTheirValues) {
  auto folder = RootURL::fromFileSystemPath("/photos/Trip");
  auto condition = ProjectItem::folderCondition(folder);
  EXPECT_EQ(condition.text,
            "\"projectItems\".\"id\" IN (\n  SELECT itemId FROM (\n    SELECT p.id AS itemId, r.rootUrl || "
            "i.relativeUrl AS url\n    FROM projectItems p\n    JOIN projectImages m ON p.primaryImageId = m.id\n"
            "    JOIN importItems i ON m.importItemId = i.id\n    JOIN importFolders r ON i.importFolderId = r.id\n"
            "  )\n  WHERE\n    url IS NOT NULL\n    AND substr(url, 1, ?) = ?\n    AND 1\n)");
  EXPECT_EQ(condition.arguments, (std::vector<DatabaseValue>{std::int64_t{20}, "file:///photos/Trip/"}));

  const std::string items = "\"projectItems\".\"id\" IN (\n  SELECT p.id\n  FROM projectItems p\n"
                            "  JOIN projectImages m ON p.primaryImageId = m.id\n";
  EXPECT_EQ(ProjectItem::anyFolderCondition().text,
            items + "  JOIN importItems i ON m.importItemId = i.id\n  WHERE i.importFolderId IS NOT NULL\n)");
  // In SQLite NOT binds more loosely than IS NOT NULL, so the inner condition reads as NOT
  // (json_type(...) IS NOT NULL): a batch qualifies when its request has no watchedFolder key. The
  // test has to sit inside the MAX subquery; applied outside, a watched batch with the highest id
  // would leave no result at all.
  auto last = ProjectItem::lastImportCondition(1);
  EXPECT_EQ(last.text, items +
                           "  JOIN importItems i ON m.importItemId = i.id\n  WHERE i.importBatchId = (\n"
                           "    SELECT MAX(id) FROM imports\n    WHERE projectId = ?\n      AND NOT json_type("
                           "\"imports\".\"request\", '$.watchedFolder') IS NOT NULL\n  )\n)");
  EXPECT_EQ(last.arguments, std::vector<DatabaseValue>{std::int64_t{1}});
  auto catalog = ProjectItem::lightroomCatalogCondition(AbsoluteURL::fromFileSystemPath("/c/a.lrcat"));
  EXPECT_EQ(catalog.text, items + "  JOIN \"lrcatItems\" c ON c.importItemId = m.importItemId\n"
                                  "  WHERE c.catalogUrl = ?\n)");
  EXPECT_EQ(catalog.arguments, std::vector<DatabaseValue>{"file:///c/a.lrcat"});
  auto collection = ProjectItem::lightroomCollectionCondition(9);
  EXPECT_EQ(collection.text, items + "  JOIN \"lrcatCollectionItems\" c ON c.importItemId = m.importItemId\n"
                                     "  WHERE c.lightroomCollectionId = ?\n)");
  EXPECT_EQ(collection.arguments, std::vector<DatabaseValue>{std::int64_t{9}});
  auto album = ProjectItem::photosCollectionCondition({"A/1"});
  EXPECT_EQ(album.text, items +
                            "  JOIN importItems i ON m.importItemId = i.id\n"
                            "  JOIN photosCollectionAssets a ON a.assetLocalIdentifier = i.assetLocalIdentifier\n"
                            "  WHERE a.collectionLocalIdentifier = ?\n)");
  EXPECT_EQ(album.arguments, std::vector<DatabaseValue>{"A/1"});
  // This condition compares primaryImageId instead of the item's own id, so it needs no join back
  // to projectItems.
  EXPECT_EQ(ProjectItem::photosLibraryCondition().text,
            "\"projectItems\".\"primaryImageId\" IN (\n  SELECT id FROM projectImages\n  WHERE importItemId IN (\n"
            "    SELECT id FROM importItems WHERE assetLocalIdentifier IS NOT NULL\n  )\n)");
}

TEST_F(SidebarQueries, AFolderSelectsItsSubfoldersAndNotItsNamesakes) {
  auto root = addFolder("/photos");
  auto inTrip = addPhoto({.folder = root, .relativeUrl = "Trip/a.jpg"});
  auto inSubfolder = addPhoto({.folder = root, .relativeUrl = "Trip/Day%201/b.jpg"});
  addPhoto({.folder = root, .relativeUrl = "Trip%202/c.jpg"});
  // Belongs to no folder, so it is missing from the Folders count and is the single photo of the
  // Photos library count.
  addPhoto({.asset = "asset-1"});
  auto trip = query(S::folder(RootURL::fromFileSystemPath("/photos/Trip")));
  EXPECT_EQ(shown(trip), (Ids{inTrip, inSubfolder}));
  EXPECT_EQ(count(query(S{S::Folders{}}).filteredCountQuery()), 3);
  EXPECT_EQ(count(query(S{S::PhotosLibrary{}}).filteredCountQuery()), 1);
}

TEST_F(SidebarQueries, APhotoInTwoGroupsIsListedAndCountedOnce) {
  auto a = addGroup("A"), b = addGroup("B");
  // Membership in two groups can give this photo two joined rows. Both the id list and the count
  // must reduce them to one, or All Photos would report 4 instead of 3.
  auto both = addPhoto({.groups = {a, b}});
  auto onlyB = addPhoto({.groups = {b}});
  auto none = addPhoto();
  EXPECT_EQ(shown(query(S::allPhotos())), (Ids{both, onlyB, none}));
  EXPECT_EQ(count(query(S::allPhotos()).filteredCountQuery()), 3);
  EXPECT_EQ(shown(query(S::group(a))), (Ids{both}));
  // Several groups in one filter widen the result: a photo in either a or b passes, and one in
  // both is still listed once. The unfiltered count ignores the filter and stays at 3.
  WorkingSetFilter groups;
  groups.groups = {a, b};
  EXPECT_EQ(shown(query(S::allPhotos(), groups)), (Ids{both, onlyB}));
  EXPECT_EQ(count(query(S::allPhotos(), groups).filteredCountQuery()), 2);
  EXPECT_EQ(count(query(S::allPhotos(), groups).unfilteredCountQuery()), 3);
}

TEST_F(SidebarQueries, AWatchedFolderImportIsNeverTheLastImport) {
  // With no batch the MAX subquery yields NULL, and comparing importBatchId with NULL matches no
  // row, so the count is 0 rather than an error.
  EXPECT_EQ(count(query(S::lastImport()).filteredCountQuery()), 0) << "no import at all";
  auto first = addBatch();
  auto latest = addBatch();
  addPhoto({.batch = first});
  auto x = addPhoto({.batch = latest});
  // Shares the latest batch with x but is rejected, so it drops out of the last import and shows
  // up under Rejected.
  auto y = addPhoto({.rating = -1, .batch = latest});
  // Has the highest batch id of the three. Its photo stays out because the watched batch is
  // skipped when the maximum is taken, which leaves the batch of x and y as the last import.
  auto watched = addBatch(true);
  addPhoto({.batch = watched});
  EXPECT_EQ(shown(query(S::lastImport())), (Ids{x}));
  EXPECT_EQ(shown(query(S{S::Rejected{}})), (Ids{y}));
}

TEST_F(SidebarQueries, RatingSortsAndGrouping) {
  // File names run against the capture times on purpose: c, a and b belong to the 2nd, 3rd and 9th
  // of January. A sort that used the wrong column would therefore give a visibly different list.
  auto unrated = addPhoto({.rating = 0, .dateTime = "2024-01-02 00:00:00.000", .fileName = "c"});
  auto five = addPhoto({.rating = 5, .dateTime = "2024-01-03 00:00:00.000", .fileName = "a"});
  auto rejected = addPhoto({.rating = -1, .dateTime = "2024-01-01 00:00:00.000"});
  auto oneLate = addPhoto({.rating = 1, .dateTime = "2024-01-09 00:00:00.000", .fileName = "b"});
  auto oneEarly = addPhoto({.rating = 1, .dateTime = "2024-01-04 00:00:00.000"});
  auto undated = addPhoto({.rating = 3});

  WorkingSetFilter all;
  auto rated = [&](bool invert) {
    return shown(query(S{S::Starred{}}, all, WorkingSetSort::rating, invert));
  };
  // Ratings descend 5, 3, 1, 1, and the two photos rated 1 are settled by capture time, the 4th
  // before the 9th. Unrated and rejected photos are no part of Starred.
  EXPECT_EQ(rated(false), (Ids{five, undated, oneEarly, oneLate}));
  // Rejected photos show only under Rejected; use a query over all ratings.
  auto everything = [&](bool invert) {
    ProjectFilterQuery q = query(S{S::Rejected{}}, all, WorkingSetSort::rating, invert);
    // baseQuery leaves out the sidebar item's rating condition, which is why photos of every
    // rating appear although the item is Rejected. Grouping by id keeps one row per photo whatever
    // the joins produce.
    return ids(q.baseQuery().groupBy({SQLFragment::column("projectItems", "id")}).orderBy(q.orderingTerms()).select(
        {SQLFragment::column("projectItems", "id")}));
  };
  EXPECT_EQ(everything(false), (Ids{five, undated, oneEarly, oneLate, unrated, rejected}));
  // Inverting turns round the ratings alone. Within rating 1 the earlier photo still comes first,
  // and the rejected photo stays at the end instead of moving to the front as the lowest value.
  EXPECT_EQ(everything(true), (Ids{unrated, oneEarly, oneLate, undated, five, rejected}));

  // Without a capture time last, in both directions.
  auto byDate = [&](bool invert) { return shown(query(S::allPhotos(), all, WorkingSetSort::originalDateTime, invert)); };
  EXPECT_EQ(byDate(false), (Ids{unrated, five, oneEarly, oneLate, undated}));
  EXPECT_EQ(byDate(true), (Ids{oneLate, oneEarly, five, unrated, undated}));
  // The names a, b and c come first; the two photos added without a name follow them.
  EXPECT_EQ(shown(query(S::allPhotos(), all, WorkingSetSort::originalFileName)),
            (Ids{five, oneLate, unrated, oneEarly, undated}));

  // Starred groups by rating, blocks ordered by the stored sort.
  NavConfig starred{.sidebarItemId = S{S::Starred{}}, .sortOrder = WorkingSetSort::originalFileName};
  auto grouped = ProjectFilterQuery::fromNavConfig(starred, 1);
  EXPECT_EQ(grouped.grouping, WorkingSetGrouping::byRating);
  // The rating blocks come first, 5, 3, then 1, and the stored sort works inside a block. In the
  // block of rating 1 the photo named b precedes the one without a name, the reverse of their
  // order by capture time.
  EXPECT_EQ(shown(grouped), (Ids{five, undated, oneLate, oneEarly}));
  auto ratings = fetchAll<std::tuple<std::int64_t, XMPRating>>(*connection, grouped.idsAndRatingsQuery());
  EXPECT_EQ(ratings.size(), 4u);
  starred.sidebarItemId = S::allPhotos();
  EXPECT_EQ(ProjectFilterQuery::fromNavConfig(starred, 1).grouping, std::nullopt);

  // The stored sort and direction are deliberately unlike the expected ones: for the last import
  // fromNavConfig replaces both, giving import order without inversion.
  NavConfig last{.sidebarItemId = S::lastImport(), .sortOrder = WorkingSetSort::rating, .sortInvert = true};
  auto lastQuery = ProjectFilterQuery::fromNavConfig(last, 1);
  EXPECT_EQ(lastQuery.sortOrder, WorkingSetSort::importOrder);
  EXPECT_FALSE(lastQuery.sortInvert);
}

TEST_F(SidebarQueries, FacetItemsAndFilters) {
  auto mx = addPhoto({.dateTime = "2024-05-03 10:00:00.000", .make = "M", .model = "X", .lens = "35mm"});
  auto m = addPhoto({.dateTime = "2024-05-31 10:00:00.000", .make = "M"});
  auto ny = addPhoto({.dateTime = "2024-06-01 10:00:00.000", .make = "N", .model = "Y", .contentType = "public.heic"});
  auto disabled = NavConfig{.ratingFilter = RatingFilter::exactly(Rating::three), .isFilteringDisabled = true};

  EXPECT_EQ(shown(query(S::camera("M"))), (Ids{mx, m}));
  EXPECT_EQ(shown(query(S::camera("M", "X"))), (Ids{mx}));
  // A camera without a model means different things in the two places. As a sidebar item, M covers
  // every model of that make; as a filter value, M with no model matches just photos whose model
  // is absent, here m and not mx.
  WorkingSetFilter makeOnly;
  makeOnly.cameras = {{"M", std::nullopt}};
  EXPECT_EQ(shown(query(S::allPhotos(), makeOnly)), (Ids{m}));
  // The photo from 31 May at 10:00 is inside the month and the one from 1 June is outside, so the
  // period has to reach through the whole last day.
  EXPECT_EQ(shown(query(S::captureDate(CaptureDatePeriod::month(2024, 5)))), (Ids{mx, m}));
  EXPECT_EQ(shown(query(S::captureDate(CaptureDatePeriod::year(2024)))), (Ids{mx, m, ny}));
  EXPECT_EQ(shown(query(S{S::FileType{ContentType("public.heic")}})), (Ids{ny}));
  EXPECT_EQ(shown(query(S{S::Lenses{}})), (Ids{mx}));
  // While isFilteringDisabled is set, the stored rating filter has no effect and all three photos
  // are listed.
  EXPECT_EQ(shown(ProjectFilterQuery::fromNavConfig(disabled, 1)), (Ids{mx, m, ny}));
}

TEST_F(SidebarQueries, EachChipCountLeavesOutItsOwnDimension) {
  auto a = addGroup("A"), b = addGroup("B");
  addPhoto({.rating = 4, .dateTime = "2024-05-03 10:00:00.000", .make = "M", .model = "X", .groups = {a, b}});
  addPhoto({.rating = 5, .dateTime = "2024-05-03 11:00:00.000", .make = "M", .lens = "35mm", .groups = {b}});
  addPhoto({.rating = 1, .dateTime = "2024-06-01 10:00:00.000", .make = "M", .model = "X"});
  addPhoto({.rating = -1, .dateTime = "2024-07-01 10:00:00.000", .make = "Z"});
  // The capture text stops at the month, so it gives no day to count, yet the photo still counts
  // towards file types where the filter lets it through.
  addPhoto({.rating = 2, .dateTime = "2024-08", .contentType = "public.heic"});

  WorkingSetFilter filter;
  filter.captureDates = {{2024, 5, 3}};
  auto counts = fetchFilterCounts(query(S::allPhotos(), filter), *connection);
  using Day = ImportItemFactsCaptureDay;
  using Camera = ImportItemFactsCamera;
  EXPECT_EQ(counts.captureDays, (std::map<Day, std::int64_t>{{{2024, 5, 3}, 2}, {{2024, 6, 1}, 1}}))
      << "its own filter left out, the rejected photo and the text without a day skipped";
  // The other dimensions do obey the date filter. Only the two photos of 3 May remain, one with
  // model X and one without a model, so the M X photo from June is not counted.
  EXPECT_EQ(counts.cameras, (std::map<Camera, std::int64_t>{{{"M", "X"}, 1}, {{"M", std::nullopt}, 1}}));
  EXPECT_EQ(counts.groups, (std::map<std::int64_t, std::int64_t>{{a, 1}, {b, 2}}));
  EXPECT_EQ(counts.lenses, (std::map<std::string, std::int64_t>{{"35mm", 1}}));
  EXPECT_EQ(counts.fileTypes, (std::map<ContentType, std::int64_t>{{ContentType("public.jpeg"), 2}}));

  // The photo is also in group b, but with group a as the sidebar item b gets no entry.
  EXPECT_EQ(fetchFilterCounts(query(S::group(a)), *connection).groups, (std::map<std::int64_t, std::int64_t>{{a, 1}}));

  WorkingSetFilter fourUp;
  fourUp.rating = RatingFilter::atLeast(Rating::four);
  auto high = fetchFilterCounts(query(S::allPhotos(), fourUp), *connection);
  EXPECT_EQ(high.fileTypes, (std::map<ContentType, std::int64_t>{{ContentType("public.jpeg"), 2}}));
  // Value counts ignore the filter that limits the chip counts above: three unrejected JPEG photos
  // instead of the two rated 4 or more, plus the HEIC one. The sidebar item still applies, as the
  // Rejected query below shows by finding camera Z alone.
  auto values = fetchValueCounts(query(S::allPhotos(), fourUp), *connection);
  EXPECT_EQ(values.fileTypes, (std::map<ContentType, std::int64_t>{{ContentType("public.jpeg"), 3},
                                                                    {ContentType("public.heic"), 1}}));
  EXPECT_EQ(values.cameras, (std::map<Camera, std::int64_t>{{{"M", "X"}, 2}, {{"M", std::nullopt}, 1}}));
  EXPECT_TRUE(values.groups.empty());
  EXPECT_EQ(fetchValueCounts(query(S{S::Rejected{}}), *connection).cameras,
            (std::map<Camera, std::int64_t>{{{"Z", std::nullopt}, 1}}));
}

TEST_F(SidebarQueries, RatingTogglesOverAScope) {
  // The assignment is spliced into an UPDATE limited to itemSet, so rows must be in that table
  // before a toggle can reach them.
  auto toggle = [&](const SQLFragment& assignment) {
    execute(*connection, "UPDATE \"projectItems\" SET " + assignment + " WHERE \"id\" IN (SELECT projectItemId FROM itemSet)");
  };
  auto a = addPhoto({.rating = -1}), b = addPhoto({.rating = -1}), c = addPhoto({.rating = 4});
  for (auto id : {a, b, c}) connection->execute("INSERT INTO itemSet (projectItemId, position) VALUES (?, ?)", id, id);
  // Rejecting wins unless the whole scope is rejected already: -1, -1, 4 becomes three times -1.
  // The second toggle clears to 0, so the earlier 4 is not brought back.
  toggle(ProjectItem::toggleRejectedInScope(WorkingSetScope::all));
  EXPECT_EQ(ratings(), (Ids{-1, -1, -1}));
  toggle(ProjectItem::toggleRejectedInScope(WorkingSetScope::all));
  EXPECT_EQ(ratings(), (Ids{0, 0, 0}));

  connection->execute("UPDATE projectItems SET rating = CASE id WHEN ? THEN -1 ELSE 3 END", c);
  // The same rule for a star rating: with 3, 3, -1 one row lacks the rating, so all get 3, and the
  // next toggle clears them.
  toggle(ProjectItem::toggleRatingInScope(Rating::three, WorkingSetScope::all));
  EXPECT_EQ(ratings(), (Ids{3, 3, 3}));
  toggle(ProjectItem::toggleRatingInScope(Rating::three, WorkingSetScope::all));
  EXPECT_EQ(ratings(), (Ids{0, 0, 0}));

  // The scope decides, every row of the update gets the one value.
  connection->execute("UPDATE projectItems SET rating = CASE id WHEN ? THEN 2 ELSE 3 END", a);
  connection->execute("INSERT INTO itemSelection (projectItemId, isPrimary, position) VALUES (?, 1, 0)", b);
  // Only the primary photo b is asked, and it has the rating 3 already, so the value is 0 for the
  // whole set. Asked over all three, the 2 of photo a would have produced 3 instead.
  toggle(ProjectItem::toggleRatingInScope(Rating::three, WorkingSetScope::primary));
  EXPECT_EQ(ratings(), (Ids{0, 0, 0}));

  connection->execute("UPDATE projectItems SET rating = CASE id WHEN ? THEN 5 ELSE 3 END", b);
  // Without a scope each row decides for itself: the two rows at 3 are cleared, while the row at 5
  // is set to 3.
  toggle(ProjectItem::toggleRating(Rating::three));
  EXPECT_EQ(ratings(), (Ids{0, 3, 0}));
  toggle(ProjectItem::setRating(std::nullopt));
  EXPECT_EQ(ratings(), (Ids{0, 0, 0}));
  toggle(ProjectItem::setRejected());
  EXPECT_EQ(ratings(), (Ids{-1, -1, -1}));
}

}  // namespace
}  // namespace pelora

/*
 * Builds SQL fragments for two uses: assignments to rating for an UPDATE of projectItems, and
 * conditions that select photos by where they came from. The source conditions follow the primary
 * image to its import item, so a photo's other images don't count. The fragments name projectItems
 * directly and need a statement on that table around them.
 */
#include "ProjectModel/Browsing/ProjectItemConditions.h"

#include "ProjectModel/ImportBatch.h"

namespace pelora::projectItemSQL {

namespace {

SQLFragment conditionItemColumn(std::string_view column) { return SQLFragment::column("projectItems", column); }

SQLFragment storedRating(std::optional<Rating> rating) {
  return SQLFragment::value(rating ? rawValue(*rating) : std::int64_t{0});
}

// EXISTS a photo of the scope whose rating meets `ratingCondition`.
SQLFragment scopeHasPhoto(WorkingSetScope scope, const SQLFragment& ratingCondition) {
  // The inner projectItems hides the row being updated, and ratingCondition refers to the inner
  // one. The answer is therefore the same for every updated row, which makes a scope toggle give
  // all photos one value.
  return "EXISTS (SELECT 1 FROM " + SQLFragment::table("projectItems") + " WHERE EXISTS (SELECT 1 FROM " +
         SQLFragment::table("itemSet") + " WHERE (" + WorkingSetItem::inScope(scope) + ") AND " +
         SQLFragment::column("itemSet", "projectItemId") + " IS " + conditionItemColumn("id") + ") AND " + ratingCondition + ")";
}

// The beginning shared by the two Lightroom conditions, up to " JOIN ".
const char* kLightroomPrefix =
    " IN (\n  SELECT p.id\n  FROM projectItems p\n  JOIN projectImages m ON p.primaryImageId = m.id\n  JOIN ";

}  // namespace

SQLFragment isNotRejected() { return conditionItemColumn("rating") + " <> -1"; }

SQLFragment setRating(std::optional<Rating> rating) { return SQLFragment::table("rating") + " = " + storedRating(rating); }

SQLFragment setRejected() { return SQLFragment::table("rating") + " = -1"; }

SQLFragment toggleRejectedInScope(WorkingSetScope scope) {
  // With ratings 3 and -1 in the scope, one photo is not rejected, so the value is -1. Once all
  // are -1 it becomes 0; earlier stars are not brought back.
  return SQLFragment::table("rating") + " = CASE WHEN " + scopeHasPhoto(scope, isNotRejected()) +
         " THEN -1 ELSE 0 END";
}

SQLFragment toggleRating(std::optional<Rating> rating) {
  // Decided per row, unlike the scope toggles: with rating 3, a photo at 3 goes to 0 and one at 2
  // goes to 3. An absent rating gives 0 either way.
  return SQLFragment::table("rating") + " = CASE WHEN " + conditionItemColumn("rating") + " = " + storedRating(rating) +
         " THEN 0 ELSE " + storedRating(rating) + " END";
}

SQLFragment toggleRatingInScope(std::optional<Rating> rating, WorkingSetScope scope) {
  // With rating 4, a scope holding 4 and 2 gets 4, and a scope holding only 4s gets 0.
  return SQLFragment::table("rating") + " = CASE WHEN " +
         scopeHasPhoto(scope, conditionItemColumn("rating") + " <> " + storedRating(rating)) + " THEN " + storedRating(rating) +
         " ELSE 0 END";
}

SQLFragment folderCondition(const RootURL& folder) {
  const std::string& text = folder.rawValue();
  // Compares the beginning of the URL by equality, so % and _ have no wildcard meaning as they
  // would in LIKE. The slash ending the folder's text keeps siblings out: x/ab/ matches x/ab/c.jpg
  // but not x/abc/d.jpg.
  return conditionItemColumn("id") +
         " IN (\n  SELECT itemId FROM (\n    SELECT p.id AS itemId, r.rootUrl || i.relativeUrl AS url\n"
         "    FROM projectItems p\n    JOIN projectImages m ON p.primaryImageId = m.id\n"
         "    JOIN importItems i ON m.importItemId = i.id\n    JOIN importFolders r ON i.importFolderId = r.id\n"
         "  )\n  WHERE\n    url IS NOT NULL\n    AND substr(url, 1, " +
         SQLFragment::value(static_cast<std::int64_t>(text.size())) + ") = " + SQLFragment::value(text) +
         "\n    AND 1\n)";
}

SQLFragment anyFolderCondition() {
  return conditionItemColumn("id") +
         " IN (\n  SELECT p.id\n  FROM projectItems p\n  JOIN projectImages m ON p.primaryImageId = m.id\n"
         "  JOIN importItems i ON m.importItemId = i.id\n  WHERE i.importFolderId IS NOT NULL\n)";
}

SQLFragment lastImportCondition(std::int64_t projectId) {
  // Newest means the highest id. Without such a batch MAX gives NULL, the comparison is never true
  // and no photo is selected.
  return conditionItemColumn("id") +
         " IN (\n  SELECT p.id\n  FROM projectItems p\n  JOIN projectImages m ON p.primaryImageId = m.id\n"
         "  JOIN importItems i ON m.importItemId = i.id\n  WHERE i.importBatchId = (\n"
         "    SELECT MAX(id) FROM imports\n    WHERE projectId = " +
         SQLFragment::value(projectId) + "\n      AND NOT " + ImportBatch::isWatchedFolder() + "\n  )\n)";
}

SQLFragment lightroomCatalogCondition(const AbsoluteURL& catalog) {
  // The closing parenthesis below ends the subselect that kLightroomPrefix opens. A photo may come
  // up more than once in the join; IN is not affected by that.
  return conditionItemColumn("id") + kLightroomPrefix + SQLFragment::table("lrcatItems") +
         " c ON c.importItemId = m.importItemId\n  WHERE c.catalogUrl = " + SQLFragment::value(catalog.rawValue()) +
         "\n)";
}

SQLFragment lightroomCollectionCondition(std::int64_t collectionId) {
  return conditionItemColumn("id") + kLightroomPrefix + SQLFragment::table("lrcatCollectionItems") +
         " c ON c.importItemId = m.importItemId\n  WHERE c.lightroomCollectionId = " +
         SQLFragment::value(collectionId) + "\n)";
}

SQLFragment photosCollectionCondition(const PhotosCollectionLocalIdentifier& collection) {
  return conditionItemColumn("id") +
         " IN (\n  SELECT p.id\n  FROM projectItems p\n  JOIN projectImages m ON p.primaryImageId = m.id\n"
         "  JOIN importItems i ON m.importItemId = i.id\n"
         "  JOIN photosCollectionAssets a ON a.assetLocalIdentifier = i.assetLocalIdentifier\n"
         "  WHERE a.collectionLocalIdentifier = " +
         SQLFragment::value(collection.rawValue) + "\n)";
}

SQLFragment photosLibraryCondition() {
  // Tests primaryImageId directly, so the subselect needs no join back to projectItems. A photo
  // with a NULL primary image is not selected.
  return conditionItemColumn("primaryImageId") +
         " IN (\n  SELECT id FROM projectImages\n  WHERE importItemId IN (\n"
         "    SELECT id FROM importItems WHERE assetLocalIdentifier IS NOT NULL\n  )\n)";
}

}  // namespace pelora::projectItemSQL

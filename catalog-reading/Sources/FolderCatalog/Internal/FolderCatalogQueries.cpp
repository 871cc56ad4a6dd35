/*
 * Holds the SQL that reads the folder index and registers its roots. Small fragments for a photo's
 * rating, its undated state and its joined files are shared by the counts and the photo filter, so
 * that both judge a photo alike. A scope and filter become one condition over the photos table,
 * which photoIds and photoFileEntries each embed in their own statement. The functions open no
 * transaction of their own; they run on the connection the caller passes in.
 */
#include "FolderCatalog/Internal/FolderCatalogQueries.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "Database/Connection.h"
#include "DatabaseTables/TableStatements.h"

namespace pelora::folderindex {

namespace {

const SQLFragment photosRootId = SQLFragment::column("photos", "rootId");
const SQLFragment photosId = SQLFragment::column("photos", "id");
const SQLFragment filesOfPhotos =
    SQLFragment(R"(FROM "photoFiles" JOIN "files" ON "photoFiles"."fileId" = "files"."id")");

// The best rating among the photo's files, any role, or 0.
SQLFragment photoRating() {
  return SQLFragment(R"(coalesce((SELECT max("files"."rating") )") + filesOfPhotos +
         R"( WHERE "photoFiles"."photoId" = "photos"."id"), 0))";
}

// A photo is undated when none of its files has a capture day, so a single dated file, in whatever
// role, makes it dated. A photo without joined files is undated too.
SQLFragment isUndated() {
  return SQLFragment("NOT EXISTS (SELECT 1 ") + filesOfPhotos +
         R"( WHERE "photoFiles"."photoId" = "photos"."id" AND "files"."captureDay" IS NOT NULL))";
}

// The collation has to be registered on the connection before a statement naming it is prepared,
// otherwise SQLite refuses the statement.
SQLFragment collated(const char* table, const char* column) {
  return SQLFragment::column(table, column) + " COLLATE " + localizedCollation;
}

}  // namespace

std::optional<RootRow> findRoot(Connection& connection, const RootURL& url) {
  return Select<RootRow>::all().where("\"url\" = ?", url).limit(1).fetchOne(connection);
}

// The draft leaves the id empty for the database to assign, and the returned row carries it. A
// caller looks the URL up with findRoot first, within the same write, to reuse a root already
// registered.
RootRow insertRoot(Connection& connection, const RootURL& url) {
  return insertReturning(connection, RootRow::Draft{std::nullopt, url});
}

std::vector<RootRow> allRoots(Connection& connection) {
  return Select<RootRow>::all().orderBy("\"url\"").fetchAll(connection);
}

// Only the URL changes. Photos and files refer to the root by its id, so they stay attached to it.
void updateRootURL(Connection& connection, std::int64_t rootId, const RootURL& url) {
  connection.execute("UPDATE \"roots\" SET \"url\" = ? WHERE \"id\" = ?", url, rootId);
}

// Counts the photos directly in each folder, without those of its subfolders. A folder that holds
// photos only further down gets no row of its own.
std::vector<FolderCatalog::Folder> folderCounts(Connection& connection, std::int64_t rootId) {
  const auto rows = connection.fetchAll<std::tuple<std::string, std::int64_t>>(
      R"(SELECT "photos"."folder", count("photos"."id") FROM "photos" WHERE "photos"."rootId" = ? )"
      R"(GROUP BY "photos"."folder" ORDER BY "photos"."folder" ASC)",
      rootId);
  std::vector<FolderCatalog::Folder> folders;
  folders.reserve(rows.size());
  for (const auto& [folder, count] : rows) folders.push_back({folder, count});
  return folders;
}

// Splits the text at dashes, keeps the pieces that are whole non-negative numbers and accepts
// exactly three that form a calendar date. "2024-02-29" gives 2024, 2 and 29 and passes, since
// 2024 is a leap year; "2023-02-29" gives nothing, since that February ends at 28.
std::optional<FolderCatalog::CaptureDay> captureDayOfText(std::string_view text) {
  std::vector<std::int64_t> values;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('-', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = text.substr(start, end - start);
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    std::int64_t value = 0;
    const auto [stop, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // The number must fill the whole piece: "12a" stops early, and a value too large for 64 bits
    // reports an error. Such a piece is dropped, which normally leaves the count short of three.
    if (!piece.empty() && error == std::errc() && stop == piece.data() + piece.size() && piece.front() != '-') {
      values.push_back(value);
    }
    start = end + 1;
  }
  if (values.size() != 3) return std::nullopt;
  const FolderCatalog::CaptureDay day{values[0], values[1], values[2]};
  static constexpr std::int64_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // This check must come before the table lookup below, which uses month - 1 as its index.
  if (day.month < 1 || day.month > 12 || day.day < 1) return std::nullopt;
  const bool leap = (day.year % 4 == 0 && day.year % 100 != 0) || day.year % 400 == 0;
  const std::int64_t last = day.month == 2 && leap ? 29 : days[day.month - 1];
  if (day.day > last) return std::nullopt;
  return day;
}

// Counts distinct photos per day, so an image and its sidecar dated the same day count once. A
// photo whose files carry different days counts under each of them, so the sum can exceed the
// number of photos.
std::vector<FolderCatalog::CaptureDayCount> captureDayCounts(Connection& connection, std::int64_t rootId) {
  const auto rows = connection.fetchAll<std::tuple<std::optional<std::string>, std::int64_t>>(
      std::string(R"(SELECT "files"."captureDay", count(DISTINCT "photoFiles"."photoId") )") +
          filesOfPhotos.text + R"( WHERE "files"."rootId" = ? GROUP BY "files"."captureDay")",
      rootId);
  std::vector<FolderCatalog::CaptureDayCount> days;
  for (const auto& [text, count] : rows) {
    if (!text) continue;
    if (auto day = captureDayOfText(*text)) days.push_back({*day, count});
  }
  // Sorted by the parsed day rather than in the statement, so the order follows the numbers and
  // not the stored text.
  std::sort(days.begin(), days.end(), [](const auto& a, const auto& b) { return a.day < b.day; });
  return days;
}

std::int64_t undatedPhotoCount(Connection& connection, std::int64_t rootId) {
  const SQLFragment statement = SQLFragment(R"(SELECT count(*) FROM "photos" WHERE "photos"."rootId" = )") +
                                SQLFragment::value(rootId) + " AND " + isUndated();
  return fetchOne<std::int64_t>(connection, statement).value_or(0);
}

// Groups by the computed rating itself, best first. Photos without a rating fall into the group
// for 0.
std::vector<FolderCatalog::RatingCount> ratingCounts(Connection& connection, std::int64_t rootId) {
  const SQLFragment rating = photoRating();
  const SQLFragment statement = "SELECT " + rating + R"(, count("photos"."id") FROM "photos" WHERE "photos"."rootId" = )" +
                                SQLFragment::value(rootId) + " GROUP BY " + rating + " ORDER BY " + rating + " DESC";
  std::vector<FolderCatalog::RatingCount> ratings;
  for (const auto& [value, count] : fetchAll<std::tuple<std::int64_t, std::int64_t>>(connection, statement)) {
    ratings.push_back({value, count});
  }
  return ratings;
}

std::vector<FileRow> fileRows(Connection& connection, std::int64_t rootId) {
  return Select<FileRow>::all().where("\"rootId\" = ?", rootId).orderBy("\"relativePath\" ASC").fetchAll(connection);
}

SQLFragment photoCondition(std::int64_t rootId, const FolderCatalog::Scope& scope,
                           const FolderCatalog::Filter& filter) {
  // The root condition is always present, so the list is never empty and ids from another root
  // cannot match.
  std::vector<SQLFragment> conditions{photosRootId + " = " + SQLFragment::value(rootId)};
  struct Visitor {
    std::vector<SQLFragment>& conditions;
    void operator()(const FolderCatalog::Scope::InFolder& s) const {
      // An empty path stands for the root folder, which takes in every photo, so no condition is
      // added.
      if (s.relativePath.empty()) return;
      // "0" follows "/" in the code table: the range takes exactly the folders
      // whose path starts with the folder and a slash, never a sibling such
      // as "2023-B" or "2023 B".
      const SQLFragment folder = SQLFragment::column("photos", "folder");
      conditions.push_back(folder + " = " + SQLFragment::value(s.relativePath) + " OR (" + folder +
                           " >= " + SQLFragment::value(s.relativePath + "/") + " AND " + folder + " < " +
                           SQLFragment::value(s.relativePath + "0") + ")");
    }
    void operator()(const FolderCatalog::Scope::InCaptureDays& s) const {
      // One file within the days selects the photo, and both bounds are included. The comparison
      // is between texts, so it relies on the stored days and the bounds being written in the same
      // form.
      conditions.push_back(photosId + R"( IN (SELECT "photoFiles"."photoId" )" + filesOfPhotos +
                           R"( WHERE coalesce("files"."captureDay", '') BETWEEN )" + SQLFragment::value(s.lower.text()) +
                           " AND " + SQLFragment::value(s.upper.text()) + ")");
    }
    void operator()(const FolderCatalog::Scope::WithRating& s) const {
      // Compares the photo's best rating, so a photo with files rated 2 and 4 is found under 4 and
      // not under 2. A rating of 0 finds the unrated photos.
      conditions.push_back(photoRating() + " = " + SQLFragment::value(s.rating));
    }
    void operator()(const FolderCatalog::Scope::All&) const {}
    void operator()(const FolderCatalog::Scope::Undated&) const { conditions.push_back(isUndated()); }
  };
  std::visit(Visitor{conditions}, scope.value);
  if (filter.minimumRating) {
    // One file at or above the minimum is enough, which agrees with judging the best rating: files
    // rated 2 and 4 pass a minimum of 3. An unrated file counts as 0.
    conditions.push_back(photosId + R"( IN (SELECT "photoFiles"."photoId" )" + filesOfPhotos +
                         R"( WHERE coalesce("files"."rating", 0) >= )" + SQLFragment::value(*filter.minimumRating) +
                         ")");
  }
  return allOf(conditions);
}

// The path is the last sort term, so photos with equal times or names still follow a meaningful
// order, and it turns round together with the main term.
std::vector<std::int64_t> photoIds(Connection& connection, const SQLFragment& condition,
                                   const FolderCatalog::Sort& sort) {
  const bool descending = !sort.isAscending;
  const char* direction = descending ? " DESC" : " ASC";
  SQLFragment ordering;
  switch (sort.field) {
    case FolderCatalog::Sort::Field::captureTime:
      // Dated photos first in both directions; undated ones follow their path.
      ordering = SQLFragment(R"("photos"."captureTime" IS NULL ASC, "photos"."captureTime")") + direction + ", " +
                 collated("photos", "path") + direction;
      break;
    case FolderCatalog::Sort::Field::fileName:
      ordering = collated("photos", "fileName") + direction + ", " + collated("photos", "path") + direction;
      break;
  }
  const SQLFragment statement =
      SQLFragment(R"(SELECT "photos"."id" FROM "photos" WHERE )") + condition + " ORDER BY " + ordering;
  return fetchAll<std::int64_t>(connection, statement);
}

// Wraps the condition in a subquery because it names columns of the photos table, which the outer
// join does not include. The rows come in no set order, so the caller groups them by photo id and
// takes the photo order from photoIds. Both calls need the same condition and the same read, or
// ids and entries could disagree.
std::vector<PhotoFileEntry> photoFileEntries(Connection& connection, const SQLFragment& condition) {
  const SQLFragment statement =
      SQLFragment(
          R"(SELECT "photoFiles"."photoId", "photoFiles"."role", "photoFiles"."imageIndex", "files"."relativePath", )"
          R"("files"."contentType", "files"."size", "files"."modificationTime" )") +
      filesOfPhotos + R"( WHERE "photoFiles"."photoId" IN (SELECT "photos"."id" FROM "photos" WHERE )" + condition +
      ")";
  return fetchAll<PhotoFileEntry>(connection, statement);
}

}  // namespace pelora::folderindex

// The reader's queries over the snapshot. Every value reaches SQL as a bound
// parameter; sets of ids travel as one JSON array read back by json_each, so
// that no set is too large for SQLite's limit on parameters.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>

#include "LightroomCatalog/Internal/CatalogTables.h"
#include "LightroomCatalog/Internal/CatalogValues.h"
#include "LightroomCatalog/LightroomCatalogReader.h"
#include "UnicodeText/UnicodeText.h"

namespace pelora {

namespace {

using namespace lrcat;
using Catalog = LightroomCatalog;

// Appends a COLLATE clause naming the collation that makeAndOpen registers on the snapshot's
// connection. SQLite rejects a statement that names an unregistered collation, so the queries
// using this run only on connections prepared that way.
SQLFragment collated(const SQLFragment& expression) {
  return expression + " COLLATE " + LightroomCatalogReader::localizedCollation;
}

// "(SELECT value FROM json_each(?))" over the ids, for `x IN ...`.
SQLFragment idSet(const std::set<std::int64_t>& ids) {
  // The ids {3, 7} become "[3,7]". An empty set becomes "[]", from which json_each yields no row,
  // so `x IN ...` matches nothing and the SQL stays valid.
  std::string json = "[";
  for (std::int64_t id : ids) {
    // A length above 1 means an id already follows the bracket, so the comma goes between ids and
    // never before the first.
    if (json.size() > 1) json += ',';
    json += std::to_string(id);
  }
  json += ']';
  // The whole array is bound as a single parameter, however many ids it holds.
  return SQLFragment("(SELECT value FROM json_each(") + SQLFragment::value(std::move(json)) + "))";
}

// Tests with IS NULL because `= NULL` is never true in SQL. Every photo list and count here
// applies this condition, collections() through its `members` query; collectionIds() does not.
SQLFragment isMasterPhoto() { return sqlColumn(&AdobeImage::masterImage) + " IS NULL"; }

// NULL counts as 0 wherever ratings are compared or grouped.
SQLFragment ratingAsCompared() { return "coalesce(" + sqlColumn(&AdobeImage::rating) + ", 0.0)"; }

// Shared by collections() and collectionIds(), so that the ids the second returns belong to
// entries the first lists. Change the accepted creation ids here, not in one of the callers.
SQLFragment isListedCollectionEntry() {
  return inList(sqlColumn(&LibraryCollection::creationId),
                {std::string(collectionCreationId), std::string(collectionSetCreationId)});
}

// Each photo joined to its master file and that file's folder (inner joins:
// a photo without either row is left out).
SQLQuery photosWithFiles() {
  // photos() and the root counts of photoCounts() both start here, so they leave out the same
  // photos.
  return SQLQuery::from(AdobeImage::tableName)
      .join(LibraryFile::tableName, sqlColumn(&AdobeImage::rootFile) + " = " + sqlColumn(&LibraryFile::id))
      .join(LibraryFolder::tableName, sqlColumn(&LibraryFile::folder) + " = " + sqlColumn(&LibraryFolder::id));
}

// Turns a scope into one condition for a WHERE clause. The InRoot case names a column of the
// folder table, so the surrounding query has to start from photosWithFiles().
SQLFragment scopeCondition(const Catalog::Scope& scope) {
  struct Visitor {
    SQLFragment operator()(const Catalog::Scope::InCollections& s) const {
      // A subquery instead of a join: a photo placed in two of the given collections still gives
      // one row.
      return sqlColumn(&AdobeImage::id) + " IN (SELECT " + sqlColumn(&LibraryCollectionImage::image) + " FROM " +
             sqlTable<LibraryCollectionImage>() + " WHERE " + sqlColumn(&LibraryCollectionImage::collection) +
             " IN " + idSet(s.ids) + ")";
    }
    SQLFragment operator()(const Catalog::Scope::InCaptureDays& s) const {
      // Capture times are compared as text, in a half-open range. With an upper day of 2024-03-05
      // the bound is `< 2024-03-06`, which keeps every time of day on the 5th, whatever its
      // precision. A NULL capture time fails the comparison, so undated photos stay out.
      const SQLFragment captureTime = sqlColumn(&AdobeImage::captureTime);
      SQLFragment condition = captureTime + " >= " + SQLFragment::value(s.lower.text());
      // After the last representable day nothing follows: no upper bound.
      if (auto after = s.upper.following()) condition += " AND " + captureTime + " < " + SQLFragment::value(after->text());
      return condition;
    }
    SQLFragment operator()(const Catalog::Scope::WithColorLabel& s) const {
      return sqlColumn(&AdobeImage::colorLabels) + " = " + SQLFragment::value(s.label);
    }
    SQLFragment operator()(const Catalog::Scope::WithFlag& s) const {
      return sqlColumn(&AdobeImage::pick) + " = " + SQLFragment::value(pickOfFlag(s.flag));
    }
    SQLFragment operator()(const Catalog::Scope::WithIds& s) const {
      return sqlColumn(&AdobeImage::id) + " IN " + idSet(s.ids);
    }
    SQLFragment operator()(const Catalog::Scope::WithRating& s) const {
      // Compares the coalesced rating, so a scope for rating 0 also finds photos whose rating is
      // NULL.
      return ratingAsCompared() + " = " + SQLFragment::value(s.rating);
    }
    SQLFragment operator()(const Catalog::Scope::InRoot& s) const {
      // The photo's folder row, joined already, is the one its file names.
      return sqlColumn(&LibraryFolder::rootFolder) + " = " + SQLFragment::value(s.rootId);
    }
    // photos() skips this scope before calling, but std::visit needs an overload for every
    // alternative.
    SQLFragment operator()(const Catalog::Scope::All&) const { return sqlTrue(); }
    SQLFragment operator()(const Catalog::Scope::Undated&) const {
      return sqlColumn(&AdobeImage::captureTime) + " IS NULL";
    }
  };
  return std::visit(Visitor{}, scope.value);
}

// Each list ends with the photo id, which makes the order total: two photos with equal names and
// times still come out in the same order on each call.
std::vector<OrderingTerm> sortTerms(const Catalog::Sort& sort) {
  const bool descending = !sort.isAscending;
  // Gives a term the direction of the sort, so the tie-breakers turn round together with the main
  // field. Only the NULL test of the capture time order stays ascending: it is 0 for dated photos
  // and 1 for undated ones.
  auto term = [&](SQLFragment expression) { return OrderingTerm{std::move(expression), descending}; };
  const SQLFragment folderPath = collated(sqlColumn(&LibraryFolder::pathFromRoot));
  const SQLFragment baseName = collated(sqlColumn(&LibraryFile::baseName));
  const SQLFragment extension = collated(sqlColumn(&LibraryFile::fileExtension));
  const SQLFragment id = sqlColumn(&AdobeImage::id);
  switch (sort.field) {
    case Catalog::Sort::Field::captureTime:
      // Dated photos first in both directions.
      return {OrderingTerm::ascending(sqlColumn(&AdobeImage::captureTime) + " IS NULL"),
              term(sqlColumn(&AdobeImage::captureTime)),
              term(folderPath),
              term(baseName),
              term(extension),
              term(id)};
    case Catalog::Sort::Field::fileName:
      return {term(baseName), term(extension), term(folderPath), term(id)};
  }
  // Reached by any field without a case above; the photo id alone then decides the order.
  return {term(id)};
}

// photos() decodes each row of this selection into a PhotoRow, so the list and that type have to
// change together.
std::vector<SQLFragment> photoRowColumns() {
  return {sqlColumn(&AdobeImage::id),          sqlColumn(&LibraryFolder::rootFolder),
          sqlColumn(&LibraryFolder::pathFromRoot), sqlColumn(&LibraryFile::baseName),
          sqlColumn(&LibraryFile::fileExtension),  sqlColumn(&LibraryFile::sidecarExtensions),
          sqlColumn(&AdobeImage::captureTime),  sqlColumn(&AdobeImage::rating),
          sqlColumn(&AdobeImage::pick),         sqlColumn(&AdobeImage::colorLabels)};
}

Catalog::Collection::Kind kindOf(const LibraryCollection& row) {
  // Checked before systemOnly, so an entry with the set's creation id is a set even when its
  // systemOnly is 1. Any other row whose systemOnly isn't 1 is a plain collection.
  if (row.creationId == collectionSetCreationId) return Catalog::Collection::Kind::collectionSet;
  if (row.systemOnly == 1) return Catalog::Collection::Kind::quickCollection;
  return Catalog::Collection::Kind::collection;
}

}  // namespace

std::vector<Catalog::Root> LightroomCatalogReader::roots() const {
  return database_.read([](Connection& connection) {
    // The recorded path orders roots whose names the collation finds equal.
    const auto rows = fetchAll<LibraryRootFolder>(
        connection, SQLQuery::from(LibraryRootFolder::tableName)
                        .orderBy({OrderingTerm::ascending(collated(sqlColumn(&LibraryRootFolder::name))),
                                  OrderingTerm::ascending(sqlColumn(&LibraryRootFolder::absolutePath))})
                        .select({wholeRow<LibraryRootFolder>()}));
    std::vector<Catalog::Root> roots;
    roots.reserve(rows.size());
    for (const auto& row : rows) roots.push_back({row.id, row.name, row.absolutePath});
    return roots;
  });
}

// Reads all listed entries once, indexes them by parent, then runs one count statement per entry
// over the ids of its subtree.
std::vector<Catalog::Collection> LightroomCatalogReader::collections() const {
  return database_.read([](Connection& connection) {
    const auto rows = fetchAll<LibraryCollection>(
        connection, SQLQuery::from(LibraryCollection::tableName)
                        .where(isListedCollectionEntry())
                        .orderBy({OrderingTerm::ascending(collated(sqlColumn(&LibraryCollection::name)))})
                        .select({wholeRow<LibraryCollection>()}));

    // Maps a parent's id to the positions of its children in `rows`, in name order. A parent id
    // that no row has is simply never looked up; its child is still listed, with that parent id
    // kept.
    std::unordered_map<std::int64_t, std::vector<std::size_t>> children;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].parent) children[*rows[i].parent].push_back(i);
    }

    // The distinct master photos placed in any entry of an id list.
    const SQLQuery members =
        SQLQuery::from(LibraryCollectionImage::tableName)
            .join(AdobeImage::tableName, sqlColumn(&AdobeImage::id) + " = " + sqlColumn(&LibraryCollectionImage::image))
            .where(isMasterPhoto());

    std::vector<Catalog::Collection> collections;
    collections.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // The entry, then everything below it, depth first. The parent links
      // come from another program's file: an entry that is its own ancestor
      // is met once, so the walk always ends.
      std::set<std::int64_t> ids;
      // The walk starts with the entry itself, so photos placed directly in a set count as well.
      std::vector<std::size_t> pending{i};
      while (!pending.empty()) {
        const std::size_t index = pending.back();
        pending.pop_back();
        // With A the parent of B and B the parent of A, the walk from A takes A, then B, then
        // meets A again and drops it here, ending with {A, B}.
        if (!ids.insert(rows[index].id).second) continue;
        if (auto found = children.find(rows[index].id); found != children.end()) {
          // Pushed in reverse because the last element is taken first, so children are visited in
          // name order.
          pending.insert(pending.end(), found->second.rbegin(), found->second.rend());
        }
      }
      // Counts distinct images, so a photo in two collections of one set adds 1 to that set, not
      // 2. `members` itself stays unchanged and serves every entry.
      const SQLFragment statement = members.where(sqlColumn(&LibraryCollectionImage::collection) + " IN " + idSet(ids))
                                        .selectCountDistinct(sqlColumn(&LibraryCollectionImage::image));
      const std::int64_t count = fetchOne<std::int64_t>(connection, statement).value_or(0);
      collections.push_back({rows[i].id, rows[i].parent, rows[i].name, kindOf(rows[i]), count});
    }
    return collections;
  });
}

std::map<std::int64_t, std::set<std::int64_t>> LightroomCatalogReader::collectionIds(
    const std::set<std::int64_t>& photoIds) const {
  std::map<std::int64_t, std::set<std::int64_t>> memberships;
  // Nothing can match an empty set, so the database isn't touched.
  if (photoIds.empty()) return memberships;
  return database_.read([&](Connection& connection) {
    const SQLFragment statement =
        SQLQuery::from(LibraryCollectionImage::tableName)
            .where(sqlColumn(&LibraryCollectionImage::image) + " IN " + idSet(photoIds))
            .where(sqlColumn(&LibraryCollectionImage::collection) + " IN (SELECT " +
                   sqlColumn(&LibraryCollection::id) + " FROM " + sqlTable<LibraryCollection>() + " WHERE " +
                   isListedCollectionEntry() + ")")
            .select({sqlColumn(&LibraryCollectionImage::image), sqlColumn(&LibraryCollectionImage::collection)});
    forEachRow(connection, statement, [&](RowReader& row) {
      auto [image, collection] = row.read<Converted<std::int64_t>, Converted<std::int64_t>>();
      // The key is created by the first membership met, so a photo in no listed collection has no
      // key in the result. Repeated placements in one collection merge in the set.
      memberships[image.value].insert(collection.value);
    });
    return memberships;
  });
}

std::vector<Catalog::CaptureDayCount> LightroomCatalogReader::captureDays() const {
  return database_.read([](Connection& connection) {
    // Photos taken at 2024-03-05T10:00:00 and 2024-03-05T18:30:00 share the group "2024-03-05" and
    // give one row with count 2. Sorting that text also sorts by date.
    const SQLFragment day = "substr(" + sqlColumn(&AdobeImage::captureTime) + ", 1, 10)";
    const auto rows = fetchAll<CaptureDayRow>(
        connection, SQLQuery::from(AdobeImage::tableName)
                        .where(isMasterPhoto())
                        .where(sqlColumn(&AdobeImage::captureTime) + " IS NOT NULL")
                        .groupBy({day})
                        .orderBy({OrderingTerm::ascending(day)})
                        .select({day, "count(" + sqlColumn(&AdobeImage::id) + ")"}));
    std::vector<Catalog::CaptureDayCount> days;
    days.reserve(rows.size());
    for (const auto& row : rows) {
      // A group whose text isn't a day is dropped here. Its photos aren't in undatedPhotoCount()
      // either, which counts only NULL capture times.
      if (auto count = Catalog::CaptureDayCount::fromRow(row)) days.push_back(*count);
    }
    return days;
  });
}

// Counts from the image table alone, without the file and folder joins of photos().
std::int64_t LightroomCatalogReader::undatedPhotoCount() const {
  return database_.read([](Connection& connection) {
    return fetchOne<std::int64_t>(connection, SQLQuery::from(AdobeImage::tableName)
                                                  .where(isMasterPhoto())
                                                  .where(sqlColumn(&AdobeImage::captureTime) + " IS NULL")
                                                  .select({"count(*)"}))
        .value_or(0);
  });
}

Catalog::PhotoCounts LightroomCatalogReader::photoCounts() const {
  return database_.read([](Connection& connection) {
    Catalog::PhotoCounts counts;
    const SQLFragment photoCount = "count(" + sqlColumn(&AdobeImage::id) + ")";
    // The base of the flag, rating and label counts. Only the root count joins files and folders,
    // so its sum can be lower than the others'.
    const SQLQuery masters = SQLQuery::from(AdobeImage::tableName).where(isMasterPhoto());

    const SQLFragment pick = sqlColumn(&AdobeImage::pick);
    forEachRow(connection, masters.groupBy({pick}).select({pick, photoCount}), [&](RowReader& row) {
      auto [value, count] = row.read<Converted<double>, std::int64_t>();
      // Adds instead of assigning, because the groups are raw pick values and more than one may
      // map to the same flag.
      counts.flags[flagOfPick(value.value)] += count;
    });

    // Grouping by the coalesced value puts NULL and 0.0 into one group.
    forEachRow(connection, masters.groupBy({ratingAsCompared()}).select({ratingAsCompared(), photoCount}),
               [&](RowReader& row) {
                 auto [value, count] = row.read<Converted<double>, std::int64_t>();
                 // A value no integer holds counts as unrated.
                 counts.ratings[wholeStars(value.value).value_or(0)] += count;
               });

    // SQLite groups texts by their bytes; spellings that are the same text
    // in Unicode (composed and decomposed accents) count together, under
    // the first spelling met.
    const SQLFragment label = sqlColumn(&AdobeImage::colorLabels);
    std::unordered_map<std::string, std::string> spellings;
    // A NULL label is left out too, since a comparison with NULL is not true.
    forEachRow(connection, masters.where(label + " <> ''").groupBy({label}).select({label, photoCount}),
               [&](RowReader& row) {
                 auto [value, count] = row.read<Converted<std::string>, std::int64_t>();
                 // The key is the normalized text, the value the spelling as stored. try_emplace
                 // keeps an existing entry, so if composed "é" arrives first with 4 photos and the
                 // decomposed form follows with 3, the composed spelling ends with 7.
                 const auto spelling = spellings.try_emplace(nfcNormalized(value.value), value.value).first;
                 counts.colorLabels[spelling->second] += count;
               });

    const SQLFragment root = sqlColumn(&LibraryFolder::rootFolder);
    forEachRow(connection, photosWithFiles().where(isMasterPhoto()).groupBy({root}).select({root, photoCount}),
               [&](RowReader& row) {
                 auto [value, count] = row.read<Converted<std::int64_t>, std::int64_t>();
                 counts.roots[value.value] += count;
               });
    return counts;
  });
}

// Builds the whole statement first, each `where` narrowing the query further, and enters the
// database only to run it.
std::vector<Catalog::Photo> LightroomCatalogReader::photos(const Catalog::Scope& scope, const Catalog::Filter& filter,
                                                           const Catalog::Sort& sort) const {
  SQLQuery query = photosWithFiles().where(isMasterPhoto());
  std::vector<DatabaseValue> picks;
  for (const auto& flag : filter.flags) picks.emplace_back(pickOfFlag(flag));
  // The flag condition is added for every call, whereas the rating and label conditions depend on
  // their optional being set.
  query = query.where(inList(sqlColumn(&AdobeImage::pick), picks));
  if (!std::holds_alternative<Catalog::Scope::All>(scope.value)) query = query.where(scopeCondition(scope));
  // The coalesced rating lets a minimum of 0 keep photos whose rating is NULL.
  if (filter.minimumRating) query = query.where(ratingAsCompared() + " >= " + SQLFragment::value(*filter.minimumRating));
  if (filter.colorLabels) {
    std::vector<DatabaseValue> labels(filter.colorLabels->begin(), filter.colorLabels->end());
    query = query.where(inList(sqlColumn(&AdobeImage::colorLabels), labels));
  }
  const SQLFragment statement = query.orderBy(sortTerms(sort)).select(photoRowColumns());
  return database_.read([&](Connection& connection) {
    std::vector<Catalog::Photo> photos;
    forEachRow(connection, statement,
               [&](RowReader& row) { photos.push_back(Catalog::Photo::fromRow(row.decodeRow<PhotoRow>())); });
    return photos;
  });
}

}  // namespace pelora

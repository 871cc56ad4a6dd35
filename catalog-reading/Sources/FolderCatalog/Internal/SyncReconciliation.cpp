/*
 * Compares a scan with the stored rows of one root by plain path and brings the rows in line. The
 * first pass walks the scanned files, writing new and changed ones and collecting those to read;
 * the second walks the stored rows and deletes those the scan did not see. Photos are regrouped
 * last, because the rebuild reads the files table as these passes leave it.
 */
#include "FolderCatalog/Internal/SyncReconciliation.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "Database/Connection.h"
#include "DatabaseTables/SQLFragment.h"
#include "DatabaseTables/TableStatements.h"
#include "FolderCatalog/Internal/FolderCatalogRecords.h"
#include "FolderCatalog/Internal/PhotoRebuild.h"

namespace pelora::folderindex {

namespace {

// Whether a location the scan could not read hides the stored file: a folder
// (or the root, the empty entry) hides everything below it, an item only
// itself.
bool isHidden(const std::string& relativeURLText, const std::vector<RelativeURL>& unreadable) {
  for (const auto& entry : unreadable) {
    const std::string& text = entry.rawValue();
    // The trailing slash keeps the prefix test to whole folder names: "2024/" hides "2024/a.jpg"
    // but not "2024b/a.jpg". An empty text is a prefix of everything.
    if (text.empty() || text.back() == '/') {
      if (relativeURLText.starts_with(text)) return true;
    } else if (relativeURLText == text) {
      return true;
    }
  }
  return false;
}

}  // namespace

Reconciliation reconcile(Connection& connection, const FolderCatalog::Root& root,
                         const std::vector<FolderCatalog::File>& files, std::int64_t scannerVersion,
                         const std::vector<RelativeURL>& unreadable) {
  // Only the columns the comparison needs: the stored metadata is never
  // decoded here.
  struct StoredFile {
    std::int64_t id;
    std::string relativePath;
    std::int64_t size;
    double modificationTime;
    std::optional<std::int64_t> scannerVersion;
  };
  std::vector<StoredFile> rows;
  connection.forEachRow(
      "SELECT \"id\", \"relativePath\", \"size\", \"modificationTime\", \"scannerVersion\" FROM \"files\" "
      "WHERE \"rootId\" = ?",
      [&](RowReader& row) {
        auto [id, relativePath, size, modificationTime, scannerVersion] =
            row.read<std::int64_t, std::string, std::int64_t, double, std::optional<std::int64_t>>();
        rows.push_back({id, std::move(relativePath), size, modificationTime, scannerVersion});
      },
      root.id);
  std::unordered_map<std::string, const StoredFile*> stored;
  stored.reserve(rows.size());
  // The map points into rows, so rows must not grow from here on.
  for (const auto& row : rows) stored.emplace(row.relativePath, &row);

  Reconciliation result;
  std::unordered_set<std::string> seen;
  bool changed = false;
  for (const auto& file : files) {
    const std::string path = file.relativeURL.path();
    seen.insert(path);
    const double modificationTime = file.modificationDate.secondsSinceReferenceDate;
    if (auto found = stored.find(path); found != stored.end()) {
      const StoredFile& row = *found->second;
      if (row.size == file.size && row.modificationTime == modificationTime) {
        // With scanner version 4, a row read by 3 or never read is pending, and one read by 4 or 5
        // is not. The file itself is unchanged, so this alone causes no regrouping.
        if (!row.scannerVersion || *row.scannerVersion < scannerVersion) result.pending.push_back(file);
        continue;
      }
      // Clearing the scanner version matters as much as clearing the metadata: the new size and
      // time will match on the next sync, and only the NULL makes an unfinished read pending
      // again.
      connection.execute(
          "UPDATE \"files\" SET \"contentType\" = ?, \"size\" = ?, \"modificationTime\" = ?, \"metadata\" = NULL, "
          "\"error\" = NULL, \"scannerVersion\" = NULL, \"captureDay\" = NULL, \"captureTime\" = NULL, "
          "\"rating\" = NULL WHERE \"id\" = ?",
          file.contentType.identifier(), file.size, modificationTime, row.id);
    } else {
      FileRow::Draft draft;
      draft.rootId = root.id;
      draft.relativePath = path;
      draft.contentType = file.contentType.identifier();
      draft.size = file.size;
      draft.modificationTime = modificationTime;
      // The new row is not added to the map, so a new path may appear only once in the scan; a
      // second insert would break the UNIQUE constraint.
      insert(connection, draft);
    }
    result.pending.push_back(file);
    changed = true;
  }

  std::string removed = "[";
  for (const auto& row : rows) {
    if (seen.contains(row.relativePath)) continue;
    // Unreadable locations are kept as URL text, so the stored plain path is converted before
    // comparing. A path that cannot be converted counts as removed.
    const auto relative = RelativeURL::fromPath(row.relativePath);
    if (relative && isHidden(relative->rawValue(), unreadable)) continue;
    if (result.removed > 0) removed += ',';
    removed += std::to_string(row.id);
    ++result.removed;
  }
  removed += ']';
  if (result.removed > 0) {
    connection.execute("DELETE FROM \"files\" WHERE \"id\" IN (SELECT \"value\" FROM json_each(?))", removed);
  }

  const auto photos =
      connection.fetchOne<std::int64_t>("SELECT count(*) FROM \"photos\" WHERE \"rootId\" = ?", root.id);
  // The count also catches a root whose files are unchanged but whose photos were never built, as
  // after the migration that creates the photos table.
  if (!photos || changed || result.removed > 0 || *photos < 1) rebuildPhotos(connection, root);
  return result;
}

}  // namespace pelora::folderindex

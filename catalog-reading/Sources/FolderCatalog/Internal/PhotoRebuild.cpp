/*
 * Derives the photo rows from the stored file rows. A rebuild replaces all photos of a root, while
 * storing read results leaves the grouping alone and only updates file columns and the capture
 * times of the photos concerned. Both paths follow one rule, that the first image in index order
 * with a capture time decides, so a photo gets the same time whichever ran last. The files table
 * is the source throughout, so file rows must be written before photos are derived from them.
 */
#include "FolderCatalog/Internal/PhotoRebuild.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>

#include "Database/Connection.h"
#include "DatabaseTables/SQLFragment.h"
#include "DatabaseTables/TableStatements.h"
#include "FolderCatalog/Internal/FolderCatalogRecords.h"
#include "ImageFiles/ImageFiles.h"
#include "IssueReporting/ErrorDescription.h"

namespace pelora::folderindex {

namespace {

// Takes at most six values, the size of the array, and a pattern made of %lld fields. Slots not
// given stay 0 and are passed anyway, as snprintf ignores surplus arguments. Six 64-bit numbers of
// up to 20 characters plus five separators come to 125, so the buffer holds even the widest
// capture time.
std::string format(const char* pattern, std::initializer_list<std::int64_t> values) {
  long long v[6] = {};
  std::size_t i = 0;
  for (std::int64_t value : values) v[i++] = static_cast<long long>(value);
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, pattern, v[0], v[1], v[2], v[3], v[4], v[5]);
  return buffer;
}

// The ids as one JSON array for `x IN (SELECT value FROM json_each(?))`, so
// that no set is too large for SQLite's limit on parameters.
SQLFragment idSet(const std::set<std::int64_t>& ids) {
  std::string json = "[";
  for (std::int64_t id : ids) {
    // A length above 1 means an id already follows the bracket, so 3 and 8 give [3,8]. An empty
    // set gives [], which matches no row.
    if (json.size() > 1) json += ',';
    json += std::to_string(id);
  }
  json += ']';
  return SQLFragment("(SELECT \"value\" FROM json_each(") + SQLFragment::value(std::move(json)) + "))";
}

}  // namespace

std::string captureDayText(const CaptureDateTime& t) {
  return format("%04lld-%02lld-%02lld", {t.year, t.month, t.day});
}

std::string captureTimeText(const CaptureDateTime& t) {
  return format("%04lld-%02lld-%02lldT%02lld:%02lld:%02lld", {t.year, t.month, t.day, t.hour, t.minute, t.second});
}

void rebuildPhotos(Connection& connection, const FolderCatalog::Root& root) {
  // The links go with their photos through the cascade, so they need no delete of their own. Photo
  // ids do not survive a rebuild: an old id may be gone or, as the key has no AUTOINCREMENT, name
  // a different photo.
  connection.execute("DELETE FROM \"photos\" WHERE \"rootId\" = ?", root.id);
  const auto rows = connection.fetchAll<std::tuple<std::int64_t, std::string, std::string, std::optional<std::string>>>(
      "SELECT \"id\", \"relativePath\", \"contentType\", \"captureTime\" FROM \"files\" WHERE \"rootId\" = ?", root.id);

  std::unordered_map<std::string, UTType> contentTypes;
  // The pairer works on absolute URLs, so these maps lead from its results back to the row id, the
  // stored path and the capture time.
  std::unordered_map<AbsoluteURL, std::int64_t> fileIds;
  std::unordered_map<AbsoluteURL, std::string> paths;
  std::unordered_map<AbsoluteURL, std::string> captureTimes;
  std::vector<ImageFileSet::File> files;
  files.reserve(rows.size());
  for (const auto& [id, relativePath, identifier, captureTime] : rows) {
    const AbsoluteURL url = AbsoluteURL::fromPath(relativePath, root.url);
    auto type = contentTypes.find(identifier);
    if (type == contentTypes.end()) {
      // Resolved once per distinct identifier, as many files share one. An identifier the system
      // does not declare is grouped as plain data.
      UTType resolved(identifier);
      type = contentTypes.emplace(identifier, resolved.isDeclared() ? resolved : UTType::data()).first;
    }
    fileIds.emplace(url, id);
    paths.emplace(url, relativePath);
    if (captureTime) captureTimes.emplace(url, *captureTime);
    files.push_back({url, type->second});
  }

  auto fileId = [&](const AbsoluteURL& url) -> std::optional<std::int64_t> {
    if (auto found = fileIds.find(url); found != fileIds.end()) return found->second;
    return std::nullopt;
  };

  for (const auto& set : ImageFileSet::sets(files)) {
    PhotoRow::Draft photo;
    photo.rootId = root.id;
    if (auto found = paths.find(set.images.front().file.url); found != paths.end()) photo.path = found->second;
    // For "2024/May/a.jpg" the last slash is at 8, giving the folder "2024/May" and the name
    // "a.jpg". A path without a slash lies in the root and gets an empty folder.
    const auto slash = photo.path.rfind('/');
    photo.folder = slash == std::string::npos ? std::string() : photo.path.substr(0, slash);
    photo.fileName = slash == std::string::npos ? photo.path : photo.path.substr(slash + 1);
    for (const auto& image : set.images) {
      if (auto found = captureTimes.find(image.file.url); found != captureTimes.end()) {
        photo.captureTime = found->second;
        break;
      }
    }
    // The photo goes in first because its links need the id SQLite assigns.
    const std::int64_t photoId = insertReturning(connection, photo).id;
    for (std::size_t i = 0; i < set.images.size(); ++i) {
      const auto index = static_cast<std::int64_t>(i);
      if (auto id = fileId(set.images[i].file.url)) {
        insert(connection, PhotoFileRow{photoId, *id, PhotoFileRole::image, index});
      }
      // A sidecar carries the index of its image, so image 1 with a sidecar yields two rows with
      // imageIndex 1, told apart by role.
      if (set.images[i].sidecar) {
        if (auto id = fileId(*set.images[i].sidecar)) {
          insert(connection, PhotoFileRow{photoId, *id, PhotoFileRole::imageSidecar, index});
        }
      }
    }
    if (set.sidecar) {
      if (auto id = fileId(*set.sidecar)) {
        insert(connection, PhotoFileRow{photoId, *id, PhotoFileRole::photoSidecar, std::nullopt});
      }
    }
  }
}

void storeReadResults(Connection& connection, const std::vector<ReadOutcome>& outcomes,
                      const FolderCatalog::Root& root, std::int64_t scannerVersion) {
  std::vector<std::string> paths;
  paths.reserve(outcomes.size());
  for (const auto& outcome : outcomes) {
    paths.push_back(outcome.file.relativeURL.path());
    // Whatever an outcome does not set is written as NULL. A failed read thus clears metadata,
    // day, time and rating left from an earlier one, and a successful read clears the old error.
    std::optional<std::string> metadata, error, captureDay, captureTime;
    std::optional<std::int64_t> rating;
    if (const auto* read = std::get_if<ImageMetadata>(&outcome.result)) {
      metadata = encodeColumnJSON(*read);
      if (read->captureDateTime) {
        captureDay = captureDayText(*read->captureDateTime);
        captureTime = captureTimeText(*read->captureDateTime);
      }
      rating = read->rating;
    } else {
      error = describeError(std::get<std::exception_ptr>(outcome.result));
    }
    connection.execute(
        "UPDATE \"files\" SET \"metadata\" = ?, \"error\" = ?, \"scannerVersion\" = ?, \"captureDay\" = ?, "
        "\"captureTime\" = ?, \"rating\" = ? WHERE \"rootId\" = ? AND \"relativePath\" = ?",
        metadata, error, outcome.readAgain ? std::nullopt : std::optional(scannerVersion), captureDay, captureTime,
        rating, root.id, paths.back());
  }

  // Collected across all slices, so a photo whose files fall into different slices is refreshed
  // once.
  std::set<std::int64_t> photoIds;
  // In slices, each far below SQLite's limit on parameters.
  constexpr std::size_t slice = 500;
  // With 1200 paths the slices start at 0, 500 and 1000, the last holding 200.
  for (std::size_t start = 0; start < paths.size(); start += slice) {
    std::vector<DatabaseValue> values;
    for (std::size_t i = start; i < std::min(paths.size(), start + slice); ++i) values.emplace_back(paths[i]);
    const SQLFragment statement = SQLFragment("SELECT DISTINCT \"photoId\" FROM \"photoFiles\" WHERE \"fileId\" IN ") +
                                  "(SELECT \"id\" FROM \"files\" WHERE \"rootId\" = " + SQLFragment::value(root.id) +
                                  " AND " + inList(SQLFragment("\"relativePath\""), values) + ")";
    for (std::int64_t id : fetchAll<std::int64_t>(connection, statement)) photoIds.insert(id);
  }
  // Must follow the updates above, since it reads the capture times back from the files table.
  refreshPhotoCaptureTimes(connection, photoIds);
}

void refreshPhotoCaptureTimes(Connection& connection, const std::set<std::int64_t>& photoIds) {
  if (photoIds.empty()) return;
  const SQLFragment statement =
      SQLFragment(
          "SELECT \"photoFiles\".\"photoId\", \"files\".\"captureTime\" FROM \"photoFiles\" JOIN \"files\" ON "
          "\"photoFiles\".\"fileId\" = \"files\".\"id\" WHERE \"photoFiles\".\"photoId\" IN ") +
      idSet(photoIds) + " AND \"photoFiles\".\"role\" = " + SQLFragment::value(std::string("image")) +
      " AND \"files\".\"captureTime\" IS NOT NULL ORDER BY \"photoFiles\".\"imageIndex\" ASC";
  std::map<std::int64_t, std::string> found;
  forEachRow(connection, statement, [&](RowReader& row) {
    auto [photoId, captureTime] = row.read<std::int64_t, std::string>();
    // Rows arrive by ascending image index and try_emplace keeps the first per photo. If image 0
    // has no time but 1 and 2 do, the time of image 1 stays. Rows of different photos may
    // interleave without harm.
    found.try_emplace(photoId, std::move(captureTime));
  });
  // Runs over the requested ids rather than the rows found, so a photo whose images have all lost
  // their times is set back to NULL.
  for (std::int64_t id : photoIds) {
    std::optional<std::string> captureTime;
    if (auto hit = found.find(id); hit != found.end()) captureTime = hit->second;
    connection.execute("UPDATE \"photos\" SET \"captureTime\" = ? WHERE \"id\" = ?", captureTime, id);
  }
}

}  // namespace pelora::folderindex

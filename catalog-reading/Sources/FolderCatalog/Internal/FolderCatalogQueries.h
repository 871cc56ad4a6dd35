// The statements the folder catalog reader runs: root lookups and writes,
// the contents of a root, its file list, and its photos by scope, filter and
// sort. Every caller value is bound. A photo's rating is the best rating of
// its files (0 when none is rated); a photo is dated when any of its files
// has a capture day.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "DatabaseTables/SQLFragment.h"
#include "FolderCatalog/FolderCatalog.h"
#include "FolderCatalog/Internal/FolderCatalogRecords.h"

namespace pelora {

class Connection;

namespace folderindex {

// The collation the sort terms name: the localized standard order, letter
// case ignored.
inline constexpr const char* localizedCollation = "localizedStandardCompare";

std::optional<RootRow> findRoot(Connection& connection, const RootURL& url);
RootRow insertRoot(Connection& connection, const RootURL& url);
std::vector<RootRow> allRoots(Connection& connection);
void updateRootURL(Connection& connection, std::int64_t rootId, const RootURL& url);

std::vector<FolderCatalog::Folder> folderCounts(Connection& connection, std::int64_t rootId);
// Days whose text is no Gregorian date are left out; sorted by day.
std::vector<FolderCatalog::CaptureDayCount> captureDayCounts(Connection& connection, std::int64_t rootId);
std::int64_t undatedPhotoCount(Connection& connection, std::int64_t rootId);
std::vector<FolderCatalog::RatingCount> ratingCounts(Connection& connection, std::int64_t rootId);

std::vector<FileRow> fileRows(Connection& connection, std::int64_t rootId);

// The condition on `photos` rows of the root, the scope and the filter.
SQLFragment photoCondition(std::int64_t rootId, const FolderCatalog::Scope& scope,
                           const FolderCatalog::Filter& filter);
std::vector<std::int64_t> photoIds(Connection& connection, const SQLFragment& condition,
                                   const FolderCatalog::Sort& sort);
std::vector<PhotoFileEntry> photoFileEntries(Connection& connection, const SQLFragment& condition);

// A day of "%04d-%02d-%02d" text: split at "-", pieces that are not decimal
// integers dropped, exactly three left that name a Gregorian date.
std::optional<FolderCatalog::CaptureDay> captureDayOfText(std::string_view text);

}  // namespace folderindex
}  // namespace pelora

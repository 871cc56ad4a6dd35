// The folders a project imports from (`importFolders`): the folder's root,
// the bookmark that grants access to it, and whether it is watched.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "BookmarkedURL/BookmarkedURL.h"
#include "Coding/Coding.h"
#include "Database/EnumColumns.h"
#include "DatabaseTables/TableStatements.h"
#include "ProjectModel/StoredValues.h"
#include "RootedPaths/RootedPaths.h"
#include "RootedPaths/RootedPathsCoding.h"

namespace pelora {

// The watch state of a folder; absent: not watched. Stored as its raw text.
enum class FolderWatch { active, paused };
PELORA_ENUM_TEXTS(FolderWatch, {active, "active"}, {paused, "paused"})

class Connection;

// An insert of an import folder that gave no row id.
struct ImportFolderNotCreatedError : std::runtime_error {
  explicit ImportFolderNotCreatedError(RootURL rootUrl)
      : std::runtime_error("The import folder " + rootUrl.rawValue() + " could not be created."),
        rootUrl(std::move(rootUrl)) {}
  RootURL rootUrl;
};

// The id of the project's folder row of `root`, inserted with the bookmark
// and watch state when missing. An existing row takes the bookmark and the
// watch state that are given (an absent one leaves the stored value; with
// neither, the row is not written). Runs inside the caller's write.
std::int64_t findOrInsertImportFolder(Connection& connection, const RootURL& root, std::int64_t projectId,
                                      const std::optional<BookmarkedURL>& bookmark,
                                      std::optional<FolderWatch> watch);

// The watch of the project's folder at `root`. With no state, the folder's
// watch ends (folders below it keep theirs; no row is created). With a
// state: false, writing nothing, when `root` lies below a watched folder;
// otherwise the watched folders below `root` stop being watched (their watch
// moves into this one) and the folder's row, inserted when missing, takes the
// state. A root lies below another when its text is longer and begins with
// the other's (root texts end with "/", so this is folder containment).
bool setImportFolderWatch(Connection& connection, std::optional<FolderWatch> watch, const RootURL& root,
                          std::int64_t projectId);
// Ends the watch of the folder at `root` and of every folder below it;
// folders above it keep theirs.
void stopWatchingImportFolder(Connection& connection, const RootURL& root, std::int64_t projectId);
// The project's folder at `oldRoot` now lies at `newRoot`. When the project
// has a folder there already, the items move to it, the old row is deleted,
// the old watch state is kept only where that folder had none and the
// bookmark replaces its own only when one is given; otherwise the row is
// renamed in place, keeping its id and watch and taking `bookmark` (NULL
// when none). Answers the id that now stands for the folder, or nothing
// (writing nothing) when the project has no folder at `oldRoot`. Relative
// paths of the items are never rewritten.
std::optional<std::int64_t> relocateImportFolder(Connection& connection, std::int64_t projectId,
                                                 const RootURL& oldRoot, const RootURL& newRoot,
                                                 const std::optional<BookmarkedURL>& bookmark);

// A project holds a root at most once. JSON: id, projectId, rootUrl, and
// bookmark and watch when present.
template <class Key>
struct ImportFolderRow {
  Key id{};
  std::int64_t projectId = 0;
  RootURL rootUrl;
  std::optional<BookmarkedURL> bookmark;
  std::optional<FolderWatch> watch;

  using Draft = ImportFolderRow<DraftKey>;
  static constexpr std::string_view tableName = "importFolders";
  static constexpr auto tableColumns() {
    using R = ImportFolderRow;
    return std::tuple{column("id", &R::id).primaryKey(), column("projectId", &R::projectId),
                      column("rootUrl", &R::rootUrl), column("bookmark", &R::bookmark).json(),
                      column("watch", &R::watch)};
  }
  template <class Record = ImportFolderRow>
  static constexpr auto codingFields() { return codingFieldsFromColumns<Record>(); }
  bool operator==(const ImportFolderRow&) const = default;

  static std::int64_t findOrInsert(Connection& connection, const RootURL& root, std::int64_t projectId,
                                   const std::optional<BookmarkedURL>& bookmark = std::nullopt,
                                   std::optional<FolderWatch> watch = std::nullopt) {
    return findOrInsertImportFolder(connection, root, projectId, bookmark, watch);
  }
  static bool setWatch(Connection& connection, std::optional<FolderWatch> watch, const RootURL& root,
                       std::int64_t projectId) {
    return setImportFolderWatch(connection, watch, root, projectId);
  }
  static void stopWatching(Connection& connection, const RootURL& root, std::int64_t projectId) {
    stopWatchingImportFolder(connection, root, projectId);
  }
  static std::optional<std::int64_t> relocate(Connection& connection, std::int64_t projectId,
                                              const RootURL& oldRoot, const RootURL& newRoot,
                                              const std::optional<BookmarkedURL>& bookmark = std::nullopt) {
    return relocateImportFolder(connection, projectId, oldRoot, newRoot, bookmark);
  }
};
using ImportFolder = ImportFolderRow<RowKey>;

}  // namespace pelora

PELORA_TEXT_ENUM_COLUMN(pelora::FolderWatch);

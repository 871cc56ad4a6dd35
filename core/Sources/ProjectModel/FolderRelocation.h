// The plan that moves a project's import folders (and items split off from
// an enclosing folder) from one root to another, and where a remembered
// folder lies once the plan is applied.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "BookmarkedURL/BookmarkedURL.h"
#include "Dependencies/Dependencies.h"
#include "RootedPaths/RootedPaths.h"
#include "URL/URL.h"

namespace pelora {

class Connection;

// Whether the file at a URL can be read. Live: a readable-file test of the
// URL's path. Test: false for every URL.
struct IsFileReadableKey {
  using Value = std::function<bool(const URL&)>;
  static constexpr std::string_view dependencyName = "isFileReadable";
  static Value liveValue();
  static Value previewValue() { return liveValue(); }
  static Value testValue() {
    return [](const URL&) { return false; };
  }
};

struct FolderRelocation {
  struct MovedFolder {
    std::int64_t folderId = 0;
    RootURL oldRootUrl;
    RootURL newRootUrl;
    std::int64_t fileCount = 0;
    std::optional<BookmarkedURL> bookmark;
    bool operator==(const MovedFolder&) const = default;
  };
  struct MovedItem {
    std::int64_t itemId = 0;
    RelativeURL relativeUrl;
    bool operator==(const MovedItem&) const = default;
  };

  std::int64_t projectId = 0;
  RootURL folder;
  RootURL newFolder;
  std::vector<MovedFolder> movedFolders;
  std::vector<MovedItem> movedItems;
  std::int64_t unmatchedFolderCount = 0;
  std::vector<RootURL> stayingFolderUrls;

  // The plan for "the folder that was at `folder` is now at `newFolder`",
  // found by probing files at the new place with `isFileReadable`: every
  // registered folder at or under `folder` with a file found there moves
  // whole (with the empty folders on the way to it); items of a folder that
  // encloses `folder` split off into a folder at `newFolder` once one of them
  // is found. Reads only, inside the caller's transaction; database errors
  // pass unchanged.
  static FolderRelocation make(Connection& connection, std::int64_t projectId, const RootURL& folder,
                               const RootURL& newFolder);
  // The plan for "the registered folder at `folder` is now at `newFolder`",
  // known without probing (its bookmark found it there): exactly that row
  // moves, with its item count and the given bookmark; the registered
  // folders strictly under `folder` stay (they have their own bookmarks).
  // No row at `folder`: the empty plan. Reads only.
  static FolderRelocation planFolder(Connection& connection, std::int64_t projectId, const RootURL& folder,
                                     const RootURL& newFolder, const std::optional<BookmarkedURL>& bookmark);
  // Writes the plan inside the caller's write: moved folders first (each
  // with a fresh bookmark of its new root when one can be made), then the
  // split-off items into the folder row at `newFolder`. Answers, per moved
  // folder id, the id of the row that now holds it (a folder the project no
  // longer has is left out). Throws the database's errors and
  // ImportFolderNotCreatedError.
  std::map<std::int64_t, std::int64_t> apply(Connection& connection) const;

  bool isEmpty() const { return movedFolders.empty() && movedItems.empty(); }
  std::int64_t movedFileCount() const {
    std::int64_t count = static_cast<std::int64_t>(movedItems.size());
    for (const auto& moved : movedFolders) count += moved.fileCount;
    return count;
  }

  // The root a folder URL (its text) has after the relocation, or nothing:
  // when it does not begin with `folder`; when nothing moved at, inside or
  // above it; or when the most specific enclosing root among the moved
  // folders' old roots and the staying folders is a staying one.
  std::optional<RootURL> relocatedURL(std::string_view url) const;

  bool operator==(const FolderRelocation&) const = default;
};

}  // namespace pelora

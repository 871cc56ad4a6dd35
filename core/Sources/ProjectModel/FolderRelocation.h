// The plan that moves a project's import folders (and items split off from
// an enclosing folder) from one root to another, and where a remembered
// folder lies once the plan is applied.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "BookmarkedURL/BookmarkedURL.h"
#include "RootedPaths/RootedPaths.h"

namespace pelora {

struct FolderRelocation {
  struct MovedFolder {
    std::int64_t folderId = 0;
    RootURL oldRootUrl;
    RootURL newRootUrl;
    std::int64_t fileCount = 0;
    std::optional<BookmarkedURL> bookmark;
    friend bool operator==(const MovedFolder&, const MovedFolder&) = default;
  };
  struct MovedItem {
    std::int64_t itemId = 0;
    RelativeURL relativeUrl;
    friend bool operator==(const MovedItem&, const MovedItem&) = default;
  };

  std::int64_t projectId = 0;
  RootURL folder;
  RootURL newFolder;
  std::vector<MovedFolder> movedFolders;
  std::vector<MovedItem> movedItems;
  std::int64_t unmatchedFolderCount = 0;
  std::vector<RootURL> stayingFolderUrls;

  // The root a folder URL (its text) has after the relocation, or nothing:
  // when it does not begin with `folder`; when nothing moved at, inside or
  // above it; or when the most specific enclosing root among the moved
  // folders' old roots and the staying folders is a staying one.
  std::optional<RootURL> relocatedURL(std::string_view url) const;

  friend bool operator==(const FolderRelocation&, const FolderRelocation&) = default;
};

}  // namespace pelora

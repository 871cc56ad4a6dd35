// The observed value behind the Folders section: where the project's shown
// photo files lie, the project's import folders, and the tree built from
// them; and the request that reads it from the project database.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "RootedPaths/RootedPaths.h"
#include "SidebarFeature/FolderTree.h"

namespace pelora {

class Connection;

struct FolderFiles {
  std::vector<FolderTree::File> files;
  std::vector<FolderTree::Folder> folders;

  // The empty value: no files, no folders, a tree without nodes.
  FolderFiles() = default;
  FolderFiles(std::vector<FolderTree::File> files, std::vector<FolderTree::Folder> folders);

  // `tree` when `including` is absent or already has a node there; otherwise
  // the tree rebuilt with a node for it (count 0 when it holds no files), so
  // a selected folder keeps its row after its last photo leaves.
  FolderTree tree(const std::optional<RootURL>& including) const;
  // The tree of `files` and `folders`, nothing included, compact.
  const FolderTree& tree() const { return tree_; }

  // The tree is derived from the two lists and not compared.
  friend bool operator==(const FolderFiles& a, const FolderFiles& b) {
    return a.files == b.files && a.folders == b.folders;
  }

 private:
  FolderTree tree_;
};

// Reads the folder files of one project: the file of each photo's primary
// image (rejected photos left out), the import folders with their watch and
// offline state, and the unavailable items, all in the caller's one read.
// Throws the database's errors and those of a row that does not decode.
struct FolderTreeRequest {
  using Value = FolderFiles;

  // One row of the files statement: an import item and where it lies.
  struct Row {
    std::int64_t itemId = 0;
    std::optional<RootURL> rootUrl;
    std::optional<RelativeURL> relativeUrl;
    bool operator==(const Row&) const = default;
  };

  std::int64_t projectId = 0;

  Value fetch(Connection& connection) const;
  bool operator==(const FolderTreeRequest&) const = default;
};

}  // namespace pelora

template <>
struct std::hash<pelora::FolderTreeRequest> {
  std::size_t operator()(const pelora::FolderTreeRequest& r) const noexcept {
    return std::hash<std::int64_t>()(r.projectId);
  }
};

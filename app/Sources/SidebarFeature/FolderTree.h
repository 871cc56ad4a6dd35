// The folders that hold a project's photo files, as the tree the Folders
// section of the sidebar shows: grouped by domain (the home folder, each
// removable volume, the rest of the computer), with a file count, a count of
// the files below, an availability status and a watch state on every node.
// A pure value, computed from the files and import folders the folder tree
// request reads (FolderFiles.h).
//
// Folder ancestry is a prefix test on `RootURL` strings: their trailing "/"
// makes "begins with" mean "is or lies inside".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ProjectModel/ImportFolder.h"
#include "RootedPaths/RootedPaths.h"

namespace pelora {

struct FolderTree {
  enum class Kind { folder, home, volume, disk };

  // Why a node is not fully available; absent on a node means it is.
  struct Status {
    enum class Case { filesMissing, volumeOffline };
    Case kind = Case::volumeOffline;
    std::int64_t missingCount = 0;  // only for `filesMissing`

    static Status filesMissing(std::int64_t count) { return {Case::filesMissing, count}; }
    static Status volumeOffline() { return {Case::volumeOffline, 0}; }
    bool isVolumeOffline() const { return kind == Case::volumeOffline; }
    bool operator==(const Status&) const = default;
  };

  struct Node {
    RootURL id;  // for a collapsed chain, its deepest folder
    Kind kind = Kind::folder;
    std::string name;
    std::int64_t count = 0;           // files directly in `id`
    std::int64_t subfolderCount = 0;  // files anywhere below `id`
    std::vector<Node> children;
    std::optional<Status> status;
    std::optional<FolderWatch> watch;  // of the import folder rooted exactly at `id`

    std::int64_t totalCount() const { return count + subfolderCount; }
    bool operator==(const Node&) const = default;
  };

  enum class Unavailability { volumeOffline, fileMissing };

  // One photo file: the folder that holds it, the outermost import folder
  // containing its own import folder, and why it is unavailable, if it is.
  struct File {
    RootURL folder;
    RootURL anchor;
    std::optional<Unavailability> unavailability;
    bool operator==(const File&) const = default;
  };

  // One import folder of the project.
  struct Folder {
    RootURL rootUrl;
    std::optional<FolderWatch> watch;
    bool isVolumeOffline = false;
    bool operator==(const Folder&) const = default;
  };

  // Where the user's folders are: the home folder (absent when unknown) and
  // the user name that owns the mount folders under /media and /run/media.
  struct Places {
    std::optional<RootURL> home;
    std::string userName;
    // Read from the environment at each call.
    static Places current();
    bool operator==(const Places&) const = default;
  };

  // A top-level grouping: the home folder ("Home"), a removable volume (by
  // its name, rooted at its mount folder), or the rest ("Computer", rooted at
  // "/").
  struct Domain {
    RootURL root;
    std::string name;
    Kind kind = Kind::disk;

    static Domain of(const RootURL& folder, const Places& places);
    static Domain of(const RootURL& folder) { return of(folder, Places::current()); }
    bool operator==(const Domain&) const = default;
  };

  std::vector<Node> nodes;

  FolderTree() = default;
  // The tree of `files` and `folders`, with a node for `including` when it is
  // given. Watched folders keep a node (count 0 when empty). With `compact`
  // false, the outermost folders are the top level and no chain collapses.
  FolderTree(const std::vector<File>& files, const std::vector<Folder>& folders,
             const std::optional<RootURL>& including = std::nullopt, bool compact = true);
  FolderTree(const std::vector<File>& files, const std::vector<Folder>& folders,
             const std::optional<RootURL>& including, bool compact, const Places& places);

  // The first node, in pre-order, whose id is `id`. A folder collapsed into
  // a chain has no node of its own.
  const Node* node(const RootURL& id) const;
  std::int64_t totalCount() const;

  bool operator==(const FolderTree&) const = default;
};

}  // namespace pelora

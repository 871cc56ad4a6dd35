// The parts an import batch is run in: files below a root (with how they
// are scanned and the content types accepted), or Apple Photos assets.
#pragma once

#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "BaseModel/ContentType.h"
#include "ImageSource/PhotosAssetIdentifiers.h"
#include "ImportClient/Sources/FileScan.h"
#include "ProjectModel/Tables/ImportRequest.h"
#include "RootedPaths/RootedPaths.h"

namespace pelora {

// The batch's request is of a kind this engine does not run as parts.
struct UnsupportedImportRequestError : std::runtime_error {
  explicit UnsupportedImportRequestError(std::int64_t importBatchId);
  std::int64_t importBatchId;
};

// How the URLs picked under one root are scanned: the root itself was picked
// (the whole folder), or only single files below it (exactly those).
enum class ImportBatchKind { folder, files };

struct ImportPart {
  // The URLs picked under one root, in their order, and how to scan them.
  struct RootGroup {
    RootURL root;
    ImportBatchKind kind = ImportBatchKind::files;
    std::vector<URL> urls;
    bool operator==(const RootGroup&) const = default;
  };

  struct Files {
    RootURL root;
    FileScan scan;
    std::set<ContentType> contentTypes;
    bool operator==(const Files&) const = default;
  };
  struct PhotosAssets {
    std::vector<PhotosAssetLocalIdentifier> identifiers;
    bool operator==(const PhotosAssets&) const = default;
  };
  std::variant<Files, PhotosAssets> value;

  // For log lines: "root /Users/me/Trip" (the root's path), "3 Photos assets".
  std::string description() const;

  // The ordered parts of a batch's request: picked files and folders
  // grouped by root (files: the request's content types, those the type
  // table does not know left out; drag and drop: images), the picked files
  // of a Lightroom catalog selection or a transfer grouped by root (images),
  // a transfer run's destination, a watched folder, the Apple Photos
  // assets. Throws UnsupportedImportRequestError for the kinds that are not
  // run as parts (Lightroom Classic catalogs, transfer watches). Reads the
  // file system (whether a picked URL is a directory), not the database.
  static std::vector<ImportPart> parts(const ImportRequest& request, std::int64_t importBatchId);

  // Picked URLs as parts: one `folder` scan per picked folder, one `picked`
  // scan per root of single files, in the order roots first appear; a group
  // inside a folder that is scanned whole is dropped.
  static std::vector<ImportPart> pickedParts(const std::vector<URL>& urls, const std::set<ContentType>& contentTypes);

  // The URLs by root, roots in order of first appearance. A directory (as
  // the file system says, or by a trailing "/" when it cannot say) is its own
  // root and makes it a `folder` group; a file's root is its folder. URLs
  // that are no file URLs are skipped.
  static std::vector<RootGroup> rootGroups(const std::vector<URL>& urls);

  bool operator==(const ImportPart&) const = default;
};

}  // namespace pelora

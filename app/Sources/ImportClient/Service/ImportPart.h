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

struct ImportPart {
  struct Files {
    RootURL root;
    FileScan scan;
    std::set<ContentType> contentTypes;
    friend bool operator==(const Files&, const Files&) = default;
  };
  struct PhotosAssets {
    std::vector<PhotosAssetLocalIdentifier> identifiers;
    friend bool operator==(const PhotosAssets&, const PhotosAssets&) = default;
  };
  std::variant<Files, PhotosAssets> value;

  // For log lines: "files folder file:///a/ ", "photosAssets (3)".
  std::string description() const;

  // The ordered parts of a batch's request. Throws
  // UnsupportedImportRequestError for the kinds that are not run as parts
  // (Lightroom Classic catalogs, transfer watches) and, until the file
  // sources that group picked files by root exist, for the kinds made of
  // picked files.
  static std::vector<ImportPart> parts(const ImportRequest& request, std::int64_t importBatchId);

  friend bool operator==(const ImportPart&, const ImportPart&) = default;
};

}  // namespace pelora

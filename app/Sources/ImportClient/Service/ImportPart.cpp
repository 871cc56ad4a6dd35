#include "ImportClient/Service/ImportPart.h"

#include <type_traits>

#include "UniformTypes/UTType.h"

namespace pelora {

UnsupportedImportRequestError::UnsupportedImportRequestError(std::int64_t importBatchId)
    : std::runtime_error("UnsupportedImportRequestError(importBatchId: " + std::to_string(importBatchId) + ")"),
      importBatchId(importBatchId) {}

std::string ImportPart::description() const {
  if (const auto* files = std::get_if<Files>(&value))
    return "files " + std::string(files->scan.name()) + " " + files->root.rawValue();
  return "photosAssets (" + std::to_string(std::get<PhotosAssets>(value).identifiers.size()) + ")";
}

std::vector<ImportPart> ImportPart::parts(const ImportRequest& request, std::int64_t importBatchId) {
  const std::set<ContentType> images{ContentType(UTType::image())};
  return std::visit(
      [&](const auto& payload) -> std::vector<ImportPart> {
        using P = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<P, ApplePhotosImportRequest>) {
          return {ImportPart{PhotosAssets{payload.assetLocalIdentifiers}}};
        } else if constexpr (std::is_same_v<P, WatchedFolderRequest>) {
          return {ImportPart{Files{payload.folder, FileScan::watchedFolder(), images}}};
        } else if constexpr (std::is_same_v<P, TransferCopyRequest>) {
          return {ImportPart{Files{payload.destination, FileScan::transferRun(payload.runId), images}}};
        } else {
          throw UnsupportedImportRequestError(importBatchId);
        }
      },
      request.payload);
}

}  // namespace pelora

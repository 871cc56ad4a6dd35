/*
 * Combines a folder root and a stored location into a file URL, and wraps that URL or a
 * photo-library asset as an image source. Every input that cannot be resolved yields an empty
 * optional.
 */
#include "ProjectModel/Tables/ImportItemUrlResolving.h"

namespace pelora {

std::optional<URL> importItemURL(const std::optional<RootURL>& rootUrl,
                                 const std::optional<ImportItemLocation>& location) {
  if (!rootUrl || !location) return std::nullopt;
  const auto* file = std::get_if<ImportItemFile>(&*location);
  if (!file) return std::nullopt;
  // Both texts are percent-encoded and the root ends with "/", so joining
  // them as text gives the file URL without re-encoding anything.
  auto joined = URL::fromString(rootUrl->rawValue() + file->relativeUrl.rawValue());
  if (!joined || !joined->isFileURL()) return std::nullopt;
  return joined;
}

std::optional<ImageSourceReference> importItemImageSourceReference(const std::optional<RootURL>& rootUrl,
                                                                   const std::optional<ImportItemLocation>& location,
                                                                   const ContentType& contentType) {
  if (!location) return std::nullopt;
  // Assets are answered before the root is looked at, so they resolve even when the item has no
  // import folder.
  if (const auto* asset = std::get_if<ImportItemPhotosAsset>(&*location))
    return ImageSourceReference::photosAsset({asset->assetLocalIdentifier, contentType.utType()});
  auto fileURL = importItemURL(rootUrl, location);
  if (!fileURL) return std::nullopt;
  return ImageSourceReference::fromFileURL(std::move(*fileURL));
}

}  // namespace pelora

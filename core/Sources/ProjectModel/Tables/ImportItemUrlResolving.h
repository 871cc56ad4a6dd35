// What a row that knows an import item's folder root, location and content
// type derives from them: the URL of the item's file and the image source to
// open. The import engine, rendering, thumbnails and export reach an item's
// pixels through these two.
#pragma once

#include <concepts>
#include <optional>

#include "BaseModel/ContentType.h"
#include "ImageSource/ImageSource.h"
#include "ProjectModel/Tables/ImportItemLocation.h"
#include "RootedPaths/RootedPaths.h"
#include "URL/URL.h"

namespace pelora {

// An adopter holds the three values as members: `rootUrl` (the root of the
// item's import folder, when it has one), `location` and `contentType`.
template <class T>
concept ImportItemUrlResolving = requires(const T& item) {
  { item.rootUrl } -> std::convertible_to<std::optional<RootURL>>;
  { item.location } -> std::convertible_to<std::optional<ImportItemLocation>>;
  { item.contentType } -> std::convertible_to<ContentType>;
};

// The file of a `file` location below `rootUrl`: the root's text directly
// followed by the relative URL's text (percent escapes kept), parsed. None
// without a root, without a location, for a photo-library asset, or when the
// joined text does not parse as a file URL.
std::optional<URL> importItemURL(const std::optional<RootURL>& rootUrl,
                                 const std::optional<ImportItemLocation>& location);

// A photo-library asset is read by its local identifier as the resource of
// `contentType` (an identifier the type table does not know is passed on as a
// type of its own); a file by `importItemURL`. None without a location, or
// for a file whose URL is none. The cloud identifier is not used.
std::optional<ImageSourceReference> importItemImageSourceReference(const std::optional<RootURL>& rootUrl,
                                                                   const std::optional<ImportItemLocation>& location,
                                                                   const ContentType& contentType);

template <ImportItemUrlResolving T>
std::optional<URL> url(const T& item) {
  return importItemURL(item.rootUrl, item.location);
}

template <ImportItemUrlResolving T>
std::optional<ImageSourceReference> imageSourceReference(const T& item) {
  return importItemImageSourceReference(item.rootUrl, item.location, item.contentType);
}

}  // namespace pelora

// The asset identifier of a file of the library folder, from its path alone:
// what the library lists for that file, or none for a URL that is not a file
// URL or does not lie below `library`.
#pragma once

#include <filesystem>
#include <optional>

#include "ImageSource/PhotosAssetIdentifiers.h"
#include "URL/URL.h"

namespace pelora {

std::optional<PhotosAssetLocalIdentifier> photosLibraryFolderAssetIdentifier(const std::filesystem::path& library,
                                                                             const URL& file);

}  // namespace pelora

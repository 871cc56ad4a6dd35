// Folder trees of photos for the folder catalog: small JPEGs carrying an EXIF
// DateTimeOriginal and an XMP star rating, XMP sidecars carrying their own,
// and the tree the sync benchmark walks. Every value is derived from its
// index, so each run writes the same tree.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace pelora::testing {

// "2023:07:04 09:05:00" is EXIF's form of a capture time.
void writeJPEGWithMetadata(const std::filesystem::path& path, const std::optional<std::string>& exifDateTimeOriginal,
                           const std::optional<int>& rating);

// "2023-07-04T09:05:00" is XMP's form.
void writeXMPSidecar(const std::filesystem::path& path, const std::optional<std::string>& xmpDateTimeOriginal,
                     const std::optional<int>& rating);

struct FolderTreeShape {
  int images = 2000;
  int folders = 40;
  int sidecars = 100;  // beside the first images, "IMG_n.xmp"
};

// `images` JPEGs spread evenly over `folders` folders ("2023/Shoot 07/IMG_0123.jpg"),
// each dated (a minute apart) and rated (index % 6 stars), and a sidecar for
// each of the first `sidecars` of them. The folder must be empty or missing.
void writeFolderTree(const std::filesystem::path& root, const FolderTreeShape& shape = {});

}  // namespace pelora::testing

// Folders of real image files for tests and benchmarks of the whole import
// engine: synthetic DNGs (an uncompressed Bayer mosaic of a smooth gradient)
// and JPEGs carrying an EXIF capture date, and damaged copies of them.
#pragma once

#include <filesystem>
#include <vector>

namespace pelora::testing {

// A DNG of `width` × `height` photosites whose gradient differs with `seed`.
void writeImportDNG(const std::filesystem::path& file, int width, int height, int seed);
// A JPEG of `width` × `height` pixels of one colour chosen by `seed`, with an
// EXIF capture date of 2026-03-`1 + seed % 28` 10:00:00.
void writeImportJPEG(const std::filesystem::path& file, int width, int height, int seed);

struct ImportFolderLayout {
  int dngs = 0, jpegs = 0;
  int folders = 1;  // "Folder 1", "Folder 2", … below the root, filled in turn
  int dngWidth = 64, dngHeight = 48;
  int jpegWidth = 64, jpegHeight = 48;
};

// Writes the layout's images below `root` (made as needed): "IMG_0001.DNG",
// … then "IMG_0001.JPG", …, dealt round the folders. Answers the files
// written, DNGs first.
std::vector<std::filesystem::path> writeImportFolder(const std::filesystem::path& root,
                                                     const ImportFolderLayout& layout);

// Cuts `file` to `fraction` of its length (a truncated JPEG).
void truncateFile(const std::filesystem::path& file, double fraction);

// Rewrites a DNG of `writeImportDNG` so that its directory and tag data come
// first and only the first half of its image strip follows: the directory
// reads as before, the image data ends halfway.
void cutDNGImageData(const std::filesystem::path& file);

}  // namespace pelora::testing

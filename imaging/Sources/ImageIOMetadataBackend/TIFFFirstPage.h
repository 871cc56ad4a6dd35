// The first page of a TIFF file. A TIFF may hold several pages (a scan of a
// document, a fax, a stack of frames), each its own directory, and reduced
// copies of its picture, which are no page (a thumbnail some writers put
// first); the image readers decode the first page (TIFFPictureDirectory.h),
// so every size and orientation recorded of a TIFF is that page's. ExifTool,
// asked for the image's size, prefers a later page that calls itself the
// full-resolution image over a first one that calls itself a page of
// several, and exiv2 takes a thumbnail written first.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace pelora {

struct TIFFFirstPage {
  std::uint32_t width = 0, height = 0;
  std::optional<int> orientation;  // its Orientation tag (1...8), when it has one
  std::string make, model;         // empty when it names none
};

// The first page's size and orientation, and the camera the first
// directory names, as libtiff reads them (its messages are not wanted
// here); nothing when libtiff does not open the file or the page gives no
// size.
std::optional<TIFFFirstPage> tiffFirstPage(const std::filesystem::path& path);

}  // namespace pelora

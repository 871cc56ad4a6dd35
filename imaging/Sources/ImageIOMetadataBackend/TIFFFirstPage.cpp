#include "ImageIOMetadataBackend/TIFFFirstPage.h"

#include <tiffio.h>
#include <unistd.h>

#include <cstdarg>
#include <memory>

#include "ImageEngine/TIFFPictureDirectory.h"
#include "UserFiles/UserFiles.h"

namespace pelora {

std::optional<TIFFFirstPage> tiffFirstPage(const std::filesystem::path& path) {
  const auto quiet = [](TIFF*, void*, const char*, const char*, va_list) { return 1; };
  std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(TIFFOpenOptionsAlloc(),
                                                                            &TIFFOpenOptionsFree);
  if (!options) return std::nullopt;
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), quiet, nullptr);
  // Opened without waiting on what stands at the path (a FIFO there would
  // hold the thread); libtiff reads, and then closes, the descriptor.
  int descriptor = -1;
  try {
    descriptor = UserFile::openPhoto(path.string()).release();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(TIFFFdOpenExt(descriptor, path.c_str(), "r", options.get()),
                                                   &TIFFClose);
  if (!tiff) {
    ::close(descriptor);
    return std::nullopt;
  }
  TIFFFirstPage page;
  // The camera is named in the first directory, whichever holds the picture.
  for (auto [tag, text] : {std::pair{TIFFTAG_MAKE, &page.make}, {TIFFTAG_MODEL, &page.model}}) {
    char* value = nullptr;
    if (TIFFGetField(tiff.get(), tag, &value) == 1 && value != nullptr) *text = value;
  }
  readTIFFPictureDirectory(tiff.get());
  TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &page.width);
  TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &page.height);
  if (page.width == 0 || page.height == 0) return std::nullopt;
  std::uint16_t orientation = 0;
  if (TIFFGetField(tiff.get(), TIFFTAG_ORIENTATION, &orientation) == 1 && orientation >= 1 && orientation <= 8)
    page.orientation = orientation;
  return page;
}

}  // namespace pelora

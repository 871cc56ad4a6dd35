#include "ImageEngine/TIFFPictureDirectory.h"

#include <tiffio.h>

#include <cstdint>

namespace pelora {

void readTIFFPictureDirectory(TIFF* file) {
  // libtiff refuses a chain of directories that loops back, so the walk ends.
  for (;;) {
    std::uint32_t kind = 0;
    if (TIFFGetField(file, TIFFTAG_SUBFILETYPE, &kind) != 1 || (kind & FILETYPE_REDUCEDIMAGE) == 0) return;
    if (TIFFReadDirectory(file) != 1) break;
  }
  TIFFSetDirectory(file, 0);
}

}  // namespace pelora

// The drivers of the image readers (PNG, JPEG, TIFF, HEIF and AVIF): each
// reads its input as the application reads a photo of that kind, then reads
// a pixel of the image through its colour profile, which an embedded ICC
// profile of the input made. Each is built from this source with its own
// seeds; the reader is chosen by the file's signature, as in the
// application.
#include <cstdint>

#include "FuzzDriver.h"
#include "ImageEngine/ImageContext.h"
#include "ImageEngine/ImageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = pelora::fuzz::inputFile(data, size);
  pelora::fuzz::expectingFailures([&] {
    const pelora::ImagePtr image = pelora::readImageFileOrThrow(path);
    const pelora::Rect extent = image->extent();
    const pelora::ImageContext context;
    (void)context.readPixel(image, {extent.x + extent.width / 2, extent.y + extent.height / 2});
  });
  return 0;
}

// The driver of the system RAW decoder's stand-in: a RAW filter made of the
// input's bytes, and a pixel of its output read, which decodes the file
// through LibRaw's own processing.
#include <cstdint>
#include <string>

#include "FuzzDriver.h"
#include "ImageEngine/ImageContext.h"
#include "SystemRAW/CIRAWFilter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelora;
  const auto path = fuzz::inputFile(data, size);
  fuzz::expectingFailures([&] {
    std::string failure;
    const auto filter = CIRAWFilter::fromFile(path, std::nullopt, &failure);
    if (!filter) return;
    const ImagePtr image = filter->outputImage();
    const Rect extent = image->extent();
    const ImageContext context;
    (void)context.readPixel(image, {extent.x + extent.width / 2, extent.y + extent.height / 2});
  });
  return 0;
}

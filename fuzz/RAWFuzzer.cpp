// The driver of the LibRaw wrapper: a RAW file identified as the import
// identifies it, then decoded on one of the three roads a photo's decode
// takes (the last byte of the input chooses it, so the fuzzer can): the
// mosaic demosaicked here at full size, LibRaw's own processing at full
// size, or at half size; and a pixel of the result read.
#include <cstdint>

#include "FuzzDriver.h"
#include "ImageEngine/ImageContext.h"
#include "LibRAW/ComputeDevice.h"
#include "LibRAW/LibRAW.h"
#include "LibRAW/LibRAWNativeDomainImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelora;
  const auto path = fuzz::inputFile(data, size);
  fuzz::expectingFailures([&] {
    const LibRAWIdentifier identifier(path);
    (void)identifier.normalizedMakeAndModel();
    (void)identifier.dngVersion();
    (void)identifier.cameraXYZMatrix();
  });
  const int road = size > 0 ? data[size - 1] % 3 : 0;
  const LibRAWNativeDomainImageOptions options{.isHalfSize = road == 2,
                                               .demosaic = road == 0 ? LibRAWDemosaic::custom : LibRAWDemosaic::builtin};
  fuzz::expectingFailures([&] {
    LibRAWNativeDomainImage image(path, options);
    (void)image.identifiedImageInfo();
    (void)image.unpackedImageInfo();
    const ImagePtr decoded = image.makeCIImage(ComputeDevice{.threadCount = 2});
    const Rect extent = decoded->extent();
    const ImageContext context;
    (void)context.readPixel(decoded, {extent.x + extent.width / 2, extent.y + extent.height / 2});
  });
  return 0;
}

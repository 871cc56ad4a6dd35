#include "MPSKernels/Denoise.h"

#include <cstdio>
#include <exception>

#include "ImageEngine/Kernel.h"

namespace pelora {

ImagePtr denoised(const ImagePtr& image, double blurRadius, double lumContribution, double chromContribution) {
  if (!(blurRadius > 0)) return image;
  try {
    const auto kernel = KernelRegistry::shared().generalKernel("MTLDenoiseKernel");
    if (!kernel) throw KernelError("no kernel named MTLDenoiseKernel");
    auto result = kernel->apply(image->extent(), {image}, {blurRadius, lumContribution, chromContribution});
    if (!result) throw KernelError("MTLDenoiseKernel gave no image");
    return result;
  } catch (const std::exception& error) {
    std::printf("MTLDenoiseKernel failed %s\n", error.what());
    std::fflush(stdout);
    return image;
  }
}

}  // namespace pelora

// Noise reduction of a decoded image by the image processor registered as
// "MTLDenoiseKernel" (a general kernel over the image's extent taking the
// blur radius, luminance and chroma contributions).
#pragma once

#include "ImageEngine/Image.h"

namespace pelora {

struct DenoiseInput {
  double blurRadius = 0;
  double lumContribution = 0;
  double chromContribution = 0;
};

// The image itself for a blur radius of 0 or less. When the kernel is
// missing or refuses the arguments, writes "MTLDenoiseKernel failed" and the
// error to standard output and returns the image unchanged. Never throws.
ImagePtr denoised(const ImagePtr& image, double blurRadius, double lumContribution, double chromContribution);

}  // namespace pelora

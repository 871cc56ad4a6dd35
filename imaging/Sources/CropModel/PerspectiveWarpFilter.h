// The perspective-warp filter: warps an image by the homography of its
// settings, fitted so the whole warped photo shows inside the input's extent.
// The output covers exactly the input's extent; where the frame has no
// source pixels it is transparent. Sampling is bilinear, with transparent
// black outside the input.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "CropModel/PerspectiveWarp.h"

namespace pelora {

class GeneralKernel;

class PerspectiveWarpFilter {
 public:
  ImagePtr inputImage;
  double desqueeze = 1;
  double lensShiftV = 0;
  double lensShiftH = 0;
  double shear = 0;

  PerspectiveWarpFilter() = default;
  explicit PerspectiveWarpFilter(ImagePtr input, const PerspectiveWarpSettings& settings = {})
      : inputImage(std::move(input)),
        desqueeze(settings.desqueeze),
        lensShiftV(settings.lensShiftV),
        lensShiftH(settings.lensShiftH),
        shear(settings.shear) {}

  PerspectiveWarpSettings settings() const { return {desqueeze, lensShiftV, lensShiftH, shear}; }

  // The filter's display name under "CIAttributeFilterDisplayName".
  static std::map<std::string, std::string> attributes();

  // Nothing without an input. An input whose extent is empty or infinite has
  // no frame to warp in and comes back unchanged.
  ImagePtr outputImage() const;

  // The kernel "perspectiveWarp", registered once and shared. Arguments: the
  // input extent (x, y, width, height), the homography's nine numbers column
  // by column, scale, offset x, offset y.
  static const std::shared_ptr<const GeneralKernel>& kernel();
};

}  // namespace pelora

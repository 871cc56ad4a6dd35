// The geometry renderers apply to a photo: the crop kept inside the warped
// photo (auto-crop) and the orientation, with the output size they give.
#pragma once

#include "CropModel/ConvexPolygon.h"
#include "CropModel/CropSettings.h"
#include "CropModel/PerspectiveWarp.h"

namespace pelora {

// The crop as an edit's geometry yields it, with the warp it follows and the
// auto-crop switch.
struct EffectiveCrop {
  CropSettings crop;
  PerspectiveWarpSettings perspective;
  bool isAutoCrop = true;

  static const EffectiveCrop& defaultValue();

  // The crop with auto-crop applied: with a warp and auto-crop on, the crop
  // shrunk about its stored centre (never below 5 %) until it lies inside
  // the warped photo; otherwise `crop` unchanged.
  CropSettings autoFittedSettings(Size imageSize) const;
  CropCalculation calculation(Size imageSize) const;
  // The calculation with its rectangle widened, then heightened, to at least
  // `minimumSize` about its centre, its left and top edges not below 0.
  CropCalculation calculation(Size imageSize, double minimumSize) const;
  // Stores an edited calculation in `crop`.
  void setCalculation(const CropCalculation& calculation, Size imageSize);
  Size outputSize(Size imageSize) const;
  // The outline of the warped photo inside its frame.
  ConvexPolygon warpedOutline(Size imageSize) const;

  bool operator==(const EffectiveCrop&) const = default;
  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    hasher.combine(crop);
    hasher.combine(perspective);
    hasher.combine(isAutoCrop);
  }
};

struct GeometryTransform {
  EffectiveCrop crop;
  CropOrientation orientation;

  GeometryTransform() = default;
  GeometryTransform(EffectiveCrop crop, CropOrientation orientation) : crop(std::move(crop)), orientation(orientation) {}
  GeometryTransform(CropSettings cropSettings, PerspectiveWarpSettings perspective, bool isAutoCrop,
                    CropOrientation orientation)
      : crop{std::move(cropSettings), perspective, isAutoCrop}, orientation(orientation) {}

  static const GeometryTransform& defaultValue();

  // The crop's output size, turned for the quarter-turn orientations.
  Size outputSize(Size photoSize) const;
  // The crop of the auto-fitted settings for the image's extent size, then
  // the orientation. An already warped image is expected. Unlike
  // CropSettings::apply, default settings still cut (and so move) the image.
  ImagePtr apply(const ImagePtr& image) const;

  bool operator==(const GeometryTransform&) const = default;
  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    hasher.combine(crop);
    hasher.combine(orientation);
  }
};

}  // namespace pelora

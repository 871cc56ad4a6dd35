// One-pixel images and a float context, for tests that read colours back
// exactly.
#pragma once

#include <cstring>

#include "ImageEngine/ImageContext.h"

namespace pelora::testing {

// Intermediates kept as floats, so round trips are exact to float precision.
inline ImageContext::Options floatContext() {
  ImageContext::Options options;
  options.workingFormat = PixelFormat::rgbaf;
  return options;
}

// An opaque pixel of (r, g, b), tagged with `space` when one is given.
inline ImagePtr pixel(float r, float g, float b, ColorProfileRef space = nullptr) {
  Bitmap bitmap(PixelFormat::rgbaf, 1, 1);
  const float values[4] = {r, g, b, 1};
  std::memcpy(bitmap.mutableData(), values, sizeof values);
  return Image::make(bitmap, std::move(space));
}

}  // namespace pelora::testing

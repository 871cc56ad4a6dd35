// Photos and pixels for the scopes tests.
#pragma once

#include <string>

#include "ImageEngine/Image.h"
#include "PhotoRenderingClient/PhotoRenderingClient.h"

namespace pelora::testing {

// The render request of a RAW photo "/photos/<name>.dng" of the given size.
inline RenderConfig scopesPhoto(const std::string& name, int width = 600, int height = 400,
                                PipelineDescriptor descriptor = PipelineDescriptor::libRAW2499()) {
  ImageRenderingConfig config;
  config.libRAW = LibRAWRenderingConfig::make(PixelSize(width, height), ImageOrientation::up, 0, {2, 1, 1.5},
                                              CameraToSRGB::identity(), CameraToSRGB::identity());
  return RenderConfig{RenderConfig::CachingMode::minimum, descriptor,
                      ImageSourceReference::fromFileURL(URL::fileURL("/photos/" + name + ".dng")), std::move(config),
                      EffectiveValue<Edits>(), false};
}

// A `width` × `height` image of working-space pixels made by `pixel(x, y)`,
// y = 0 the top row.
template <class F>
ImagePtr pixelImage(int width, int height, F pixel) {
  Bitmap bitmap(PixelFormat::rgbaf, width, height);
  auto view = bitmap.mutableView();
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<PixelF*>(view.row(y));
    for (int x = 0; x < width; ++x) row[x] = pixel(x, y);
  }
  return Image::make(std::move(bitmap), nullptr);
}

inline ImagePtr uniformImage(int width, int height, float value) {
  return pixelImage(width, height, [value](int, int) { return PixelF{value, value, value, 1}; });
}

}  // namespace pelora::testing

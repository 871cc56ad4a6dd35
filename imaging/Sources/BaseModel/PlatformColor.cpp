/*
 * Builds platform colours and matches them to other spaces by drawing a single pixel through the
 * image engine. `matchedTo` relies on `expectedComponentCount` to validate its input, then reads
 * the pixel back through one shared context that is created on first use.
 */
#include "BaseModel/PlatformColor.h"

#include <cstring>

#include "ImageEngine/Image.h"
#include "ImageEngine/ImageContext.h"

namespace pelora {

namespace {

// One small context for single colours; it keeps no intermediates.
const ImageContext& colorContext() {
  static const ImageContext context([] {
    ImageContext::Options options;
    options.name = "PlatformColor";
    options.workingFormat = PixelFormat::rgbaf;
    options.cacheIntermediates = false;
    options.maximumThreads = 1;
    return options;
  }());
  return context;
}

}  // namespace

PlatformColor PlatformColor::clear() { return genericGray(0, 0); }

PlatformColor PlatformColor::genericGray(double white, double alpha) {
  return {ColorProfile::named(NamedColorSpace::genericGrayGamma2_2), {white, alpha}};
}

PlatformColor PlatformColor::make(NamedColorSpace space, std::vector<double> components) {
  return {ColorProfile::named(space), std::move(components)};
}

std::optional<std::size_t> PlatformColor::expectedComponentCount() const {
  if (!colorSpace) return std::nullopt;
  return colorSpace->model() == ColorModel::gray ? 2 : 4;
}

std::optional<PlatformColor> PlatformColor::matchedTo(const ColorProfileRef& target) const {
  const auto count = expectedComponentCount();
  // Besides rejecting misfits, this makes the accesses below valid: at least two components exist,
  // so `back()` is alpha and `components[0]` a colour channel.
  if (!count || components.size() != *count || !target) return std::nullopt;
  const bool grayIn = colorSpace->model() == ColorModel::gray;
  const double alpha = components.back();

  // The colour, opaque, as a one-pixel image in its space; alpha is put back
  // afterwards, since matching does not depend on it.
  PixelF pixel{static_cast<float>(components[0]), static_cast<float>(grayIn ? components[0] : components[1]),
               static_cast<float>(grayIn ? components[0] : components[2]), 1};
  // The pixel is in float form, with a grey's white repeated in all three channels: {0.46, 0.5} is
  // stored as (0.46, 0.46, 0.46, 1), and 0.5 returns as alpha at the end.
  Bitmap bitmap(PixelFormat::rgbaf, 1, 1);
  std::memcpy(bitmap.mutableData(), &pixel, sizeof pixel);
  const ImagePtr image = Image::make(bitmap, colorSpace);
  // (0.5, 0.5) is the centre of the only pixel.
  const PixelF matched = colorContext().readPixel(image, Point{0.5, 0.5}, target);

  PlatformColor out{target, {}};
  // The result has as many components as `expectedComponentCount` asks of the target; for a grey
  // target the red channel serves as white.
  if (target->model() == ColorModel::gray)
    out.components = {matched.r, alpha};
  else
    out.components = {matched.r, matched.g, matched.b, alpha};
  return out;
}

}  // namespace pelora

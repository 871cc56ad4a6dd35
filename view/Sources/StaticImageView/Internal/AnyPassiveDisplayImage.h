// A passive display image of any generator type, for the views: they keep
// their logic out of templates and hand the image to their tasks by a shared,
// immutable reference.
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "StaticImageView/PassiveDisplayImage.h"

namespace pelora {

// Lets views hold an image without naming its generator type. The virtual destructor allows
// deletion through this base.
class AnyPassiveDisplayImage {
 public:
  virtual ~AnyPassiveDisplayImage() = default;
  virtual bool hasGenerator() const = 0;
  virtual std::optional<PassiveDisplayImageCacheKey> cacheKey(Size pixelSize) const = 0;
  virtual std::optional<Bitmap> cachedImage(Size pixelSize) const = 0;
  virtual std::optional<Bitmap> generateImage(Size pixelSize) const = 0;
};

// Forwards each call to the typed image it owns, so the type is known only here and to code that
// unboxes it.
template <PassiveDisplayImageGenerating Generator>
class PassiveDisplayImageBox final : public AnyPassiveDisplayImage {
 public:
  explicit PassiveDisplayImageBox(PassiveDisplayImage<Generator> image) : image(std::move(image)) {}
  bool hasGenerator() const override { return image.generator.has_value(); }
  std::optional<PassiveDisplayImageCacheKey> cacheKey(Size pixelSize) const override {
    return image.cacheKey(pixelSize);
  }
  std::optional<Bitmap> cachedImage(Size pixelSize) const override { return image.cachedImage(pixelSize); }
  std::optional<Bitmap> generateImage(Size pixelSize) const override { return image.generateImage(pixelSize); }

  const PassiveDisplayImage<Generator> image;
};

// Takes the image by value and moves it into the box; callers share that one const object.
template <PassiveDisplayImageGenerating Generator>
std::shared_ptr<const AnyPassiveDisplayImage> erasePassiveDisplayImage(PassiveDisplayImage<Generator> image) {
  return std::make_shared<const PassiveDisplayImageBox<Generator>>(std::move(image));
}

// The cast is unchecked: Generator must be the type the image was erased with, otherwise the
// behaviour is undefined. The reference points into the box and is valid only while some owner
// keeps the box alive.
template <PassiveDisplayImageGenerating Generator>
const PassiveDisplayImage<Generator>& unboxPassiveDisplayImage(const AnyPassiveDisplayImage& image) {
  return static_cast<const PassiveDisplayImageBox<Generator>&>(image).image;
}

}  // namespace pelora

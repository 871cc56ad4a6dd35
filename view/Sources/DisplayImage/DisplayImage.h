// A display image is an engine image together with the resolution at which
// it shows a photo; a configuration says where, how large and into how large
// an output surface it is placed. Generators produce display images for a
// configuration, at once (`generate`) or off the main thread (`generateAsync`).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <typeinfo>

#include "Geometry/Geometry.h"
#include "ImageEngine/Image.h"

namespace pelora {

// Where and how large a display image is placed, in output pixels (y up).
struct DisplayImageConfig {
  Size outputOffset;       // translation applied to the scaled image
  double outputScale = 1;  // output pixels per native photo pixel
  Size outputSize;         // the output surface

  bool operator==(const DisplayImageConfig&) const = default;
  // Combines offset width, offset height, scale, size width, size height.
  std::size_t hashValue() const;
};

struct DisplayImage {
  // Pixels of `ciImage` per pixel of the photo at its native resolution.
  double imageScale = 1;
  ImagePtr ciImage;

  // The image placed into the output surface (a recipe; nothing rendered):
  //   s = outputScale / imageScale;
  //   R = floor of each of x, y, width, height of the extent scaled by s;
  //   clamp to extent, resample by s (resampledImage), crop to R,
  //   translate by (floor(offset.width), floor(offset.height)),
  //   crop to (0, 0, outputSize).
  // A factor that is not finite and positive, or a result outside the
  // surface, gives the empty image.
  ImagePtr outputImage(const DisplayImageConfig& config) const;
};

// Resampling by the factor s for a display image of `imageScale`:
// magnifying an image of at least native resolution keeps its pixels sharp
// (nearest neighbour); s = 1 changes nothing; everything else goes through
// the Lanczos filter.
ImagePtr resampledImage(const ImagePtr& image, double s, double imageScale);

// The identity of a generator: a type-erased copy of what makes two
// generators the same, compared by equality. The hash only speeds up the
// comparison: two different generators with one hash value stay different.
class DisplayImageGeneratorIdentity {
 public:
  template <class T>
  static DisplayImageGeneratorIdentity of(T value, std::size_t hash) {
    return DisplayImageGeneratorIdentity(std::make_shared<const Holder<T>>(std::move(value)), hash);
  }

  std::size_t hashValue() const { return hash_; }
  bool operator==(const DisplayImageGeneratorIdentity& other) const {
    return hash_ == other.hash_ && value_->type() == other.value_->type() && value_->equals(*other.value_);
  }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual const std::type_info& type() const = 0;
    virtual bool equals(const Base& other) const = 0;
  };
  template <class T>
  struct Holder final : Base {
    explicit Holder(T v) : value(std::move(v)) {}
    const std::type_info& type() const override { return typeid(T); }
    bool equals(const Base& other) const override { return value == static_cast<const Holder&>(other).value; }
    T value;
  };
  DisplayImageGeneratorIdentity(std::shared_ptr<const Base> value, std::size_t hash)
      : value_(std::move(value)), hash_(hash) {}

  std::shared_ptr<const Base> value_;
  std::size_t hash_;
};

// A generator's picture cannot be made because its source cannot be read
// as an image (a damaged file, one of a kind no reader takes): a fact of the
// photo, not a fault of the program. `what()` is the sentence that says why,
// for the photographer. The views that meet it log it and leave the
// picture to their owner to tell, where any other failure is a runtime
// issue; a source that failed so is not asked again until its generator or
// the size wanted changes.
struct DisplayImageSourceUnreadableError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class AsyncDisplayImageGenerating;

// A generator; safe to use from any thread (`generate` runs on the main
// thread while `generateAsync` may run at the same time elsewhere).
class DisplayImageGenerating {
 public:
  virtual ~DisplayImageGenerating() = default;
  // An image at once, or nothing when none can be produced now; throws on failure.
  virtual std::optional<DisplayImage> generate(const DisplayImageConfig& config) const = 0;
  // The `imageScale` this generator delivers for an output scale.
  virtual double imageScaleForOutputScale(double outputScale) const { return outputScale; }
  // Two generators are the same generator when their identities are equal.
  virtual DisplayImageGeneratorIdentity identity() const = 0;
  // The asynchronous side, when the generator offers one.
  virtual const AsyncDisplayImageGenerating* asAsync() const { return nullptr; }

  bool operator==(const DisplayImageGenerating& other) const { return identity() == other.identity(); }
  std::size_t hashValue() const { return identity().hashValue(); }
};

class AsyncDisplayImageGenerating : public DisplayImageGenerating {
 public:
  // Runs off the main thread; throws CancellationError once `stop` is requested.
  virtual std::optional<DisplayImage> generateAsync(const DisplayImageConfig& config, std::stop_token stop) const = 0;
  const AsyncDisplayImageGenerating* asAsync() const override { return this; }
};

using DisplayImageGeneratorPtr = std::shared_ptr<const DisplayImageGenerating>;

}  // namespace pelora

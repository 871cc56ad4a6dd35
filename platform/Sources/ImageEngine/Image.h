// Images of the engine: immutable, lazy recipes (the stand-in for Core
// Image's CIImage). An image says how to compute its pixels; nothing is
// computed until an ImageContext renders it. Images are shared through
// ImagePtr (std::shared_ptr<const Image>), so "returns the same image" means
// the same pointer: every operation that would change nothing returns the
// image it was called on.
//
// Pixels are premultiplied float RGBA in the working space, extended linear
// sRGB. Coordinates are Core Image's: origin at the bottom left, y up, pixel
// centres at +0.5. Outside its extent an image is clear (0, 0, 0, 0). An
// extent may be infinite (clampedToExtent, constant colours).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "ImageEngine/Bitmap.h"
#include "ImageEngine/ColorProfile.h"
#include "ImageEngine/Geometry.h"
#include "ImageEngine/Kernel.h"

namespace pelora {

class JSONDocument;

class Image : public std::enable_shared_from_this<Image> {
 public:
  enum class Kind : std::uint8_t {
    bitmap,
    constant,
    crop,
    transform,
    clamp,
    lanczos,
    colorKernel,
    compositeKernel,
    generalKernel,
    intermediate,
    reduction,
  };

  // ------------------------------------------------------------ sources

  // An image of a bitmap (row 0 the top row) with extent (0, 0, width,
  // height). With a colour space the pixels are matched from it into the
  // working space when read (and `colorSpace()` reports it); without one they
  // are taken as working-space values. Straight alpha is premultiplied on
  // reading. Every pixel format is accepted.
  static ImagePtr make(Bitmap bitmap, ColorProfileRef colorSpace, AlphaMode alpha = AlphaMode::premultiplied);
  // An infinite image of one colour, given unpremultiplied in the working space.
  static ImagePtr constant(const PixelF& color);
  // The image with no pixels (an empty extent). One shared value.
  static const ImagePtr& empty();

  virtual ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  Kind kind() const { return kind_; }
  const Rect& extent() const { return extent_; }
  // The pixels that may be non-clear: the whole pixels the extent touches.
  const PixelRect& pixelBounds() const { return pixelBounds_; }
  // The colour space of the pixels the image was made from; kept by crops,
  // clamps, transforms, Lanczos scaling and intermediates, absent for
  // everything else.
  const ColorProfileRef& colorSpace() const { return colorSpace_; }
  // The metadata the image carries (a JSON object such as decoders and file
  // writers read: orientation, EXIF, TIFF and IPTC dictionaries); null when
  // it has none. Crops, transforms, clamps, Lanczos scaling and
  // intermediates keep their input's; every other image starts without.
  const std::shared_ptr<const JSONDocument>& properties() const { return properties_; }
  // The same pixels with `properties` in place of the image's own (a new
  // image that passes its input through).
  ImagePtr settingProperties(JSONDocument properties) const;
  // Unique for the life of the process (never reused, unlike addresses).
  std::uint64_t identifier() const { return identifier_; }
  const std::vector<ImagePtr>& inputs() const { return inputs_; }
  // For images made by a kernel: its name and arguments; null otherwise.
  virtual const KernelApplication* kernelApplication() const { return nullptr; }

  // ------------------------------------------------------------ geometry

  // The part inside `rect`; the same image when `rect` contains the extent.
  ImagePtr croppedTo(const Rect& rect) const;
  // Resampled through an affine transform. Without a quality flag the
  // rendering context's high-quality-downsample option decides. The same
  // image for the identity; the empty image for a singular transform or one
  // with a NaN or infinity.
  ImagePtr transformed(const AffineTransform& transform) const;
  ImagePtr transformed(const AffineTransform& transform, bool highQualityDownsample) const;
  // How a transform reads its input. Nearest takes, for each output pixel,
  // the input pixel under its centre: magnified pixels stay sharp blocks.
  enum class Sampling : std::uint8_t { linear, nearest };
  ImagePtr transformed(const AffineTransform& transform, Sampling sampling) const;
  // Infinite extent: the edge pixels repeat outwards without end. The same
  // image when the extent is already infinite or empty.
  ImagePtr clampedToExtent() const;
  // Scaled with a Lanczos-3 filter by `scale` vertically and
  // `scale · aspectRatio` horizontally (about the origin). The same image for
  // a scale and aspect ratio of 1; the empty image unless both are positive
  // and finite.
  ImagePtr lanczosScaled(double scale, double aspectRatio = 1) const;

  // ------------------------------------------------------------ colour

  // From values in `space` into the working space, and back out. A null
  // space, or one whose conversion changes nothing (the working space
  // itself; linear sRGB into it), gives the same image. Out of the working
  // space into a space that is not extended clamps to 0…1.
  ImagePtr matchedToWorkingSpace(const ColorProfileRef& space) const;
  ImagePtr matchedFromWorkingSpace(const ColorProfileRef& space) const;
  // CIE L*a*b* (D50) in the first three channels, L in 0…100; alpha kept.
  ImagePtr convertedWorkingSpaceToLab() const;
  ImagePtr convertedLabToWorkingSpace() const;

  // ------------------------------------------------------------ compositing

  // This image over `background` (Porter-Duff source over); the extent is the
  // union of both. A null or empty background gives the same image.
  ImagePtr composited(const ImagePtr& background) const;

  // ------------------------------------------------------------ caching

  // A point where the render materialises the pixels, and, when both this
  // flag and the context allow it, keeps them in the context's cache of
  // intermediates for later renders. The same image when this already is an
  // intermediate with the same flag.
  ImagePtr insertingIntermediate(bool cache = true) const;

  // ------------------------------------------------------------ reductions

  // The average of every pixel in the whole pixels `rect` touches (clear
  // outside the extent counts), as a one-pixel image at (0, 0, 1, 1).
  ImagePtr areaAverage(const Rect& rect) const;
  // The per-channel minimum at (0, 0) and maximum at (1, 0) over the same
  // pixels, as a two-pixel image (0, 0, 2, 1). NaNs are ignored.
  // Both reductions are computed tile by tile and combined in a fixed order,
  // so every thread count gives the same result.
  ImagePtr areaMinMax(const Rect& rect) const;

 protected:
  Image(Kind kind, const Rect& extent, ColorProfileRef colorSpace, std::vector<ImagePtr> inputs);
  ImagePtr self() const { return shared_from_this(); }

 private:
  Kind kind_;
  Rect extent_;
  PixelRect pixelBounds_;
  ColorProfileRef colorSpace_;
  std::uint64_t identifier_;
  std::vector<ImagePtr> inputs_;
  std::shared_ptr<const JSONDocument> properties_;
};

}  // namespace pelora

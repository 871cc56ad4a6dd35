/*
 * Builds the graph of image nodes that a render later walks; no pixel is computed here. The
 * operations on an image first look for a shortcut (the image itself, the shared empty image, or a
 * merge with the node below), and otherwise allocate a node that holds its inputs by shared
 * pointer. The base constructor settles what the nodes have in common: extent, pixel bounds,
 * identifier and inherited properties. Operations pass `self()` on as an input, which works only
 * for an image already owned by a shared pointer, hence `make_shared` throughout.
 */
#include "ImageEngine/Image.h"

#include <atomic>
#include <cmath>

#include "Coding/JSONDocument.h"
#include "ImageEngine/ColorMatching.h"
#include "ImageEngine/ImageNodes.h"

namespace pelora {

namespace {
// Relaxed order is enough: the atomic increment alone makes the numbers distinct across threads,
// and no other data is published through the counter.
std::uint64_t nextIdentifier() {
  static std::atomic<std::uint64_t> counter{1};
  return counter.fetch_add(1, std::memory_order_relaxed);
}

// Gives empty extents one form, the default Rect, whatever position or size the empty rectangle
// came with.
Rect cleaned(const Rect& rect) { return rect.isEmpty() ? Rect{} : rect; }
}  // namespace

Image::Image(Kind kind, const Rect& extent, ColorProfileRef colorSpace, std::vector<ImagePtr> inputs)
    : kind_(kind),
      extent_(cleaned(extent)),
      pixelBounds_(PixelRect::covering(extent)),
      colorSpace_(std::move(colorSpace)),
      identifier_(nextIdentifier()),
      inputs_(std::move(inputs)) {
  // Geometry and caching keep what the image says about itself.
  switch (kind) {
    case Kind::crop:
    case Kind::transform:
    case Kind::clamp:
    case Kind::lanczos:
    case Kind::intermediate:
      // Reads the member, since the parameter `inputs` has been moved from by now. The document is
      // shared with the input, not copied, so two images with inherited properties compare equal
      // by pointer, which `croppedTo` relies on.
      if (!inputs_.empty() && inputs_[0]) properties_ = inputs_[0]->properties_;
      break;
    default: break;
  }
}

Image::~Image() = default;

// ---------------------------------------------------------------- node constructors

namespace engine {

// The base class is initialised before the members, so width and height are read while `bitmap_`
// still holds its pixels; the move comes after.
BitmapImage::BitmapImage(Bitmap bitmap_, ColorProfileRef colorSpace, AlphaMode alpha_)
    : Image(Kind::bitmap, Rect{0, 0, static_cast<double>(bitmap_.width()), static_cast<double>(bitmap_.height())},
            std::move(colorSpace), {}),
      bitmap(std::move(bitmap_)),
      alpha(alpha_) {}

ConstantImage::ConstantImage(const PixelF& premultiplied_)
    : Image(Kind::constant, Rect::infinite(), nullptr, {}), premultiplied(premultiplied_) {}

// Intersecting with the input's extent means a crop can only shrink an image, never add clear area
// around it.
CropImage::CropImage(const ImagePtr& input, const Rect& rect)
    : Image(Kind::crop, input->extent().intersection(rect), input->colorSpace(), {input}) {}

// The inverse is taken once, here. `makeTransform` turns away a zero or non-finite determinant
// before it constructs this node; code that constructs one directly must do the same.
TransformImage::TransformImage(const ImagePtr& input, const AffineTransform& transform_,
                               std::optional<bool> highQualityDownsample_, Sampling sampling_)
    : Image(Kind::transform, transformedRect(input->extent(), transform_), input->colorSpace(), {input}),
      transform(transform_),
      inverse(transform_.inverted()),
      highQualityDownsample(highQualityDownsample_),
      sampling(sampling_) {}

ClampImage::ClampImage(const ImagePtr& input) : Image(Kind::clamp, Rect::infinite(), input->colorSpace(), {input}) {}

namespace {
// An infinite extent is returned before any arithmetic, so it stays infinite at whatever scale.
Rect scaledExtent(const Rect& extent, double sx, double sy) {
  if (extent.isInfinite()) return Rect::infinite();
  return transformedRect(extent, AffineTransform::scale(sx, sy));
}
}  // namespace

LanczosImage::LanczosImage(const ImagePtr& input, double scaleX_, double scaleY_)
    : Image(Kind::lanczos, scaledExtent(input->extent(), scaleX_, scaleY_), input->colorSpace(), {input}),
      scaleX(scaleX_),
      scaleY(scaleY_) {}

// `application` asks the member `kernel` for its name because the parameter `kernel_` has been
// moved from. The member must therefore stay declared ahead of `application`, and the kernel must
// not be null. The same holds for the two kernel nodes below.
ColorKernelImage::ColorKernelImage(const Rect& extent, const ImagePtr& input, ColorKernelRef kernel_,
                                   KernelArguments arguments, ColorKernel::RowFunction row_,
                                   ColorProfileRef colorSpace)
    : Image(Kind::colorKernel, extent, std::move(colorSpace), {input}),
      kernel(std::move(kernel_)),
      application{kernel->name(), std::move(arguments)},
      row(std::move(row_)) {}

CompositeKernelImage::CompositeKernelImage(const Rect& extent, std::vector<ImagePtr> inputs, CompositeKernelRef kernel_,
                                           KernelArguments arguments, CompositeKernel::RowFunction row_)
    : Image(Kind::compositeKernel, extent, nullptr, std::move(inputs)),
      kernel(std::move(kernel_)),
      application{kernel->name(), std::move(arguments)},
      row(std::move(row_)) {}

GeneralKernelImage::GeneralKernelImage(const Rect& extent, std::vector<ImagePtr> inputs, GeneralKernelRef kernel_,
                                       KernelArguments arguments, GeneralKernel::Processor processor_)
    : Image(Kind::generalKernel, extent, nullptr, std::move(inputs)),
      kernel(std::move(kernel_)),
      application{kernel->name(), std::move(arguments)},
      processor(std::move(processor_)) {}

IntermediateImage::IntermediateImage(const ImagePtr& input, bool cache_)
    : Image(Kind::intermediate, input->extent(), input->colorSpace(), {input}), cache(cache_) {}

// The extent depends on the operation alone: one pixel for the average, two side by side for
// minimum and maximum. The result sits at the origin wherever `region_` lies in the input.
ReductionImage::ReductionImage(const ImagePtr& input, Operation operation_, const PixelRect& region_)
    : Image(Kind::reduction, Rect{0, 0, operation_ == Operation::average ? 1.0 : 2.0, 1}, nullptr, {input}),
      operation(operation_),
      region(region_) {}

}  // namespace engine

// ---------------------------------------------------------------- sources

ImagePtr Image::make(Bitmap bitmap, ColorProfileRef colorSpace, AlphaMode alpha) {
  ColorKernelRef match = engine::matchToWorkingKernel(colorSpace);
  // `colorSpace` is copied, not moved, as the matching node below reports it too.
  ImagePtr source = std::make_shared<engine::BitmapImage>(std::move(bitmap), colorSpace, alpha);
  if (!match) return source;
  // The matching is a colour kernel of its own, so it fuses with what follows.
  return std::make_shared<engine::ColorKernelImage>(source->extent(), source, match, KernelArguments{},
                                                    match->prepare({}), colorSpace);
}

// Premultiplies the colour, the form the nodes hold: red 0.8 at alpha 0.5 is stored as 0.4.
ImagePtr Image::constant(const PixelF& c) {
  return std::make_shared<engine::ConstantImage>(PixelF{c.r * c.a, c.g * c.a, c.b * c.a, c.a});
}

const ImagePtr& Image::empty() {
  // A constant alone would be infinite; cropping it to an empty rectangle gives the empty extent.
  // The static is built once, on first use, even with several threads calling.
  static const ImagePtr image = std::make_shared<engine::CropImage>(
      std::make_shared<engine::ConstantImage>(PixelF{}), Rect{});
  return image;
}

ImagePtr Image::settingProperties(JSONDocument properties) const {
  // A crop to the whole extent passes the pixels through untouched.
  const ImagePtr& input = kind_ == Kind::crop ? inputs_[0] : self();
  // A crop is replaced, not wrapped, so setting properties repeatedly does not deepen the graph.
  // The constructor first inherits the input's properties; they are overwritten before the image
  // is handed out as const.
  auto image = std::make_shared<engine::CropImage>(input, extent_);
  image->properties_ = std::make_shared<const JSONDocument>(std::move(properties));
  return image;
}

// ---------------------------------------------------------------- geometry

ImagePtr Image::croppedTo(const Rect& rect) const {
  if (rect.contains(extent_)) return self();
  // Two crops in a row cut once, unless the outer one carries properties of
  // its own.
  if (kind_ == Kind::crop && inputs_[0]->properties_ == properties_) {
    // The input may be larger than this crop, so this extent has to be cut in as well: with a crop
    // to x 10…50, a further crop to 0…30 must give 10…30, not 0…30.
    return inputs_[0]->croppedTo(extent_.intersection(rect));
  }
  return std::make_shared<engine::CropImage>(self(), rect);
}

namespace {
ImagePtr makeTransform(const ImagePtr& image, const AffineTransform& t, std::optional<bool> highQuality,
                       Image::Sampling sampling = Image::Sampling::linear) {
  if (t.isIdentity()) return image;
  // A transform that flattens the plane, or holds a NaN or an infinity, has
  // no pixels to show.
  const double det = t.determinant();
  // A NaN or infinity in the linear part shows up in the determinant; the translation does not
  // enter it and is tested separately.
  if (det == 0 || !std::isfinite(det) || !std::isfinite(t.tx) || !std::isfinite(t.ty)) return Image::empty();
  // Two transforms in a row resample once, with the combined transform.
  if (image->kind() == Image::Kind::transform) {
    const auto& inner = static_cast<const engine::TransformImage&>(*image);
    // An unset quality flag equals only another unset one, so a transform that leaves the choice
    // to the context is not merged with one that fixes it.
    if (inner.highQualityDownsample == highQuality && inner.sampling == sampling) {
      // The recursion repeats the checks on the combined transform: scaling by 2 and then by 0.5
      // yields the identity, and so the inner input itself. It ends because each round removes one
      // transform node.
      return makeTransform(image->inputs()[0], inner.transform.concatenating(t), highQuality, sampling);
    }
  }
  return std::make_shared<engine::TransformImage>(image, t, highQuality, sampling);
}
}  // namespace

ImagePtr Image::transformed(const AffineTransform& transform) const {
  return makeTransform(self(), transform, std::nullopt);
}

ImagePtr Image::transformed(const AffineTransform& transform, bool highQualityDownsample) const {
  return makeTransform(self(), transform, highQualityDownsample);
}

ImagePtr Image::transformed(const AffineTransform& transform, Sampling sampling) const {
  return makeTransform(self(), transform, std::nullopt, sampling);
}

ImagePtr Image::clampedToExtent() const {
  // An empty image has no edge pixels to repeat.
  if (extent_.isInfinite() || extent_.isEmpty()) return self();
  return std::make_shared<engine::ClampImage>(self());
}

ImagePtr Image::lanczosScaled(double scale, double aspectRatio) const {
  if (scale == 1 && aspectRatio == 1) return self();
  const double scaleX = scale * aspectRatio;
  // Written as `!(x > 0)` so that NaN fails too. The product is tested as well as its factors,
  // since two finite numbers can overflow to infinity.
  if (!(scale > 0) || !(scaleX > 0) || !std::isfinite(scale) || !std::isfinite(scaleX)) return Image::empty();
  return std::make_shared<engine::LanczosImage>(self(), scale * aspectRatio, scale);
}

// ---------------------------------------------------------------- colour

namespace {
// A null kernel stands for a conversion that changes nothing. The new node reports no colour
// space, unlike the matching node in `make`, which keeps the bitmap's.
ImagePtr applyInternal(const ImagePtr& image, const ColorKernelRef& kernel) {
  if (!kernel) return image;
  return std::make_shared<engine::ColorKernelImage>(image->extent(), image, kernel, KernelArguments{},
                                                    kernel->prepare({}), nullptr);
}
}  // namespace

ImagePtr Image::matchedToWorkingSpace(const ColorProfileRef& space) const {
  return applyInternal(self(), engine::matchToWorkingKernel(space));
}

ImagePtr Image::matchedFromWorkingSpace(const ColorProfileRef& space) const {
  return applyInternal(self(), engine::matchFromWorkingKernel(space));
}

ImagePtr Image::convertedWorkingSpaceToLab() const { return applyInternal(self(), engine::workingToLabKernel()); }

ImagePtr Image::convertedLabToWorkingSpace() const { return applyInternal(self(), engine::labToWorkingKernel()); }

// ---------------------------------------------------------------- compositing

ImagePtr Image::composited(const ImagePtr& background) const {
  if (!background || background->extent().isEmpty()) return self();
  // Looked up in the registry on the first call and kept for later ones.
  static const CompositeKernelRef kernel = KernelRegistry::shared().compositeKernel("sourceOver");
  // The union is needed because the background shows where this image has no pixels. The order of
  // the inputs matters: this image is on top, the background second.
  return kernel->apply(extent_.unionWith(background->extent()), {self(), background}, {});
}

// ---------------------------------------------------------------- caching

ImagePtr Image::insertingIntermediate(bool cache) const {
  // The kind is tested first, which is what makes the cast valid. An intermediate with the other
  // flag is wrapped in a second one, not altered, as images are immutable.
  if (kind_ == Kind::intermediate && static_cast<const engine::IntermediateImage*>(this)->cache == cache) {
    return self();
  }
  return std::make_shared<engine::IntermediateImage>(self(), cache);
}

// ---------------------------------------------------------------- reductions

ImagePtr Image::areaAverage(const Rect& rect) const {
  // The region is not cut to the extent, so clear pixels dilute the average: an opaque white 2 × 2
  // image averaged over 4 × 4 pixels gives 0.25 in each channel.
  return std::make_shared<engine::ReductionImage>(self(), engine::ReductionImage::Operation::average,
                                                  PixelRect::covering(rect));
}

ImagePtr Image::areaMinMax(const Rect& rect) const {
  return std::make_shared<engine::ReductionImage>(self(), engine::ReductionImage::Operation::minMax,
                                                  PixelRect::covering(rect));
}

}  // namespace pelora

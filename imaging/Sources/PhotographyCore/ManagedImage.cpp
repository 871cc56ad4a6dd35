/*
 * Moves images between the working space and named output spaces while keeping the colour space
 * tag in step with the pixels. Conversions pass through the working space unless the image is
 * already in the target space. Intermediates are inserted around the transform and before each
 * match. The assertions change nothing and return the receiver, so they can be chained in front of
 * other steps.
 */
#include "PhotographyCore/ManagedImage.h"

#include "ImageEngine/ImageFile.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {

const ColorProfileRef& ManagedColorSpace::space() const {
  if (const auto* output = std::get_if<Output>(&value_)) return output->space;
  return std::get<Working>(value_).origin;
}

// The case is compared first: an sRGB output image and a working image that came from sRGB differ,
// although their payloads match.
bool operator==(const ManagedColorSpace& a, const ManagedColorSpace& b) {
  return a.value_.index() == b.value_.index() && sameColorSpace(a.space(), b.space());
}

const char* ManagedImage::Error::what() const noexcept {
  switch (code) {
    case Errors::notInOutputColorSpace: return "The image is not in the expected output colour space.";
    case Errors::notInWorkingColorSpace: return "The image is not in the expected working colour space.";
  }
  // Reached for a code outside the enumerators, which a cast could produce.
  return "The image is not in the expected colour space.";
}

// The colour space is read from the member, since the parameter has already been moved from. This
// relies on `ciImage` being declared before `colorSpace`.
ManagedImage::ManagedImage(ImagePtr image)
    : ciImage(std::move(image)),
      colorSpace(ManagedColorSpace::workingRGB(ciImage ? ciImage->colorSpace() : nullptr)) {}

std::optional<ManagedImage> ManagedImage::contentsOf(const std::filesystem::path& path) {
  ImagePtr image = readImageFile(path);
  if (!image) return std::nullopt;
  return ManagedImage(std::move(image));
}

namespace {
// Colour matching gives an image for every RGB space; a null result is a
// broken invariant, reported, and the unconverted image is kept.
ImagePtr checked(const ImagePtr& result, const ImagePtr& fallback) {
  if (result) return result;
  reportIssue("A colour match gave no image");
  return fallback;
}
}  // namespace

// The tag is carried over unchecked, so the transform must leave the values in the space they came
// in.
ManagedImage ManagedImage::apply(const Transform& transform) const { return {transform(ciImage), colorSpace}; }

ManagedImage ManagedImage::convert(const RGBColorSpace& target, const Transform& transform) const {
  const ColorProfileRef& space = target.cgColorSpace;
  if (colorSpace.isWorkingRGB()) {
    const ImagePtr processed = transform(ciImage->insertingIntermediate())->insertingIntermediate();
    return {checked(processed->matchedFromWorkingSpace(space), processed), ManagedColorSpace::outputRGB(space)};
  }
  const ColorProfileRef& current = colorSpace.space();
  // Here the transform sees values encoded in the target space, while in the other two cases it
  // sees working-space values. A transform whose result depends on the encoding must allow for
  // both.
  if (sameColorSpace(current, space)) return {transform(ciImage), colorSpace};
  // Matching in uses the current space, not the target, because that is how the values are
  // encoded. From Display P3 to sRGB the steps are P3, working space, transform, sRGB.
  const ImagePtr working = checked(ciImage->insertingIntermediate()->matchedToWorkingSpace(current), ciImage);
  const ImagePtr processed = transform(working->insertingIntermediate())->insertingIntermediate();
  return {checked(processed->matchedFromWorkingSpace(space), processed), ManagedColorSpace::outputRGB(space)};
}

ManagedImage ManagedImage::convert(const RGBColorSpace& target) const {
  // For an image already in the target space the identity transform gives back the same image
  // object, so the result equals the receiver.
  return convert(target, [](const ImagePtr& image) { return image; });
}

ManagedImage ManagedImage::convertIf(const std::optional<RGBColorSpace>& target) const {
  if (!target) return *this;
  return convert(*target);
}

ManagedImage ManagedImage::convertIf(const std::optional<ColorSpace>& target) const {
  if (!target) return *this;
  // Lab is refused before the dereference below, which needs an RGB space to be present.
  if (target->isLab()) throw UnsupportedConversion();
  return convert(*target->rgbColorSpace());
}

ManagedImage ManagedImage::convertToWorkingSpace() const {
  if (colorSpace.isWorkingRGB()) return *this;
  const ColorProfileRef& space = colorSpace.space();
  // The space just left becomes the recorded origin, so assertWorkingColorSpace with that same
  // space accepts the result.
  return {checked(ciImage->insertingIntermediate()->matchedToWorkingSpace(space), ciImage),
          ManagedColorSpace::workingRGB(space)};
}

// Returns a reference to the receiver, so the result must not outlive a temporary it was called
// on.
const ManagedImage& ManagedImage::assertColorSpace(const RGBColorSpace& output) const {
  if (colorSpace.isOutputRGB() && sameColorSpace(colorSpace.space(), output.cgColorSpace)) return *this;
  throw Error(Errors::notInOutputColorSpace);
}

const ManagedImage& ManagedImage::assertWorkingColorSpace(const std::optional<RGBColorSpace>& working) const {
  // An absent argument becomes a null profile, to be compared with an origin that may itself be
  // null.
  const ColorProfileRef expected = working ? working->cgColorSpace : nullptr;
  if (colorSpace.isWorkingRGB() && sameColorSpace(colorSpace.space(), expected)) return *this;
  throw Error(Errors::notInWorkingColorSpace);
}

const ManagedImage& ManagedImage::assertWorkingColorSpace() const {
  if (colorSpace.isWorkingRGB()) return *this;
  throw Error(Errors::notInWorkingColorSpace);
}

}  // namespace pelora

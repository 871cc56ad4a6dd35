/*
 * Gives RGB colour spaces their identity, equality and hash, and moves images between the working
 * space and Lab or an RGB space. The ColorSpace overloads come down to two local steps, into and
 * outOf, while the profile overloads call the image directly. A conversion between two spaces goes
 * through the working space, with an intermediate inserted between the steps. In the conversions a
 * null image comes back as it is, and an absent space means that its step is left out.
 */
#include "PhotographyCore/ColorSpaces.h"

#include "Coding/Hashing.h"
#include "ImageEngine/Kernel.h"

namespace pelora {

RGBColorSpace::RGBColorSpace(ColorProfileRef cgColorSpace_, bool isLinear_, bool isExtended_)
    : uuid(UUID::random()), cgColorSpace(std::move(cgColorSpace_)), isLinear(isLinear_), isExtended(isExtended_) {}

// Defines an accessor around a function-local static, so its random uuid is drawn once, on the
// first call, and later calls return the same object. C++ makes that initialisation thread-safe.
// The accessor and profile names are separate arguments because they can differ: proPhotoRGB uses
// rommRGB, and mainDisplay uses sRGB.
#define PELORA_NAMED_RGB_SPACE(function, space, linear, extended)                       \
  const RGBColorSpace& RGBColorSpace::function() {                                      \
    static const RGBColorSpace value(ColorProfile::named(NamedColorSpace::space), linear, extended); \
    return value;                                                                       \
  }

PELORA_NAMED_RGB_SPACE(sRGB, sRGB, false, false)
PELORA_NAMED_RGB_SPACE(linearSRGB, linearSRGB, true, false)
PELORA_NAMED_RGB_SPACE(extendedSRGB, extendedSRGB, false, true)
PELORA_NAMED_RGB_SPACE(extendedLinearSRGB, extendedLinearSRGB, true, true)
PELORA_NAMED_RGB_SPACE(displayP3, displayP3, false, false)
PELORA_NAMED_RGB_SPACE(linearDisplayP3, linearDisplayP3, true, false)
PELORA_NAMED_RGB_SPACE(extendedDisplayP3, extendedDisplayP3, false, true)
PELORA_NAMED_RGB_SPACE(extendedLinearDisplayP3, extendedLinearDisplayP3, true, true)
PELORA_NAMED_RGB_SPACE(adobeRGB, adobeRGB1998, false, false)
PELORA_NAMED_RGB_SPACE(itur2020, itur2020, false, false)
PELORA_NAMED_RGB_SPACE(proPhotoRGB, rommRGB, false, false)
PELORA_NAMED_RGB_SPACE(mainDisplay, sRGB, false, false)

#undef PELORA_NAMED_RGB_SPACE

bool operator==(const RGBColorSpace& a, const RGBColorSpace& b) {
  // The uuid is compared first, so values built separately are settled before the profiles are
  // looked at.
  return a.uuid == b.uuid && sameColorSpace(a.cgColorSpace, b.cgColorSpace) && a.isLinear == b.isLinear &&
         a.isExtended == b.isExtended;
}

std::size_t RGBColorSpace::hashValue() const {
  Hasher hasher;
  hasher.combine(uuid);
  // A null profile contributes 0 and is not dereferenced.
  hasher.combineBits(cgColorSpace ? cgColorSpace->hashValue() : 0);
  hasher.combine(isLinear);
  hasher.combine(isExtended);
  return hasher.finalize();
}

ColorProfileRef ColorSpace::rgbCgColorSpace() const {
  const RGBColorSpace* space = rgbColorSpace();
  return space ? space->cgColorSpace : nullptr;
}

std::size_t ColorSpace::hashValue() const {
  Hasher hasher;
  if (const RGBColorSpace* space = rgbColorSpace()) {
    hasher.combineBits(1);
    // These are the fields of RGBColorSpace::hashValue in the same order, listed again rather than
    // hashed through it, so a change to one list does not reach the other.
    hasher.combine(space->uuid);
    hasher.combineBits(space->cgColorSpace ? space->cgColorSpace->hashValue() : 0);
    hasher.combine(space->isLinear);
    hasher.combine(space->isExtended);
  } else {
    hasher.combineBits(0);
  }
  return hasher.finalize();
}

// ------------------------------------------------------------ image conversions

namespace {
ImagePtr into(const ImagePtr& image, const ColorSpace& space) {
  // Lab is tested first because its rgbCgColorSpace() is null and so names no profile to match
  // from.
  if (space.isLab()) return image->convertedLabToWorkingSpace();
  return image->matchedToWorkingSpace(space.rgbCgColorSpace());
}
ImagePtr outOf(const ImagePtr& image, const ColorSpace& space) {
  if (space.isLab()) return image->convertedWorkingSpaceToLab();
  return image->matchedFromWorkingSpace(space.rgbCgColorSpace());
}
// Wraps an optional RGB space for the ColorSpace overloads. The copy keeps its uuid, so the
// widened space still has the identity of its source.
std::optional<ColorSpace> widen(const std::optional<RGBColorSpace>& space) {
  if (!space) return std::nullopt;
  return ColorSpace::rgb(*space);
}
}  // namespace

ImagePtr matchedToWorkingSpace(const ImagePtr& image, const std::optional<ColorSpace>& space) {
  if (!image || !space) return image;
  return into(image, *space);
}

ImagePtr matchedToWorkingSpace(const ImagePtr& image, const std::optional<RGBColorSpace>& space) {
  return matchedToWorkingSpace(image, widen(space));
}

ImagePtr matchedFromWorkingSpace(const ImagePtr& image, const std::optional<ColorSpace>& space) {
  if (!image || !space) return image;
  return outOf(image, *space);
}

ImagePtr matchedFromWorkingSpace(const ImagePtr& image, const std::optional<RGBColorSpace>& space) {
  return matchedFromWorkingSpace(image, widen(space));
}

ImagePtr convertColorSpace(const ImagePtr& image, const std::optional<ColorSpace>& from,
                           const std::optional<ColorSpace>& to) {
  if (!image) return image;
  if (!from && !to) return image;
  // The case of both absent has returned above, so `to` holds a value here, and `from` does on the
  // next line.
  if (!from) return outOf(image, *to);
  if (!to) return into(image, *from);
  // From Lab to sRGB, for example, this runs convertedLabToWorkingSpace, inserts the intermediate,
  // then calls matchedFromWorkingSpace with the sRGB profile.
  return outOf(into(image, *from)->insertingIntermediate(), *to);
}

ImagePtr convertColorSpace(const ImagePtr& image, const std::optional<RGBColorSpace>& from,
                           const std::optional<RGBColorSpace>& to) {
  return convertColorSpace(image, widen(from), widen(to));
}

// Null profiles play the part of absent spaces. A profile is not a ColorSpace and cannot select
// Lab, so there is no Lab branch here.
ImagePtr convertColorSpace(const ImagePtr& image, const ColorProfileRef& from, const ColorProfileRef& to) {
  if (!image) return image;
  if (!from && !to) return image;
  if (!from) return image->matchedFromWorkingSpace(to);
  if (!to) return image->matchedToWorkingSpace(from);
  return image->matchedToWorkingSpace(from)->insertingIntermediate()->matchedFromWorkingSpace(to);
}

ImagePtr matchedFromCurrentColorSpace(const ImagePtr& image, const std::optional<RGBColorSpace>& to) {
  if (!image) return image;
  // An absent `to` becomes a null profile, which leaves only the step into the working space. If
  // the image's own colour space is null too, the image comes back unchanged.
  return convertColorSpace(image, image->colorSpace(), to ? to->cgColorSpace : nullptr);
}

ImagePtr convertingLabToWorkingSpace(const ImagePtr& image, const std::optional<RGBColorSpace>& originalColorSpace) {
  return convertingLabToWorkingSpace(image, originalColorSpace ? originalColorSpace->cgColorSpace : nullptr);
}

ImagePtr convertingLabToWorkingSpace(const ImagePtr& image, const ColorProfileRef& originalCgColorSpace) {
  if (!image) return image;
  const ImagePtr working = image->convertedLabToWorkingSpace();
  if (!originalCgColorSpace) return working;
  // The way out and the way back use the same profile, so the result is in the working space, just
  // as in the early return above.
  return working->matchedFromWorkingSpace(originalCgColorSpace)
      ->insertingIntermediate()
      ->matchedToWorkingSpace(originalCgColorSpace);
}

ImagePtr linearToSRGBToneCurve(const ImagePtr& image) {
  // The registry lookup runs once, on the first call, and the kernel reference is then kept for
  // later calls.
  static const ColorKernelRef kernel = KernelRegistry::shared().colorKernel("linearToSRGBToneCurve");
  return kernel->apply(image, {});
}

ImagePtr sRGBToneCurveToLinear(const ImagePtr& image) {
  static const ColorKernelRef kernel = KernelRegistry::shared().colorKernel("sRGBToneCurveToLinear");
  return kernel->apply(image, {});
}

}  // namespace pelora

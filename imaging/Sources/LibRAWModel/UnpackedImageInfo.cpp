/*
 * Gives the RAW facts their hashes, their text and number forms, the sizes derived from them, and
 * the two image steps that use them. Each hashInto feeds its members to the hasher in a fixed
 * order, and UnpackedImageInfo's calls those of its parts, so reordering lines changes the hashes.
 * The image steps hold no state: orientation becomes one affine transform, and white balance
 * becomes one colour matrix relative to green.
 */
#include "LibRAWModel/UnpackedImageInfo.h"

#include <cmath>

#include "ImageEngine/Image.h"

namespace pelora {

void Float4::hashInto(Hasher& h) const {
  h.combine(x);
  h.combine(y);
  h.combine(z);
  h.combine(w);
}

Float4x3 Float4x3::identity() {
  // The w weight of each row stays 0, so the identity drops the fourth camera channel instead of
  // adding it to green.
  static const Float4x3 value{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  return value;
}

void Float4x3::hashInto(Hasher& h) const {
  x.hashInto(h);
  y.hashInto(h);
  z.hashInto(h);
}

void WhiteBalanceGains::hashInto(Hasher& h) const {
  h.combine(red);
  h.combine(green1);
  h.combine(blue);
  h.combine(green2);
}

std::optional<UnpackedSpecialFormat> unpackedSpecialFormatFromRawValue(std::string_view v) {
  if (v == "fujiCompressed") return UnpackedSpecialFormat::fujiCompressed;
  if (v == "fujiSuperCCD") return UnpackedSpecialFormat::fujiSuperCCD;
  return std::nullopt;
}

const char* rawValue(UnpackedSpecialFormat f) {
  // Anything but fujiCompressed falls to the second text, so a third enumerator would need a
  // branch of its own here.
  return f == UnpackedSpecialFormat::fujiCompressed ? "fujiCompressed" : "fujiSuperCCD";
}

std::optional<DNGSDKStatus> dngSDKStatusFromRawValue(std::string_view v) {
  if (v == "success") return DNGSDKStatus::success;
  if (v == "failedToParse") return DNGSDKStatus::failedToParse;
  if (v == "failedToProcess") return DNGSDKStatus::failedToProcess;
  return std::nullopt;
}

const char* rawValue(DNGSDKStatus s) {
  switch (s) {
    case DNGSDKStatus::success: return "success";
    case DNGSDKStatus::failedToParse: return "failedToParse";
    case DNGSDKStatus::failedToProcess: return "failedToProcess";
  }
  return "";
}

int exifOrientation(RAWOrientation orientation) {
  switch (orientation) {
    case RAWOrientation::up: return 1;
    case RAWOrientation::rotate180: return 3;
    case RAWOrientation::rotate90counterClockwise: return 8;
    case RAWOrientation::rotate90clockwise: return 6;
  }
  return 1;
}

std::optional<RAWOrientation> rawOrientationFromRawValue(int v) {
  switch (v) {
    case 0: return RAWOrientation::up;
    case 3: return RAWOrientation::rotate180;
    case 5: return RAWOrientation::rotate90counterClockwise;
    case 6: return RAWOrientation::rotate90clockwise;
    default: return std::nullopt;
  }
}

namespace {
std::optional<std::string> joined(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  // One missing half gives no name at all, while an empty make with model "X1" gives " X1",
  // leading space included.
  if (!a || !b) return std::nullopt;
  return *a + " " + *b;
}
}  // namespace

std::optional<std::string> UnpackedCameraInfo::makeAndModel() const { return joined(make, model); }
std::optional<std::string> UnpackedCameraInfo::normalizedMakeAndModel() const {
  return joined(normalizedMake, normalizedModel);
}

// The set merges equal names: when the normalized make and model match the plain ones, that name
// appears once. The result is empty when neither pair is complete and normalizedModel is absent.
std::set<std::string> UnpackedCameraInfo::lookupNames() const {
  std::set<std::string> names;
  if (auto n = makeAndModel()) names.insert(*n);
  if (normalizedModel) names.insert(*normalizedModel);
  if (auto n = normalizedMakeAndModel()) names.insert(*n);
  return names;
}

void UnpackedCameraInfo::hashInto(Hasher& h) const {
  h.combine(make);
  h.combine(model);
  h.combine(normalizedMake);
  h.combine(normalizedModel);
  // The presence bit goes in before the value, so an absent format and a present one feed
  // different sequences.
  h.combineBits(specialFormat.has_value());
  // The text is hashed, not the enumerator's number, so reordering the enum leaves the hash alone.
  if (specialFormat) h.combine(std::string_view(rawValue(*specialFormat)));
}

Size UnpackedImageInfo::nativeSize() const {
  if (rawPattern)
    if (const auto* s = rawPattern->superCCD())
      return {static_cast<double>(s->finalWidth), static_cast<double>(s->finalHeight)};
  return rawVisibleFrame.size();
}

Size UnpackedImageInfo::orientedNativeSize() const {
  const Size size = nativeSize();
  if (rawOrientation == RAWOrientation::rotate90clockwise || rawOrientation == RAWOrientation::rotate90counterClockwise)
    return {size.height, size.width};
  return size;
}

namespace {
void hashRect(Hasher& h, const Rect& r) {
  h.combine(r.x);
  h.combine(r.y);
  h.combine(r.width);
  h.combine(r.height);
}
}  // namespace

// The defaulted == picks up a new member by itself, but this list does not: add the member here
// too, or values differing only in it will hash alike.
void UnpackedImageInfo::hashInto(Hasher& h) const {
  camera.hashInto(h);
  asShotWhiteBalanceGains.hashInto(h);
  d65WhiteBalanceGains.hashInto(h);
  analogBalance.hashInto(h);
  nativeToSRGBMatrix.hashInto(h);
  h.combine(dngBaselineExposure);
  h.combineBits(dngSDKStatus.has_value());
  if (dngSDKStatus) h.combine(std::string_view(rawValue(*dngSDKStatus)));
  h.combine(rawWidth);
  h.combine(rawHeight);
  hashRect(h, rawVisibleFrame);
  // A bit precedes each crop, so the same rectangle hashes differently as rawCrop (1, r, 0) and as
  // userCrop (0, 1, r).
  for (const auto* crop : {&rawCrop, &userCrop}) {
    h.combineBits(crop->has_value());
    if (*crop) hashRect(h, **crop);
  }
  h.combine(rawValue(rawOrientation));
  h.combine(rawPattern);
  h.combine(isMonochrome);
  h.combine(hasPreAppliedWhiteBalance);
}

ImagePtr applyingRAWOrientation(const ImagePtr& image, RAWOrientation orientation) {
  if (orientation == RAWOrientation::up) return image;
  const Rect e = image->extent();
  // Exact rotation matrices, so quarter turns map whole pixels onto whole pixels.
  AffineTransform rotation;
  Point offset;
  switch (orientation) {
    case RAWOrientation::rotate180:
      rotation = {-1, 0, 0, -1, 0, 0};
      offset = {e.x + e.width, e.y + e.height};
      break;
    case RAWOrientation::rotate90counterClockwise:
      rotation = {0, 1, -1, 0, 0, 0};
      offset = {e.y + e.height, e.x};
      break;
    case RAWOrientation::rotate90clockwise:
      rotation = {0, -1, 1, 0, 0, 0};
      offset = {e.y, e.x + e.width};
      break;
    case RAWOrientation::up: break;
  }
  // The extent's corner moves to the origin, the turn is made there, and the offset brings the box
  // back to positive ground. Clockwise, extent (10, 20, 400, 300) has offset (20, 410): its far
  // corner goes (400, 300), (300, -400), (320, 10), giving extent (20, 10, 300, 400).
  const AffineTransform t = AffineTransform::translation(-e.x, -e.y)
                                .concatenating(rotation)
                                .concatenating(AffineTransform::translation(offset.x, offset.y));
  return image->transformed(t);
}

ImagePtr applyingWhiteBalanceGains(const ImagePtr& image, const WhiteBalanceGains& g) {
  double r = 1, gr = 1, b = 1;
  // Without this test a red gain of 0 would turn the red channel black.
  const bool unset = g.green1 == 1 && g.red == 0;
  if (!unset && std::isfinite(g.green1) && g.green1 > 0) {
    // Dividing by green1 keeps green's level: gains 2048, 1024, 1536 become 2, 1, 1.5.
    r = g.red / g.green1;
    gr = g.green1 / g.green1;
    b = g.blue / g.green1;
  }
  // Groups of four put the factors on the diagonal, with 1 for alpha; the closing group of zeros
  // adds nothing.
  std::vector<double> values{r, 0, 0, 0, 0, gr, 0, 0, 0, 0, b, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  return KernelRegistry::shared().colorKernel("colorMatrix")->apply(image, {std::move(values)});
}

}  // namespace pelora

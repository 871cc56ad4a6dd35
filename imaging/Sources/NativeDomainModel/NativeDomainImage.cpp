/*
 * Wraps decoded images with their domain, and keeps sizes, orientation and reader defaults as
 * metadata that can be coded and hashed. Both RAW metadata types hash their nested records first,
 * then the orientation and the two sides. Fields reach the hasher in a fixed order, so reordering
 * these calls can change the resulting hashes.
 */
#include "NativeDomainModel/NativeDomainImage.h"

#include <vector>

#include "Coding/CodingErrors.h"

namespace pelora {

// There are only two outcomes: an input type that is not open domain is tagged as display domain.
NativeDomainImage::NativeDomainImage(ImagePtr workingRGB, const PipelineInputType& inputType)
    : domain_(inputType.isOpenDomain() ? Domain::openDomain : Domain::displayDomain), image_(std::move(workingRGB)) {}

void Codable<CGSize>::encode(Encoder& e, const CGSize& size) {
  encodeValue(e, std::vector<double>{size.width, size.height});
}

CGSize Codable<CGSize>::decode(const Decoder& d) {
  const auto values = decodeValue<std::vector<double>>(d);
  // Checked before indexing: [4000] or [1, 2, 3] throws here, so the two reads below stay in
  // bounds.
  if (values.size() != 2)
    throw DecodingError(DecodingError::Kind::dataCorrupted, d.codingPath(), "A size holds exactly two numbers.");
  return {values[0], values[1]};
}

// `image` must not be null, since its extent is read at once. The extent's origin is dropped and
// only its sides are kept.
CIImageMetadata::CIImageMetadata(const ImagePtr& image)
    : orientedNativeSize{image->extent().width, image->extent().height} {}

void hashCIRAWFeatures(Hasher& h, const CIRAWFeatures& f) {
  // A flag is known to the hasher only by its place: support for contrast alone and for detail
  // alone each feed a single true, at different positions.
  for (const bool flag : {f.isLensCorrectionSupported, f.isLuminanceNoiseReductionSupported,
                          f.isColorNoiseReductionSupported, f.isSharpnessSupported, f.isContrastSupported,
                          f.isDetailSupported, f.isMoireReductionSupported, f.isLocalToneMapSupported})
    h.combine(flag);
}

void hashCIRAWDefaultValues(Hasher& h, const CIRAWDefaultValues& defaults) {
  // The values that tell files apart; equal defaults hash alike.
  const auto& v = defaults.values;
  for (const double value : {v.exposure, v.baselineExposure, v.shadowBias, v.boostAmount, v.boostShadowAmount,
                             v.luminanceNoiseReductionAmount, v.colorNoiseReductionAmount, v.sharpnessAmount,
                             v.contrastAmount, v.detailAmount, v.moireReductionAmount, v.localToneMapAmount,
                             v.neutralChromaticity.x, v.neutralChromaticity.y, v.neutralTemperature, v.neutralTint})
    h.combine(value);
  h.combine(v.isGamutMappingEnabled);
  h.combine(v.isLensCorrectionEnabled);
}

void CIRAWMetadata::hashInto(Hasher& h) const {
  hashCIRAWFeatures(h, ciRawFeatures);
  hashCIRAWDefaultValues(h, ciRawDefaultValues);
  h.combine(orientation);
  h.combine(orientedNativeWidth);
  h.combine(orientedNativeHeight);
}

std::uint32_t imageOrientation(RAWOrientation orientation) {
  return static_cast<std::uint32_t>(exifOrientation(orientation));
}

LibRAWMetadata::LibRAWMetadata(UnpackedImageInfo info, LibRAWDefaultValues defaults)
    : imageInfo(std::move(info)), libRawDefaultValues(std::move(defaults)) {
  // The picture drawn, as a photo's stored size and orientation take it
  // (LibRAW.h, rawDrawnGeometry).
  orientation = imageOrientation(imageInfo.rawOrientation);
  // Reads the member, because `info` was moved from in the initialiser list. The casts drop any
  // fraction of a side.
  const Size oriented = imageInfo.orientedNativeSize();
  orientedNativeWidth = static_cast<std::int64_t>(oriented.width);
  orientedNativeHeight = static_cast<std::int64_t>(oriented.height);
}

void LibRAWMetadata::hashInto(Hasher& h) const {
  imageInfo.hashInto(h);
  libRawDefaultValues.hashInto(h);
  h.combine(orientation);
  h.combine(orientedNativeWidth);
  h.combine(orientedNativeHeight);
}

}  // namespace pelora

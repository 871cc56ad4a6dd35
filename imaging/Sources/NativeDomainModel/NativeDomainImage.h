// A whole photo decoded at its native size (or the fraction a request asks
// for) with its orientation applied, before crop, geometry or rendering: in
// the display domain (the image codecs) or the scene-linear open domain (the
// system RAW decoder or LibRaw). Beside it, each reader's metadata.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "Coding/Coding.h"
#include "Coding/Hashing.h"
#include "LibRAWModel/UnpackedImageInfo.h"
#include "NativeDomainModel/OpenDomainValues.h"
#include "PhotographyCore/ManagedImage.h"
#include "PhotographyCore/RAWAdjustments.h"
#include "PipelineModel/PipelineDescriptor.h"

namespace pelora {

class NativeDomainImage {
 public:
  enum class Domain { displayDomain, openDomain };

  static NativeDomainImage displayDomain(ManagedImage image) { return {Domain::displayDomain, std::move(image)}; }
  static NativeDomainImage openDomain(ManagedImage image) { return {Domain::openDomain, std::move(image)}; }
  // The image in the working space (with its own colour space as origin):
  // display domain for the image codecs, open domain for both RAW readers.
  NativeDomainImage(ImagePtr workingRGB, const PipelineInputType& inputType);

  Domain domain() const { return domain_; }
  const ManagedImage& managedImage() const { return image_; }
  const ImagePtr& ciImage() const { return image_.ciImage; }

  // The same case and colour space with the transformed image.
  NativeDomainImage map(const std::function<ImagePtr(const ImagePtr&)>& transform) const {
    return {domain_, ManagedImage(transform(image_.ciImage), image_.colorSpace)};
  }

  friend bool operator==(const NativeDomainImage& a, const NativeDomainImage& b) {
    return a.domain_ == b.domain_ && a.image_ == b.image_;
  }

 private:
  NativeDomainImage(Domain domain, ManagedImage image) : domain_(domain), image_(std::move(image)) {}
  Domain domain_;
  ManagedImage image_;
};

// A size as two doubles, width first; JSON is a two-element array.
struct CGSize {
  double width = 0, height = 0;
  bool operator==(const CGSize&) const = default;
};
template <>
struct Codable<CGSize> {
  static void encode(Encoder& e, const CGSize& size);
  static CGSize decode(const Decoder& d);
};

struct CIImageMetadata {
  CGSize orientedNativeSize;  // the upright decoded image's extent

  // The size of the decoded image's extent.
  explicit CIImageMetadata(const ImagePtr& image);
  explicit CIImageMetadata(CGSize size = {}) : orientedNativeSize(size) {}

  PELORA_RECORD(CIImageMetadata, orientedNativeSize)
  void hashInto(Hasher& h) const {
    h.combine(orientedNativeSize.width);
    h.combine(orientedNativeSize.height);
  }
};

void hashCIRAWFeatures(Hasher& h, const CIRAWFeatures& features);
void hashCIRAWDefaultValues(Hasher& h, const CIRAWDefaultValues& defaults);

struct CIRAWMetadata {
  CIRAWFeatures ciRawFeatures;
  CIRAWDefaultValues ciRawDefaultValues;
  std::uint32_t orientation = 1;
  std::int64_t orientedNativeWidth = 0;
  std::int64_t orientedNativeHeight = 0;

  CIRAWMetadata() = default;
  // Sides truncated toward zero.
  CIRAWMetadata(CIRAWFeatures features, CIRAWDefaultValues defaults, std::uint32_t orientation, CGSize orientedSize)
      : ciRawFeatures(features),
        ciRawDefaultValues(std::move(defaults)),
        orientation(orientation),
        orientedNativeWidth(static_cast<std::int64_t>(orientedSize.width)),
        orientedNativeHeight(static_cast<std::int64_t>(orientedSize.height)) {}
  // From a RAW decoder (`orientation()`, `nativeSize()` as width and height)
  // and the adjustments read from it: features and defaults from the
  // adjustments, the decoder's orientation, its native size exchanged for
  // orientations 5...8.
  template <class Filter>
  static CIRAWMetadata make(const Filter& filter, const CIRAWAdjustments& adjustments) {
    const auto size = pelora::orientedNativeSize(filter.nativeSize(), filter.orientation());
    return {adjustments.features, adjustments.original, static_cast<std::uint32_t>(filter.orientation()),
            {size.first, size.second}};
  }

  CGSize orientedNativeSize() const {
    return {static_cast<double>(orientedNativeWidth), static_cast<double>(orientedNativeHeight)};
  }
  // The adjustments of an untouched file.
  CIRAWAdjustments adjustments() const { return {ciRawFeatures, ciRawDefaultValues}; }

  bool operator==(const CIRAWMetadata&) const = default;
  void hashInto(Hasher& h) const;
};

// The image orientation of LibRaw's raw orientation: up 1, 180° 3,
// counter-clockwise 8, clockwise 6.
std::uint32_t imageOrientation(RAWOrientation orientation);

struct LibRAWMetadata {
  UnpackedImageInfo imageInfo;
  LibRAWDefaultValues libRawDefaultValues;
  std::uint32_t orientation = 1;
  std::int64_t orientedNativeWidth = 0;
  std::int64_t orientedNativeHeight = 0;

  LibRAWMetadata() = default;
  // Orientation from the raw orientation; the size of the Super CCD final
  // image or of the visible frame, exchanged for quarter turns.
  LibRAWMetadata(UnpackedImageInfo imageInfo, LibRAWDefaultValues defaults);
  explicit LibRAWMetadata(const UnpackedImageInfo& imageInfo)
      : LibRAWMetadata(imageInfo, {LibRAWValues::fromImageInfo(imageInfo)}) {}

  CGSize orientedNativeSize() const {
    return {static_cast<double>(orientedNativeWidth), static_cast<double>(orientedNativeHeight)};
  }
  LibRAWAdjustments adjustments() const { return LibRAWAdjustments::fromDefaults(libRawDefaultValues); }

  bool operator==(const LibRAWMetadata&) const = default;
  void hashInto(Hasher& h) const;
};

}  // namespace pelora

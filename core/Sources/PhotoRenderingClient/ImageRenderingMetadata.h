// The rendering metadata of a photo, one part per decoding path with its
// lens-correction data, as stored in `importItems.pipelineImageMetadata`;
// and the rendering configuration a render request derives from it.
#pragma once

#include <optional>

#include "Coding/Coding.h"
#include "ImageRenderingModel/ImageRenderingConfig.h"
#include "LensCorrectionsModel/LensCorrectionsMetadata.h"
#include "PhotoRenderingClient/AvailableColorMatrices.h"
#include "PhotoRenderingClient/RenderingMetadata.h"
#include "PipelineModel/PipelineDescriptor.h"

namespace pelora {

struct ImageRenderingMetadata {
  std::optional<CIImageRenderingMetadata> ciImage;
  std::optional<CIRAWRenderingMetadata> ciRAW;
  std::optional<LibRAWRenderingMetadata> libRAW;
  std::optional<LensCorrectionsMetadata> lensCorrections;

  // Each part's configuration when the part is present. The LibRaw part uses
  // `transform` when given, else the default of its own colour matrices
  // (non-DNG list: white balance d50, rendering the first option).
  ImageRenderingConfig renderingConfig(const std::optional<ResolvedCameraToSRGBTransform>& transform) const;
  // system RAW → ciRAW, LibRaw → libRAW, display → ciImage.
  std::optional<PixelSize> orientedNativeSize(const PipelineInputType& input) const;

  // The sample photos of previews and sample projects: the sample JPEG
  // (a `ciImage` part) and the sample DNG (a `ciRAW` part read through the
  // system RAW decoder and a neutral `libRAW` part of the same size). A part
  // the engine cannot read is absent.
  static const ImageRenderingMetadata& sampleJPG();
  static const ImageRenderingMetadata& sampleRAW();

  PELORA_RECORD(ImageRenderingMetadata, ciImage, ciRAW, libRAW, lensCorrections)
};

// Absent parts are left out ({} for none). Reading: "ciImage", "ciRAW" and
// "libRAW" when present, a malformed one failing the whole record;
// "lensCorrections" last, a malformed one left absent.
template <>
struct Codable<ImageRenderingMetadata> {
  static void encode(Encoder& e, const ImageRenderingMetadata& value);
  static ImageRenderingMetadata decode(const Decoder& d);
};

// The LibRaw part's configuration under a transform: orientation `up` when
// absent; as-shot gains (1, 1, 1) when the white balance is pre-applied,
// else the stored as-shot red, green1 and blue.
LibRAWRenderingConfig libRAWRenderingConfig(const LibRAWRenderingMetadata& metadata,
                                            const ResolvedCameraToSRGBTransform& transform);

}  // namespace pelora

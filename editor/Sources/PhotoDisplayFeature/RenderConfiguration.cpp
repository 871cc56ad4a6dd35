/*
 * Builds one render request from a photo, applying the switches to a copy of its edits so the
 * photo itself stays unchanged.
 */
#include "PhotoDisplayFeature/RenderConfiguration.h"

namespace pelora {

std::optional<RenderConfig> makeRenderConfig(RenderConfig::CachingMode caching, const ResolvedPhoto& photo,
                                             bool includesGeometry, bool isAuditioning) {
  Edits edits = photo.edits();
  auto descriptor = edits.pipelineDescriptor();
  if (!descriptor) return std::nullopt;
  if (!photo.pipelineImageMetadata) return std::nullopt;
  auto source = photo.imageSourceReference();
  if (!source) return std::nullopt;

  if (!includesGeometry) edits.geometry.isEnabled = false;
  if (isAuditioning) {
    edits.baseGrade.isEnabled = false;
    edits.formations.isEnabled = false;
    edits.inputs.isEnabled = false;
    edits.intermediates.isEnabled = false;
    // Only a LUT formation is replaced: input X with usingLUT becomes X with using2499, while any
    // other descriptor stays as it was.
    if (auto open = descriptor->asOpenDomain(); open && open->formation == OpenDomainFormationType::usingLUT)
      descriptor = PipelineDescriptor::openDomain(open->input, OpenDomainFormationType::using2499);
  }

  // Read before edits is moved away on the next line.
  const bool isEnabled = edits.isEnabled;
  EffectiveValue<Edits> effective(std::move(edits), isEnabled, true);
  // Taken after the switches are applied and before effective is moved into the request, so the
  // transform matches the edit being rendered.
  const auto transform = photo.cameraToSRGBTransform(effective);
  return RenderConfig{
      .caching = caching,
      .pipelineDescriptor = std::move(*descriptor),
      .source = std::move(*source),
      .config = photo.pipelineImageMetadata->renderingConfig(transform),
      .edits = std::move(effective),
      .isUnavailable = photo.isVolumeOffline || photo.isFileMissing,
  };
}

}  // namespace pelora

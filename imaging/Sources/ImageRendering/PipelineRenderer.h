// One render of one photo as a value: its pipeline, where its pixels come
// from, its rendering configuration, its effective edit and an instance
// identifier. It derives the native-domain renderer (decode with denoise,
// lens corrections and the perspective warp) and the display-domain renderer
// (formation, phases, tools), chains them and resamples the result, and names
// the resources the render needs. It caches and logs nothing.
//
// The renders that decode run on the calling task; their only blocking step
// is the native-domain decode.
#pragma once

#include <cstddef>

#include "ImageSizing/ImageSize.h"
#include "EditsModel/Edits.h"
#include "EditsModel/EffectiveValue.h"
#include "ImageRendering/DisplayDomainRenderer.h"
#include "ImageRendering/RenderResources.h"
#include "ImageRenderingModel/ImageRenderingConfig.h"
#include "ImageSource/ImageSource.h"
#include "NativeDomainRendering/NativeDomainRenderer.h"
#include "PipelineModel/PipelineDescriptor.h"

namespace pelora {

struct PipelineRenderer {
  PipelineDescriptor pipelineDescriptor;
  ImageSource source;
  ImageRenderingConfig config;
  EffectiveValue<Edits> edits;
  ResourceInstanceID instanceId = ResourceInstanceID::defaultValue();

  // A copy with only the instance identifier replaced.
  PipelineRenderer withInstanceId(ResourceInstanceID id) const;
  // The resources this render needs.
  ResourcePackRequest resourcePackRequest() const { return ResourcePackRequest(pipelineDescriptor, edits); }

  // Decode parameters: the descriptor's input, the source, the orientation
  // of the decoder's part (1 for the display domain or a missing part), the
  // lens-correction metadata; inputs and lens corrections with their own
  // switches under the edits' state; the correction type only when the
  // edits are effective; the warp as `appliedPerspective`.
  NativeDomainRenderer nativeDomainRenderer() const;
  // Throws the render-process errors. The image must be of the descriptor's
  // domain.
  DisplayDomainRenderer makeDisplayDomainRenderer(NativeDomainImage nativeDomainImage, const ResourcePack& resourcePack,
                                                  const DisplayDomainRenderConfiguration& configuration) const;
  NativeDomainImage renderNativeDomain() const { return nativeDomainRenderer().render(); }

  // The image wrapped in the descriptor's domain and rendered at its size.
  ManagedImage render(const ManagedImage& image, const ResourcePack& resourcePack,
                      const DisplayDomainRenderConfiguration& configuration) const;
  // A decoded image rendered, then Lanczos-resampled to `size`.
  ManagedImage render(const NativeDomainImage& nativeDomainImage, const ImageSize& size,
                      const ResourcePack& resourcePack, const DisplayDomainRenderConfiguration& configuration) const;
  // Decodes first, then as above.
  ManagedImage render(const ImageSize& size, const ResourcePack& resourcePack,
                      const DisplayDomainRenderConfiguration& configuration) const;
  // The export render: native size, every phase on, orientation properties
  // removed.
  ManagedImage render(const ResourcePack& resourcePack) const;

  bool operator==(const PipelineRenderer&) const = default;
  // Descriptor, source, configuration, edit document, both flags, instance.
  std::size_t hashValue() const;
};

// The image with its properties' top-level "Orientation", the "Orientation"
// of a "{TIFF}" dictionary and the "ImageOrientation" of an "{IPTC}"
// dictionary removed; everything else, and entries of those names that are
// not dictionaries, unchanged. An image without properties is returned as it is.
ImagePtr removingOrientationProperties(const ImagePtr& image);

}  // namespace pelora

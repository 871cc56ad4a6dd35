// The decoded photo of one edit: its source decoded at full native size in
// the domain of its pipeline, then the edit's denoise, lens corrections and
// perspective warp, in that order. Everything else of the edit is applied
// downstream by the render engine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "CropModel/PerspectiveWarp.h"
#include "EditsModel/EditLensCorrections.h"
#include "EditsModel/Edits.h"
#include "EditsModel/EffectiveValue.h"
#include "LensCorrectionsModel/LensCorrectionType.h"
#include "LensCorrectionsModel/LensCorrectionsMetadata.h"
#include "NativeDomainModel/DataRequests.h"
#include "NativeDomainModel/NativeDomainImage.h"
#include "PipelineModel/PipelineDescriptor.h"

namespace pelora {

struct NativeDomainRenderParameters {
  PipelineInputType pipelineInputType;
  ImageSource source;
  std::uint32_t orientation = 1;  // used only by the lens corrections
  std::optional<LensCorrectionsMetadata> lensCorrectionsMetadata;
  EffectiveValue<EditInputs> inputs;  // only `denoise` of the base is read
  std::optional<LensCorrectionType> lensCorrectionType;
  EffectiveValue<EditLensCorrections> lensCorrections;
  PerspectiveWarpSettings perspective;

  bool operator==(const NativeDomainRenderParameters&) const = default;
  void hashInto(Hasher& h) const;
};

// The decode a parameter set needs: its source and input type only, always
// at full native size and without the system decoder's own corrections.
class NativeDomainImageRequest {
 public:
  struct DisplayDomain {
    CIImageDataRequest request;
    std::string fileCacheKey() const { return request.fileCacheKey(); }
    std::string description() const { return request.source.description(); }
    bool operator==(const DisplayDomain&) const = default;
  };
  struct OpenDomainCIRAW {
    CIRAWDataRequest request;
    std::string description() const { return request.description(); }
    bool operator==(const OpenDomainCIRAW&) const = default;
  };
  struct OpenDomainLibRAW {
    LibRAWDataRequest request;
    std::string description() const { return request.source.description(); }
    bool operator==(const OpenDomainLibRAW&) const = default;
  };

  explicit NativeDomainImageRequest(const NativeDomainRenderParameters& parameters);

  const std::variant<DisplayDomain, OpenDomainCIRAW, OpenDomainLibRAW>& value() const { return value_; }
  // The key text of the data request.
  std::string fileCacheKey() const;
  // "Native Display Domain <source>", "Native Open Domain w/ CIRAWFilter
  // <source> @ 100.00%", "Native Open Domain w/ LibRAW <source>".
  std::string description() const;

  bool operator==(const NativeDomainImageRequest&) const = default;
  void hashInto(Hasher& h) const;

 private:
  std::variant<DisplayDomain, OpenDomainCIRAW, OpenDomainLibRAW> value_;
};

class NativeDomainRenderer {
 public:
  explicit NativeDomainRenderer(NativeDomainRenderParameters params) : params(std::move(params)) {}

  const NativeDomainRenderParameters params;

  // Decodes through the registry's `NativeDomainClient` and applies the
  // corrections. Decode errors pass through unchanged.
  NativeDomainImage render() const;
  // Denoise, lens corrections, warp; the domain follows the parameters.
  // Throws the lens corrections' errors.
  NativeDomainImage applyCorrections(const ImagePtr& image) const;
};

}  // namespace pelora

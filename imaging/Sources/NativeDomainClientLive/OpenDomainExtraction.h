// Taking the scene-linear image out of the system RAW decoder: a capturing
// filter installed as the decoder's linear-space filter keeps the image the
// decoder hands it, while the decoder's own look is set neutral.
#pragma once

#include <any>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

#include "NativeDomainModel/OpenDomainValues.h"
#include "PhotographyCore/KitFilters.h"

namespace pelora {

enum class PipelineErrors { rawImageOutputIsMissing, linearFilterGraphIsMissing };

struct PipelineError : std::exception {
  PipelineErrors code;
  explicit PipelineError(PipelineErrors code) : code(code) {}
  const char* what() const noexcept override {
    return code == PipelineErrors::rawImageOutputIsMissing ? "rawImageOutputIsMissing" : "linearFilterGraphIsMissing";
  }
};

// Passes its input through unchanged and keeps it.
class CIRAWOpenDomainImageExtrationFilter : public KitFilter {
 public:
  void setValue(std::string_view key, const std::any& value) override {
    if (key != "inputImage") return;
    const auto* image = std::any_cast<ImagePtr>(&value);
    inputImage = image && *image ? std::optional<ImagePtr>(*image) : std::nullopt;
  }
  ImagePtr outputImage() const override {
    if (!inputImage) return nullptr;
    outputOpenDomainImage = *inputImage;
    return *inputImage;
  }

  std::optional<ImagePtr> inputImage;
  mutable std::optional<ImagePtr> outputOpenDomainImage;
};

// One lock for every extraction of the process: settings and the recipe are
// made under it; pixels are rendered later, without it.
std::recursive_mutex& openDomainExtractionLock();

// Sets the thirteen settings in order (scale, capturing filter, lens
// correction, the three reductions narrowed to float, baseline exposure 0,
// boost 0, local tone map 0, gamut mapping off, extended dynamic range 0,
// shadow bias 0, neutral chromaticity D50 (0.3457, 0.3585)), asks for the
// output and answers the captured linear image, not oriented. Throws
// PipelineError(rawImageOutputIsMissing) when the chain never handed it over.
template <class Filter>
ImagePtr openDomainImage(Filter& filter, const CIRAWToOpenDomainValues& values, float scaleFactor) {
  auto capture = std::make_shared<CIRAWOpenDomainImageExtrationFilter>();
  {
    std::lock_guard guard(openDomainExtractionLock());
    filter.setScaleFactor(scaleFactor);
    filter.setLinearSpaceFilter(capture);
    filter.setLensCorrectionEnabled(values.isLensCorrectionEnabled);
    filter.setLuminanceNoiseReductionAmount(static_cast<float>(values.luminanceNoiseReductionAmount));
    filter.setColorNoiseReductionAmount(static_cast<float>(values.colorNoiseReductionAmount));
    filter.setMoireReductionAmount(static_cast<float>(values.moireReductionAmount));
    filter.setBaselineExposure(0);
    filter.setBoostAmount(0);
    filter.setLocalToneMapAmount(0);
    filter.setGamutMappingEnabled(false);
    filter.setExtendedDynamicRangeAmount(0);
    filter.setShadowBias(0);
    filter.setNeutralChromaticity(0.3457, 0.3585);
    (void)filter.outputImage();
  }
  if (!capture->outputOpenDomainImage) throw PipelineError(PipelineErrors::rawImageOutputIsMissing);
  return *capture->outputOpenDomainImage;
}

}  // namespace pelora

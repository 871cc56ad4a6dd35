// The filter kit on the image engine: the kit's kernels, registered by name
// on first use, the filter objects with their input keys, and one apply
// operation per filter. Every operation returns a new image recipe, or the
// image it was given where the setting is neutral (same pointer).
//
// Filter conventions (shared by every kit filter): `setValue` stores a value
// for one of the filter's own input keys ("inputImage", "inputConfig", plus
// any the filter names) when the value has the input's type; a value of any
// other type, or an empty value, clears that input; any other key is ignored.
// `outputImage` is null while a required input is absent.
#pragma once

#include <any>
#include <optional>
#include <string_view>

#include "ImageEngine/Image.h"
#include "ImageEngine/ImageContext.h"
#include "ImageEngine/Kernel.h"
#include "PhotographyCore/Contrast.h"
#include "PhotographyCore/GammaCurves.h"
#include "PhotographyCore/MixerInputs.h"
#include "PhotographyCore/Sigmoids.h"
#include "PhotographyCore/SmallFilters.h"
#include "PhotographyCore/ToneControls.h"

namespace pelora {

// A rendering context that may be handed between tasks (contexts are
// thread-safe). Equal when they wrap the same context.
struct SendableImageContext {
  std::shared_ptr<const ImageContext> wrappedValue;
  bool operator==(const SendableImageContext&) const = default;
};

// The kit's colour kernel of a name, from the shared kernel registry (the
// kit's kernels are registered there on the first call). A name the kit does
// not have is a packaging defect: the program stops with a message naming it.
ColorKernelRef loadColorKernel(std::string_view name);
CompositeKernelRef loadCompositeKernel(std::string_view name);

class KitFilter {
 public:
  virtual ~KitFilter() = default;
  virtual void setValue(std::string_view key, const std::any& value) = 0;
  virtual ImagePtr outputImage() const = 0;
};

namespace detail {
template <class T>
void storeInput(std::optional<T>& slot, const std::any& value) {
  if (const T* typed = std::any_cast<T>(&value)) {
    slot = *typed;
  } else {
    slot.reset();
  }
}
}  // namespace detail

// A filter with "inputImage" and "inputConfig".
template <class Config>
class ConfiguredFilter : public KitFilter {
 public:
  void setValue(std::string_view key, const std::any& value) override {
    if (key == "inputImage") {
      detail::storeInput(inputImage_, value);
      if (inputImage_ && !*inputImage_) inputImage_.reset();
    } else if (key == "inputConfig") {
      detail::storeInput(inputConfig_, value);
    } else {
      setOtherValue(key, value);
    }
  }

 protected:
  virtual void setOtherValue(std::string_view, const std::any&) {}
  std::optional<ImagePtr> inputImage_;
  std::optional<Config> inputConfig_;
};

struct CISimpleContrastFilter : ConfiguredFilter<ContrastInput> {
  ImagePtr outputImage() const override;
};
struct CIGainFilter : ConfiguredFilter<GainInput> {
  ImagePtr outputImage() const override;
};
struct CILiftFilter : ConfiguredFilter<LiftInput> {
  ImagePtr outputImage() const override;
};
struct CIOffsetFilter : ConfiguredFilter<OffsetInput> {
  ImagePtr outputImage() const override;
};
struct CIGammaFilter : ConfiguredFilter<GammaInput> {
  ImagePtr outputImage() const override;
};
struct CILogisticalSigmoidCustomFilter : ConfiguredFilter<LogisticalSigmoidCustomInput> {
  ImagePtr outputImage() const override;
};
// Also takes "inputChannel" (an integer; absent means channel 0).
struct CILogisticalSigmoidFilter : ConfiguredFilter<LogisticalSigmoidFlongInput> {
  ImagePtr outputImage() const override;

 protected:
  void setOtherValue(std::string_view key, const std::any& value) override;
  std::optional<int> inputChannel_;
};
struct CIImageSDRClippingFilter : ConfiguredFilter<ImageSDRClippingInput> {
  ImagePtr outputImage() const override;
};

// Only "inputImage"; always adds a kernel pass.
class CIPassthroughFilter : public KitFilter {
 public:
  void setValue(std::string_view key, const std::any& value) override;
  ImagePtr outputImage() const override;

 private:
  std::optional<ImagePtr> inputImage_;
};

// Two LAB images: "luminanceChannelLabInputImage" (L is taken) and
// "colorChannelsLabInputImage" (a and b are taken); the output covers the
// luminance image's extent.
class CIMergeLABLuminanceWithColor : public KitFilter {
 public:
  void setValue(std::string_view key, const std::any& value) override;
  ImagePtr outputImage() const override;

 private:
  std::optional<ImagePtr> luminance_, colour_;
};

// ------------------------------------------------------------ apply operations

ImagePtr applyContrast(const ImagePtr& image, const ContrastInput& input);
// Amount exactly 1: the image itself; steepening sigmoid: the custom sigmoid;
// otherwise the linear contrast.
ImagePtr applyContrast(const ImagePtr& image, const CompoundContrastInput& input);
ImagePtr applyGain(const ImagePtr& image, const GainInput& input);
ImagePtr applyLift(const ImagePtr& image, const LiftInput& input);
ImagePtr applyOffset(const ImagePtr& image, const OffsetInput& input);
ImagePtr applyGamma(const ImagePtr& image, const GammaInput& input);
ImagePtr applyGamma(const ImagePtr& image, const GammaCurve& curve);
ImagePtr applyGamma(const ImagePtr& image, const PowerGammaInput& input);
ImagePtr applyLogisticalSigmoid(const ImagePtr& image, const LogisticalSigmoidCustomInput& input);
ImagePtr applyLogisticalSigmoid(const ImagePtr& image, int channel, const LogisticalSigmoidFlongInput& input);
ImagePtr applySDRClipping(const ImagePtr& image, const ImageSDRClippingInput& input);
ImagePtr applyPassthrough(const ImagePtr& image);
ImagePtr applyMergeLabLuminanceWithColor(const ImagePtr& luminanceLab, const ImagePtr& colorLab);
// A linear grey image as approximate LAB: L = 100 · sRGB(red), a = b = 0.
ImagePtr approximateLabGammaAndRangeForLuminance(const ImagePtr& image);
ImagePtr applyColorMatrix(const ImagePtr& image, const KitColorMatrix& matrix);
ImagePtr applyLabColor(const ImagePtr& image, const LabColorInput& input);
ImagePtr applyMonochromeMixer(const ImagePtr& image, const MonochromeMixerInput& input);

}  // namespace pelora

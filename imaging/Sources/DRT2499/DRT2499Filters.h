// The 2499 display rendering transform and the lookup-table formation's
// colour-space stages as kit filters over the engine's colour kernels.
//
// Every filter takes "inputImage", and "inputConfig" and "inputOperation"
// where it has them (see KitFilter for the setter's rules); `outputImage` is
// null while one of them is absent, and otherwise one kernel pass (or, for the
// hue-versus filter, a few) over the input's extent. Records reach kernels as
// they are stored, never clamped to their ranges; matrices as three vectors
// q1, q2, q3; flags as integers 0 or 1. The arithmetic of each kernel is in
// DRT2499Maths.h and LUTColorSpaceMaths.h.
//
// The `applying…` operations make a fresh filter and return its output; an
// empty output there means the kernels do not match these filters, and the
// program stops.
#pragma once

#include <optional>
#include <string_view>
#include <type_traits>

#include "DRT2499/DRT2499Maths.h"
#include "DRT2499/DRT2499Records.h"
#include "DRT2499/DRT2499SceneInput.h"
#include "DRT2499/LUTConfigurations.h"
#include "PhotographyCore/KitFilters.h"

namespace pelora {

// The module's colour kernel of a name, registered on its first use; a name
// the module does not have stops the program with a message naming it.
ColorKernelRef loadDRT2499Kernel(std::string_view name);

struct NoFilterConfig {};
struct NoFilterOperation {};

// The shape shared by the module's filters.
template <class Config, class Operation>
class DRT2499Filter : public KitFilter {
 public:
  static constexpr bool hasConfig = !std::is_same_v<Config, NoFilterConfig>;
  static constexpr bool hasOperation = !std::is_same_v<Operation, NoFilterOperation>;

  void setValue(std::string_view key, const std::any& value) override {
    if (key == "inputImage") {
      detail::storeInput(inputImage_, value);
      if (inputImage_ && !*inputImage_) inputImage_.reset();
    } else if (key == "inputConfig") {
      if constexpr (hasConfig) detail::storeInput(inputConfig_, value);
    } else if (key == "inputOperation") {
      if constexpr (hasOperation) detail::storeInput(inputOperation_, value);
    }
  }

 protected:
  bool ready() const {
    return inputImage_ && (!hasConfig || inputConfig_) && (!hasOperation || inputOperation_);
  }
  std::optional<ImagePtr> inputImage_;
  std::optional<Config> inputConfig_;
  std::optional<Operation> inputOperation_;
};

// ------------------------------------------------------------ conversions

enum class DRT2499ConversionOperation { intermediate_to_linear, linear_to_intermediate };
struct CIDRT2499ConverionFilter : DRT2499Filter<NoFilterConfig, DRT2499ConversionOperation> {
  using Operation = DRT2499ConversionOperation;
  ImagePtr outputImage() const override;
};
ImagePtr applyingDRT2499Conversion(const ImagePtr& image, DRT2499ConversionOperation operation);
ImagePtr drt2499IntermediateToLinear(const ImagePtr& image);
ImagePtr drt2499LinearToIntermediate(const ImagePtr& image);

// ------------------------------------------------------------ scene input

enum class DRT2499SceneOperation { scene_to_display, scene_to_intermediate, intermediate_to_display };
// Builds H, B, A and O from the record (single precision):
// H = hueRotationMatrix(rot_rh, rot_gh, rot_bh), B = hueRotationMatrix(rot_r,
// rot_g, rot_b), A = desaturationMatrix(1 − att_r, 1 − att_g, 1 − att_b),
// O = inverse desaturationMatrix(rsat/10, gsat/10, bsat/10).
// intermediate_to_display straight on the output of scene_to_intermediate
// gives the scene_to_display kernel on that kernel's input (its arguments
// followed by O), which skips the encoding and decoding that would cancel
// (see rows::sceneToDisplay for how closely).
struct CIDRT2499FromSceneFilter : DRT2499Filter<DRT2499SceneInput, DRT2499SceneOperation> {
  using Operation = DRT2499SceneOperation;
  ImagePtr outputImage() const override;
};
ImagePtr applyingDRT2499Scene(const ImagePtr& image, const DRT2499SceneInput& config,
                              DRT2499SceneOperation operation);
ImagePtr drt2499SceneToDisplay(const ImagePtr& image, const DRT2499SceneInput& config);
ImagePtr drt2499SceneToIntermediate(const ImagePtr& image, const DRT2499SceneInput& config);
ImagePtr drt2499IntermediateToDisplay(const ImagePtr& image, const DRT2499SceneInput& config);

// The engine's defaults: den 1, base 0.05, 0.05, 0.23, highlights 0, 0.3,
// −0.02, weights 0.258, 0.652, 0.185, attenuation 1, 0.95592, 1, saturation 1.
DRT2499SceneInput defaultDRT2499SceneInput();

// ------------------------------------------------------------ display input

enum class DRT2499DisplayOperation { display_to_intermediate };
// M = desaturationMatrix(rsat/10, gsat/10, bsat/10).
struct CIDRT2499FromDisplayFilter : DRT2499Filter<DRT2499DisplayInput, DRT2499DisplayOperation> {
  using Operation = DRT2499DisplayOperation;
  ImagePtr outputImage() const override;
};
struct CIDRT2499DisplayGradeFilter : DRT2499Filter<DRT2499DisplayGradingInput, NoFilterOperation> {
  ImagePtr outputImage() const override;
};
ImagePtr applyingDRT2499FromDisplay(const ImagePtr& image, const DRT2499DisplayInput& config);
// The scene filter's intermediate_to_display with the default scene record
// whose weights are the display record's.
ImagePtr drt2499DisplayIntermediateToDisplay(const ImagePtr& image, const DRT2499DisplayInput& config);
DRT2499SceneInput displayExitSceneInput(const DRT2499DisplayInput& config);
ImagePtr applyingDRT2499DisplayGrade(const ImagePtr& image, const DRT2499DisplayGradingInput& config);

// ------------------------------------------------------------ gamut and curves

enum class DRT2499GamutOperation { clipper, mapper };
struct CIDRT2499GamutMapperFilter : DRT2499Filter<NoFilterConfig, DRT2499GamutOperation> {
  using Operation = DRT2499GamutOperation;
  ImagePtr outputImage() const override;
};
ImagePtr applyingDRT2499GamutMapper(const ImagePtr& image, DRT2499GamutOperation operation);
ImagePtr drt2499GamutClipper(const ImagePtr& image);
ImagePtr drt2499GamutMapper(const ImagePtr& image);

struct CIDRT2499IntermediateCurvesFilter : DRT2499Filter<DRT2499IntermediateCurvesInput, NoFilterOperation> {
  ImagePtr outputImage() const override;
};
ImagePtr applyingDRT2499IntermediateCurves(const ImagePtr& image, const DRT2499IntermediateCurvesInput& config);

struct CIDRT2499IntermediateGradeFilter : DRT2499Filter<DRT2499IntermediateGradingInput, NoFilterOperation> {
  ImagePtr outputImage() const override;
};
ImagePtr applyingDRT2499IntermediateGrade(const ImagePtr& image, const DRT2499IntermediateGradingInput& config);

// ------------------------------------------------------------ hue-versus

// Neutral record: the input itself. Otherwise linear_to_intermediate, the
// stages that are not neutral in the order luminance, saturation, hue, and
// intermediate_to_linear. NaN counts as not neutral.
struct CIDRT2499IntermediateHuevsFilter : DRT2499Filter<DRT2499IntermediateHuevsInput, NoFilterOperation> {
  ImagePtr outputImage() const override;
};
ImagePtr applyingDRT2499IntermediateHuevs(const ImagePtr& image, const DRT2499IntermediateHuevsInput& config);

// ------------------------------------------------------------ looks and white balance

// The twelve looks, each drt2499::applyLook with one parameter set
// (contrast, saturation, shadow shift, highlight shift, black lift):
//   cinemaNegative  0.90, 0.85, (−0.004, 0, 0.006),  (0.006, 0.002, −0.004), 0.010
//   classicPrintV1  1.15, 0.95, (0, 0.003, 0.006),    (0.006, 0.002, −0.006), 0
//   classicPrintV2  1.20, 0.90, (−0.003, 0.004, 0.008), (0.008, 0.003, −0.006), 0
//   classicPrintV3  1.25, 1.00, (0, 0, 0.004),         (0.004, 0.002, −0.002), 0
//   classicPrintV4  1.10, 0.85, (0.004, 0.002, 0),     (0.006, 0.004, 0), 0.008
//   classicPrintV5  1.30, 1.05, (−0.004, 0.002, 0.010), (0.010, 0.004, −0.008), 0
//   classicReversal 1.35, 1.20, (0, 0, 0.006),         (0.002, 0.002, −0.004), 0
//   cprint          1.05, 0.80, (0.006, 0.004, 0),     (0.004, 0.004, 0.002), 0.015
//   cristal         1.10, 1.10, (0, 0.004, 0.008),     (0, 0.002, 0.004), 0
//   instantFilm     0.85, 0.80, (0, 0.006, 0.008),     (0.010, 0.006, −0.004), 0.030
//   nippon          1.15, 0.90, (0, 0.006, 0.004),     (0.004, 0.004, −0.006), 0
//   strongBW        1.40, 0,    (0, 0, 0),             (0, 0, 0), 0
enum class DRT2499IntermediateSplitToneInput {
  cinemaNegative,
  classicPrintV1,
  classicPrintV2,
  classicPrintV3,
  classicPrintV4,
  classicPrintV5,
  classicReversal,
  cprint,
  cristal,
  instantFilm,
  nippon,
  strongBW,
};
const drt2499::LookParameters& lookParameters(DRT2499IntermediateSplitToneInput look);
std::string_view kernelName(DRT2499IntermediateSplitToneInput look);

struct CIDRT2499IntermediateSplitToningFilter
    : DRT2499Filter<DRT2499IntermediateSplitToneInput, NoFilterOperation> {
  ImagePtr outputImage() const override;
};
ImagePtr applyingDRT2499IntermediateSplitTone(const ImagePtr& image, DRT2499IntermediateSplitToneInput look);

struct CIDRT2499IntermediateWhiteBalanceFilter
    : DRT2499Filter<DRT2499IntermediateWhiteBalanceInput, NoFilterOperation> {
  ImagePtr outputImage() const override;
};
ImagePtr applyingDRT2499IntermediateWhiteBalance(const ImagePtr& image,
                                                 const DRT2499IntermediateWhiteBalanceInput& config);

// ------------------------------------------------------------ lookup-table stages

std::string_view kernelName(LUTInputColorSpace space);
std::string_view kernelName(LUTInputShaper shaper);
std::string_view kernelName(LUTOutputColorSpace space);

struct CILUTInputColorSpaceFilter : DRT2499Filter<LUTInputColorSpaceConfiguration, NoFilterOperation> {
  ImagePtr outputImage() const override;
};
struct CILUTInputShaperFilter : DRT2499Filter<LUTInputShaperConfiguration, NoFilterOperation> {
  ImagePtr outputImage() const override;
};
struct CILUTOutputColorSpaceFilter : DRT2499Filter<LUTOutputColorSpaceConfiguration, NoFilterOperation> {
  ImagePtr outputImage() const override;
};
ImagePtr applyingLUTInputColorSpace(const ImagePtr& image, const LUTInputColorSpaceConfiguration& config);
ImagePtr applyingLUTInputShaper(const ImagePtr& image, const LUTInputShaperConfiguration& config);
ImagePtr applyingLUTOutputColorSpace(const ImagePtr& image, const LUTOutputColorSpaceConfiguration& config);

}  // namespace pelora

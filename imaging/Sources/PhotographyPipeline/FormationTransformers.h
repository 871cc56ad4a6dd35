// The output (formation) transformers: each runs phase 1 inside its
// formation, before the image is formed, and phase 2 after it.
// - DisplayDomain2499Transformer serves a display-domain pipeline twice: as
//   input transformer ("2499 Display to Intermediate") and as output
//   transformer ("Phase1", "2499 Intermediate to Display"; then "Phase2").
// - OpenDomain2499Transformer: "2499 Scene to Intermediate", "Phase1",
//   "2499 Intermediate to Display"; then "Phase2". With the transform off its
//   stages only convert between linear values and the intermediate encoding.
// - OpenDomainLUTTransformer: "Scene to LUT Color Space" (into the table's
//   input space), "Phase1", "LUT to Display" (shaper, table, output space);
//   then "Phase2". Absent settings skip their step.
// Display values are display-linear light in the working space whichever
// formation made them; the output's sRGB curve is applied once, downstream.
// `isDisplayGamutMapperEnabled` is reported, never read by a stage.
#pragma once

#include <exception>
#include <optional>

#include "DRT2499/DRT2499Filters.h"
#include "PhotographyPipeline/PipelinePhases.h"

namespace pelora {

struct DisplayDomain2499Transformer {
  using Input = DisplayDomainInput;
  enum class Errors { missingImageFromOutput };
  struct Error : std::exception {
    explicit Error(Errors code) : code(code) {}
    const char* what() const noexcept override { return "missingImageFromOutput"; }
    Errors code;
  };

  DRT2499DisplayInput drt2499Input;
  bool isDisplayGamutMapperEnabled = true;

  // The image (rewrapped as working RGB) through "2499 Display to
  // Intermediate". Throws the bitmap pipeline's errors.
  ManagedImage transformInput(const DisplayDomainInput& input) const;
  // Evaluates both chains directly (not through a bitmap pipeline). Throws
  // notInWorkingColorSpace for an input outside the working space and
  // Error(missingImageFromOutput) when phase 2 yields nothing.
  PhotoPipelineInputToRenderOutput transformOutput(const ManagedImage& image, const Phase1& phase1,
                                                   const Phase2& phase2) const;
  bool operator==(const DisplayDomain2499Transformer&) const = default;
};

struct OpenDomain2499Transformer {
  DRT2499SceneInput drt2499Input;
  bool isDRT2499Enabled = true;
  bool isDisplayGamutMapperEnabled = true;

  // The open-domain output procedure with this transformer's chain.
  PhotoPipelineInputToRenderOutput transformOutput(const ManagedImage& image, const Phase1& phase1,
                                                   const Phase2& phase2) const;
  bool operator==(const OpenDomain2499Transformer&) const = default;
};

struct OpenDomainLUTTransformer {
  std::optional<LutInput> lutInput;
  std::optional<LUTInputColorSpaceConfiguration> lutInputColorSpaceConfiguration;
  std::optional<LUTInputShaperConfiguration> lutInputShaperConfiguration;
  std::optional<LUTOutputColorSpaceConfiguration> lutOutputColorSpaceConfiguration;
  bool isDisplayGamutMapperEnabled = true;

  PhotoPipelineInputToRenderOutput transformOutput(const ManagedImage& image, const Phase1& phase1,
                                                   const Phase2& phase2) const;
  bool operator==(const OpenDomainLUTTransformer&) const = default;
};

// The open-domain output procedure: the first chain through a bitmap
// pipeline on the image as given, the second on its result; throws the
// pipelines' errors and notInWorkingColorSpace when the final image is
// outside the working space.
PhotoPipelineInputToRenderOutput runOpenDomainOutput(const ManagedImage& image, const BitmapGraph& firstChain,
                                                     const BitmapGraph& secondChain);

}  // namespace pelora

// The input transformers of the open (scene-linear) domain, one per RAW
// decoder: a named pass-through "Color Correction Matrix" stage, then the
// decoder's linear grading ("CIRAW Linear Grading" or "LibRAW Linear
// Grading"), run through a bitmap pipeline. The input's managed colour space
// is not consulted: its image is taken as working RGB.
#pragma once

#include "PhotographyPipeline/PipelinePhases.h"
#include "RAWImageGrading/RAWGrading.h"

namespace pelora {

struct CIRAWInputTransformer {
  using Input = OpenDomainInput;
  CIRAWGradingInput ciRawGradingInput;

  // Throws the bitmap pipeline's errors.
  ManagedImage transformInput(const OpenDomainInput& input) const;
  bool operator==(const CIRAWInputTransformer&) const = default;
};

struct LIBRAWInputTransformer {
  using Input = OpenDomainInput;
  LibRAWGradingInput libRawGradingInput;

  ManagedImage transformInput(const OpenDomainInput& input) const;
  bool operator==(const LIBRAWInputTransformer&) const = default;
};

// Runs a chain of stage nodes on `image` wrapped as working RGB and answers
// the first output image.
ManagedImage runInputChain(const BitmapGraph& chain, const ManagedImage& image);

}  // namespace pelora

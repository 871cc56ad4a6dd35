// The stored parts of a photo's edit. A photo's edit is kept as these
// components, each written on its own by the editor that owns it, and
// assembled into an `Edits` document when needed (EditingComponents.h); no
// document is stored. The look component is in LookComponent.h.
#pragma once

#include <optional>

#include "BalanceModel/BalanceValues.h"
#include "Coding/Coding.h"
#include "EditsModel/CodedOnce.h"
#include "EditsModel/Edits.h"

namespace pelora {

// How the photo is decoded. JSON: {"inputType", "inputs",
// "lensCorrectionType"?, "lensCorrections"}.
struct InputComponent {
  PipelineInputType inputType;
  EditInputs inputs = EditInputs::defaultValue();
  std::optional<LensCorrectionType> lensCorrectionType;
  EditLensCorrections lensCorrections = EditLensCorrections::defaultValue();

  PELORA_RECORD(InputComponent, inputType, inputs, lensCorrectionType, lensCorrections)
};

// The photo's own graphs before and after its look.
// JSON: {"preLookGraph", "postLookGraph"}.
struct IntermediateComponent {
  IntermediateGraph preLookGraph = IntermediateGraph::defaultValue();
  IntermediateGraph postLookGraph = IntermediateGraph::defaultValue();

  PELORA_RECORD(IntermediateComponent, preLookGraph, postLookGraph)
};

// Crop, orientation and perspective with their own inner switches, and the
// automatic crop. The document's outer switches of these three and of the
// geometry group are stored nowhere: an assembled document has them on.
// JSON: {"crop", "orientation", "perspective", "isAutoCrop"}.
struct GeometryComponent {
  Crop crop = Crop::defaultValue();
  Orientation orientation = Orientation::defaultValue();
  Perspective perspective = Perspective::defaultValue();
  bool isAutoCrop = true;

  PELORA_RECORD(GeometryComponent, crop, orientation, perspective, isAutoCrop)
};

// The balance values and the context they refer to; the balance takes part
// in an edit only when both are present. JSON: {"context"?, "values"?}.
struct BalanceComponent {
  std::optional<BalanceContext> context;
  std::optional<BalanceValues> values;

  // Moves the values to a new context. Without both a context and values,
  // the component is left with neither (the new context is not stored).
  void changeContext(const BalanceContext& newContext);

  PELORA_RECORD(BalanceComponent, context, values)
};

PELORA_CODED_ONCE(InputComponent)
PELORA_CODED_ONCE(IntermediateComponent)
PELORA_CODED_ONCE(GeometryComponent)
PELORA_CODED_ONCE(BalanceComponent)

}  // namespace pelora

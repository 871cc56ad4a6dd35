// The whole version-0 edit of a photo: the selected input process and image
// formation, the input, formation and intermediate documents and the display
// graph. No legacy row stores one whole (the rows keep its parts in columns
// of their own); it decodes, encodes and upgrades as a unit all the same.
#pragma once

#include <optional>

#include "EditsModelV0/DisplayGraphDocument.h"
#include "EditsModelV0/FormationDocuments.h"
#include "EditsModelV0/IntermediateDocument.h"
#include "EditsModelV0/PipelineInputsDocument.h"
#include "PipelineModel/PipelineDescriptor.h"

namespace pelora::v0 {

// The selections are read when present and not null, in the current model's
// one-key form ({"openDomain": "usingLibRAW"}), and written only when set.
struct EditsDocument {
  std::optional<PipelineInputType> selectedInput;
  std::optional<PipelineFormationType> selectedFormation;
  PipelineInputsDocument inputs;
  PipelineFormationsDocument formations;
  IntermediateDocument intermediate;
  DisplayGraphDocument display;
  bool branch = true;

  EditsDocument() = default;
  // An enabled edit of these parts.
  EditsDocument(std::optional<PipelineInputType> selectedInput, std::optional<PipelineFormationType> selectedFormation,
                PipelineInputsDocument inputs, PipelineFormationsDocument formations,
                IntermediateDocument intermediate, DisplayGraphDocument display);

  PELORA_RECORD(EditsDocument, selectedInput, selectedFormation, inputs, formations, intermediate, display, branch)
};

}  // namespace pelora::v0

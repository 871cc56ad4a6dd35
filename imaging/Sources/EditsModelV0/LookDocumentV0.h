// The version-0 form of a look: the formation it selects, both formations'
// settings and its tool graph. Legacy look, edit, item and
// adjustment-version rows store it in their look columns.
#pragma once

#include <optional>

#include "EditsModelV0/FormationDocuments.h"
#include "EditsModelV0/IntermediateDocument.h"
#include "PipelineModel/PipelineDescriptor.h"

namespace pelora::v0 {

// {"selectedFormation"?, "formations", "look"}, without a flag of its own;
// the selection is read when present and not null and written only when set.
struct LookDocumentV0 {
  std::optional<PipelineFormationType> selectedFormation;
  PipelineFormationsDocument formations;
  IntermediateDocument::LookGraph look;
  PELORA_RECORD(LookDocumentV0, selectedFormation, formations, look)
};

}  // namespace pelora::v0

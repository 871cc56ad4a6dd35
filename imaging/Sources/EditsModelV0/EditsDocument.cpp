/*
 * Assembles a whole edit from its separately supplied parts.
 */
#include "EditsModelV0/EditsDocument.h"

namespace pelora::v0 {

// Parts arrive by value and are moved into place, so callers can move large trees in. The edit's
// flag starts on; flags inside the parts stay as given.
EditsDocument::EditsDocument(std::optional<PipelineInputType> selectedInput,
                             std::optional<PipelineFormationType> selectedFormation, PipelineInputsDocument inputs,
                             PipelineFormationsDocument formations, IntermediateDocument intermediate,
                             DisplayGraphDocument display)
    : selectedInput(std::move(selectedInput)),
      selectedFormation(std::move(selectedFormation)),
      inputs(std::move(inputs)),
      formations(std::move(formations)),
      intermediate(std::move(intermediate)),
      display(std::move(display)),
      branch(true) {}

}  // namespace pelora::v0

#include "EditsModel/Edits.h"

namespace pelora {

bool operator==(const EditInputs&, const EditInputs&) = default;
bool operator==(const EditFormations&, const EditFormations&) = default;
bool operator==(const EditIntermediates&, const EditIntermediates&) = default;
bool operator==(const Edits&, const Edits&) = default;

const EditInputs& EditInputs::defaultValue() {
  static const EditInputs value{};
  return value;
}

const EditFormations& EditFormations::defaultValue() {
  static const EditFormations value{};
  return value;
}

const EditIntermediates& EditIntermediates::defaultValue() {
  static const EditIntermediates value{};
  return value;
}

const Edits& Edits::defaultValue() {
  static const Edits value{};
  return value;
}

std::optional<PipelineDescriptor> Edits::pipelineDescriptor() const {
  return PipelineDescriptor::make(inputType, formationType);
}

PELORA_MODIFIABLE_AGAINST_DEFAULT_DEFINITION(InputUsingDisplayDomain)
PELORA_MODIFIABLE_AGAINST_DEFAULT_DEFINITION(InputUsingCIRAW)
PELORA_MODIFIABLE_AGAINST_DEFAULT_DEFINITION(InputUsingLibRAW)
PELORA_MODIFIABLE_AGAINST_DEFAULT_DEFINITION(FormationUsing2499)
PELORA_MODIFIABLE_AGAINST_DEFAULT_DEFINITION(FormationUsingLUT)

}  // namespace pelora

/*
 * Compiles the edit document's construction, copying, comparison, defaults and pipeline choice in
 * one unit. The special members and comparisons are defaulted, so a new member joins them by
 * itself. The hashInto and PELORA_FIELDS lists in Edits.h name their members and have to be
 * extended by hand.
 */
#include "EditsModel/Edits.h"

namespace pelora {

FormationUsingLUT::FormationUsingLUT() = default;
FormationUsingLUT::FormationUsingLUT(const FormationUsingLUT&) = default;
FormationUsingLUT::FormationUsingLUT(FormationUsingLUT&&) noexcept = default;
FormationUsingLUT& FormationUsingLUT::operator=(const FormationUsingLUT&) = default;
FormationUsingLUT& FormationUsingLUT::operator=(FormationUsingLUT&&) noexcept = default;
FormationUsingLUT::~FormationUsingLUT() = default;

// The declared constructors keep EditFormations from being an aggregate, so `EditFormations{}`
// runs this one and takes each member's initialiser from the header.
EditFormations::EditFormations() = default;
EditFormations::EditFormations(const EditFormations&) = default;
EditFormations::EditFormations(EditFormations&&) noexcept = default;
EditFormations& EditFormations::operator=(const EditFormations&) = default;
EditFormations& EditFormations::operator=(EditFormations&&) noexcept = default;
EditFormations::~EditFormations() = default;

Edits::Edits() = default;
Edits::Edits(const Edits&) = default;
Edits::Edits(Edits&&) noexcept = default;
Edits& Edits::operator=(const Edits&) = default;
Edits& Edits::operator=(Edits&&) noexcept = default;
Edits::~Edits() = default;

// Switches and switched-off values count too: two documents that differ only inside a disabled
// control are unequal, even where renderers receive the same defaults.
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
  // Both pipeline choices and the lens-correction source start empty here, so the default document
  // yields no pipeline descriptor.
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

/*
 * Assembles a photo's edit document from its stored components, reads those components from JSON
 * and moves balance values between contexts. Assembly starts from a copy of the default document
 * and overwrites it group by group, so whatever no component covers keeps its default.
 */
#include "EditingComponents/EditingComponents.h"

namespace pelora {

bool operator==(const EditingComponents&, const EditingComponents&) = default;

void BalanceComponent::changeContext(const BalanceContext& newContext) {
  if (!context || !values) {
    context.reset();
    values.reset();
    return;
  }
  // The adaptation needs the old context as well as the new one, so the stored context is replaced
  // only afterwards.
  values->adapt(*context, newContext);
  context = newContext;
}

Edits EditingComponents::makeEdits() const {
  Edits edits = Edits::defaultValue();
  if (input) {
    edits.inputType = input->inputType;
    edits.inputs = input->inputs;
    edits.lensCorrectionType = input->lensCorrectionType;
    edits.lensCorrections = input->lensCorrections;
  }
  // Assigning just the inner `value` leaves the outer switches as the default document has them.
  edits.geometry.crop.value = geometry.crop;
  edits.geometry.orientation.value = geometry.orientation;
  edits.geometry.perspective.value = geometry.perspective;
  edits.geometry.isAutoCrop = geometry.isAutoCrop;
  edits.intermediates.preLookGraph = intermediate.preLookGraph;
  edits.intermediates.postLookGraph = intermediate.postLookGraph;
  // Runs after the input block, which assigns the inputs whole and would otherwise overwrite what
  // the balance wrote.
  if (balance.context && balance.values) balance.values->apply(edits, *balance.context);
  // The resolved look is a local value, so its parts can be moved out without touching the stored
  // component.
  ResolvedLook resolved = look.resolvedLook();
  edits.formationType = std::move(resolved.formationType);
  edits.formations = std::move(resolved.formations);
  edits.intermediates.lookGraph = std::move(resolved.graph);
  return edits;
}

EditingComponents Codable<EditingComponents>::decode(const Decoder& d) {
  if (d.kind() != Decoder::Kind::object) d.typeMismatch("a keyed object");
  EditingComponents out;
  out.balance = d.field("balance", [](const Decoder& c) { return decodeValue<BalanceComponent>(c); });
  out.geometry = d.field("geometry", [](const Decoder& c) { return decodeValue<GeometryComponent>(c); });
  // An absent "input" key leaves the optional empty, and makeEdits() then keeps the default input
  // settings.
  d.fieldIfPresent("input", [&](const Decoder& c) { out.input = decodeValue<InputComponent>(c); });
  out.intermediate = d.field("intermediate", [](const Decoder& c) { return decodeValue<IntermediateComponent>(c); });
  out.look = d.field("look", [](const Decoder& c) { return decodeValue<LookComponent>(c); });
  return out;
}

// The one instantiation of the coding and hashing declared with the records
// (EditsModel/CodedOnce.h).
PELORA_CODED_ONCE_DEFINITION(InputComponent)
PELORA_CODED_ONCE_DEFINITION(IntermediateComponent)
PELORA_CODED_ONCE_DEFINITION(GeometryComponent)
PELORA_CODED_ONCE_DEFINITION(BalanceComponent)

}  // namespace pelora

/*
 * Converts looks between their stored forms and the resolved form that an edit document takes, and
 * classifies them for display. The `make` functions copy a resolved look into a payload, and each
 * payload's `resolvedLook()` turns it back, leaving out any reference. `LookComponent` holds one
 * payload and picks the behaviour by its case.
 */
#include "EditingComponents/ResolvedLook.h"

#include "EditingComponents/LookComponent.h"

namespace pelora {

const ResolvedLook& ResolvedLook::defaultValue() {
  static const ResolvedLook value{std::nullopt, EditFormations::defaultValue(), IntermediateGraph::defaultValue()};
  return value;
}

// Not a lossless round trip: resolving the result gives back the same formation type and
// formations, but the default graph in place of the look's own.
FormationComponent FormationComponent::make(const ResolvedLook& look, std::optional<LookReference> lookReference) {
  return {std::move(lookReference), look.formationType, look.formations};
}

ResolvedLook FormationComponent::resolvedLook() const {
  return {formationType, formations, IntermediateGraph::defaultValue()};
}

DefaultLookComponent DefaultLookComponent::make(const ResolvedLook& look) {
  return {look.formationType, look.formations, look.graph};
}

ResolvedLook DefaultLookComponent::resolvedLook() const { return {formationType, formations, graph}; }

ReferencedLookComponent ReferencedLookComponent::make(const ResolvedLook& look, LookReference lookReference) {
  return {std::move(lookReference), look.formationType, look.formations, look.graph};
}

ResolvedLook ReferencedLookComponent::resolvedLook() const { return {formationType, formations, graph}; }

LookComponent LookComponent::formation(FormationComponent c) { return {std::move(c)}; }
LookComponent LookComponent::defaultLook(DefaultLookComponent c) { return {std::move(c)}; }
LookComponent LookComponent::referencedLook(ReferencedLookComponent c) { return {std::move(c)}; }

LookComponent LookComponent::defaultValue() {
  return defaultLook({std::nullopt, EditFormations::defaultValue(), IntermediateGraph::defaultValue()});
}

ResolvedLook LookComponent::resolvedLook() const {
  // std::visit needs the same return type from every alternative, so a payload added to the
  // variant must also offer a `resolvedLook()` returning `ResolvedLook`.
  return std::visit([](const auto& c) { return c.resolvedLook(); }, value);
}

LookEditsType LookComponent::lookEditsType() const {
  // The case is the variant's index cast to the enum, so the enumerators must stay in the order of
  // the variant's alternatives; otherwise the std::get below would throw.
  switch (currentCase()) {
    case Case::formation:
      return std::get<FormationComponent>(value).lookReference ? LookEditsType::modifiedLook
                                                               : LookEditsType::customLook;
    case Case::defaultLook:
      return LookEditsType::defaultLook;
    case Case::referencedLook:
      return LookEditsType::referencedLook;
  }
  return LookEditsType::defaultLook;
}

std::optional<SelectedLook> LookComponent::selectedLook() const {
  switch (currentCase()) {
    case Case::formation: {
      const auto& reference = std::get<FormationComponent>(value).lookReference;
      if (!reference) return std::nullopt;
      // A formation made from look 12 selects look 12 as modified, while a referenced look 12
      // selects it as unmodified.
      return SelectedLook{reference, true};
    }
    case Case::defaultLook:
      // This is a selection without a reference, distinct from the empty optional returned above
      // for a formation without one.
      return SelectedLook::defaultLook();
    case Case::referencedLook:
      return SelectedLook{std::get<ReferencedLookComponent>(value).lookReference, false};
  }
  return std::nullopt;
}

// The one instantiation of the coding and hashing declared with the records
// (EditsModel/CodedOnce.h).
PELORA_CODED_ONCE_DEFINITION(ResolvedLook)
PELORA_CODED_ONCE_DEFINITION(LookReference)
PELORA_CODED_ONCE_DEFINITION(FormationComponent)
PELORA_CODED_ONCE_DEFINITION(DefaultLookComponent)
PELORA_CODED_ONCE_DEFINITION(ReferencedLookComponent)
PELORA_CODED_ONCE_DEFINITION(LookComponent)

}  // namespace pelora

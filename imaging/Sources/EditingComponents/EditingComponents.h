// `EditingComponents`: every stored component of one photo's edit, taken as
// one value, and `makeEdits()`, which assembles the photo's edit document
// from them. Renderers, editors and migrations all work from the assembled
// document; it is never stored.
#pragma once

#include <optional>

#include "EditingComponents/EditComponents.h"
#include "EditingComponents/LookComponent.h"

namespace pelora {

struct EditingComponents {
  BalanceComponent balance;
  GeometryComponent geometry;
  // Absent for a photo whose input has not been set.
  std::optional<InputComponent> input;
  IntermediateComponent intermediate;
  LookComponent look = LookComponent::defaultValue();

  // The edit document: the default document with, in this order, the input,
  // the geometry values, the photo's own graphs, the balance (only with both
  // a context and values, replacing what the input set) and the resolved look.
  // Every switch outside the components stays on.
  Edits makeEdits() const;

  // Member-wise, compiled once in EditingComponents.cpp.
  friend bool operator==(const EditingComponents&, const EditingComponents&);
};

// Read-only JSON form: {"balance", "geometry", "input"?, "intermediate", "look"}.
template <>
struct Codable<EditingComponents> {
  static EditingComponents decode(const Decoder& d);
};

}  // namespace pelora

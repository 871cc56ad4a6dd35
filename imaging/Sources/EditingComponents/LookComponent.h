// The look component of a photo's edit: a formation of the photo's own
// (possibly remembering the project look it came from), the default look, or
// a referenced project look carried with its content. It resolves into the
// `ResolvedLook` the edit document takes, and classifies the photo's look for
// the layer stack and the looks list.
#pragma once

#include <optional>
#include <variant>

#include "EditingComponents/ResolvedLook.h"

namespace pelora {

// A photo's own formation; it has no look graph.
// JSON: {"lookReference"?, "formationType"?, "formations"}.
struct FormationComponent {
  std::optional<LookReference> lookReference;
  std::optional<PipelineFormationType> formationType;
  EditFormations formations{};  // EditFormations::defaultValue(), not copied

  // The look's formation type and formations; its graph is dropped.
  static FormationComponent make(const ResolvedLook& look, std::optional<LookReference> lookReference);
  // Resolves with the empty look graph.
  ResolvedLook resolvedLook() const;

  PELORA_PAYLOAD_CASE("formation")
  PELORA_RECORD(FormationComponent, lookReference, formationType, formations)
};

// JSON: {"formationType"?, "formations", "graph"}.
struct DefaultLookComponent {
  std::optional<PipelineFormationType> formationType;
  EditFormations formations{};  // EditFormations::defaultValue(), not copied
  IntermediateGraph graph = IntermediateGraph::defaultValue();

  static DefaultLookComponent make(const ResolvedLook& look);
  ResolvedLook resolvedLook() const;

  PELORA_PAYLOAD_CASE("defaultLook")
  PELORA_RECORD(DefaultLookComponent, formationType, formations, graph)
};

// JSON: {"lookReference", "formationType"?, "formations", "graph"}.
struct ReferencedLookComponent {
  LookReference lookReference;
  std::optional<PipelineFormationType> formationType;
  EditFormations formations{};  // EditFormations::defaultValue(), not copied
  IntermediateGraph graph = IntermediateGraph::defaultValue();

  static ReferencedLookComponent make(const ResolvedLook& look, LookReference lookReference);
  // Resolves from the content it carries; the reference plays no part.
  ResolvedLook resolvedLook() const;

  PELORA_PAYLOAD_CASE("referencedLook")
  PELORA_RECORD(ReferencedLookComponent, lookReference, formationType, formations, graph)
};

// JSON: an object with exactly one of "formation", "defaultLook",
// "referencedLook", holding {"_0": <record>}; other keys are ignored.
struct LookComponent {
  enum class Case { formation, defaultLook, referencedLook };

  std::variant<FormationComponent, DefaultLookComponent, ReferencedLookComponent> value;

  static LookComponent formation(FormationComponent c);
  static LookComponent defaultLook(DefaultLookComponent c);
  static LookComponent referencedLook(ReferencedLookComponent c);
  // The default look: no formation type, default formations, empty graph.
  // Built fresh on each call.
  static LookComponent defaultValue();

  Case currentCase() const { return static_cast<Case>(value.index()); }
  // The payload when the component is of that case, otherwise null.
  template <class Payload>
  const Payload* extract() const {
    return std::get_if<Payload>(&value);
  }

  ResolvedLook resolvedLook() const;
  LookEditsType lookEditsType() const;
  // None for a formation of the photo's own that came from no project look.
  std::optional<SelectedLook> selectedLook() const;

  PELORA_SINGLE_VALUE(LookComponent, value)
};

PELORA_CODED_ONCE(FormationComponent)
PELORA_CODED_ONCE(DefaultLookComponent)
PELORA_CODED_ONCE(ReferencedLookComponent)
PELORA_CODED_ONCE(LookComponent)

}  // namespace pelora

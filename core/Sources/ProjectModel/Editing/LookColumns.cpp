// The formation group and the intermediate graphs of an edit, and the look
// group of a project look.
#include "Coding/Coding.h"
#include "Database/Connection.h"
#include "ProjectModel/Editing/AssignedValues.h"
#include "ProjectModel/Editing/ComponentColumns.h"
#include "ProjectModel/Editing/FunctionArgumentReading.h"
#include "ProjectModel/Tables/CompiledRecords.h"

namespace pelora {

// The component's look reference is not among these fields; it comes back through the separate
// look id argument of decodeFormationComponent.
FormationComponentFields formationComponentFields(const std::optional<FormationComponent>& component) {
  if (!component) return {};
  return {component->formationType, component->formations};
}

IntermediateComponentFields intermediateComponentFields(const std::optional<IntermediateComponent>& component) {
  if (!component) return {};
  return {component->preLookGraph, component->postLookGraph};
}

// Takes the resolved look's own type, formations and graph, the three parts that setLook stores.
LookComponentFields lookComponentFields(const std::optional<ResolvedLook>& look) {
  if (!look) return {};
  return {look->formationType, look->formations, look->graph};
}

// Assigns just the two formation columns, so a caller that also changes the look must set its id
// separately.
SQLAssignments ProjectEditUpdates::setFormationComponent(const std::optional<FormationComponent>& component) {
  FormationComponentFields fields = formationComponentFields(component);
  return {assign("editsFormationType", boundJSON(fields.formationType)),
          assign("editsFormations", boundJSON(fields.formations))};
}

// editsGraph1 holds the graph before the look and editsGraph2 the one after it.
// decodeIntermediateComponentFunction reads them in that order, and since both have one type, a
// swap would go unnoticed.
SQLAssignments ProjectEditUpdates::setIntermediateComponent(const std::optional<IntermediateComponent>& component) {
  IntermediateComponentFields fields = intermediateComponentFields(component);
  return {assign("editsGraph1", boundJSON(fields.preLookGraph)),
          assign("editsGraph2", boundJSON(fields.postLookGraph))};
}

// Shares two column names with setFormationComponent, but these assignments are meant for a
// project look and add its graph.
SQLAssignments ProjectLookUpdates::setLook(const std::optional<ResolvedLook>& look) {
  LookComponentFields fields = lookComponentFields(look);
  return {assign("editsFormationType", boundJSON(fields.formationType)),
          assign("editsFormations", boundJSON(fields.formations)),
          assign("editsLookGraph", boundJSON(fields.graph))};
}

// decodeFormationComponent(editsFormationType, editsFormations, look id): a
// component only when both columns hold a value.
DatabaseValue decodeFormationComponentFunction(const FunctionArguments& arguments) {
  FunctionArgumentReader read(arguments, "decodeFormationComponent", 3);
  auto formationType = read.json<PipelineFormationType>();
  auto formations = read.json<EditFormations>();
  // All arguments are read before the check below, so a malformed value fails the call even where
  // the result would be NULL.
  auto lookId = read.integer();
  // Half a pair counts as nothing: a type without formations gives NULL, and so does a look id
  // alone. No defaults are used, unlike in decodeReferencedLook.
  if (!formationType || !formations) return {};
  FormationComponent component;
  // The look is optional here; without an id the component keeps its initial reference.
  if (lookId) component.lookReference = LookReference::fromInt(*lookId);
  component.formationType = std::move(formationType);
  component.formations = std::move(*formations);
  return encodeJSON(component);
}

// decodeReferencedLook(editsFormationType, editsFormations, editsLookGraph,
// look id): NULL without a look id or without any look column; otherwise
// the missing parts take their defaults.
DatabaseValue decodeReferencedLookFunction(const FunctionArguments& arguments) {
  FunctionArgumentReader read(arguments, "decodeReferencedLook", 4);
  auto formationType = read.json<PipelineFormationType>();
  auto formations = read.json<EditFormations>();
  auto graph = read.json<IntermediateGraph>();
  auto lookId = read.integer();
  // One look column is enough. A look id with only a graph gives a component with that graph,
  // default formations and no formation type.
  if (!lookId || (!formationType && !formations && !graph)) return {};
  ReferencedLookComponent component;
  component.lookReference = LookReference::fromInt(*lookId);
  // Stays an optional, so a missing type remains missing while the two parts below are filled in.
  component.formationType = std::move(formationType);
  component.formations = formations ? std::move(*formations) : EditFormations::defaultValue();
  component.graph = graph ? std::move(*graph) : IntermediateGraph::defaultValue();
  return encodeJSON(component);
}

// decodeIntermediateComponent(editsGraph1, editsGraph2): absent graphs are
// the default graph, so the result is never NULL.
DatabaseValue decodeIntermediateComponentFunction(const FunctionArguments& arguments) {
  FunctionArgumentReader read(arguments, "decodeIntermediateComponent", 2);
  auto pre = read.json<IntermediateGraph>();
  auto post = read.json<IntermediateGraph>();
  IntermediateComponent component;
  // An absent graph leaves the member as the component was constructed, so one side can be stored
  // without the other.
  if (pre) component.preLookGraph = std::move(*pre);
  if (post) component.postLookGraph = std::move(*post);
  return encodeJSON(component);
}

}  // namespace pelora

#include "DetailEditorFeature/Pickers/AddLayerFeature.h"

#include "DetailEditorFeature/Pickers/EditRowWrite.h"
#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStore/Reducer.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "ProjectModel/Editing/AssignedValues.h"

namespace pelora {

using AddLayer = AddLayerFeature;

Effect<AddLayer::Action> AddLayer::reduce(State& state, const Action& action) const {
  if (action.index() == 0) return Effect<Action>::none();  // a delegate message
  // The tapped cases follow the tools' order.
  const auto kind = IntermediateNode::allKinds[action.index() - 1];
  // Drawn on every tap, before the photo is read.
  const UUID id = dependency<UUIDGenerator>()();
  IntermediateNode::Tool tool = IntermediateNode::defaultTool(kind);
  // Every grain layer gets a seed of its own.
  if (auto* grain = std::get_if<Grain>(&tool)) grain->newSeed();

  const std::optional<ResolvedPhoto> photo = state.editableItem.get();
  if (!photo || !photo->projectEditId) return Effect<Action>::none();
  IntermediateGraph graph = photo->intermediateComponent.postLookGraph;
  graph.nodes.append(IntermediateNode(id, std::move(tool), true));
  writeEditRow("Add Layer", *photo->projectEditId,
               [&] { return SQLAssignments{assign("editsGraph2", boundJSON(std::optional(graph)))}; });
  return Effect<Action>::send(delegate{Delegate::didAddLayer{id}});
}

PELORA_ACTION_DEFINITION(AddLayerFeature)
PELORA_STATE_DEFINITION(AddLayerFeature)

}  // namespace pelora

/*
 * Reduces the actions of a tool node's row. An expansion goes to the row and to the shared layer
 * states under the node's id, from which a rebuilt row can be restored; duplicate and remove taps
 * only send a delegate action.
 */
#include "DetailEditorFeature/EditList/NodeLayerFeature.h"

#include "FeatureStore/Reducer.h"

namespace pelora {

using NodeLayerF = NodeLayerFeature;

void NodeLayerF::State::restoreExpansion(const std::map<EditLayer::ID, LayerStates::Value>& layers) {
  const auto entry = layers.find(id());
  // A missing entry closes the row rather than leaving its former flag.
  layer.isExpanded = entry != layers.end() && entry->second.isExpanded;
}

Effect<NodeLayerF::Action> NodeLayerF::reduce(State& state, const Action& action) const {
  if (const auto* expanded = std::get_if<isExpanded>(&action)) {
    state.layer.isExpanded = expanded->value;
    state.layerStates.withLock([&](LayerStates& states) { states.setExpanded(expanded->value, state.id()); });
  } else if (std::holds_alternative<duplicateButtonTapped>(action)) {
    return Effect<Action>::send(delegate{Delegate::didRequestDuplicate{}});
  } else if (std::holds_alternative<removeButtonTapped>(action)) {
    return Effect<Action>::send(delegate{Delegate::didRequestRemove{}});
  }
  // Also reached by the delegate actions sent above and by resetButtonTapped, which change nothing
  // here.
  return Effect<Action>::none();
}

PELORA_ACTION_DEFINITION(NodeLayerFeature)
PELORA_STATE_DEFINITION(NodeLayerFeature)

}  // namespace pelora

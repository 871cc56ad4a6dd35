// One row of the image stack: the look row, or the row of one of the
// photo's own nodes. It routes each action to the row's own feature; an
// action of the other kind of row is reported and changes nothing.
#pragma once

#include <variant>
#include <vector>

#include "DetailEditorFeature/EditList/LookLayerFeature.h"
#include "DetailEditorFeature/EditList/NodeLayerFeature.h"
#include "EditsModel/Tools/IntermediateGraph.h"

namespace pelora {

struct ImageStackLayerFeature {
  struct State {
    // `look` with the look's id, or `node` with the node's; a row keeps its
    // kind, so this never changes.
    EditLayer::ID id;
    std::variant<LookLayerFeature::State, NodeLayerFeature::State> value;

    static State look(LookLayerFeature::State row);
    static State node(NodeLayerFeature::State row);
    const LookLayerFeature::State* asLook() const { return std::get_if<LookLayerFeature::State>(&value); }
    LookLayerFeature::State* asLook() { return std::get_if<LookLayerFeature::State>(&value); }
    const NodeLayerFeature::State* asNode() const { return std::get_if<NodeLayerFeature::State>(&value); }
    NodeLayerFeature::State* asNode() { return std::get_if<NodeLayerFeature::State>(&value); }

    // One collapsed node row per node of `graph`, in order.
    static std::vector<State> nodeRows(const IntermediateGraph& graph, const Shared<LayerStates>& layerStates);

    PELORA_STATE(State, id, value)
  };

  struct look {
    LookLayerFeature::Action action;
    PELORA_UNLABELLED_CASE(look, "look", action)
  };
  struct node {
    NodeLayerFeature::Action action;
    PELORA_UNLABELLED_CASE(node, "node", action)
  };
  struct Action : std::variant<look, node> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora

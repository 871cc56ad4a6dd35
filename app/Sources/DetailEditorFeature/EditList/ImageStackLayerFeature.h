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
  // The row's state: the look row's or a node row's (a variant, so that a
  // view can scope a store to its case).
  struct State : std::variant<LookLayerFeature::State, NodeLayerFeature::State> {
    // `look` with the look's id, or `node` with the node's; a row keeps its
    // kind, so this never changes.
    EditLayer::ID id;

    explicit State(LookLayerFeature::State row);
    explicit State(NodeLayerFeature::State row);
    static State look(LookLayerFeature::State row) { return State(std::move(row)); }
    static State node(NodeLayerFeature::State row) { return State(std::move(row)); }
    const LookLayerFeature::State* asLook() const { return std::get_if<LookLayerFeature::State>(this); }
    LookLayerFeature::State* asLook() { return std::get_if<LookLayerFeature::State>(this); }
    const NodeLayerFeature::State* asNode() const { return std::get_if<NodeLayerFeature::State>(this); }
    NodeLayerFeature::State* asNode() { return std::get_if<NodeLayerFeature::State>(this); }
    const variant& value() const { return *this; }

    // One collapsed node row per node of `graph`, in order.
    static std::vector<State> nodeRows(const IntermediateGraph& graph, const Shared<LayerStates>& layerStates);

    // Equal when of the same case with equal rows.
    bool operator==(const State& other) const;
    static void peloraDump(std::string& out, const State& state);
    static void peloraDiff(std::vector<std::string>& lines, const std::string& path, const State& a, const State& b);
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

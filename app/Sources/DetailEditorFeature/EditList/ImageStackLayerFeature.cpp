#include "DetailEditorFeature/EditList/ImageStackLayerFeature.h"

#include "FeatureStore/Reducer.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {

using F = ImageStackLayerFeature;

F::State F::State::look(LookLayerFeature::State row) {
  EditLayer::ID id = row.id();
  return State{std::move(id), std::move(row)};
}

F::State F::State::node(NodeLayerFeature::State row) {
  EditLayer::ID id = row.id();
  return State{std::move(id), std::move(row)};
}

std::vector<F::State> F::State::nodeRows(const IntermediateGraph& graph, const Shared<LayerStates>& layerStates) {
  std::vector<State> rows;
  for (const auto& node : graph.nodes)
    rows.push_back(State::node(NodeLayerFeature::State{NodeLayer{node.id, node.name}, layerStates}));
  return rows;
}

Effect<F::Action> F::reduce(State& state, const Action& action) const {
  if (const auto* a = std::get_if<look>(&action)) {
    if (auto* row = state.asLook())
      return LookLayerFeature{}.reduce(*row, a->action).map([](LookLayerFeature::Action child) {
        return Action(look{std::move(child)});
      });
  } else if (const auto* a = std::get_if<node>(&action)) {
    if (auto* row = state.asNode())
      return NodeLayerFeature{}.reduce(*row, a->action).map([](NodeLayerFeature::Action child) {
        return Action(node{std::move(child)});
      });
  }
  reportIssue("A row action of the other kind of row was sent to " + dumpValue(state.id) + "; it is ignored: " +
              describeCase(action));
  return Effect<Action>::none();
}

PELORA_ACTION_DEFINITION(ImageStackLayerFeature)
PELORA_STATE_DEFINITION(ImageStackLayerFeature)

}  // namespace pelora

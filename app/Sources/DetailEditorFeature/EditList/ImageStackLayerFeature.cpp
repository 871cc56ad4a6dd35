/*
 * Wraps the two kinds of row in one state, so that the stack can keep them in one list and address
 * each by its id. Actions go down to the matching row feature, and the actions of its effects come
 * back wrapped in the same case.
 */
#include "DetailEditorFeature/EditList/ImageStackLayerFeature.h"

#include "FeatureStore/Reducer.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {

using ImageStackLayer = ImageStackLayerFeature;

// The base is initialized before `id`, and `row` has been moved from by then, so the id is read
// from the stored row.
ImageStackLayer::State::State(LookLayerFeature::State row) : variant(std::move(row)), id(std::get<0>(*this).id()) {}
ImageStackLayer::State::State(NodeLayerFeature::State row) : variant(std::move(row)), id(std::get<1>(*this).id()) {}

// The casts select the variant's comparison; without them this operator would call itself.
bool ImageStackLayer::State::operator==(const State& other) const {
  return static_cast<const variant&>(*this) == static_cast<const variant&>(other);
}

void ImageStackLayer::State::peloraDump(std::string& out, const State& state) {
  ::pelora::dumpInto(out, static_cast<const variant&>(state));
}

void ImageStackLayer::State::peloraDiff(std::vector<std::string>& lines, const std::string& path, const State& a, const State& b) {
  ::pelora::diffInto(lines, path, static_cast<const variant&>(a), static_cast<const variant&>(b));
}

std::vector<ImageStackLayer::State> ImageStackLayer::State::nodeRows(const IntermediateGraph& graph, const Shared<LayerStates>& layerStates) {
  std::vector<State> rows;
  for (const auto& node : graph.nodes)
    rows.push_back(State::node(NodeLayerFeature::State{NodeLayer{node.id, node.name}, layerStates}));
  return rows;
}

Effect<ImageStackLayer::Action> ImageStackLayer::reduce(State& state, const Action& action) const {
  if (const auto* a = std::get_if<look>(&action)) {
    if (auto* row = state.asLook())
      return LookLayerFeature{}.reduce(*row, a->action).map([](LookLayerFeature::Action child) {
        // Wrapping keeps the action in the row's own case, so it returns to this branch.
        return Action(look{std::move(child)});
      });
  } else if (const auto* a = std::get_if<node>(&action)) {
    if (auto* row = state.asNode())
      return NodeLayerFeature{}.reduce(*row, a->action).map([](NodeLayerFeature::Action child) {
        return Action(node{std::move(child)});
      });
  }
  // Reached when the action's case and the row's kind differ, since each matching pair has
  // returned above.
  reportIssue("A row action of the other kind of row was sent to " + dumpValue(state.id) + "; it is ignored: " +
              describeCase(action));
  return Effect<Action>::none();
}

PELORA_ACTION_DEFINITION(ImageStackLayerFeature)

}  // namespace pelora

/*
 * Lists the look's rows and reduces their actions. The look row's own flag is written twice, to
 * the row and to the shared layer states, and restoreExpansion reads it back from such states; the
 * sub-rows' flags live only in this state. Modify goes out as a delegate action, while Reset
 * writes the photo's edit row directly.
 */
#include "DetailEditorFeature/EditList/LookLayerFeature.h"

#include "DetailEditorFeature/Pickers/EditRowWrite.h"
#include "FeatureStore/Reducer.h"
#include "IssueReporting/IssueReporting.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "ProjectModel/ProjectEdit.h"
#include "ProjectModel/Editing/ComponentColumns.h"

namespace pelora {

using LookLayerF = LookLayerFeature;

std::vector<EditLayer> LookLayerF::State::layers() const {
  std::vector<EditLayer> rows{EditLayer{EditLayerKind{layer}}};
  if (formationLayer) rows.push_back(EditLayer{EditLayerKind{*formationLayer}});
  for (const auto& node : nodeLayers) rows.push_back(EditLayer{EditLayerKind{node}});
  return rows;
}

// The entry is looked up under the look's id, so the flag belongs to the look and a different look
// finds its own entry or none.
void LookLayerF::State::restoreExpansion(const std::map<EditLayer::ID, LayerStates::Value>& layers) {
  const auto entry = layers.find(id());
  layer.isExpanded = entry != layers.end() && entry->second.isExpanded;
}

namespace {

// The photo back on the project's default look: its look reference goes.
void resetLook(const LookLayerF::State& state) {
  // Without a photo, or with a photo that has no edit row, there is no row to write: this is
  // reported and nothing changes.
  const std::optional<ResolvedPhoto> photo = state.editableItem.get();
  if (!photo || !photo->projectEditId) {
    reportIssue("resetEdits precondition 1");
    return;
  }
  writeEditRow("Reset Look", *photo->projectEditId,
               [] { return SQLAssignments{ProjectEdit::Updates::setLookId(std::nullopt)}; });
}

}  // namespace

Effect<LookLayerF::Action> LookLayerF::reduce(State& state, const Action& action) const {
  if (const auto* expanded = std::get_if<isExpanded>(&action)) {
    state.layer.isExpanded = expanded->value;
    state.layerStates.withLock([&](LayerStates& states) { states.setExpanded(expanded->value, state.id()); });
  } else if (const auto* formation = std::get_if<isFormationExpanded>(&action)) {
    // The action is dropped when the look has no formation row.
    if (state.formationLayer) state.formationLayer->isExpanded = formation->value;
  } else if (const auto* node = std::get_if<isNodeExpanded>(&action)) {
    // An id that matches no node, as from a row that is already gone, changes nothing.
    for (auto& layer : state.nodeLayers) {
      if (layer.nodeId != node->nodeId) continue;
      layer.isExpanded = node->value;
      break;
    }
  } else if (std::holds_alternative<modifyButtonTapped>(action)) {
    // The delegate action matches no branch of this reducer, so it is left for the parent to
    // answer.
    return Effect<Action>::send(delegate{Delegate::didRequestModify{}});
  } else if (std::holds_alternative<resetButtonTapped>(action)) {
    resetLook(state);
  }
  return Effect<Action>::none();
}

PELORA_ACTION_DEFINITION(LookLayerFeature)
PELORA_STATE_DEFINITION(LookLayerFeature)

}  // namespace pelora

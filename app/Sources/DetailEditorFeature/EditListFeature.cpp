/*
 * Reduces the edit list column and derives its rows from the photo and the shared layer states.
 * The rows hold copies of the expansion flags, so a change is written to the shared states first,
 * then update() rebuilds the rows from them, and updateEditors() matches the panels to the
 * resulting layers(). That order matters, since updateEditors() reads the rows as they stand.
 * Child reducers handle their own actions, and the column's own reducer steps in for its buttons,
 * for _update and for child actions that report changed layers. A reset writes to the photo's edit
 * row and leaves this state as it is.
 */
#include "DetailEditorFeature/EditListFeature.h"

#include "DetailEditorFeature/Pickers/EditRowWrite.h"
#include "EditingComponents/EditingScope.h"
#include "FeatureStore/Reducer.h"
#include "IssueReporting/IssueReporting.h"
#include "ProjectModel/Editing/ComponentColumns.h"
#include "ProjectModel/ProjectEdit.h"

namespace pelora {

using EditList = EditListFeature;

namespace {

// Looks and their formation and node sub-rows are left out, so the collapse and expand buttons do
// not touch them or count them.
bool isCollapsible(const EditLayer& layer) {
  return !layer.kind.is<LookLayer>() && !layer.kind.is<LookFormationLayer>() && !layer.kind.is<LookNodeLayer>();
}

// The rows are gathered before the lock is taken, so the locked part only sets flags. Without
// update() the rows would keep their old flags, and updateEditors() would pass those on to the
// panels.
void setAllExpanded(EditList::State& state, bool isExpanded) {
  const std::vector<EditLayer> rows = state.collapsibleLayers();
  state.layerStates.withLock([&](LayerStates& states) {
    for (const auto& row : rows) states.setExpanded(isExpanded, row.id());
  });
  state.update();
  state.updateEditors();
}

// Every component of the default scopes back to its default; the input
// type stays.
void resetEdits(const EditList::State& state) {
  // Without a photo, or with one that has no edit row id, there is nothing to write to; the issue
  // is reported and nothing changes.
  const std::optional<ResolvedPhoto> photo = state.editableItem.get();
  if (!photo || !photo->projectEditId) {
    reportIssue("resetEdits precondition 1");
    return;
  }
  writeEditRow("Reset Edits", *photo->projectEditId, [] {
    SQLAssignments set = ProjectEdit::Updates::resetComponents(EditingScope::defaultScopes());
    // The write stamps the row itself.
    std::erase_if(set, [](const SQLAssignment& a) { return a.column == "editVersion"; });
    return set;
  });
}

// Whether a child action reports a change of the photo's layers.
bool changesLayers(const EditList::Action& action) {
  // Looks through the nested action for a delegate case; other child actions fall through to
  // false. For example, imageStack > graphLayers > node > delegate gives true, while the same path
  // ending in the node's isExpanded gives false. A new child that can alter the layers needs a
  // branch here, or its panels will not be brought in step.
  if (const auto* stack = std::get_if<EditList::imageStack>(&action)) {
    if (const auto* added = std::get_if<ImageStackFeature::addLayer>(&stack->action))
      return std::holds_alternative<AddLayerFeature::delegate>(added->action);
    if (const auto* rows = std::get_if<ImageStackFeature::graphLayers>(&stack->action)) {
      const auto& row = rows->action.action;
      if (const auto* node = std::get_if<ImageStackLayerFeature::node>(&row))
        return std::holds_alternative<NodeLayerFeature::delegate>(node->action);
      if (const auto* look = std::get_if<ImageStackLayerFeature::look>(&row))
        return std::holds_alternative<LookLayerFeature::delegate>(look->action);
    }
  } else if (const auto* input = std::get_if<EditList::inputLayer>(&action)) {
    if (const auto* picker = std::get_if<InputLayerFeature::inputPicker>(&input->action))
      return std::holds_alternative<InputPickerFeature::delegate>(picker->action);
  }
  return false;
}

Effect<EditList::Action> reduceEditListOwn(EditList::State& state, const EditList::Action& action) {
  if (std::holds_alternative<EditList::collapseAllButtonTapped>(action)) {
    setAllExpanded(state, false);
  } else if (std::holds_alternative<EditList::expandAllButtonTapped>(action)) {
    setAllExpanded(state, true);
  } else if (std::holds_alternative<EditList::resetButtonTapped>(action)) {
    resetEdits(state);
  } else if (std::holds_alternative<EditList::_update>(action)) {
    state.update();
    state.updateEditors();
  } else if (changesLayers(action)) {
    // The child's rows are taken as they are: update() is not called, only the panels are matched
    // to them.
    state.updateEditors();
  }
  return Effect<EditList::Action>::none();
}

}  // namespace

// The editors, the image stack and this state are given the same photo reader. The rows are filled
// in the body because update() needs `layerStates`, which is initialized last.
EditList::State::State(std::int64_t id, SharedReader<std::optional<ResolvedPhoto>> item)
    : projectId(id), editors(item), imageStack(id, item), editableItem(item), layerStates(editListLayers()) {
  update();
  updateEditors();
}

EditList::State::State(const State&) = default;
EditList::State::State(State&&) noexcept = default;
EditList::State& EditList::State::operator=(const State&) = default;
EditList::State& EditList::State::operator=(State&&) noexcept = default;
EditList::State::~State() = default;

// The input row exists only for an open-domain pipeline; with no photo the descriptor stays empty
// and the row is cleared. The balance row is made in either case. Both rows are replaced whole, so
// picker state held in the old input row is dropped.
void EditList::State::update() {
  const std::optional<ResolvedPhoto> photo = editableItem.get();
  std::optional<PipelineDescriptor> descriptor;
  if (photo) {
    const Edits edits = photo->editingComponents().makeEdits();
    descriptor = PipelineDescriptor::make(edits.inputType, edits.formationType);
  }
  // One snapshot serves both rows, so their flags come from the same moment.
  const LayerStates states = layerStates.get();
  if (descriptor && descriptor->isOpenDomain()) {
    InputLayerFeature::State row{InputLayer{descriptor->inputType()}, InputPickerFeature::State{editableItem},
                                 layerStates};
    row.applyLayerStates(states);
    inputLayer = std::move(row);
  } else {
    inputLayer.reset();
  }
  BalanceLayerFeature::State balance{BalanceLayer{}, layerStates};
  balance.applyLayerStates(states);
  balanceLayer = std::move(balance);
  imageStack.update();
}

// The reload comes first, so the panels are matched on top of the photo's current edits. Call
// update() before this when the photo or the flags have changed.
void EditList::State::updateEditors() {
  editors.reloadFromEditableItem();
  editors.synchronizeEditors(layers());
}

// Builds the list from the current row states on each call. An input, balance, formation and one
// node row, followed by a look with a formation and two nodes, give 4 + 4 = 8 entries;
// collapsibleLayers() keeps the first 4.
std::vector<EditLayer> EditList::State::layers() const {
  std::vector<EditLayer> rows;
  if (inputLayer) rows.push_back(EditLayer{EditLayerKind{inputLayer->layer}});
  if (balanceLayer) rows.push_back(EditLayer{EditLayerKind{balanceLayer->layer}});
  if (imageStack.formationLayer) rows.push_back(EditLayer{EditLayerKind{imageStack.formationLayer->layer}});
  for (const auto& row : imageStack.graphLayers) {
    if (const auto* node = row.asNode()) rows.push_back(EditLayer{EditLayerKind{node->layer}});
    if (const auto* look = row.asLook())
      for (auto& layer : look->layers()) rows.push_back(std::move(layer));
  }
  return rows;
}

std::vector<EditLayer> EditList::State::collapsibleLayers() const {
  std::vector<EditLayer> rows = layers();
  std::erase_if(rows, [](const EditLayer& layer) { return !isCollapsible(layer); });
  return rows;
}

// Not the opposite of hasCollapsedLayer(): with one row open and one closed both are true, and
// with no collapsible rows both are false.
bool EditList::State::hasExpandedLayer() const {
  const auto rows = collapsibleLayers();
  return std::any_of(rows.begin(), rows.end(), [](const EditLayer& l) { return l.kind.isExpanded(); });
}

bool EditList::State::hasCollapsedLayer() const {
  const auto rows = collapsibleLayers();
  return std::any_of(rows.begin(), rows.end(), [](const EditLayer& l) { return !l.kind.isExpanded(); });
}

// Taken from the editors' document, not from the photo, so it can include edits that are not
// committed yet.
std::optional<EffectiveValue<Edits>> EditList::State::effectiveEdits() const {
  const std::optional<Edits> document = editors.editDocument();
  if (!document) return std::nullopt;
  return EffectiveValue<Edits>(*document, document->isEnabled, true);
}

// The reducer tree is built on the first call and shared by all instances, which works because the
// feature has no data members. The ifLet entries cover the rows that may be absent.
Effect<EditList::Action> EditList::reduce(State& state, const Action& action) const {
  static const auto body = combine(scope<EditList>(&State::editors, &editors::action, LayerEditorsFeature{}),
                                   scope<EditList>(&State::imageStack, &imageStack::action, ImageStackFeature{}),
                                   reducer<EditList>(&reduceEditListOwn)
                                       .ifLet(&State::balanceLayer, &balanceLayer::action, BalanceLayerFeature{})
                                       .ifLet(&State::inputLayer, &inputLayer::action, InputLayerFeature{}));
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(EditListFeature)
PELORA_STATE_DEFINITION(EditListFeature)

}  // namespace pelora

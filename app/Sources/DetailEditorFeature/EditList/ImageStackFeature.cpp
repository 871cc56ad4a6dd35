/*
 * Derives the photo's formation row and graph rows from the photo last read, and turns user
 * actions into writes to the photo's edit row. Actions enter through `reduce`, which runs the
 * child features and `reduceImageStackOwn`; that hands each case to a helper or to the
 * `image_stack` functions. Helpers that move, duplicate or remove a node change the rows in the
 * state and return an effect writing both graphs. `update` rebuilds the rows from the photo and
 * must give the same order as those helpers: pre-look nodes, look, post-look nodes. Expansion
 * lives in the shared layer states, so it survives such a rebuild.
 */
#include "DetailEditorFeature/EditList/ImageStackFeature.h"

#include <algorithm>

#include "DetailEditorFeature/EditList/GraphNodes.h"
#include "DetailEditorFeature/EditList/ImageStackLooks.h"
#include "DetailEditorFeature/Pickers/EditRowWrite.h"
#include "Dependencies/BuiltinDependencies.h"
#include "IssueReporting/IssueReporting.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "ProjectModel/Editing/AssignedValues.h"
#include "ProjectModel/Editing/ComponentColumns.h"
#include "ProjectModel/ProjectEdit.h"

namespace pelora {

using ImageStack = ImageStackFeature;
using StackRowState = ImageStackLayerFeature::State;

namespace {

// The input and formation types are read from the edits built out of the photo's components. None
// means no pipeline can be described, which `update` answers with an empty stack and `modifyLook`
// with a reported issue.
std::optional<PipelineDescriptor> descriptorOf(const ResolvedPhoto& photo) {
  const Edits edits = photo.editingComponents().makeEdits();
  return PipelineDescriptor::make(edits.inputType, edits.formationType);
}

// A display-domain pipeline counts as having no formation, whatever type its descriptor carries.
PipelineFormationType formationOf(const PipelineDescriptor& descriptor) {
  return descriptor.isDisplayDomain() ? PipelineFormationType::nothing() : descriptor.formationType();
}

// For these two types the formation belongs to the photo: `update` shows a formation row and no
// look row, and `hasStackEdits` is true even without nodes.
bool ownsFormation(LookEditsType type) {
  return type == LookEditsType::customLook || type == LookEditsType::modifiedLook;
}

// None covers two cases: no look is selected, or the selected one carries no reference.
std::optional<std::int64_t> selectedLookId(const ResolvedPhoto& photo) {
  const auto selected = photo.selectedLook();
  if (!selected || !selected->lookReference) return std::nullopt;
  return selected->lookReference->intValue();
}

// Both graphs and a new edit version, as one step, in an effect.
Effect<ImageStack::Action> writeGraphs(const std::string& name, std::int64_t editId, const IntermediateComponent& component) {
  // The id and the graphs are captured by value, because the closure may run after the reducer and
  // its locals are gone.
  return image_stack::write(name, [editId, component](Connection& c) {
    SQLAssignments set = ProjectEdit::Updates::setIntermediateComponent(component);
    set.push_back(ProjectEdit::stampNewEditVersion());
    execute(c, updateStatement<ProjectEdit>(set, SQLFragment("id = ?", {DatabaseValue(editId)})));
  });
}

// Reorders the rows in the state first, then reads the new graphs off that order, so that the
// screen and the written edit agree.
Effect<ImageStack::Action> moveRows(ImageStack::State& state, const ImageStack::move& request) {
  const std::optional<ResolvedPhoto> photo = state.editableItem.get();
  if (!photo || !photo->projectEditId) return Effect<ImageStack::Action>::none();
  // `binary_search` below needs the offsets sorted, and a repeated one would be counted twice in
  // `before`. With rows A B C, source {1, 1} and destination 2, that would insert B at 0 instead
  // of 1.
  std::vector<std::size_t> source = request.source;
  std::sort(source.begin(), source.end());
  source.erase(std::unique(source.begin(), source.end()), source.end());
  source.erase(std::remove_if(source.begin(), source.end(), [&](std::size_t i) { return i >= state.graphLayers.size(); }),
               source.end());
  if (source.empty()) return Effect<ImageStack::Action>::none();
  std::vector<StackRowState> moved, kept;
  for (std::size_t i = 0; i < state.graphLayers.size(); ++i)
    (std::binary_search(source.begin(), source.end(), i) ? moved : kept).push_back(state.graphLayers[i]);
  // A destination past the end means the end.
  const std::size_t destination = std::min(request.destination, state.graphLayers.size());
  // The destination counts rows before the moved ones are taken out, so those in front of it are
  // subtracted. Moving row 0 of A B C D to 3 leaves B C D with `before` 1; A goes in at 2, giving
  // B C A D, still in front of D.
  const auto before = static_cast<std::size_t>(
      std::count_if(source.begin(), source.end(), [&](std::size_t i) { return i < destination; }));
  kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(destination - before), moved.begin(), moved.end());
  state.graphLayers = IdentifiedArray<StackRowState>(kept);

  // `nodeIds` skips the look row, yet `lookIndex` fits it as a boundary: the rows above the first
  // look row are all nodes, so their number is the same in both lists. Rows N1, look, N2 give the
  // ids N1, N2 and the index 1, which puts N1 before the look and N2 after it.
  std::vector<UUID> nodeIds;
  std::optional<std::size_t> lookIndex;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (const auto* node = kept[i].asNode()) nodeIds.push_back(node->layer.nodeId);
    else if (!lookIndex) lookIndex = i;
  }
  // The nodes' settings come from the photo, not from the rows, which supply only ids and order.
  IntermediateComponent component = photo->intermediateComponent;
  regroup(component, nodeIds, lookIndex);
  return writeGraphs("Reorder Layers", *photo->projectEditId, component);
}

Effect<ImageStack::Action> duplicateRow(ImageStack::State& state, const EditLayer::ID& id) {
  const std::optional<ResolvedPhoto> photo = state.editableItem.get();
  const auto* nodeId = id.as<edit_layer_id::node>();
  if (!nodeId || !photo || !photo->projectEditId) {
    reportIssue("duplicateNode precondition 1");
    return Effect<ImageStack::Action>::none();
  }
  IntermediateComponent component = photo->intermediateComponent;
  // The node is looked up in the photo and the row in the state; the two can differ while a write
  // is on its way. Both must be found before anything is changed.
  const auto found = AnyGraphNode::find(nodeId->nodeId, component);
  const auto row = state.graphLayers.indexOf(id);
  if (!found || !row) {
    reportIssue("duplicateNode precondition 2");
    return Effect<ImageStack::Action>::none();
  }
  const IntermediateNode copy = found->node.duplicate(dependency<UUIDGenerator>()(), true);
  IntermediateGraph& graph =
      found->graphType == AnyGraphNode::GraphType::preLook ? component.preLookGraph : component.postLookGraph;
  // `index` is still valid here because the component has not changed since the lookup. The copy
  // goes right behind its original, as does its row below.
  graph.nodes.insert(copy, static_cast<std::size_t>(found->index) + 1);
  const NodeLayer layer{copy.id, copy.name, true, std::nullopt};
  // The layer states learn of the copy before its row is built on them.
  state.layerStates.withLock([&](LayerStates& states) { states.update(EditLayer{EditLayerKind{layer}}); });
  state.graphLayers.insert(StackRowState::node(NodeLayerFeature::State{layer, state.layerStates}), *row + 1);
  return writeGraphs("Duplicate Layer", *photo->projectEditId, component);
}

Effect<ImageStack::Action> removeRow(ImageStack::State& state, const EditLayer::ID& id) {
  const std::optional<ResolvedPhoto> photo = state.editableItem.get();
  const auto* nodeId = id.as<edit_layer_id::node>();
  if (!nodeId || !photo || !photo->projectEditId) {
    reportIssue("removeNode precondition 1");
    return Effect<ImageStack::Action>::none();
  }
  IntermediateComponent component = photo->intermediateComponent;
  // An id that neither graph holds leaves the component as it is; the row is dropped all the same.
  removeNode(component, nodeId->nodeId);
  state.graphLayers.remove(id);
  return writeGraphs("Remove Layer", *photo->projectEditId, component);
}

// The look turned into the photo's own formation and own nodes (copied
// under new ids at the end of the pre-look graph).
Effect<ImageStack::Action> modifyLook(const ImageStack::State& state, const EditLayer::ID& id) {
  const std::optional<ResolvedPhoto> photo = state.editableItem.get();
  const auto* look = id.as<edit_layer_id::look>();
  const std::optional<PipelineDescriptor> descriptor = photo ? descriptorOf(*photo) : std::nullopt;
  // The row's look must still be the one the photo uses. Otherwise a request from a row that is
  // out of date would copy the nodes of a different look.
  if (!look || !photo || !photo->projectEditId || look->lookId != selectedLookId(*photo) || !descriptor) {
    reportIssue("modifyLook precondition 1");
    return Effect<ImageStack::Action>::none();
  }
  const ResolvedLook resolved = photo->resolvedLook();
  // A look without a formation type of its own takes the photo's current one, so the photo's
  // formation component gets a definite type.
  const FormationComponent formation{std::nullopt, resolved.formationType.value_or(formationOf(*descriptor)),
                                     resolved.formations};
  // Appending to the pre-look graph keeps the processing order: the look's nodes stood after the
  // pre-look nodes and before the post-look ones. With P1, a look of L1 and L2, and Q1, the
  // pre-look graph becomes P1 and the copies of L1 and L2, while Q1 stays where it is.
  IntermediateGraph pre = photo->intermediateComponent.preLookGraph;
  for (const auto& node : resolved.graph.nodes) {
    const IntermediateNode copy = node.duplicate(dependency<UUIDGenerator>()(), false);
    if (IntermediateNode* present = pre.nodes.find(copy.id))
      *present = copy;
    else
      pre.nodes.append(copy);
  }
  const std::int64_t editId = *photo->projectEditId;
  // Formation, pre-look graph and version go into one update statement, so the edit never holds
  // the copied nodes without the formation. The post-look graph is not assigned and keeps its
  // value.
  return image_stack::write("Modify Look", [editId, formation, pre](Connection& c) {
    SQLAssignments set = ProjectEdit::Updates::setFormationComponent(formation);
    set.push_back(assign("editsGraph1", boundJSON(std::optional(pre))));
    set.push_back(ProjectEdit::stampNewEditVersion());
    execute(c, updateStatement<ProjectEdit>(set, SQLFragment("id = ?", {DatabaseValue(editId)})));
  });
}

// Back to the project's default look, without an own formation or nodes,
// at once.
void resetStack(const ImageStack::State& state) {
  const std::optional<ResolvedPhoto> photo = state.editableItem.get();
  if (!photo || !photo->projectEditId) {
    reportIssue("resetEdits precondition 1");
    return;
  }
  // The look, the formation and both graphs are cleared by one list of assignments, hence in a
  // single named step. The rows are left alone here and follow once `update` runs on the changed
  // photo.
  writeEditRow("Reset Edits", *photo->projectEditId, [] {
    SQLAssignments set{ProjectEdit::Updates::setLookId(std::nullopt)};
    for (auto& a : ProjectEdit::Updates::setFormationComponent(std::nullopt)) set.push_back(std::move(a));
    for (auto& a : ProjectEdit::Updates::setIntermediateComponent(std::nullopt)) set.push_back(std::move(a));
    return set;
  });
}

// Only the delegate messages of a row are handled here; its other actions give no effect. A node
// row's message that is not a duplicate request is taken as a removal, so a new kind of message
// needs its own branch before that return.
Effect<ImageStack::Action> rowRequest(ImageStack::State& state, const ImageStack::graphLayers& request) {
  const auto& [id, action] = request.action;
  if (const auto* node = std::get_if<ImageStackLayerFeature::node>(&action)) {
    if (const auto* message = std::get_if<NodeLayerFeature::delegate>(&node->action)) {
      if (std::holds_alternative<NodeLayerFeature::Delegate::didRequestDuplicate>(message->message))
        return duplicateRow(state, id);
      return removeRow(state, id);
    }
  } else if (const auto* look = std::get_if<ImageStackLayerFeature::look>(&action)) {
    if (std::holds_alternative<LookLayerFeature::delegate>(look->action)) return modifyLook(state, id);
  }
  return Effect<ImageStack::Action>::none();
}

Effect<ImageStack::Action> reduceImageStackOwn(ImageStack::State& state, const ImageStack::Action& action) {
  if (const auto* added = std::get_if<ImageStack::addLayer>(&action)) {
    if (const auto* message = std::get_if<AddLayerFeature::delegate>(&added->action)) {
      const UUID node = std::get<AddLayerFeature::Delegate::didAddLayer>(message->message).nodeId;
      // The expansion is stored under the node's id even though its row may not exist yet;
      // `update` applies it when it builds the row.
      state.layerStates.withLock([&](LayerStates& states) { states.setExpanded(true, EditLayer::ID::node(node)); });
    }
  } else if (const auto* rows = std::get_if<ImageStack::graphLayers>(&action)) {
    return rowRequest(state, *rows);
  } else if (const auto* request = std::get_if<ImageStack::move>(&action)) {
    return moveRows(state, *request);
  } else if (const auto* confirmed = std::get_if<ImageStack::saveAsLookConfirmed>(&action)) {
    return image_stack::saveAsLook(state, confirmed->name);
  } else if (const auto* alert = std::get_if<ImageStack::lookSaveAlert>(&action)) {
    // Dismissing the alert presents no action and saves nothing. The alert has a single action, so
    // its value need not be checked.
    if (alert->action.presentedAction()) return image_stack::saveLook(state);
  } else if (std::holds_alternative<ImageStack::saveLookButtonTapped>(action)) {
    return image_stack::saveLookButtonTapped(state);
  } else if (std::holds_alternative<ImageStack::saveAsLookButtonTapped>(action)) {
    image_stack::saveAsLookButtonTapped(state);
  } else if (std::holds_alternative<ImageStack::resetButtonTapped>(action)) {
    resetStack(state);
  } else if (std::holds_alternative<ImageStack::_update>(action)) {
    state.update();
  }
  return Effect<ImageStack::Action>::none();
}

}  // namespace

// `update` reads the item and the layer states, so it runs in the body, after all members are
// initialized.
ImageStack::State::State(std::int64_t id, SharedReader<std::optional<ResolvedPhoto>> item)
    : projectId(id), addLayer{item}, editableItem(item), layerStates(editListLayers()) {
  update();
}

ImageStack::State::State(const State&) = default;
ImageStack::State::State(State&&) noexcept = default;
ImageStack::State& ImageStack::State::operator=(const State&) = default;
ImageStack::State& ImageStack::State::operator=(State&&) noexcept = default;
ImageStack::State::~State() = default;

void ImageStack::State::update() {
  const std::optional<ResolvedPhoto> photo = editableItem.get();
  const std::optional<PipelineDescriptor> descriptor = photo ? descriptorOf(*photo) : std::nullopt;
  if (!photo || !descriptor) {
    formationLayer.reset();
    // Emptying a list that is already empty would still count as a change for observers.
    if (!graphLayers.empty()) graphLayers = {};
    return;
  }
  const LayerStates states = layerStates.get();
  const LookEditsType lookType = photo->lookEditsType();
  const bool open = descriptor->isOpenDomain();
  const PipelineInputType input = descriptor->inputType();
  const PipelineFormationType formation = formationOf(*descriptor);

  // The formation row needs both an open-domain pipeline and a formation owned by the photo. It is
  // replaced only when it differs, for the same reason as the graph rows below.
  if (open && ownsFormation(lookType)) {
    FormationLayerFeature::State row{FormationLayer{input, formation}, FormationPickerFeature::State{editableItem},
                                     layerStates};
    row.applyLayerStates(states);
    if (!(formationLayer == row)) formationLayer = std::move(row);
  } else {
    formationLayer.reset();
  }

  std::vector<StackRowState> rows = StackRowState::nodeRows(photo->intermediateComponent.preLookGraph, layerStates);
  // The look row stands between the two groups of node rows, which is what `moveRows` relies on to
  // split them. It is left out when it would have nothing to show: neither the photo nor the
  // look's formation is open-domain, and the look has no nodes.
  if (!ownsFormation(lookType)) {
    const ResolvedLook look = photo->resolvedLook();
    const bool openLook = look.formationType && look.formationType->isOpenDomain();
    if (open || openLook || !look.graph.nodes.empty()) {
      const std::optional<std::int64_t> lookId = selectedLookId(*photo);
      LookLayerFeature::State row{editableItem, LookLayer{lookId, photo->lookName()}, std::nullopt, {}, layerStates};
      if (open || openLook) row.formationLayer = LookFormationLayer{lookId, input, formation, look.formationType};
      for (const auto& node : look.graph.nodes) row.nodeLayers.push_back(LookNodeLayer{lookId, node.id, node.name});
      rows.push_back(StackRowState::look(std::move(row)));
    }
  }
  for (auto& row : StackRowState::nodeRows(photo->intermediateComponent.postLookGraph, layerStates))
    rows.push_back(std::move(row));
  // Rows are built collapsed, so expansion is restored before the comparison below. Compared
  // earlier, an expanded row would differ from its rebuilt self on each update and be replaced by
  // a collapsed one.
  for (auto& row : rows) {
    if (auto* look = row.asLook()) look->restoreExpansion(states.layers);
    if (auto* node = row.asNode()) node->restoreExpansion(states.layers);
  }
  IdentifiedArray<StackRowState> built(std::move(rows));
  // An equal assignment would still tell observers of a change.
  if (!(built.elements() == graphLayers.elements())) graphLayers = std::move(built);
}

// Nodes that come from the selected look are not counted, only those in the photo's own two
// graphs.
bool ImageStack::State::hasStackEdits() const {
  const std::optional<ResolvedPhoto> photo = editableItem.get();
  if (!photo) return false;
  if (ownsFormation(photo->lookEditsType())) return true;
  return photo->intermediateComponent.preLookGraph.nodes.size() + photo->intermediateComponent.postLookGraph.nodes.size() > 0;
}

Effect<ImageStack::Action> ImageStack::reduce(State& state, const Action& action) const {
  // Built on the first call and shared by all later ones, so it must hold nothing that belongs to
  // one state. `addLayer` is present in each state and is scoped directly; the formation row and
  // the alert are optional, and the graph rows are addressed by id.
  static const auto body =
      combine(bindingReducer<ImageStack>(&binding::action), scope<ImageStack>(&State::addLayer, &addLayer::action, AddLayerFeature{}),
              reducer<ImageStack>(&reduceImageStackOwn)
                  .ifLet(&State::formationLayer, &formationLayer::action, FormationLayerFeature{})
                  .forEach(&State::graphLayers, &graphLayers::action, ImageStackLayerFeature{})
                  .ifLet(&State::lookSaveAlert, &lookSaveAlert::action));
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(ImageStackFeature)
PELORA_STATE_DEFINITION(ImageStackFeature)

}  // namespace pelora

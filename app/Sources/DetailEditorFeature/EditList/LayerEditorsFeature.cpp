#include "DetailEditorFeature/EditList/LayerEditorsFeature.h"

#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "Concurrency/Cancellation.h"
#include "Database/DefaultDatabase.h"
#include "DatabaseTables/SQLFragment.h"
#include "DetailEditorFeature/EditList/GraphNodes.h"
#include "FeatureStore/EachValue.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "ProjectModel/Editing/ComponentColumns.h"
#include "ProjectModel/ProjectEdit.h"
#include "SQLiteUndo/Undoable.h"

namespace pelora {

using LayerEditors = LayerEditorsFeature;

DefaultLookComponent defaultLookPlaceholder() {
  return DefaultLookComponent{std::nullopt, EditFormations::defaultValue(), IntermediateGraph::defaultValue()};
}

namespace {

// A writable view of the value an optional holds. While it holds none,
// reads give `fallback` (what it held when the view was made) and writes
// are dropped: a panel whose component went away writes nothing until the
// next synchronisation removes it.
template <class T>
Shared<T> unwrapped(const Shared<std::optional<T>>& optional, T fallback) {
  return optional.computed([fallback = std::move(fallback)](const std::optional<T>& value) { return value ? *value : fallback; },
                           [](std::optional<T>& value, const T& changed) {
                             if (value) *value = changed;
                           });
}

// The node `id` of a look's graph, written back in place; as `unwrapped`
// while the look or the node is gone.
template <class Look>
Shared<IntermediateNode> lookNode(const Shared<std::optional<Look>>& look, const UUID& id, IntermediateNode fallback) {
  return look.computed(
      [id, fallback = std::move(fallback)](const std::optional<Look>& value) {
        if (value)
          if (const IntermediateNode* node = value->graph.nodes.find(id)) return *node;
        return fallback;
      },
      [id](std::optional<Look>& value, const IntermediateNode& changed) {
        if (!value) return;
        if (IntermediateNode* node = value->graph.nodes.find(id)) *node = changed;
      });
}

// The photo's own node `id`, in whichever graph holds it now.
Shared<IntermediateNode> ownNode(const Shared<CommittedEdits>& edits, const IntermediateComponent& component,
                                 const AnyGraphNode& found) {
  const Shared<IntermediateComponent> intermediate =
      unwrapped(edits.field(&CommittedEdits::intermediate), component);
  return graphNodeView(intermediate, found.id())
      .computed([fallback = found.node](const std::optional<AnyGraphNode>& value) { return value ? value->node : fallback; },
                [](std::optional<AnyGraphNode>& value, const IntermediateNode& changed) {
                  if (value) value->node = changed;
                });
}

template <class Look>
const IntermediateNode* findLookNode(const std::optional<Look>& look, const UUID& id) {
  return look ? look->graph.nodes.find(id) : nullptr;
}

// The panel of `layer`: none (outer) when an item it needs is absent, none
// (inner) when its builder gives none for the layer's kind. With
// `checkOnly`, only whether the items are present: an inner none.
std::optional<std::optional<LayerEditors::Editor::State>> makeEditor(const LayerEditors::State& state, const ResolvedPhoto& photo,
                                                          const EditLayer& layer, bool checkOnly) {
  using Made = std::optional<std::optional<LayerEditors::Editor::State>>;
  const EditLayer::ID id = layer.id();
  const CommittedEdits edits = state.currentEdits.get();
  const EnabledContext& context = state.isEnabled;
  const Made present = Made(std::optional<LayerEditors::Editor::State>());
  return std::visit(
      [&]<class Record>(const Record& record) -> Made {
        if constexpr (std::is_same_v<Record, InputLayer>) {
          if (!edits.input || !photo.pipelineImageMetadata) return std::nullopt;
          if (checkOnly) return present;
          const Shared<InputComponent> input = unwrapped(state.currentEdits.field(&CommittedEdits::input), *edits.input);
          const SharedReader<ImageRenderingMetadata> metadata = state.editableItem.map(
              [fallback = *photo.pipelineImageMetadata](const std::optional<ResolvedPhoto>& p) {
                return p && p->pipelineImageMetadata ? *p->pipelineImageMetadata : fallback;
              });
          return Made(LayerEditors::Editor::State::input(id, record.pipelineInput, input.field(&InputComponent::inputs),
                                              input.field(&InputComponent::lensCorrectionType),
                                              input.field(&InputComponent::lensCorrections), metadata,
                                              photo.resolvedColorMatrices(), context));
        } else if constexpr (std::is_same_v<Record, BalanceLayer>) {
          if (!edits.balance || !photo.balanceComponent.context) return std::nullopt;
          if (checkOnly) return present;
          const Shared<BalanceValues> values =
              unwrapped(state.currentEdits.field(&CommittedEdits::balance), *edits.balance);
          const SharedReader<BalanceContext> balanceContext = state.editableItem.map(
              [fallback = *photo.balanceComponent.context](const std::optional<ResolvedPhoto>& p) {
                return p && p->balanceComponent.context ? *p->balanceComponent.context : fallback;
              });
          return Made(LayerEditors::Editor::State::balance(id, values, balanceContext, context));
        } else if constexpr (std::is_same_v<Record, FormationLayer>) {
          if (!edits.formation) return std::nullopt;
          if (checkOnly) return present;
          const Shared<FormationComponent> formation =
              unwrapped(state.currentEdits.field(&CommittedEdits::formation), *edits.formation);
          return Made(LayerEditors::Editor::State::formation(id, record.pipelineFormation,
                                                  formation.field(&FormationComponent::formations), context));
        } else if constexpr (std::is_same_v<Record, LookLayer>) {
          return present;  // never a panel
        } else if constexpr (std::is_same_v<Record, LookFormationLayer>) {
          const PipelineFormationType type = record.effectiveFormation();
          if (record.lookId) {
            const auto look = state.referencedLookComponent.get();
            if (!look) return std::nullopt;
            if (checkOnly) return present;
            const Shared<ReferencedLookComponent> shared = unwrapped(state.referencedLookComponent, *look);
            return Made(LayerEditors::Editor::State::formation(id, type, shared.field(&ReferencedLookComponent::formations),
                                                    context));
          }
          const auto look = state.defaultLookComponent.get();
          if (!look) return std::nullopt;
          if (checkOnly) return present;
          const Shared<DefaultLookComponent> shared = unwrapped(state.defaultLookComponent, *look);
          return Made(LayerEditors::Editor::State::formation(id, type, shared.field(&DefaultLookComponent::formations), context));
        } else if constexpr (std::is_same_v<Record, LookNodeLayer>) {
          if (record.lookId) {
            const auto look = state.referencedLookComponent.get();
            const IntermediateNode* node = findLookNode(look, record.nodeId);
            if (!node) return std::nullopt;
            if (checkOnly) return present;
            return Made(LayerEditors::Editor::State::node(id, lookNode(state.referencedLookComponent, record.nodeId, *node),
                                               context));
          }
          const auto look = state.defaultLookComponent.get();
          const IntermediateNode* node = findLookNode(look, record.nodeId);
          if (!node) return std::nullopt;
          if (checkOnly) return present;
          return Made(LayerEditors::Editor::State::node(id, lookNode(state.defaultLookComponent, record.nodeId, *node), context));
        } else {
          static_assert(std::is_same_v<Record, NodeLayer>);
          if (!edits.intermediate) return std::nullopt;
          const auto found = AnyGraphNode::find(record.nodeId, *edits.intermediate);
          if (!found) return std::nullopt;
          if (checkOnly) return present;
          return Made(LayerEditors::Editor::State::node(id, ownNode(state.currentEdits, *edits.intermediate, *found), context));
        }
      },
      layer.kind.value);
}

// Queues `edits` into the photo's edit row as one undo step, unless they
// belong to an earlier reload, there is no edit row, or they are what was
// last written. The step returns at once; one the database refuses for the
// moment (a full disk, another program's lock) waits and is written later.
// A failed write (not a cancellation) is reported and puts back what was
// last written (State::failedCommit), so the edits stay pending and go
// with the next change.
void commit(LayerEditors::State& state, const LayerEditors::commitIfNeeded& request) {
  state.lastCommitted = state.lastWritten();
  state.failedCommit.setValue(std::nullopt);
  // Made for the photo as it was before a reload: another photo's row, or a
  // row an undo has just put back.
  if (request.reload != state.workingCopy.get().reload) return;
  const std::optional<ResolvedPhoto> photo = state.editableItem.get();
  if (!photo || !photo->projectEditId) return;
  const CommittedEdits& edits = request.edits;
  if (edits == state.lastCommitted) return;
  const std::string name = edits.undoActionName(state.lastCommitted);
  CommittedEdits previous = std::exchange(state.lastCommitted, edits);
  const std::int64_t editId = *photo->projectEditId;
  SQLAssignments assignments;
  auto add = [&](SQLAssignments more) {
    for (auto& assignment : more) assignments.push_back(std::move(assignment));
  };
  if (edits.balance) add(ProjectEdit::Updates::setBalanceValues(edits.balance));
  if (edits.input) add(ProjectEdit::Updates::setInputComponent(edits.input));
  if (edits.intermediate) add(ProjectEdit::Updates::setIntermediateComponent(edits.intermediate));
  if (edits.formation) add(ProjectEdit::Updates::setFormationComponent(edits.formation));
  assignments.push_back(ProjectEdit::stampNewEditVersion());
  const auto failed = [slot = state.failedCommit, name, edits, previous = std::move(previous)](
                          std::exception_ptr error) {
    if (!reportedStepFailure(error, "The edits could not be saved (" + name + ")")) return;
    slot.setValue(LayerEditors::State::FailedCommit{edits, previous});
  };
  try {
    queueUndoableWrite(
        name,
        [assignments = std::move(assignments), editId](Connection& connection) {
          execute(connection, updateStatement<ProjectEdit>(assignments, SQLFragment("id = ?", {DatabaseValue(editId)})));
        },
        failed);
  } catch (...) {
    failed(std::current_exception());
  }
}

// Wakes on every change of the working copy or of the tracker, and then
// reads both as they are now: each stream has its own consumer, so the
// value one of them hands over can be older than the other's (a drag's edit
// seen before the press that began it), and pairing those would write in
// the middle of the drag. Nothing passes before both streams have started,
// the first pair is skipped, and a pair passes while no interaction is in
// progress, only when its edits differ from those that passed last.
struct Pairing {
  Pairing(Shared<LayerEditors::WorkingCopy> copy, SharedReader<InteractionTracker> tracker)
      : copy(std::move(copy)), tracker(std::move(tracker)) {}

  std::mutex mutex;
  const Shared<LayerEditors::WorkingCopy> copy;
  const SharedReader<InteractionTracker> tracker;
  bool copyStarted = false;
  bool trackerStarted = false;
  bool skippedFirst = false;
  std::optional<CommittedEdits> lastPassed;

  std::optional<LayerEditors::Action> update() {
    if (!copyStarted || !trackerStarted) return std::nullopt;
    if (!std::exchange(skippedFirst, true)) return std::nullopt;
    // A pair that held at one moment: the copy read on both sides of the
    // tracker. A drag's edits are made after it begins and its last one
    // before it ends, so an idle tracker is never paired with an edit from
    // the middle of a drag.
    LayerEditors::WorkingCopy now = copy.get();
    bool interacting = false;
    for (;;) {
      interacting = tracker.get().isInteracting();
      LayerEditors::WorkingCopy again = copy.get();
      if (again == now) break;
      now = std::move(again);
    }
    if (interacting) return std::nullopt;
    if (lastPassed == now.edits) return std::nullopt;
    lastPassed = now.edits;
    return LayerEditors::Action{LayerEditors::commitIfNeeded{std::move(now.edits), now.reload}};
  }
};

// Neither follower holds a thread while its value stays as it is.
Effect<LayerEditors::Action> commitPipeline(const LayerEditors::State& state) {
  auto pairing = std::make_shared<Pairing>(state.workingCopy, state.interactionTracker);
  auto copies = eachValueEffect<LayerEditors::Action>(
      [copy = state.workingCopy] { return copy.changes(); },
      [pairing](const LayerEditors::WorkingCopy&, const Send<LayerEditors::Action>& send) {
        std::optional<LayerEditors::Action> action;
        {
          std::lock_guard lock(pairing->mutex);
          pairing->copyStarted = true;
          action = pairing->update();
        }
        if (action) send(std::move(*action));
      });
  auto trackers = eachValueEffect<LayerEditors::Action>(
      [tracker = state.interactionTracker] { return tracker.changes(); },
      [pairing](const InteractionTracker&, const Send<LayerEditors::Action>& send) {
        std::optional<LayerEditors::Action> action;
        {
          std::lock_guard lock(pairing->mutex);
          pairing->trackerStarted = true;
          action = pairing->update();
        }
        if (action) send(std::move(*action));
      });
  return Effect<LayerEditors::Action>::merge(std::move(copies), std::move(trackers));
}

Effect<LayerEditors::Action> reduceLayerEditorsOwn(LayerEditors::State& state, const LayerEditors::Action& action) {
  if (const auto* request = std::get_if<LayerEditors::commitIfNeeded>(&action)) {
    commit(state, *request);
  } else if (std::holds_alternative<LayerEditors::task>(action)) {
    return commitPipeline(state);
  }
  return Effect<LayerEditors::Action>::none();
}

}  // namespace

LayerEditors::State::State(SharedReader<std::optional<ResolvedPhoto>> item)
    : isEnabled(EnabledContext::constant(true)),
      editableItem(item),
      workingCopy(WorkingCopy{CommittedEdits::of(item.get()), 0, item.get() ? std::optional(item.get()->projectItemId) : std::nullopt,
                              item.get() ? item.get()->projectEditId : std::nullopt}),
      currentEdits(workingCopy.field(&WorkingCopy::edits)),
      referencedLookComponent(item.get() ? item.get()->referencedLookComponent : std::nullopt),
      defaultLookComponent(item.get() ? std::optional(defaultLookPlaceholder()) : std::nullopt),
      interactionTracker(pelora::interactionTracker()),
      lastCommitted(CommittedEdits::of(item.get())) {}

LayerEditors::State::State(const State&) = default;
LayerEditors::State::State(State&&) noexcept = default;
LayerEditors::State& LayerEditors::State::operator=(const State&) = default;
LayerEditors::State& LayerEditors::State::operator=(State&&) noexcept = default;
LayerEditors::State::~State() = default;

CommittedEdits LayerEditors::State::lastWritten() const {
  const auto failed = failedCommit.value();
  if (failed && failed->edits == lastCommitted) return failed->previous;
  return lastCommitted;
}

bool LayerEditors::State::hasUncommittedEdits() const { return !(currentEdits.get() == lastWritten()); }

void LayerEditors::State::reloadFromEditableItem() {
  lastCommitted = lastWritten();
  failedCommit.setValue(std::nullopt);
  const std::optional<ResolvedPhoto> photo = editableItem.get();
  const CommittedEdits stored = CommittedEdits::of(photo);
  const std::optional<std::int64_t> itemId = photo ? std::optional(photo->projectItemId) : std::nullopt;
  const std::optional<std::int64_t> editId = photo ? photo->projectEditId : std::nullopt;
  // The edits and the new count in one change: the pipeline never pairs
  // the photo's edits with the count of the reload before.
  workingCopy.withLock([&](WorkingCopy& copy) {
    if (editId && copy.itemId == itemId && copy.editId == editId && !(copy.edits == lastCommitted)) {
      CommittedEdits carried = copy.edits.rebased(lastCommitted, stored);
      // Unchanged, a commit of them already asked for still holds.
      if (carried == copy.edits) return;
      copy.edits = std::move(carried);
      ++copy.reload;
      return;
    }
    copy.edits = stored;
    copy.itemId = itemId;
    copy.editId = editId;
    ++copy.reload;
  });
  lastCommitted = stored;
  referencedLookComponent.set(photo ? photo->referencedLookComponent : std::nullopt);
  defaultLookComponent.set(photo ? std::optional(defaultLookPlaceholder()) : std::nullopt);
}

bool LayerEditors::State::editorFits(const EditLayer::ID& id, const PipelineDescriptor& pipeline) const {
  const Editor::State* panel = editors.find(id);
  if (!panel) return false;
  const auto open = pipeline.asOpenDomain();
  const auto is = [&](auto matches) { return open && matches(*open); };
  switch (panel->detail.index()) {
    case 0: return is([](const auto& p) { return p.input == OpenDomainInputType::usingCIRAW; });
    case 1: return is([](const auto& p) { return p.input == OpenDomainInputType::usingLibRAW; });
    case 2: return is([](const auto& p) { return p.formation == OpenDomainFormationType::using2499; });
    case 3: return is([](const auto& p) { return p.formation == OpenDomainFormationType::usingLUT; });
    default: return true;
  }
}

void LayerEditors::State::synchronizeEditor(const EditLayer& layer) {
  const std::optional<ResolvedPhoto> photo = editableItem.get();
  if (!photo) return;
  const Edits stored = photo->editingComponents().makeEdits();
  const std::optional<PipelineDescriptor> pipeline = PipelineDescriptor::make(stored.inputType, stored.formationType);
  if (!pipeline) return;
  // A look row never has a panel: nothing changes.
  if (layer.kind.is<LookLayer>()) return;
  const EditLayer::ID id = layer.id();
  // A fitting panel stays with its whole state while what it edits is there.
  if (editorFits(id, *pipeline) && makeEditor(*this, *photo, layer, true)) return;
  std::optional<std::optional<Editor::State>> made = makeEditor(*this, *photo, layer, false);
  if (!made || !*made) {
    editors.remove(id);
    return;
  }
  if (Editor::State* existing = editors.find(id))
    *existing = std::move(**made);
  else
    editors.append(std::move(**made));
}

void LayerEditors::State::synchronizeEditors(const std::vector<EditLayer>& layers) {
  std::vector<EditLayer::ID> removed;
  for (const auto& panel : editors) {
    const bool present =
        std::any_of(layers.begin(), layers.end(), [&](const EditLayer& layer) { return layer.id() == panel.id; });
    if (!present) removed.push_back(panel.id);
  }
  for (const auto& layer : layers) synchronizeEditor(layer);
  for (const auto& id : removed) editors.remove(id);
}

std::optional<Edits> LayerEditors::State::editDocument() const {
  const std::optional<ResolvedPhoto> photo = editableItem.get();
  if (!photo) return std::nullopt;
  EditingComponents components = photo->editingComponents();
  const CommittedEdits edits = currentEdits.get();
  if (edits.input) components.input = edits.input;
  if (edits.balance) components.balance.values = edits.balance;
  if (edits.intermediate) components.intermediate = *edits.intermediate;
  if (edits.formation) {
    components.look = LookComponent::formation(*edits.formation);
  } else if (auto look = referencedLookComponent.get()) {
    components.look = LookComponent::referencedLook(std::move(*look));
  }
  return components.makeEdits();
}

Effect<LayerEditors::Action> LayerEditors::reduce(State& state, const Action& action) const {
  static const auto body = reducer<LayerEditors>(&reduceLayerEditorsOwn).forEach(&State::editors, &editor::action, Editor{});
  return body.reduce(state, action);
}

PELORA_ACTION_VALUE_DEFINITION(LayerEditorsFeature)

}  // namespace pelora

/*
 * Reduces the geometry editor's actions onto one working copy that the four modes share, and
 * queues its changes as undoable database writes. The modes' reducers change the model, and
 * `reduceOwn` then commits the named buttons at once. Other changes wait for `commitIfNeeded`,
 * which `streams` sends while no interaction is in progress. Records coming back from the database
 * pass through `followPhoto`, which tells a foreign change from the editor's own.
 * `lastCommittedGeometry` and `failedCommit` together say what the database holds, so read them
 * through `lastWrittenGeometry`.
 */
#include "CropEditorFeature/GeometryEditorFeature.h"

#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "Concurrency/Cancellation.h"
#include "CropEditorFeature/Internal/CropImageRenderer.h"
#include "Database/DefaultDatabase.h"
#include "DatabaseTables/SQLFragment.h"
#include "FeatureStore/EachValue.h"
#include "FeatureStore/Reducer.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "ProjectModel/Editing/ComponentColumns.h"
#include "ProjectModel/ProjectEdit.h"
#include "SQLiteUndo/Undoable.h"

namespace pelora {

namespace {

using ToolsMode = GeometryEditorToolsMode;

// Both the value that "Reset All Crop" writes and the one by which `followPhoto` recognises a
// stored geometry that is back at the defaults.
GeometryComponent defaultComponent() {
  GeometryComponent c;
  c.crop = Crop::defaultValue();
  c.orientation = Orientation::defaultValue();
  c.perspective = Perspective::defaultValue();
  c.isAutoCrop = true;
  return c;
}

// Writes the component into the photo's edit row as one undo step named
// `name`. Nothing for a photo without an edit row or an unchanged geometry.
// The write is queued: one the database refuses for the moment (a full
// disk, another program's lock) waits and is written later. A failed write
// (not a cancellation) is reported and leaves the geometry marked as not
// written (State::failedCommit), so the next commit tries it again.
void commitModel(GeometryEditorFeature::State& state, const std::string& name) {
  // Read before the slot is cleared on the next line, since the answer depends on it. Say A is
  // stored and the write of B failed: this goes back to A, so B differs below and is queued again.
  // Without it B would compare equal to itself and never be retried.
  state.lastCommittedGeometry = state.lastWrittenGeometry();
  state.failedCommit.setValue(std::nullopt);
  const std::optional<std::int64_t> editId = state.editableItem.get().projectEditId;
  if (!editId) return;
  const GeometryComponent component = state.model.read([](const GeometryEditorModel& m) { return m.component(); });
  if (component == state.lastCommittedGeometry) return;
  // Moved forward before the write has run, so that a second commit of the same component queues
  // nothing while the first is waiting. The old value goes to the failure handler, which needs it
  // to undo this step.
  GeometryComponent previous = std::exchange(state.lastCommittedGeometry, component);
  SQLAssignments assignments = ProjectEdit::Updates::setGeometryComponent(component);
  // The version stamp goes into the same UPDATE as the geometry, so the row cannot end up with one
  // and not the other.
  assignments.push_back(ProjectEdit::stampNewEditVersion());
  // Captures the slot and copies of the values, never `state`: the handler can run on the writer's
  // thread, long after this reducer call has returned.
  const auto failed = [slot = state.failedCommit, name, component, previous = std::move(previous)](
                          std::exception_ptr error) {
    if (!reportedStepFailure(error, "The geometry could not be saved (" + name + ")")) return;
    slot.setValue(GeometryEditorFeature::State::FailedCommit{component, previous});
  };
  try {
    queueUndoableWrite(
        name,
        [assignments = std::move(assignments), editId = *editId](Connection& c) {
          execute(c, updateStatement<ProjectEdit>(assignments, SQLFragment("id = ?", {DatabaseValue(editId)})));
        },
        failed);
  } catch (...) {
    // A failure to queue the write takes the same path as a failure of the write itself, so both
    // leave the geometry marked for another try.
    failed(std::current_exception());
  }
}

// The undo name for a change that no named button made, taken from the tool showing at the time.
std::string commitActionName(const GeometryEditorFeature::State& state) {
  switch (state.toolsMode.get()) {
    case ToolsMode::crop: return "Crop";
    case ToolsMode::straighten: return "Straighten";
    case ToolsMode::manualPerspective: {
      // The manual tool shows the crop rectangle beside the warp sliders, so the mode alone does
      // not tell what changed. If the warp still equals the last written one, the change was to
      // the crop. This has to be asked before `commitModel` moves the last written geometry on.
      const PerspectiveWarpSettings now = state.model.read([](const GeometryEditorModel& m) { return m.perspective(); });
      return now == state.lastWrittenGeometry().perspective.settings.value ? "Crop" : "Perspective";
    }
    default: return "Perspective";
  }
}

// Gives the preview the stored photo with the working copy's geometry put in its place, so that it
// shows changes not yet committed.
void updateRenderer(GeometryEditorFeature::State& state) {
  ResolvedPhoto photo = state.editableItem.get();
  photo.geometryComponent = state.model.read([](const GeometryEditorModel& m) { return m.component(); });
  if (state.renderer.renderer) state.renderer.renderer->update(photo, state.audition.get().has_value());
}

// Takes in a new record of the photo. Say A was last committed and the editor shows an uncommitted
// B: a record with A leaves B alone, while a record with C replaces it. After a failed write of B
// the last geometry is A again, so a record with A does not wipe out B either.
void followPhoto(GeometryEditorFeature::State& state, const ResolvedPhoto& photo) {
  state.lastCommittedGeometry = state.lastWrittenGeometry();
  state.failedCommit.setValue(std::nullopt);
  const GeometryComponent current = state.model.read([](const GeometryEditorModel& m) { return m.component(); });
  // The guides are not part of the stored component, so a return to the defaults made elsewhere
  // has to reset them explicitly. Worked out before the model is changed, because it compares with
  // what is shown now.
  const bool resetGuides = photo.geometryComponent == defaultComponent() && !(current == defaultComponent());
  // A record storing the geometry last committed brings nothing new: the
  // editor keeps what it shows, which can be a change not committed yet (a
  // ratio picked as the editor appeared, before its streams delivered).
  const bool storedAnother = !(photo.geometryComponent == state.lastCommittedGeometry);
  state.lastCommittedGeometry = photo.geometryComponent;
  if (storedAnother && !(photo.geometryComponent == current)) {
    state.model.withLock([&](GeometryEditorModel& m) {
      m.setComponent(photo.geometryComponent);
      if (resetGuides) m.perspectiveModel().resetGuides();
    });
  }
  state.cropMode.refreshRatioControls();
  updateRenderer(state);
}

// The streams of the open editor, none of which holds a thread while its
// value stays as it is.
Effect<GeometryEditorFeature::Action> streams(const GeometryEditorFeature::State& state) {
  using Action = GeometryEditorFeature::Action;
  // Every value the stream passes on, even one equal to the value followed
  // before: the stream keeps only the newest value for a busy consumer, so a
  // step stored and undone meanwhile comes back as the record followed
  // before, while the editor shows the step.
  auto photos = eachValueEffect<Action>([item = state.editableItem] { return item.changes(); },
                                        [](ResolvedPhoto photo, const Send<Action>& send) {
                                          send(GeometryEditorFeature::editableItemChanged{std::move(photo)});
                                        });
  auto auditions = eachChangeEffect<Action>(
      [audition = state.audition] {
        // The renderer is told just whether an audition exists, so the stream is reduced to that
        // and the audition's content is left out.
        return SharedReader<std::optional<Audition>>(audition).changes().map(
            [](const std::optional<Audition>& value) { return value.has_value(); });
      },
      [](bool on, const Send<Action>& send) { send(GeometryEditorFeature::isGlobalAuditionChanged{on}); });
  // The latest (component, tracker) pair; it passes while no interaction is
  // in progress, once per component. The first pair passes too: it can
  // already hold a change (a ratio picked as the editor appears, before
  // both streams have spoken), and the commit writes nothing for a
  // component equal to the one last committed.
  struct Pairing {
    // Guards the fields below, which the model stream and the tracker stream both write.
    std::mutex mutex;
    std::optional<GeometryComponent> component;
    std::optional<bool> idle;
    std::optional<GeometryComponent> lastPassed;
    // The action to send for this update, if any.
    std::optional<Action> update() {
      // Nothing can be decided until both streams have delivered once.
      if (!component || !idle) return std::nullopt;
      // During a drag `idle` is false, so components A, B and C are stored and none passes. When
      // the drag ends, C passes once. A later interaction that ends on C again passes nothing.
      if (!*idle || lastPassed == component) return std::nullopt;
      lastPassed = component;
      return Action{GeometryEditorFeature::commitIfNeeded{}};
    }
  };
  // Shared by the two effects below, which outlive this call.
  auto pairing = std::make_shared<Pairing>();
  auto models = eachValueEffect<Action>([model = state.model] { return SharedReader<GeometryEditorModel>(model).changes(); },
                                        [pairing](const GeometryEditorModel& value, const Send<Action>& send) {
                                          std::optional<Action> action;
                                          {
                                            // The value is stored and the decision taken under one
                                            // lock, so the two streams cannot both pass the same
                                            // component. The action is sent after the lock is
                                            // released, which keeps the store's work out of it.
                                            std::lock_guard lock(pairing->mutex);
                                            pairing->component = value.component();
                                            action = pairing->update();
                                          }
                                          if (action) send(*action);
                                        });
  auto trackers = eachValueEffect<Action>(
      [tracker = state.interactionTracker] { return SharedReader<InteractionTracker>(tracker).changes(); },
      [pairing](const InteractionTracker& value, const Send<Action>& send) {
        std::optional<Action> action;
        {
          std::lock_guard lock(pairing->mutex);
          pairing->idle = !value.isInteracting();
          action = pairing->update();
        }
        if (action) send(*action);
      });
  return Effect<Action>::merge(std::move(photos), std::move(auditions), std::move(models), std::move(trackers));
}

// Handles the editor's own actions, and the modes' actions that deserve a commit of their own. It
// stands after the modes' reducers in `reduce`, because a button's commit must find the model
// already changed by that button.
Effect<GeometryEditorFeature::Action> reduceOwn(GeometryEditorFeature::State& state, const GeometryEditorFeature::Action& action) {
  return std::visit(
      [&](const auto& a) -> Effect<GeometryEditorFeature::Action> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, GeometryEditorFeature::autoCropChanged>) {
          state.model.withLock([&](GeometryEditorModel& m) {
            m.modifyComponent([&](GeometryComponent& c) { c.isAutoCrop = a.isAutoCrop; });
          });
          commitModel(state, "Auto Crop");
        } else if constexpr (std::is_same_v<A, GeometryEditorFeature::cropMode>) {
          // Crop actions not named here are not committed at this point; their changes reach the
          // database through `commitIfNeeded`. The model stream may also send that after a named
          // button, but the component then equals the last committed one and nothing is written
          // twice.
          if (const auto* turn = std::get_if<CropModeFeature::orientationButtonTapped>(&a.action))
            commitModel(state, turn->isClockwise ? "Rotate Right" : "Rotate Left");
          else if (std::holds_alternative<CropModeFeature::resetButtonTapped>(a.action))
            commitModel(state, "Reset Aspect Ratio");
          else if (std::holds_alternative<CropModeFeature::swapRatioButtonTapped>(a.action))
            commitModel(state, "Swap Crop Ratio");
        } else if constexpr (std::is_same_v<A, GeometryEditorFeature::straightenMode>) {
          if (std::holds_alternative<StraightenModeFeature::resetButtonTapped>(a.action))
            commitModel(state, "Reset Straighten");
        } else if constexpr (std::is_same_v<A, GeometryEditorFeature::slidersMode>) {
          if (std::holds_alternative<SlidersModeFeature::resetButtonTapped>(a.action))
            commitModel(state, "Reset Perspective");
        } else if constexpr (std::is_same_v<A, GeometryEditorFeature::perspectiveMode>) {
          if (std::holds_alternative<PerspectiveModesFeature::resetButtonTapped>(a.action))
            commitModel(state, "Reset Perspective");
        } else if constexpr (std::is_same_v<A, GeometryEditorFeature::editableItemChanged>) {
          followPhoto(state, a.photo);
        } else if constexpr (std::is_same_v<A, GeometryEditorFeature::isGlobalAuditionChanged>) {
          updateRenderer(state);
        } else if constexpr (std::is_same_v<A, GeometryEditorFeature::effectiveCropChanged>) {
          // Takes the crop settings alone; the perspective and the auto crop flag that travel in
          // the same value are ignored. Nothing is committed here, so a drag does not make one
          // undo step per movement.
          state.model.withLock([&](GeometryEditorModel& m) {
            m.modifyComponent([&](GeometryComponent& c) { c.crop.settings.value = a.crop.crop; });
          });
        } else if constexpr (std::is_same_v<A, GeometryEditorFeature::viewSizeChanged>) {
          // The renderer works in device pixels: a fit of 600 by 400 at a scale of 2 asks for 1200
          // by 800. The perspective model below gets the unscaled sizes.
          const Size drawable{a.fitSize.width * a.displayScale, a.fitSize.height * a.displayScale};
          if (auto& renderer = state.renderer.renderer) {
            // The preview is updated here just for a new pixel size, or for the first one.
            if (!renderer->drawableSize || !(*renderer->drawableSize == drawable)) {
              renderer->drawableSize = drawable;
              updateRenderer(state);
            }
          }
          state.model.withLock(
              [&](GeometryEditorModel& m) { m.perspectiveModel().setSizes(a.availableSize, a.fitSize); });
        } else if constexpr (std::is_same_v<A, GeometryEditorFeature::toolsModePickerButtonTapped>) {
          state.toolsMode.withLock([&](ToolsMode& mode) { mode = a.mode; });
        } else if constexpr (std::is_same_v<A, GeometryEditorFeature::commitIfNeeded>) {
          commitModel(state, commitActionName(state));
        } else if constexpr (std::is_same_v<A, GeometryEditorFeature::resetButtonTapped>) {
          // The component and the guides are reset under one lock, so readers of the model never
          // meet default geometry with the old guides.
          state.model.withLock([](GeometryEditorModel& m) {
            m.setComponent(defaultComponent());
            m.perspectiveModel().resetGuides();
          });
          state.cropMode.refreshRatioControls();
          commitModel(state, "Reset All Crop");
        } else if constexpr (std::is_same_v<A, GeometryEditorFeature::task>) {
          // Starts the streams that drive the open editor. Until this action is sent, nothing
          // follows the photo and nothing sends `commitIfNeeded`.
          state.cropMode.refreshRatioControls();
          return streams(state);
        }
        return Effect<GeometryEditorFeature::Action>::none();
      },
      action);
}

}  // namespace

std::optional<Size> originalOrientedNativeSize(const ResolvedPhoto& photo) {
  if (!photo.pipelineDocument) return std::nullopt;
  const auto option = photo.pipelineDocument->currentOption();
  if (!option) return std::nullopt;
  return Size{static_cast<double>(option->orientedNativeSize.width()),
              static_cast<double>(option->orientedNativeSize.height())};
}

GeometryComponent GeometryEditorFeature::State::lastWrittenGeometry() const {
  const auto failed = failedCommit.value();
  // A failure counts just while its geometry is still the last committed one. If B fails after C
  // has been committed, the slot holds B, which differs from C, and C stands.
  if (failed && failed->geometry == lastCommittedGeometry) return failed->previous;
  return lastCommittedGeometry;
}

GeometryEditorFeature::State::State(SharedReader<ResolvedPhoto> item)
    : State(item, Shared<GeometryEditorModel>(GeometryEditorModel(item.get().geometryComponent))) {}

// The one `Shared` model goes to the four modes and to the state itself, so a change made in one
// mode is seen by the others and by the commit. The public constructor delegates here because the
// model has to exist before the modes are built.
GeometryEditorFeature::State::State(SharedReader<ResolvedPhoto> item, Shared<GeometryEditorModel> shared)
    : cropMode(shared, item.map([](const ResolvedPhoto& p) { return originalOrientedNativeSize(p); })),
      straightenMode{shared},
      slidersMode{shared},
      perspectiveMode(shared),
      editableItem(item),
      model(shared),
      renderer{CropImageRenderer::make()},
      cropOverlayType(cropOverlayTypePreference()),
      audition(sharedAudition()),
      toolsMode(geometryToolsModePreference()),
      interactionTracker(pelora::interactionTracker()),
      lastCommittedGeometry(item.get().geometryComponent) {
  // The starting geometry is not a change, so the `onChange` handlers in `reduce` do not bring the
  // ratio controls in line with it.
  cropMode.refreshRatioControls();
}

Effect<GeometryEditorFeature::Action> GeometryEditorFeature::reduce(State& state, const Action& action) const {
  // Built once and used for every editor, which works because whatever differs between editors
  // lives in the `State` passed in. The two `onChange` steps wrap the whole combination, so they
  // notice a change of the model whichever mode made it. A crop change sets off both, a warp
  // change just the outer one.
  static const auto body =
      combine(bindingReducer<GeometryEditorFeature>(&binding::action), scope<GeometryEditorFeature>(&State::cropMode, &cropMode::action, CropModeFeature{}),
              scope<GeometryEditorFeature>(&State::straightenMode, &straightenMode::action, StraightenModeFeature{}),
              scope<GeometryEditorFeature>(&State::slidersMode, &slidersMode::action, SlidersModeFeature{}),
              scope<GeometryEditorFeature>(&State::perspectiveMode, &perspectiveMode::action, PerspectiveModesFeature{}),
              reducer<GeometryEditorFeature>(&reduceOwn))
          // Inner: the crop settings changed; outer: anything of the component.
          .onChange([](const State& s) { return s.model.read([](const GeometryEditorModel& m) { return m.cropSettings(); }); },
                    [](const CropSettings&, State& s) {
                      s.cropMode.refreshRatioControls();
                      return Effect<Action>::none();
                    })
          .onChange([](const State& s) { return s.model.read([](const GeometryEditorModel& m) { return m.component(); }); },
                    [](const GeometryComponent&, State& s) {
                      updateRenderer(s);
                      return Effect<Action>::none();
                    });
  return body.reduce(state, action);
}

PELORA_ACTION_VALUE_DEFINITION(GeometryEditorFeature)

}  // namespace pelora

// The reduce of a project window's primary area: its children, the sheet,
// the current photo with its debounce and prefetch, and its commands.
#include <algorithm>
#include <chrono>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "Clocks/Clock.h"
#include "Concurrency/Cancellation.h"
#include "Database/DefaultDatabase.h"
#include "EmptyStateFeature/EmptyStateFeature.h"
#include "ExportFeature/ExportSelectorFeature.h"
#include "FeatureStore/Reducer.h"
#include "FeatureStore/SharedChanges.h"
#include "PhotoEditorFeature/PhotoEditorPanelFeature.h"
#include "ProjectDragAndDrop/ProjectDragAndDrop.h"
#include "ProjectFeature/PhotoSelection.h"
#include "ProjectFeature/Primary/AdjustmentCommands.h"
#include "ProjectFeature/Primary/ManyFeature.h"
#include "ProjectFeature/Primary/ModeFeatures.h"
#include "ProjectFeature/Primary/PrimaryFeature.h"

namespace pelora {

namespace {

using F = PrimaryFeature;
using Action = F::Action;
using State = F::State;

Database database() { return dependency<DefaultDatabaseKey>(); }
Effect<Action> send(Action action) { return Effect<Action>::send(std::move(action)); }
Effect<Action> sendDelegate(F::Delegate message) { return send(F::delegate{std::move(message)}); }

bool lightboxShown(const State& state) { return state.appWindow.get().lightbox.isVisible; }
// Shown inside the project window, not on another display.
bool lightboxInWindow(const State& state) {
  // Copied once, so that visibility and placement are read from the same value and not from two
  // reads with a change between them.
  const LightboxState lightbox = state.appWindow.get().lightbox;
  return lightbox.isVisible && std::holds_alternative<LightboxState::ProjectWindow>(lightbox.placement.value);
}
void hideLightbox(const State& state) {
  // The state can be const because the write goes through the lock of the shared window value. The
  // helpers below change the mode, the zoom and the current photo in the same way.
  state.appWindow.withLock([](AppWindow& window) { window.lightbox.isVisible = false; });
}
ProjectMode mode(const State& state) { return state.navSession.get().mode(); }
void setMode(const State& state, ProjectMode mode) {
  state.navSession.withLock([mode](NavSession& session) { session.setMode(mode); });
}
void ensurePrimary(const State& state) { WorkingSet::ensurePrimary(state.workingSet.get()); }

// Files dropped or pasted go into the group the sidebar shows, else into
// the project.
URLDropAction sidebarDropAction(const State& state) {
  const auto& item = state.navConfig.get().sidebarItemId;
  if (item && item->groupId()) return URLDropAction::importToGroup(*item->groupId());
  return URLDropAction::importToProject();
}

// --- Current photo, debounce and prefetch

// The working set's selection, anchored at the primary when it is
// selected, else at the first selected photo.
MultiSelection<std::int64_t> selectionOf(const WorkingSet::Value& value) {
  return MultiSelection<std::int64_t>(value.primaryId,
                                      std::vector<std::int64_t>(value.selectedIds.begin(), value.selectedIds.end()));
}

// Reads, 0.2 s from now, the photo after the selection's anchor.
Effect<Action> prefetch(const State& state) {
  // The working set is captured now, not after the pause, so the effect steps from the selection
  // that was current when the prefetch was asked for. A later change of photo starts its own
  // prefetch, which cancels this one.
  const WorkingSet::Value value = state.workingSet.get();
  return Effect<Action>::run([value](Send<Action> send, std::stop_token stop) {
           dependency<ContinuousClockKey>()->sleep(F::prefetchDelay);
           MultiSelection<std::int64_t> selection = selectionOf(value);
           const std::optional<std::int64_t> anchor = selection.primaryId();
           // The step is made on a local copy and moves no real selection. With the anchor at
           // photo 7 and a step to 9, photo 9 is read. If the step gives no photo or stays on the
           // anchor, nothing is read, but prefetchNext is still sent without a photo, which clears
           // the next item.
           selection.selectNext(std::vector<std::int64_t>(value.allIds.begin(), value.allIds.end()));
           const std::optional<std::int64_t> next = selection.primaryId();
           std::optional<ResolvedPhoto> photo;
           if (next && next != anchor) {
             try {
               photo = database().read([id = *next](Connection& c) { return ResolvedPhotoRequest{id}.fetch(c); });
             } catch (...) {
               // The displays keep the photo they prepared.
               return;
             }
           }
           // Cancellation can arrive while the database is being read. Without this test, an
           // outdated prefetch could still put its photo over the one a newer prefetch prepares.
           if (!stop.stop_requested()) send(F::prefetchNext{std::move(photo)});
         })
      .cancellable(F::CancelID::prefetchNext, /*cancelInFlight=*/true);
}

// Shows `id` at once. A debounce still pending would land later with an
// older photo, so it is cancelled here too.
Effect<Action> showNow(const State& state, std::optional<std::int64_t> id) {
  // An empty id is written as well and leaves the displays with no current photo. The prefetch
  // steps from the working set's primary, not from `id`: when `id` runs ahead of the stored
  // selection, selectionMoveStored calls this again once the moves are stored, and the next photo
  // is then prepared from the right place.
  state.currentItemId.withLock([id](std::optional<std::int64_t>& current) { current = id; });
  return Effect<Action>::merge(Effect<Action>::cancel(F::CancelID::primarySelectionDebounce), prefetch(state));
}

Effect<Action> primarySelectionChanged(const State& state, std::optional<std::int64_t> id) {
  // A primary observed while moves shown ahead wait for the writer is one
  // of an earlier move: the displays keep the later photo.
  if (state.selectionAhead) return {};
  // Only a primary changed in the bare grid waits. With the editors or the lightbox on show the
  // photo must follow at once, and a lost primary clears it at once. In the grid, three changes
  // 100 ms apart give a single change of the current photo, 500 ms after the third.
  if (!id || lightboxShown(state) || mode(state) != ProjectMode::grid) return showNow(state, id);
  return send(F::primarySelectionChangedDebounce{*id})
      .debounce(F::CancelID::primarySelectionDebounce, F::selectionDebounce);
}

Effect<Action> selectionMoveStored(State& state, const F::selectionMoveStored& stored) {
  // Every queued move reports here once, whether it was stored or failed, and takes one off the
  // count that showSelectionMoveAhead raised. After three quick moves the count goes 3, 2, 1, 0,
  // and the displays are handed back to the observed primary only at 0. The test keeps a surplus
  // report from taking the count below zero.
  if (state.unstoredSelectionMoves > 0) --state.unstoredSelectionMoves;
  // A failed newest move leaves the primary the observation has.
  if (stored.move == state.lastSelectionMove)
    state.newestStoredPrimary = stored.failed ? state.workingSet.get().primaryId : stored.primaryId;
  // The newest move's primary is kept in the state until the count reaches zero, so the result
  // does not depend on the newest report being the last to arrive.
  if (state.unstoredSelectionMoves > 0) return {};
  // Emptied even when nothing was shown ahead, as for moves made in the grid. Otherwise the
  // primary of this run of moves could be taken for that of a later one.
  const auto newest = std::exchange(state.newestStoredPrimary, std::nullopt);
  if (!state.selectionAhead) return {};
  // Must be cleared when the run ends: while it is set, primarySelectionChanged ignores every
  // observed primary, and the next move would step from it instead of from the working set.
  state.selectionAhead.reset();
  // Shown again even when it is the photo on show: the next photo is then
  // prepared from the working set as it is now.
  return showNow(state, newest ? *newest : state.workingSet.get().primaryId);
}

Effect<Action> modeChanged(const State& state, ProjectMode newMode) {
  // Going to the grid changes nothing on the displays. Going to any other mode shows the primary
  // without delay, and showNow also drops a debounce still pending from the grid. Without a
  // primary the current photo stays as it is.
  if (newMode == ProjectMode::grid) return {};
  const auto primary = state.workingSet.get().primaryId;
  if (!primary) return {};
  return showNow(state, primary);
}

// The working set may have loaded before the area is shown (a project opened
// again, its stored mode develop): its primary then goes to the editors as a
// change of it would, and only the later changes are watched. A watch that
// took the primary of its start as known would leave the editors with no
// current photo until the selection moved. Both watches compare with the
// values of the reducer's moment, so a change made before their workers
// start is sent too.
Effect<Action> task(const State& state) {
  auto primaryIds = state.workingSet.reader().map([](const WorkingSet::Value& v) { return v.primaryId; });
  auto modes = state.navSession.map([](const NavSession& session) { return session.mode(); });
  // Read before the reader is moved into the watch below. The start value and the watch thus come
  // from the same mapped reader.
  const std::optional<std::int64_t> primary = primaryIds.get();
  // When the current photo is already the primary, nothing is sent at the start, so a repeated
  // task neither shows it again nor restarts the prefetch. Otherwise the usual rules apply, the
  // grid's debounce included.
  Effect<Action> atStart =
      primary != state.currentItemId.get() ? primarySelectionChanged(state, primary) : Effect<Action>::none();
  auto watchPrimary = sendLaterChanges<Action>(
      std::move(primaryIds), [](const std::optional<std::int64_t>& id) { return F::primarySelectionChanged{id}; });
  auto watchMode = sendLaterChanges<Action>(std::move(modes), [](ProjectMode mode) { return F::modeChanged{mode}; });
  return Effect<Action>::merge(std::move(atStart), std::move(watchPrimary), std::move(watchMode));
}

// --- Zoom and the mode keys

void zoom(const State& state, void (ZoomSettings::*change)()) {
  // The lightbox has zoom settings of its own, but they are the target only while it is shown in
  // the project window. With the lightbox on another display, the zoom commands still act on the
  // area's settings. `change` names the ZoomSettings method to call under the lock.
  const Shared<ZoomSettings>& target = lightboxInWindow(state) ? state.lightboxEditors->zoomSettings
                                                               : state.zoomSettings;
  target.withLock([change](ZoomSettings& settings) { (settings.*change)(); });
}

// One step of zoom: fewer, larger grid cells are "in".
void zoomStep(const State& state, bool in) {
  // Tested before the mode, because the lightbox can be open over any of them: with the grid
  // behind it, a step must zoom the lightbox and leave the columns alone.
  if (lightboxInWindow(state)) return zoom(state, in ? &ZoomSettings::zoomIn : &ZoomSettings::zoomOut);
  switch (mode(state)) {
    case ProjectMode::crop: return;
    case ProjectMode::grid:
      state.gridColumns.withLock([in](PhotoGridColumns& columns) { in ? columns.decrement() : columns.increment(); });
      return;
    case ProjectMode::develop:
    case ProjectMode::single: return zoom(state, in ? &ZoomSettings::zoomIn : &ZoomSettings::zoomOut);
  }
}

void endCrop(const State& state) {
  // Crop is left through exitCrop, the counterpart of the enterCrop in cropModeCommand, and not by
  // setting a mode here. The Crop command and Return share this way out.
  state.navSession.withLock([](NavSession& session) { session.exitCrop(); });
}

void cropModeCommand(const State& state) {
  // The command is a toggle: in crop it ends the crop, and in any other mode it enters it.
  if (mode(state) == ProjectMode::crop) return endCrop(state);
  ensurePrimary(state);
  state.navSession.withLock([](NavSession& session) { session.enterCrop(); });
}

void escapeKey(const State& state) {
  // One press does one thing. With the lightbox open over the develop mode, the first press only
  // closes the lightbox, the second goes to the grid, and a third does nothing. Crop is left for
  // the grid directly, without endCrop.
  if (lightboxInWindow(state)) return hideLightbox(state);
  if (mode(state) == ProjectMode::grid) return;
  ensurePrimary(state);
  setMode(state, ProjectMode::grid);
}

void returnKey(const State& state) {
  // From the lightbox, Return leads to develop whatever mode lies behind it. This branch must
  // return before the switch, which would otherwise act on that hidden mode and turn develop into
  // single.
  if (lightboxInWindow(state)) {
    hideLightbox(state);
    ensurePrimary(state);
    return setMode(state, ProjectMode::develop);
  }
  ensurePrimary(state);
  // Starting in the grid, repeated presses give develop, single, develop and so on: the grid is
  // the way in but is never returned to. In crop the key only ends the crop.
  switch (mode(state)) {
    case ProjectMode::crop: return endCrop(state);
    case ProjectMode::grid:
    case ProjectMode::single: return setMode(state, ProjectMode::develop);
    case ProjectMode::develop: return setMode(state, ProjectMode::single);
  }
}

void spacebar(const State& state) {
  ensurePrimary(state);
  if (lightboxInWindow(state)) return zoom(state, &ZoomSettings::toggle);
  // In the grid or in crop the first press opens the single photo, and the following ones toggle
  // its zoom. In develop the key toggles the zoom at once and keeps the mode.
  switch (mode(state)) {
    case ProjectMode::crop:
    case ProjectMode::grid: return setMode(state, ProjectMode::single);
    case ProjectMode::develop:
    case ProjectMode::single: return zoom(state, &ZoomSettings::toggle);
  }
}

// --- Requests of the children, passed to the parent

Effect<Action> contextMenuRequest(const PhotoContextMenuFeature::Action& action) {
  using M = PhotoContextMenuFeature::Delegate;
  using D = F::Delegate;
  // The grid, the lightbox and the photo editors all send their context menu's actions through
  // here, so a request reaches the parent in the same form from each. Only the menu's delegate
  // messages matter; its other actions give no effect.
  const auto* request = std::get_if<PhotoContextMenuFeature::delegate>(&action);
  if (!request) return {};
  return std::visit(
      [](const auto& m) -> Effect<Action> {
        using T = std::decay_t<decltype(m)>;
        // The messages are told apart by type at compile time. One without a branch ends in the
        // last else and is dropped without a compile error, so a new request to the parent needs
        // its own branch here. The two functions below work the same way.
        if constexpr (std::is_same_v<T, M::didRequestAddToGroup>)
          return sendDelegate({D::didRequestAddToGroup{m.groupId, m.itemIds}});
        else if constexpr (std::is_same_v<T, M::didRequestAddToNewGroup>)
          return sendDelegate({D::didRequestAddToNewGroup{m.itemIds}});
        else if constexpr (std::is_same_v<T, M::didRequestMoveFileToTrash>)
          return sendDelegate({D::didRequestMoveFileToTrash{m.itemIds}});
        else if constexpr (std::is_same_v<T, M::didRequestReImport>)
          return sendDelegate({D::didRequestReImport{m.itemIds}});
        else if constexpr (std::is_same_v<T, M::didRequestRemoveFromProject>)
          return sendDelegate({D::didRequestRemoveFromProject{m.itemIds}});
        else
          return Effect<Action>{};
      },
      request->message.value);
}

Effect<Action> emptyStateRequest(const EmptyStateFeature::Action& action) {
  using M = EmptyStateFeature::Delegate;
  using D = F::Delegate;
  const auto* request = std::get_if<EmptyStateFeature::delegate>(&action);
  if (!request) return {};
  return std::visit(
      [](const auto& m) -> Effect<Action> {
        using T = std::decay_t<decltype(m)>;
        // Some requests change their name on the way: didImport becomes didImportCatalogSelection,
        // and didRequestManageImports becomes didRequestManageImportSources.
        if constexpr (std::is_same_v<T, M::didImport>)
          return sendDelegate({D::didImportCatalogSelection{m.selection, m.from}});
        else if constexpr (std::is_same_v<T, M::didRequestEditImportSource>)
          return sendDelegate({D::didRequestEditImportSource{m.sourceId}});
        else if constexpr (std::is_same_v<T, M::didRequestImportFiles>)
          return sendDelegate({D::didRequestImportFiles{}});
        else if constexpr (std::is_same_v<T, M::didRequestManageImports>)
          return sendDelegate({D::didRequestManageImportSources{}});
        else if constexpr (std::is_same_v<T, M::didRequestTransfer>)
          return sendDelegate({D::didRequestTransfer{}});
        else
          return Effect<Action>{};
      },
      request->message.value);
}

Effect<Action> exportRequest(const ExportSelectorFeature::Action& action) {
  using M = ExportSelectorFeature::Delegate;
  using D = F::Delegate;
  const auto* request = std::get_if<ExportSelectorFeature::delegate>(&action);
  if (!request) return {};
  return std::visit(
      [](const auto& m) -> Effect<Action> {
        using T = std::decay_t<decltype(m)>;
        // The preset's id travels with an export or an edit, while a new preset has none to send.
        if constexpr (std::is_same_v<T, M::didRequestExport>)
          return sendDelegate({D::didRequestExport{m.presetId}});
        else if constexpr (std::is_same_v<T, M::didRequestEditPreset>)
          return sendDelegate({D::didRequestEditExportPreset{m.presetId}});
        else if constexpr (std::is_same_v<T, M::didRequestNewPreset>)
          return sendDelegate({D::didRequestNewExportPreset{}});
        else
          return Effect<Action>{};
      },
      request->message.value);
}

// A balance step or a look of the photo on show is shown before it is
// stored; the photo editors count every such write the panel queued until
// it tells they are stored.
void followWritesShownAhead(State& state, const PhotoEditorPanelFeature::Action& action) {
  using Panel = PhotoEditorPanelFeature;
  PhotoEditorsFeature::State& editors = *state.photoEditors;
  const Panel::State& panel = *state.photoEditorPanel;
  // An id is given only when edits apply to the primary alone. With a wider scope the editors are
  // still called, without an id: the panel reports those writes as stored too, and the editors'
  // count has to match the reports.
  const auto photo = [&]() -> std::optional<std::int64_t> {
    const bool onlyThePrimary = state.workingSetScope.get() == WorkingSetScope::primary;
    return onlyThePrimary ? state.workingSet.get().primaryId : std::nullopt;
  };
  auto ahead = [&](BalanceID id, BalanceDirection direction, BalanceModifier modifier) {
    editors.showBalanceStepAhead(photo(), id, panel.balanceConfigs.get(), direction, modifier);
  };
  auto lookAhead = [&](std::optional<std::int64_t> lookId, const LooksList::Value& looks) {
    editors.showLookAhead(photo(), lookId, looks, panel.toggleLookOnRepeat.get());
  };
  // A step and its command form carry the same three values, so both take the same path. The
  // balance settings are read from the panel at the moment of the call.
  if (const auto* step = std::get_if<Panel::stepBalance>(&action)) {
    ahead(step->id, step->direction, step->modifier);
  } else if (const auto* command = std::get_if<Panel::stepBalanceCommand>(&action)) {
    ahead(command->id, command->direction, command->modifier);
  } else if (const auto* set = std::get_if<Panel::setLook>(&action)) {
    lookAhead(set->lookId, panel.looks.get());
  } else if (const auto* lookCommand = std::get_if<Panel::setLookCommand>(&action)) {
    // As the panel decides: no look holding the shortcut, no write.
    const LooksList::Value looks = panel.looks.get();
    // `looks` is a local copy that must outlive `look`, which points to an entry found in it.
    // Calling lookAhead for a shortcut without a look would count a write for which no lookStored
    // ever comes.
    if (const LookListItem* look = item(looks.shortcuts, lookCommand->shortcut)) lookAhead(look->lookId, looks);
  } else if (std::holds_alternative<Panel::balanceStepStored>(action) ||
             std::holds_alternative<Panel::lookStored>(action)) {
    // Stored balance steps and stored looks are reported through the same call, without saying
    // which write it was.
    editors.writeShownAheadStored();
  }
}

Effect<Action> editorPanelRequest(const PhotoEditorPanelFeature::Action& action) {
  const auto* request = std::get_if<PhotoEditorPanelFeature::delegate>(&action);
  if (!request) return {};
  // Opening the keyboard settings is the one panel request the parent hears of; other delegate
  // messages end here.
  if (std::holds_alternative<PhotoEditorPanelFeature::Delegate::didRequestOpenKeyboardSettings>(request->message.value))
    return sendDelegate({F::Delegate::didRequestOpenKeyboardSettings{}});
  return {};
}

// The grid's context menu, Copy and file drops. A drag over the grid only
// shows where its files would go.
Effect<Action> gridRequest(const State& state, const ManyFeature::Action& action) {
  // The action is unwrapped layer by layer: the grid, its collection, then the single case. An
  // action of another kind fails one of these tests and leaves without an effect.
  const auto* grid = std::get_if<ManyFeature::grid>(&action);
  if (!grid) return {};
  using C = PhotoGridFeature::CollectionAction;
  const auto* gridCollection = std::get_if<PhotoGridFeature::collection>(&grid->action);
  if (!gridCollection) return {};
  const auto& collection = gridCollection->action;
  if (const auto* menu = std::get_if<C::photoContextMenu>(&collection.value)) return contextMenuRequest(menu->action);
  if (std::holds_alternative<C::copyCommand>(collection.value)) return sendDelegate({F::Delegate::didRequestCopyPhotos{}});
  const auto* destination = std::get_if<C::dropDestination>(&collection.value);
  if (!destination) return {};
  const auto* fileURLs = std::get_if<PhotoGridFeature::DropDestination::urls>(&destination->action.value);
  if (!fileURLs) return {};
  const auto& urls = fileURLs->action;
  // The target is worked out when the files are dropped, so they go to the group the sidebar shows
  // at that moment. If it shows none, they go to the project.
  if (const auto* dropped = std::get_if<URLsDropAction::Drop>(&urls.value))
    return sendDelegate({F::Delegate::didDropURLs{dropped->values, sidebarDropAction(state)}});
  // This only updates the shared value describing the drop under the pointer. Nothing is sent to
  // the parent until the files are dropped.
  if (const auto* targeted = std::get_if<URLsDropAction::IsTargeted>(&urls.value))
    updateTargetedDropAction(state.targetedDropAction, targeted->value,
                             TargetedDropAction::urls(sidebarDropAction(state)));
  return {};
}

// --- The area's own reduce

Effect<Action> reduceCore(State& state, const Action& action) {
  namespace adjust = primaryAdjustments;
  // A branch that only changes state runs on to the common empty return at the end; those that
  // start work or tell the parent return their own effect. An action type with no branch compiles
  // and does nothing here.
  return std::visit(
      [&](const auto& a) -> Effect<Action> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, F::auditionHoldCommand>) {
          // Releasing the key clears the audition whatever started it, so a hold and its release
          // also end one that was toggled on.
          state.audition.withLock([held = a.isHeld](std::optional<Audition>& audition) {
            audition = held ? std::optional<Audition>(Audition{AuditionTrigger::hold}) : std::nullopt;
          });
        } else if constexpr (std::is_same_v<A, F::auditionToggleCommand>) {
          state.audition.withLock([](std::optional<Audition>& audition) {
            // Any running audition is ended, a held one included; a new one starts only when there
            // was none.
            audition = audition ? std::nullopt : std::optional<Audition>(Audition{AuditionTrigger::toggle});
          });
        } else if constexpr (std::is_same_v<A, F::applyBalanceFromPreviousPhotoCommand>) {
          adjust::applyFromPrevious(state, EditingScope::balanceScopes());
        } else if constexpr (std::is_same_v<A, F::applySelectedAdjustmentsFromPreviousPhotoCommand>) {
          adjust::applyFromPrevious(state, state.pasteConfig.get().scope);
        } else if constexpr (std::is_same_v<A, F::copyAdjustmentsCommand>) {
          adjust::copyAdjustments(state);
        } else if constexpr (std::is_same_v<A, F::pasteBalanceCommand>) {
          adjust::paste(state, EditingScope::balanceScopes());
        } else if constexpr (std::is_same_v<A, F::pasteCommand>) {
          // Despite its short name, this pastes photos and not adjustments: the parent gets the
          // request, with the same target a file drop would have.
          return sendDelegate({F::Delegate::didRequestPastePhotos{sidebarDropAction(state)}});
        } else if constexpr (std::is_same_v<A, F::pasteSelectedAdjustmentsCommand>) {
          adjust::paste(state, state.pasteConfig.get().scope);
        } else if constexpr (std::is_same_v<A, F::resetAllEditsCommand>) {
          adjust::reset(state, EditingScope::defaultScopes());
        } else if constexpr (std::is_same_v<A, F::resetContextualEditsCommand>) {
          // What is reset depends on the mode at the time of the command, whereas
          // resetAllEditsCommand above takes the default scopes in every mode.
          adjust::reset(state, adjust::contextualResetScopes(mode(state)));
        } else if constexpr (std::is_same_v<A, F::selectAdjustmentsCommand>) {
          // Setting the destination presents the sheet, each time with a newly made editor state.
          state.destination = F::Destination::State(PasteConfigEditorFeature::State());
        } else if constexpr (std::is_same_v<A, F::cropModeCommand>) {
          cropModeCommand(state);
        } else if constexpr (std::is_same_v<A, F::cropOrientationCommand>) {
          adjust::rotate(state, a.isClockwise);
        } else if constexpr (std::is_same_v<A, F::escapeKeyCommand>) {
          escapeKey(state);
        } else if constexpr (std::is_same_v<A, F::returnKeyCommand>) {
          returnKey(state);
        } else if constexpr (std::is_same_v<A, F::spacebarCommand>) {
          spacebar(state);
        } else if constexpr (std::is_same_v<A, F::setRatingCommand>) {
          adjust::setRating(state, a.rating);
        } else if constexpr (std::is_same_v<A, F::setSourceFile>) {
          SourceFileSelection::apply(a.selection, state.sourceImages.get());
        } else if constexpr (std::is_same_v<A, F::toggleGridModeCommand>) {
          state.gridMode.withLock([](PhotoGridMode& gridMode) {
            gridMode = gridMode == PhotoGridMode::extended ? PhotoGridMode::regular : PhotoGridMode::extended;
          });
        } else if constexpr (std::is_same_v<A, F::zoomInCommand>) {
          zoomStep(state, true);
        } else if constexpr (std::is_same_v<A, F::zoomOutCommand>) {
          zoomStep(state, false);
        } else if constexpr (std::is_same_v<A, F::zoomToContentNativeCommand>) {
          // The three fixed zooms do not look at the mode as zoomStep does: in the grid or in crop
          // they still write the zoom settings.
          zoom(state, &ZoomSettings::zoomToActualPixels);
        } else if constexpr (std::is_same_v<A, F::zoomToFillCommand>) {
          zoom(state, &ZoomSettings::zoomToFill);
        } else if constexpr (std::is_same_v<A, F::zoomToFitCommand>) {
          zoom(state, &ZoomSettings::zoomToFit);
        } else if constexpr (std::is_same_v<A, F::modeChanged>) {
          return modeChanged(state, a.mode);
        } else if constexpr (std::is_same_v<A, F::prefetchNext>) {
          // The prepared photo is replaced as a whole, and an action without a photo clears it.
          state.nextItem.withLock([&](std::optional<ResolvedPhoto>& next) { next = a.photo; });
        } else if constexpr (std::is_same_v<A, F::primarySelectionChanged>) {
          return primarySelectionChanged(state, a.id);
        } else if constexpr (std::is_same_v<A, F::selectionMoveStored>) {
          return selectionMoveStored(state, a);
        } else if constexpr (std::is_same_v<A, F::primarySelectionChangedDebounce>) {
          // The debounce has run out by now, so unlike showNow there is nothing to cancel: the
          // current photo is set and the prefetch begins.
          state.currentItemId.withLock([id = a.id](std::optional<std::int64_t>& current) { current = id; });
          return prefetch(state);
        } else if constexpr (std::is_same_v<A, F::task>) {
          return task(state);
        } else if constexpr (std::is_same_v<A, F::emptyState>) {
          return emptyStateRequest(*a.action);
        } else if constexpr (std::is_same_v<A, F::exports>) {
          return exportRequest(*a.action);
        } else if constexpr (std::is_same_v<A, F::photoEditorPanel>) {
          followWritesShownAhead(state, *a.action);
          return editorPanelRequest(*a.action);
        } else if constexpr (std::is_same_v<A, F::manyPhoto>) {
          return gridRequest(state, *a.action);
        } else if constexpr (std::is_same_v<A, F::lightboxEditors>) {
          if (const auto* menu = std::get_if<LightboxEditorsFeature::photoContextMenu>(a.action.get()))
            return contextMenuRequest(menu->action);
        } else if constexpr (std::is_same_v<A, F::photoEditors>) {
          if (const auto* menu = std::get_if<PhotoEditorsFeature::photoContextMenu>(a.action.get()))
            return contextMenuRequest(menu->action);
        }
        // binding, delegate, the sheet and the children: nothing of the
        // area's own.
        return {};
      },
      action);
}

}  // namespace

Effect<PrimaryFeature::Action> PrimaryFeature::reduce(State& state, const Action& action) const {
  // Built on the first call and then shared by every call, so the reducers in it must keep nothing
  // of their own between actions; all that lasts belongs in State. A new child area needs a scope
  // here, or its actions reach only reduceCore. The sheet's reducer is attached with ifLet because
  // its state exists only while a sheet is open.
  static const auto body =
      combine(bindingReducer<PrimaryFeature>(&binding::action),
              scope<PrimaryFeature>(&State::canvasColorPicker, &canvasColorPicker::action,
                                    CanvasColorPickerFeature{}),
              scope<PrimaryFeature>(&State::emptyState, &emptyState::action, IndirectFeature<EmptyStateFeature>{}),
              scope<PrimaryFeature>(&State::exports, &exports::action, IndirectFeature<ExportSelectorFeature>{}),
              scope<PrimaryFeature>(&State::manyPhoto, &manyPhoto::action, IndirectFeature<ManyFeature>{}),
              scope<PrimaryFeature>(&State::lightboxEditors, &lightboxEditors::action,
                                    IndirectFeature<LightboxEditorsFeature>{}),
              scope<PrimaryFeature>(&State::photoEditors, &photoEditors::action,
                                    IndirectFeature<PhotoEditorsFeature>{}),
              scope<PrimaryFeature>(&State::photoEditorPanel, &photoEditorPanel::action,
                                    IndirectFeature<PhotoEditorPanelFeature>{}),
              reducer<PrimaryFeature>(reduceCore).ifLet(&State::destination, &destination::action, Destination{}));
  return body.reduce(state, action);
}

Effect<PrimaryFeature::Action> PrimaryFeature::showSelectionMoveAhead(State& state, bool forward) {
  // Both numbers are raised before the grid is ruled out, because moves made there are reported as
  // stored too. After this call lastSelectionMove is the number of the move just queued, which
  // selectionMoveStored compares with the report's.
  ++state.unstoredSelectionMoves;
  ++state.lastSelectionMove;
  // In the bare grid selectionAhead stays unset, so the displays go on following the observed
  // primary with its debounce.
  if (!lightboxShown(state) && mode(state) == ProjectMode::grid) return {};
  const WorkingSet::Value value = state.workingSet.get();
  // Quick moves build on each other. With photos 1, 2, 3, 4 and the primary at 1, three moves
  // forward show 2, 3 and 4, although the working set may still say 1; stepping from the working
  // set each time would show 2 three times.
  MultiSelection<std::int64_t> selection = state.selectionAhead ? *state.selectionAhead : selectionOf(value);
  const std::vector<std::int64_t> all(value.allIds.begin(), value.allIds.end());
  forward ? selection.selectNext(all) : selection.selectPrevious(all);
  state.selectionAhead = selection;
  // When the step leads to the photo already on show, there is nothing to display or prefetch.
  // selectionAhead has been set all the same, so earlier primaries stay ignored until this move is
  // stored.
  if (selection.primaryId() == state.currentItemId.get()) return {};
  return showNow(state, selection.primaryId());
}

}  // namespace pelora

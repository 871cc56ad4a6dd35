// A project window's own actions: its commands, the answers of its
// confirmation alert, undo events, keys and outside requests, and the
// confirmations its children's requests lead to.
#include <chrono>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "Concurrency/AsyncStream.h"
#include "Concurrency/Cancellation.h"
#include "Database/DefaultDatabase.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Database/JSONColumn.h"
#include "DatabaseTables/SQLFragment.h"
#include "FeatureStore/Reducer.h"
#include "FirstResponderClient/FirstResponderClient.h"
#include "Logging/Logger.h"
#include "PhotoClipboardClient/PhotoClipboardClient.h"
#include "FeatureStore/EachValue.h"
#include "ProjectFeature/Internal/ProjectReduce.h"
#include "ProjectFeature/Internal/ProxyRegenerator.h"
#include "ProjectFeature/PhotoFlows.h"
#include "ProjectFeature/PhotoSelection.h"
#include "ProjectFeature/ProjectFeature.h"
#include "ProjectFeature/Primary/PrimaryFeature.h"
#include "ProjectFeature/RemovalFlows.h"
#include "ProjectFeature/TrashedItemLedger.h"
#include "ProjectFeature/WindowServices.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "ProjectModel/ImportItem.h"
#include "SQLiteUndo/Undoable.h"
#include "ToastClient/ToastClient.h"

namespace pelora::projectReduce {

namespace {

using projectFlows::reportFailure;

const Logger& logger() {
  static const Logger instance("ProjectFeature");
  return instance;
}


// The scope of a photo command: the selection in the grid, the shown photo
// elsewhere.
WorkingSetScope commandScope(const State& state) { return state.navSession.get().workingSetScope(); }

// Takes the selected ids whatever the mode, unlike commandScope. The copy fixes which photos a
// request is about, even if the selection changes while its alert is open.
std::set<std::int64_t> selectedPhotos(const State& state) {
  const auto value = state.workingSet.get();
  return std::set<std::int64_t>(value.selectedIds.begin(), value.selectedIds.end());
}

// --- Commands

// Queued: the command returns at once, its write lands in the order asked.
void undoableWrite(const char* name, std::function<void(Connection&)> operation) {
  // The text is built now and owned by the completion, which may run after this call has returned.
  // A null error means the write landed, and nothing is reported.
  queueUndoableWrite(name, std::move(operation), [what = std::string("\"") + name + "\" failed"](std::exception_ptr error) {
    if (error) reportFailure(error, what);
  });
}

// Right or Left: the displays show the photo it gives at once; the move is
// queued, and the primary it stored goes back to the area.
Effect<Action> moveSelection(State& state, bool forward) {
  Effect<Action> ahead = PrimaryFeature::showSelectionMoveAhead(*state.primary, forward).map([](PrimaryFeature::Action a) {
    return Action(ProjectFeature::primary{std::move(a)});
  });
  const char* name = forward ? undoStepNames::selectNext : undoStepNames::selectPrevious;
  // Read after showSelectionMoveAhead has been given the state, then copied into the answer, so
  // the area can match a stored primary to the move it belongs to when several are under way.
  const std::uint64_t move = state.primary->lastSelectionMove;
  // Shared by the queued write, which fills it, and by tell, which reads it; both can outlive this
  // call, so a local variable would not do.
  auto stored = std::make_shared<std::optional<std::int64_t>>();
  // The bridge from the queue to the effect: tell puts one answer in, and the effect at the end
  // waits for it and sends it on as an action.
  auto [outcome, storing] = AsyncStream<PrimaryFeature::selectionMoveStored>::makeStream();
  // Told once, stored or failed: the area holds the observed primaries back
  // until every move it showed ahead is told.
  const auto tell = [storing, stored, move, what = std::string("\"") + name + "\" failed"](std::exception_ptr error) {
    if (error) reportFailure(error, what);
    // After an error no id is passed on, even if the operation had already filled one in: with 7
    // read back and the write then failing, the area gets no id and true, not 7.
    storing.yield(PrimaryFeature::selectionMoveStored{error ? std::nullopt : *stored, error != nullptr, move});
    storing.finish();
  };
  try {
    queueUndoableWrite(
        name,
        [forward, stored](Connection& c) {
          // The step and the reading back use the same connection within one operation, so the id
          // is the one this step left, not that of a later move in the queue.
          forward ? WorkingSet::selectNext(c) : WorkingSet::selectPrevious(c);
          *stored = WorkingSetSelection{}.fetch(c).primaryId;
        },
        tell);
  } catch (...) {
    // If the queueing itself throws, the failure goes through the same path; otherwise the effect
    // below would wait for an answer that no queued write gives.
    tell(std::current_exception());
  }
  // The lambda's captures are const, so next is called on a local copy of the stream. If the
  // stream ends without a value, nothing is sent.
  Effect<Action> told = Effect<Action>::run([outcome](Send<Action> send) {
    AsyncStream<PrimaryFeature::selectionMoveStored> result = outcome;
    if (auto moved = result.next()) send(ProjectFeature::primary{PrimaryFeature::Action(*moved)});
  });
  // Merged rather than run one after the other, so showing the photo does not wait for the
  // database.
  return Effect<Action>::merge(std::move(ahead), std::move(told));
}

// --- Answers of the alert

Effect<Action> answer(State& state, ProjectFeature::AlertAction action) {
  using Pending = ProjectFeature::PendingOperation;
  // Each answer acts only on a pending operation of its own kind. With none, or one of another
  // kind, it returns without an effect and leaves the pending operation as it was.
  switch (action) {
    case ProjectFeature::AlertAction::confirmReImportButtonTapped: {
      if (!state.pendingOperation) return {};
      const auto* pending = std::get_if<Pending::reImport>(&state.pendingOperation->value);
      if (!pending) return {};
      // Copied before the reset, because pending points into the optional that the reset empties.
      // The other two answers keep the same order.
      auto ids = pending->importItemIds;
      state.pendingOperation.reset();
      return sendReImport(std::move(ids));
    }
    case ProjectFeature::AlertAction::confirmRemoveFromProjectButtonTapped: {
      if (!state.pendingOperation) return {};
      const auto* pending = std::get_if<Pending::removeFromProject>(&state.pendingOperation->value);
      if (!pending) return {};
      auto ids = pending->ids;
      auto folder = pending->folder;
      state.pendingOperation.reset();
      // Worked out from the working set before the removal is performed, while the removed photos
      // still have their place among the others.
      const auto next = primaryIdAfterRemoving(state.workingSet.get(), ids);
      projectFlows::performRemoveFromProject(database(), ids, folder, state.projectId, next);
      return {};
    }
    case ProjectFeature::AlertAction::confirmMoveToTrashButtonTapped: {
      logger().debug("performMoveToTrash");
      if (!state.pendingOperation) return {};
      const auto* pending = std::get_if<Pending::moveToTrash>(&state.pendingOperation->value);
      if (!pending) return {};
      auto ids = pending->ids;
      // Cleared before the files are read, so a failed read ends the request and the user has to
      // ask again.
      state.pendingOperation.reset();
      std::vector<TrashableFile> files;
      try {
        // The file list is read at the answer, not when the alert was put up, so it reflects the
        // database at the time of the move; the alert only needed a count.
        files = database().read([&](Connection& c) { return TrashableFile::forProjectItems(c, ids); });
      } catch (...) {
        reportFailure(std::current_exception(), "Reading the files to move to the Trash failed");
        return {};
      }
      logger().debug("performMoveToTrash: %ld files", static_cast<long>(files.size()));
      return projectFlows::performMoveToTrash(std::move(ids), std::move(files));
    }
  }
  return {};
}

// --- Undo events

bool isTrashStep(const std::string& name) {
  return name == undoStepNames::moveFileToTrash || name == undoStepNames::moveFilesToTrash;
}

// Every undo or redo gets its toast; only a Trash step that touched import items goes on to move
// files. The affected ids may be absent or empty, and both end here.
Effect<Action> undoEvent(State& state, const UndoEvent& event) {
  const bool isRedo = event.kind == UndoEvent::Kind::redo;
  auto& toasts = dependency<ToastClient>();
  toasts.send(isRedo ? ToastEvent::redo(event.name) : ToastEvent::undo(event.name));
  const auto ids = event.affectedIDs<ImportItem>();
  if (!ids || ids->empty()) return {};
  // Only a Trash step moves files: other steps that touch the same import
  // items (a removal from the project keeps files on disk) must not.
  if (!isTrashStep(event.name)) return {};
  // The ledger entries are picked out now, while the state is at hand, and passed by value. Where
  // there is nothing to perform, the missing effect becomes an empty one.
  return projectFlows::performUndoMoveToTrash(selectTrashedItems(state.trashedItems, *ids), isRedo)
      .value_or(Effect<Action>());
}

// --- task

Effect<Action> taskEffect(const State& state) {
  // The readers, the shared session and the project id are taken out here because the effects go
  // on running after the reduce call, when the reference to the state must no longer be used.
  auto sidebarItems = state.navConfig.reader().map([](const NavConfig& c) { return c.sidebarItemId; });
  auto focus = state.appWindow.field(&AppWindow::focus).reader();
  Shared<NavSession> navSession = state.navSession;
  const std::int64_t projectId = state.projectId;
  auto watchSidebarItem = eachChangeEffect<Action>(
      [sidebarItems] { return sidebarItems.changes(); },
      [](const std::optional<SidebarItemID>& item, const Send<Action>& send) {
        send(ProjectFeature::navConfigSidebarItemChanged{item});
      });
  auto watchFocus = eachChangeEffect<Action>([focus] { return focus.changes(); },
                                             [navSession](const std::optional<AppWindowFocus>& value, const Send<Action>&) {
                                               // Writes the shared session directly, with no action
                                               // sent, and reacts only to focus arriving at the
                                               // sidebar; leaving it changes nothing.
                                               if (value == AppWindowFocus::sidebar) showGrid(navSession);
                                             });
  auto logFirstResponder = Effect<Action>::run([](Send<Action>, std::stop_token stop) {
    dependency<FirstResponderClient>().logFocusChanges(stop);
  });
  auto regenerate = Effect<Action>::run([projectId](Send<Action>, std::stop_token) {
    ProxyRegenerator(50).run(projectId);
  });
  // The edits the database refused for the moment, as the toolbar says them.
  auto watchWaitingEdits = Effect<Action>::run([](Send<Action> send) {
    const UndoEngine engine = dependency<UndoEngine>();
    const auto tell = [send](const std::optional<WaitingSteps>& waiting) {
      // When no steps wait any more, the same action goes out with its default fields, so the
      // toolbar hears of the end as well as the start.
      if (!waiting) return send(ProjectFeature::editsWaitingChanged{});
      send(ProjectFeature::editsWaitingChanged{waitingStepsText(*waiting), waiting->reason == WriteRefusal::noRoom});
    };
    engine.observeWaitingSteps(tell);
    // Heard until the window's work is cancelled, which ends the sleep.
    struct Unobserve {
      // Only a reference, so this guard must be destroyed before the engine. Declared after it, it
      // is, on every way out of the effect.
      const UndoEngine& engine;
      ~Unobserve() { engine.observeWaitingSteps({}); }
    } unobserve{engine};
    // Asked after the observer is in place: steps already waiting would otherwise go untold, and
    // with the order reversed a change between the two calls would be missed. The same steps may
    // be told twice.
    if (const auto waiting = engine.waitingSteps()) tell(waiting);
    dependency<ContinuousClockKey>()->sleep(Clock::Duration::max());
  });
  return Effect<Action>::merge(std::move(watchSidebarItem), std::move(watchFocus), std::move(logFirstResponder),
                               std::move(regenerate), std::move(watchWaitingEdits));
}

}  // namespace

Database database() { return dependency<DefaultDatabaseKey>(); }

Effect<Action> send(Action action) { return Effect<Action>::send(std::move(action)); }
Effect<Action> sendDelegate(ProjectFeature::Delegate message) {
  return send(ProjectFeature::delegate{std::move(message)});
}

// Grid, with no mode to come back to from crop, in one locked write.
void showGrid(const Shared<NavSession>& navSession) {
  navSession.withLock([](NavSession& session) { session.setMode(ProjectMode::grid); });
}

// --- The three confirmed requests

void requestMoveToTrash(State& state, const std::set<std::int64_t>& ids) {
  if (ids.empty()) return;
  auto fileCount = static_cast<std::int64_t>(ids.size());
  try {
    fileCount = projectFlows::trashableFileCount(database(), ids);
  } catch (...) {
    reportFailure(std::current_exception(), "Counting the files to move to the Trash failed");
    // A failed count does not stop the request: the alert falls back to one file per photo, 3 for
    // 3 photos, and the real list is read when the user confirms.
    fileCount = static_cast<std::int64_t>(ids.size());
  }
  // The pending operation and the alert are set together: the alert's button says only what kind
  // of answer it is, and answer finds the photos here.
  state.pendingOperation = ProjectFeature::PendingOperation{ProjectFeature::PendingOperation::moveToTrash{ids}};
  state.alert = projectFlows::moveToTrashAlert(static_cast<std::int64_t>(ids.size()), fileCount);
}

// The count goes only into the alert's text: requestRemoval passes the number of rejected photos,
// the plain command 0. The folder is kept with the ids for the removal itself.
void requestRemoveFromProject(State& state, const std::set<std::int64_t>& ids, std::int64_t count,
                              const std::optional<RootURL>& folder) {
  if (ids.empty()) return;
  std::int64_t fromLibrary = 0;
  try {
    fromLibrary = projectFlows::applePhotosCount(database(), ids);
  } catch (...) {
    reportFailure(std::current_exception(), "Counting the photo-library photos to remove failed");
    // Without a count the alert is worded as if no photo came from the photo library, and the
    // removal can still be confirmed.
    fromLibrary = 0;
  }
  const auto photoCount = static_cast<std::int64_t>(ids.size());
  state.pendingOperation =
      ProjectFeature::PendingOperation{ProjectFeature::PendingOperation::removeFromProject{ids, folder}};
  state.alert = projectFlows::removeFromProjectAlert(photoCount, count,
                                                     projectFlows::applePhotosShare(photoCount, fromLibrary));
}

void requestRemoval(State& state, const std::optional<projectFlows::RemovalRequest>& request) {
  if (request) requestRemoveFromProject(state, request->ids, request->rejectedCount, request->folder);
}

void requestReImport(State& state, const std::set<std::int64_t>& ids) {
  if (ids.empty()) return;
  std::set<std::int64_t> files;
  try {
    files = projectFlows::reImportFiles(database(), ids);
  } catch (...) {
    reportFailure(std::current_exception(), "Reading the files to read again failed");
    // Unlike the other two requests this one gives up on a failed read, because the pending
    // operation holds the file ids themselves and there would be nothing to confirm.
    return;
  }
  if (files.empty()) return;
  // Counted before the set is moved into the pending operation, since its size cannot be relied on
  // afterwards.
  const auto fileCount = static_cast<std::int64_t>(files.size());
  state.pendingOperation = ProjectFeature::PendingOperation{ProjectFeature::PendingOperation::reImport{std::move(files)}};
  state.alert = projectFlows::reImportAlert(fileCount);
}

// --- The root's own reduce

Effect<Action> reduceOwn(State& state, const Action& action) {
  // An action holds one alternative, and each case returns once it matches, so nothing handled
  // here reaches childAction at the end.
  if (const auto* a = std::get_if<ProjectFeature::alert>(&action)) {
    // Only a pressed button carries an action. Without one nothing is performed, and the pending
    // operation is not touched here.
    if (const auto* pressed = a->action.presentedAction()) return answer(state, *pressed);
    return {};
  }
  if (std::holds_alternative<ProjectFeature::task>(action)) return taskEffect(state);
  if (const auto* waiting = std::get_if<ProjectFeature::editsWaitingChanged>(&action)) {
    state.updateToolbarEdits(waiting->waiting, waiting->waitsForRoom);
    return {};
  }
  // The item carried is not looked at: any change of the sidebar item, even to none, brings back
  // the grid.
  if (std::holds_alternative<ProjectFeature::navConfigSidebarItemChanged>(action)) {
    showGrid(state.navSession);
    return {};
  }
  if (std::holds_alternative<ProjectFeature::selectAllCommand>(action)) {
    undoableWrite(undoStepNames::selectAll, [](Connection& c) { WorkingSet::selectAll(c); });
    return {};
  }
  if (std::holds_alternative<ProjectFeature::selectNoneCommand>(action)) {
    undoableWrite(undoStepNames::deselectAll, [](Connection& c) { WorkingSet::clearSelection(c); });
    return {};
  }
  if (std::holds_alternative<ProjectFeature::selectNextCommand>(action)) return moveSelection(state, true);
  if (std::holds_alternative<ProjectFeature::selectPreviousCommand>(action)) return moveSelection(state, false);
  if (std::holds_alternative<ProjectFeature::pasteCommand>(action))
    return sendPrimaryPaste();
  if (std::holds_alternative<ProjectFeature::toggleDebugHUDCommand>(action)) {
    state.isDebugHUDVisible = !state.isDebugHUDVisible;
    return {};
  }
  if (std::holds_alternative<ProjectFeature::reImportCommand>(action)) {
    requestReImport(state, selectedPhotos(state));
    return {};
  }
  if (std::holds_alternative<ProjectFeature::moveToTrashCommand>(action)) {
    requestMoveToTrash(state, selectedPhotos(state));
    return {};
  }
  if (std::holds_alternative<ProjectFeature::removeFromProjectCommand>(action)) {
    // A plain selection has no rejected count and no folder to name, hence 0 and no folder.
    requestRemoveFromProject(state, selectedPhotos(state), 0, std::nullopt);
    return {};
  }
  if (std::holds_alternative<ProjectFeature::rejectCommand>(action)) {
    // This write runs within the reduce call, not through the queue, so its exception is caught
    // here and reported rather than let out of the reducer. The scope follows the mode, where the
    // removal and Trash commands take the selection.
    try {
      projectFlows::rejectPhotos(database(), commandScope(state));
    } catch (...) {
      reportFailure(std::current_exception(), "Rejecting the photos failed");
    }
    return {};
  }
  if (std::holds_alternative<ProjectFeature::removeCommand>(action)) {
    const auto item = state.navConfig.get().sidebarItemId;
    const auto groupId = item ? item->groupId() : std::nullopt;
    // Outside a group there is nothing to take the photos out of, so the command does nothing.
    if (!groupId) return {};
    try {
      projectFlows::removeScopeFromGroup(database(), *groupId, commandScope(state));
    } catch (...) {
      reportFailure(std::current_exception(), "Removing the photos from the group failed");
    }
    return {};
  }
  if (const auto* result = std::get_if<ProjectFeature::moveToTrashResult>(&action)) {
    // The toast names every photo the move was tried on, with the failures as a number: trashed 1
    // and 2 with failed 3 gives the ids 1, 2 and 3 and a count of 1. With both sets empty there is
    // no toast.
    std::set<std::int64_t> all = result->result.trashed;
    all.insert(result->result.failed.begin(), result->result.failed.end());
    if (!all.empty()) {
      dependency<ToastClient>().send(ToastEvent::projectItem(
          std::move(all),
          {ToastEvent::ProjectItemEvent::MoveToTrash{static_cast<std::int64_t>(result->result.failed.size())}}));
    }
    // Independent of the toast, so a failure that concerns no single photo still shows its
    // message.
    if (result->result.failureMessage) state.alert = projectFlows::trashFailureAlert(*result->result.failureMessage);
    return {};
  }
  if (const auto* recorded = std::get_if<ProjectFeature::trashedItemsRecorded>(&action)) {
    // undoEvent later picks from this ledger by import item id, so a move has to be recorded
    // before its undo can find the files.
    recordTrashedItems(state.trashedItems, recorded->items);
    return {};
  }
  if (const auto* forgotten = std::get_if<ProjectFeature::trashedItemsForgotten>(&action)) {
    // Erasing an id the ledger does not hold does nothing, so forgetting twice is harmless.
    for (std::int64_t id : forgotten->importItemIds) state.trashedItems.erase(id);
    return {};
  }
  if (const auto* undo = std::get_if<ProjectFeature::undoManager>(&action)) {
    if (const auto* event = std::get_if<UndoManagingAction::event>(&undo->action.value))
      return undoEvent(state, event->value);
    return {};
  }
  // The get cannot miss while fixed is the only alternative of ProjectKeyAction; a second one
  // would need a case of its own here, or this would throw.
  if (const auto* key = std::get_if<ProjectFeature::keyAction>(&action))
    return effect(std::get<ProjectKeyAction::fixed>(key->action.value).key);
  if (const auto* external = std::get_if<ProjectFeature::externalActionRequested>(&action))
    return externalRequest(external->request);
  if (const auto* pasted = std::get_if<ProjectFeature::pastedFiles>(&action))
    return importDroppedFiles(pasted->urls, pasted->action);
  return childAction(state, action);
}
}  // namespace pelora::projectReduce

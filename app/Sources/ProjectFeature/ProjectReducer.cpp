// The reduce of a project window: composition of its children, its own
// commands, the answers of its confirmation alert, undo events, and the
// routing of keys, outside requests and the children's delegate actions.
#include <chrono>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "Concurrency/Cancellation.h"
#include "Database/DefaultDatabase.h"
#include "Database/JSONColumn.h"
#include "DatabaseTables/SQLFragment.h"
#include "FeatureStore/Reducer.h"
#include "FirstResponderClient/FirstResponderClient.h"
#include "Logging/Logger.h"
#include "PhotoPasteboardClient/PhotoPasteboardClient.h"
#include "ProjectFeature/PhotoFlows.h"
#include "ProjectFeature/Internal/Changes.h"
#include "ProjectFeature/PhotoSelection.h"
#include "ProjectFeature/Internal/ProxyRegenerator.h"
#include "ProjectFeature/ProjectFeature.h"
#include "ProjectFeature/RemovalFlows.h"
#include "ProjectFeature/TrashedItemLedger.h"
#include "ProjectFeature/WindowServices.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "ProjectModel/ImportItem.h"
#include "SQLiteUndo/Undoable.h"
#include "ToastClient/ToastClient.h"

namespace pelora {

namespace {

using Action = ProjectFeature::Action;
using State = ProjectFeature::State;
using projectFlows::reportFailure;

const Logger& logger() {
  static const Logger instance("ProjectFeature");
  return instance;
}

Database database() { return dependency<DefaultDatabaseKey>(); }

Action toImporting(ImportingFeature::Action action) { return ProjectFeature::importing{std::move(action)}; }
Action toDialog(ImportDialogFeature::Action action) {
  return toImporting(ImportingFeature::dialog{std::move(action)});
}
Effect<Action> send(Action action) { return Effect<Action>::send(std::move(action)); }
Effect<Action> sendDelegate(ProjectFeature::Delegate message) {
  return send(ProjectFeature::delegate{std::move(message)});
}

// Grid, with no mode to come back to from crop, in one locked write.
void showGrid(const Shared<NavSession>& navSession) {
  navSession.withLock([](NavSession& session) { session.setMode(ProjectMode::grid); });
}

// The scope of a photo command: the selection in the grid, the shown photo
// elsewhere.
WorkingSetScope commandScope(const State& state) { return state.navSession.get().workingSetScope(); }

std::set<std::int64_t> selectedPhotos(const State& state) {
  const auto value = state.workingSet.get();
  return std::set<std::int64_t>(value.selectedIds.begin(), value.selectedIds.end());
}

CreateImportOption importOption(const URLDropAction& drop) {
  if (const auto* group = std::get_if<URLDropAction::ImportToGroup>(&drop.value))
    return CreateImportOption::addToGroup(group->groupId);
  if (std::holds_alternative<URLDropAction::ImportToNewGroup>(drop.value)) return CreateImportOption::addToNewGroup();
  return CreateImportOption::addToProject();
}

Effect<Action> importDroppedFiles(const std::vector<URL>& urls, const URLDropAction& drop) {
  return send(toDialog(
      ImportDialogFeature::requestImport{ImportRequest(FilesDragAndDropImportRequest{urls, std::nullopt}), importOption(drop)}));
}

// --- The three confirmed requests

void requestMoveToTrash(State& state, const std::set<std::int64_t>& ids) {
  if (ids.empty()) return;
  auto fileCount = static_cast<std::int64_t>(ids.size());
  try {
    fileCount = projectFlows::trashableFileCount(database(), ids);
  } catch (...) {
    reportFailure(std::current_exception(), "Counting the files to move to the Trash failed");
    fileCount = static_cast<std::int64_t>(ids.size());
  }
  state.pendingOperation = ProjectFeature::PendingOperation{ProjectFeature::PendingOperation::moveToTrash{ids}};
  state.alert = projectFlows::moveToTrashAlert(static_cast<std::int64_t>(ids.size()), fileCount);
}

void requestRemoveFromProject(State& state, const std::set<std::int64_t>& ids, std::int64_t count,
                              const std::optional<RootURL>& folder) {
  if (ids.empty()) return;
  std::int64_t fromLibrary = 0;
  try {
    fromLibrary = projectFlows::applePhotosCount(database(), ids);
  } catch (...) {
    reportFailure(std::current_exception(), "Counting the photo-library photos to remove failed");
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
    return;
  }
  if (files.empty()) return;
  const auto fileCount = static_cast<std::int64_t>(files.size());
  state.pendingOperation = ProjectFeature::PendingOperation{ProjectFeature::PendingOperation::reImport{std::move(files)}};
  state.alert = projectFlows::reImportAlert(fileCount);
}

// --- Commands

template <class Operation>
void undoableWrite(const char* name, Operation operation) {
  try {
    undoable(name, [&] { database().write(operation); });
  } catch (...) {
    reportFailure(std::current_exception(), std::string("\"") + name + "\" failed");
  }
}

// --- Answers of the alert

Effect<Action> answer(State& state, ProjectFeature::AlertAction action) {
  using Pending = ProjectFeature::PendingOperation;
  switch (action) {
    case ProjectFeature::AlertAction::confirmReImportButtonTapped: {
      if (!state.pendingOperation) return {};
      const auto* pending = std::get_if<Pending::reImport>(&state.pendingOperation->value);
      if (!pending) return {};
      auto ids = pending->importItemIds;
      state.pendingOperation.reset();
      return send(toImporting(ImportingFeature::reImport{std::move(ids)}));
    }
    case ProjectFeature::AlertAction::confirmRemoveFromProjectButtonTapped: {
      if (!state.pendingOperation) return {};
      const auto* pending = std::get_if<Pending::removeFromProject>(&state.pendingOperation->value);
      if (!pending) return {};
      auto ids = pending->ids;
      auto folder = pending->folder;
      state.pendingOperation.reset();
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
      state.pendingOperation.reset();
      std::vector<TrashableFile> files;
      try {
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

Effect<Action> undoEvent(State& state, const UndoEvent& event) {
  const bool isRedo = event.kind == UndoEvent::Kind::redo;
  auto& toasts = dependency<ToastClient>();
  toasts.send(isRedo ? ToastEvent::redo(event.name) : ToastEvent::undo(event.name));
  const auto ids = event.affectedIDs<ImportItem>();
  if (!ids || ids->empty()) return {};
  // Only a Trash step moves files: other steps that touch the same import
  // items (a removal from the project keeps files on disk) must not.
  if (!isTrashStep(event.name)) return {};
  return projectFlows::performUndoMoveToTrash(selectTrashedItems(state.trashedItems, *ids), isRedo)
      .value_or(Effect<Action>());
}

// --- Effects started by the children's requests

Effect<Action> pasteEffect(URLDropAction drop) {
  return Effect<Action>::run([drop](Send<Action> send, std::stop_token) {
    auto urls = dependency<PhotoPasteboardClient>().readFiles();
    if (urls.empty()) return;
    send(ProjectFeature::pastedFiles{std::move(urls), drop});
  });
}

Effect<Action> copyEffect(std::vector<std::int64_t> ids) {
  return Effect<Action>::run([ids = std::move(ids)](Send<Action>, std::stop_token) {
    std::map<std::int64_t, ResolvedPhoto> photos;
    try {
      std::vector<DatabaseValue> values(ids.begin(), ids.end());
      auto rows = database().read([&](Connection& c) {
        return fetchAll<ResolvedPhoto>(
            c, ResolvedPhoto::query(SQLQuery::from("projectItems")
                                        .where(inList(SQLFragment::column("projectItems", "id"), values))));
      });
      for (auto& row : rows) photos.try_emplace(row.id(), std::move(row));
    } catch (...) {
      reportFailure(std::current_exception(), "Reading the photos to copy failed");
      return;
    }
    std::vector<CopyFileRequest> requests;
    for (std::int64_t id : ids) {
      auto found = photos.find(id);
      if (found == photos.end()) continue;
      if (auto url = found->second.url()) requests.push_back(CopyFileRequest{id, std::move(*url)});
    }
    if (!requests.empty()) dependency<PhotoPasteboardClient>().copyFiles(requests);
  });
}

Effect<Action> importStartEffect(Shared<NavSession> navSession, std::int64_t projectId, SidebarItemID item,
                                 std::optional<std::int64_t> select) {
  return Effect<Action>::run([=](Send<Action>, std::stop_token) {
    showGrid(navSession);
    try {
      database().write([&](Connection& c) {
        c.execute(R"(UPDATE "projects" SET "sidebarItemId" = ?, "ratingFilter" = ? WHERE "id" = ?)",
                  encodeColumnJSON(item), encodeColumnJSON(RatingFilter::all()), projectId);
        if (select) WorkingSet::setSelection(c, {*select}, *select);
      });
    } catch (...) {
      reportFailure(std::current_exception(), "Showing the new import failed");
    }
  });
}

// --- Children's delegate actions

Effect<Action> primaryDelegate(State& state, const PrimaryFeature::Delegate& message) {
  using D = PrimaryFeature::Delegate;
  using AD = ProjectFeature::Delegate;
  return std::visit(
      [&](const auto& m) -> Effect<Action> {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, D::didDropURLs>) {
          return importDroppedFiles(m.urls, m.action);
        } else if constexpr (std::is_same_v<M, D::didRequestAddToGroup>) {
          return send(ProjectFeature::sidebar{SidebarFeature::groups{
              GroupsFeature::addToGroup{m.groupId, m.itemIds}}});
        } else if constexpr (std::is_same_v<M, D::didRequestAddToNewGroup>) {
          return send(ProjectFeature::sidebar{SidebarFeature::groups{
              GroupsFeature::addToNewGroup{m.itemIds}}});
        } else if constexpr (std::is_same_v<M, D::didRequestPastePhotos>) {
          return pasteEffect(m.action);
        } else if constexpr (std::is_same_v<M, D::didRequestEditExportPreset>) {
          return sendDelegate({AD::didRequestEditExportPreset{m.presetId}});
        } else if constexpr (std::is_same_v<M, D::didRequestExport>) {
          return send(ProjectFeature::export_{ExportFeature::startExports{{m.presetId}}});
        } else if constexpr (std::is_same_v<M, D::didRequestMoveFileToTrash>) {
          requestMoveToTrash(state, m.itemIds);
          return {};
        } else if constexpr (std::is_same_v<M, D::didRequestReImport>) {
          requestReImport(state, m.itemIds);
          return {};
        } else if constexpr (std::is_same_v<M, D::didRequestRemoveFromProject>) {
          requestRemoveFromProject(state, m.itemIds, 0, std::nullopt);
          return {};
        } else if constexpr (std::is_same_v<M, D::didImportCatalogSelection>) {
          return send(toDialog(ImportDialogFeature::importCatalogSelection{m.selection, m.from}));
        } else if constexpr (std::is_same_v<M, D::didRequestEditImportSource>) {
          return sendDelegate({AD::didRequestEditImportSource{m.sourceId}});
        } else if constexpr (std::is_same_v<M, D::didRequestCopyPhotos>) {
          const auto value = state.workingSet.get();
          if (value.selectedIds.empty()) return {};
          return copyEffect(std::vector<std::int64_t>(value.selectedIds.begin(), value.selectedIds.end()));
        } else if constexpr (std::is_same_v<M, D::didRequestNewExportPreset>) {
          return sendDelegate({AD::didRequestNewExportPreset{}});
        } else if constexpr (std::is_same_v<M, D::didRequestOpenKeyboardSettings>) {
          return sendDelegate({AD::didRequestOpenKeyboardSettings{}});
        } else if constexpr (std::is_same_v<M, D::didRequestImportFiles>) {
          return send(toDialog(ImportDialogFeature::importFilesCommand{}));
        } else if constexpr (std::is_same_v<M, D::didRequestManageImportSources>) {
          return sendDelegate({AD::didRequestEditImportSource{std::nullopt}});
        } else {
          static_assert(std::is_same_v<M, D::didRequestTransfer>);
          return sendDelegate({AD::didRequestOpenTransferWindow{}});
        }
      },
      message.value);
}

Effect<Action> sidebarDelegate(State& state, const SidebarFeature::Delegate& message) {
  using D = SidebarFeature::Delegate;
  return std::visit(
      [&](const auto& m) -> Effect<Action> {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, D::didDropURLs>) {
          return importDroppedFiles(m.urls, m.action);
        } else if constexpr (std::is_same_v<M, D::didRequestImportAllFromLightroomCollection>) {
          return send(toDialog(ImportDialogFeature::importAllFromLightroomCollection{m.collectionId}));
        } else if constexpr (std::is_same_v<M, D::didRequestImportAllFromPhotosCollection>) {
          return send(toDialog(ImportDialogFeature::importAllFromPhotosCollection{m.collection}));
        } else if constexpr (std::is_same_v<M, D::didRequestImportFromFolder>) {
          return send(toDialog(ImportDialogFeature::importImagesFromFolder{m.folder}));
        } else if constexpr (std::is_same_v<M, D::didRequestImportFromLightroomCatalog>) {
          return send(toDialog(ImportDialogFeature::importFromLightroomCatalog{m.catalog}));
        } else if constexpr (std::is_same_v<M, D::didRequestRemoveFromProject>) {
          requestRemoval(state, projectFlows::requestFolderRemoval(database(), state.projectId, m.folder));
          return {};
        } else if constexpr (std::is_same_v<M, D::didRequestRemoveLightroomCollectionFromProject>) {
          requestRemoval(state, projectFlows::requestLightroomCollectionRemoval(database(), m.collectionId));
          return {};
        } else if constexpr (std::is_same_v<M, D::didRequestRemovePhotosCollectionFromProject>) {
          requestRemoval(state, projectFlows::requestPhotosCollectionRemoval(database(), m.collection));
          return {};
        } else if constexpr (std::is_same_v<M, D::didRequestImport>) {
          return send(toDialog(ImportDialogFeature::importCommand{}));
        } else if constexpr (std::is_same_v<M, D::didRequestImportFiles>) {
          return send(toDialog(ImportDialogFeature::importFilesCommand{}));
        } else if constexpr (std::is_same_v<M, D::didRequestImportFromPhotosLibrary>) {
          return send(toDialog(ImportDialogFeature::importFromPhotosLibraryCommand{}));
        } else {
          static_assert(std::is_same_v<M, D::didRequestManageImportSources>);
          return sendDelegate({ProjectFeature::Delegate::didRequestEditImportSource{std::nullopt}});
        }
      },
      message.value);
}

Effect<Action> projectsDelegate(const ProjectsSidebarFeature::Delegate& message) {
  using D = ProjectsSidebarFeature::Delegate;
  using AD = ProjectFeature::Delegate;
  return std::visit(
      [&](const auto& m) -> Effect<Action> {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, D::didRequestOpenProject>) return sendDelegate({AD::didRequestOpenProject{m.url}});
        else if constexpr (std::is_same_v<M, D::didRequestNewProject>) return sendDelegate({AD::didRequestNewProject{}});
        else if constexpr (std::is_same_v<M, D::didRequestOpenProjectsWindow>)
          return sendDelegate({AD::didRequestOpenProjectsWindow{}});
        else if constexpr (std::is_same_v<M, D::didRequestSaveProject>) return sendDelegate({AD::didRequestSaveProject{}});
        else return {};  // a rename is the opening feature's
      },
      message.value);
}

Effect<Action> importingDelegate(State& state, const ImportingFeature::Delegate& message) {
  using D = ImportingFeature::Delegate;
  if (const auto* begin = std::get_if<D::didBeginImporting>(&message.value))
    return importStartEffect(state.navSession, state.projectId, begin->sidebarItemId, begin->projectItemId);
  if (const auto* edit = std::get_if<D::didRequestEditImportSource>(&message.value))
    return sendDelegate({ProjectFeature::Delegate::didRequestEditImportSource{edit->sourceId}});
  if (std::holds_alternative<D::didChangeProgress>(message.value)) {
    state.updateToolbarImporting();
    return {};
  }
  return sendDelegate({ProjectFeature::Delegate::didRequestOpenTransferWindow{}});
}

Effect<Action> toolbarDelegate(State& state, const ToolbarPanelFeature::Delegate& message) {
  using D = ToolbarPanelFeature::Delegate;
  if (const auto* cancel = std::get_if<D::didCancelExport>(&message.value))
    return send(ProjectFeature::export_{ExportFeature::sessions{
        ExportSessionsFeature::sessions{cancel->sessionId, ExportSessionFeature::cancelButtonTapped{}}}});
  if (const auto* cancel = std::get_if<D::didCancelImport>(&message.value))
    return send(toImporting(ImportingFeature::processor{ImportProcessorFeature::cancelButtonTapped{cancel->importId}}));
  const ProjectMode mode = std::get<D::didSelectMode>(message.value).mode;
  WorkingSet::ensurePrimary(state.workingSet.get());
  state.navSession.withLock([mode](NavSession& session) {
    if (mode == ProjectMode::crop)
      session.enterCrop();
    else
      session.setMode(mode);
  });
  return {};
}

Effect<Action> exportAction(const ExportFeature::Action& action) {
  if (const auto* delegate = std::get_if<ExportFeature::delegate>(&action)) {
    (void)delegate;
    return sendDelegate({ProjectFeature::Delegate::didRequestOpenExportSettings{}});
  }
  const auto* sessions = std::get_if<ExportFeature::sessions>(&action);
  if (!sessions) return {};
  const auto& element = std::get<ExportSessionsFeature::sessions>(sessions->action);
  const auto* delegate = std::get_if<ExportSessionFeature::delegate>(&element.action);
  if (!delegate) return {};
  if (const auto* done = std::get_if<ExportSessionFeature::Delegate::didComplete>(&delegate->message.value))
    if (done->count >= 1) dependency<ToastClient>().send(ToastEvent::exportCompleted(done->count));
  return {};
}

Effect<Action> externalRequest(const ProjectFeature::External& request) {
  using E = ProjectFeature::External;
  if (const auto* files = std::get_if<E::importFiles>(&request.value))
    return send(toDialog(ImportDialogFeature::requestImport{files->request, CreateImportOption::addToProject()}));
  if (const auto* close = std::get_if<E::closeTransferWatch>(&request.value))
    return send(toImporting(ImportingFeature::closeTransferWatch{close->request}));
  const auto& fail = std::get<E::failTransferCopy>(request.value);
  return send(toImporting(ImportingFeature::failTransferCopy{fail.runId, fail.message}));
}

// --- task

Effect<Action> taskEffect(const State& state) {
  auto sidebarItems = state.navConfig.reader().map([](const NavConfig& c) { return c.sidebarItemId; });
  auto focus = state.appWindow.field(&AppWindow::focus).reader();
  Shared<NavSession> navSession = state.navSession;
  const std::int64_t projectId = state.projectId;
  auto watchSidebarItem = Effect<Action>::run([sidebarItems](Send<Action> send, std::stop_token stop) {
    forEachChange(sidebarItems.changes(), stop, [&](const std::optional<SidebarItemID>& item) {
      send(ProjectFeature::navConfigSidebarItemChanged{item});
    });
  });
  auto watchFocus = Effect<Action>::run([focus, navSession](Send<Action>, std::stop_token stop) {
    forEachChange(focus.changes(), stop, [&](const std::optional<AppWindowFocus>& value) {
      if (value == AppWindowFocus::sidebar) showGrid(navSession);
    });
  });
  auto logFirstResponder = Effect<Action>::run([](Send<Action>, std::stop_token stop) {
    dependency<FirstResponderClient>().logFocusChanges(stop);
  });
  auto regenerate = Effect<Action>::run([projectId](Send<Action>, std::stop_token) {
    ProxyRegenerator(50).run(projectId);
  });
  return Effect<Action>::merge(std::move(watchSidebarItem), std::move(watchFocus), std::move(logFirstResponder),
                               std::move(regenerate));
}

// --- The root's own reduce

Effect<Action> reduceOwn(State& state, const Action& action) {
  if (const auto* a = std::get_if<ProjectFeature::alert>(&action)) {
    if (const auto* pressed = a->action.presentedAction()) return answer(state, *pressed);
    return {};
  }
  if (std::holds_alternative<ProjectFeature::task>(action)) return taskEffect(state);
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
  if (std::holds_alternative<ProjectFeature::selectNextCommand>(action)) {
    undoableWrite(undoStepNames::selectNext, [](Connection& c) { WorkingSet::selectNext(c); });
    return {};
  }
  if (std::holds_alternative<ProjectFeature::selectPreviousCommand>(action)) {
    undoableWrite(undoStepNames::selectPrevious, [](Connection& c) { WorkingSet::selectPrevious(c); });
    return {};
  }
  if (std::holds_alternative<ProjectFeature::pasteCommand>(action))
    return send(ProjectFeature::primary{PrimaryFeature::pasteCommand{}});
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
    requestRemoveFromProject(state, selectedPhotos(state), 0, std::nullopt);
    return {};
  }
  if (std::holds_alternative<ProjectFeature::rejectCommand>(action)) {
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
    if (!groupId) return {};
    try {
      projectFlows::removeScopeFromGroup(database(), *groupId, commandScope(state));
    } catch (...) {
      reportFailure(std::current_exception(), "Removing the photos from the group failed");
    }
    return {};
  }
  if (const auto* result = std::get_if<ProjectFeature::moveToTrashResult>(&action)) {
    std::set<std::int64_t> all = result->result.trashed;
    all.insert(result->result.failed.begin(), result->result.failed.end());
    if (!all.empty()) {
      dependency<ToastClient>().send(ToastEvent::projectItem(
          std::move(all),
          {ToastEvent::ProjectItemEvent::MoveToTrash{static_cast<std::int64_t>(result->result.failed.size())}}));
    }
    return {};
  }
  if (const auto* recorded = std::get_if<ProjectFeature::trashedItemsRecorded>(&action)) {
    recordTrashedItems(state.trashedItems, recorded->items);
    return {};
  }
  if (const auto* forgotten = std::get_if<ProjectFeature::trashedItemsForgotten>(&action)) {
    for (std::int64_t id : forgotten->importItemIds) state.trashedItems.erase(id);
    return {};
  }
  if (const auto* undo = std::get_if<ProjectFeature::undoManager>(&action)) {
    if (const auto* event = std::get_if<UndoManagingAction::event>(&undo->action.value))
      return undoEvent(state, event->value);
    return {};
  }
  if (const auto* key = std::get_if<ProjectFeature::keyAction>(&action))
    return effect(std::get<ProjectKeyAction::fixed>(key->action.value).key);
  if (const auto* external = std::get_if<ProjectFeature::externalActionRequested>(&action))
    return externalRequest(external->request);
  if (const auto* pasted = std::get_if<ProjectFeature::pastedFiles>(&action))
    return importDroppedFiles(pasted->urls, pasted->action);
  if (const auto* frame = std::get_if<ProjectFeature::appWindowFeature>(&action)) {
    if (std::holds_alternative<AppWindowFeature::delegate>(frame->action))
      WorkingSet::ensurePrimary(state.workingSet.get());
    return {};
  }
  if (const auto* exporting = std::get_if<ProjectFeature::export_>(&action)) return exportAction(exporting->action);
  if (const auto* primary = std::get_if<ProjectFeature::primary>(&action)) {
    if (const auto* d = std::get_if<PrimaryFeature::delegate>(&primary->action)) return primaryDelegate(state, d->message);
    return {};
  }
  if (const auto* sidebar = std::get_if<ProjectFeature::sidebar>(&action)) {
    if (const auto* d = std::get_if<SidebarFeature::delegate>(&sidebar->action)) return sidebarDelegate(state, d->message);
    return {};
  }
  if (const auto* projects = std::get_if<ProjectFeature::projects>(&action)) {
    if (const auto* d = std::get_if<ProjectsSidebarFeature::delegate>(&projects->action)) return projectsDelegate(d->message);
    return {};
  }
  if (const auto* importing = std::get_if<ProjectFeature::importing>(&action)) {
    if (const auto* d = std::get_if<ImportingFeature::delegate>(&importing->action))
      return importingDelegate(state, d->message);
    return {};
  }
  if (const auto* toolbar = std::get_if<ProjectFeature::toolbarPanel>(&action)) {
    if (const auto* d = std::get_if<ToolbarPanelFeature::delegate>(&toolbar->action))
      return toolbarDelegate(state, d->message);
    return {};
  }
  return {};
}

// The export child, watched: a change of its sessions rebuilds the
// toolbar's list, whatever action caused it.
Effect<Action> reduceExport(State& state, const Action& action) {
  static const auto child = scope<ProjectFeature>(&State::export_, &ProjectFeature::export_::action, ExportFeature{});
  if (!std::holds_alternative<ProjectFeature::export_>(action)) return {};
  const auto before = state.export_.sessions.sessions;
  auto effect = child.reduce(state, action);
  if (!(before == state.export_.sessions.sessions)) state.updateToolbarExporting();
  return effect;
}

}  // namespace

Effect<ProjectFeature::Action> effect(FixedKeyAction key) {
  using K = FixedKeyAction;
  using Cancel = ProjectFeature::State::KeyPressCancel;
  auto primary = [](PrimaryFeature::Action a) { return send(ProjectFeature::primary{std::move(a)}); };
  constexpr auto window = std::chrono::milliseconds(50);
  switch (key) {
    case K::escapePressed: return primary(PrimaryFeature::escapeKeyCommand{});
    case K::returnPressed: return primary(PrimaryFeature::returnKeyCommand{});
    case K::auditionHoldPressed: return primary(PrimaryFeature::auditionHoldCommand{true});
    case K::auditionHoldReleased: return primary(PrimaryFeature::auditionHoldCommand{false});
    case K::graveKeyPressed: return primary(PrimaryFeature::setRatingCommand{std::nullopt});
    case K::spacePressed: return primary(PrimaryFeature::spacebarCommand{});
    case K::primarySingleLeftArrowPressed:
      return send(ProjectFeature::selectPreviousCommand{}).throttle(Cancel::left, window, /*latest=*/true);
    case K::primarySingleRightArrowPressed:
      return send(ProjectFeature::selectNextCommand{}).throttle(Cancel::right, window, /*latest=*/true);
    case K::sidebarLeftArrowPressed: return send(ProjectFeature::selectPreviousCommand{});
    case K::sidebarRightArrowPressed: return send(ProjectFeature::selectNextCommand{});
  }
  return {};
}

Effect<ProjectFeature::Action> ProjectFeature::reduce(State& state, const Action& action) const {
  static const auto body = combine(
      bindingReducer<ProjectFeature>(&binding::action), UndoManagingReducer<State, Action, undoManager>{},
      scope<ProjectFeature>(&State::appWindowFeature, &appWindowFeature::action, AppWindowFeature{}),
      reducer<ProjectFeature>(reduceExport),
      scope<ProjectFeature>(&State::primary, &primary::action, PrimaryFeature{}),
      scope<ProjectFeature>(&State::sidebar, &sidebar::action, SidebarFeature{}),
      scope<ProjectFeature>(&State::projects, &projects::action, ProjectsSidebarFeature{}),
      scope<ProjectFeature>(&State::importing, &importing::action, ImportingFeature{}),
      scope<ProjectFeature>(&State::toasts, &toasts::action, ToastsFeature{}),
      scope<ProjectFeature>(&State::toolbarPanel, &toolbarPanel::action, ToolbarPanelFeature{}),
      reducer<ProjectFeature>(reduceOwn).ifLet(&State::alert, &alert::action));
  return body.reduce(state, action);
}

}  // namespace pelora

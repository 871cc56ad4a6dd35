// The routing of a project window's children's delegate messages to the
// window's owner, its other children and the effects they start.
#include <chrono>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "AppWindowFeature/AppWindowFeature.h"
#include "Concurrency/Cancellation.h"
#include "Database/DefaultDatabase.h"
#include "Database/JSONColumn.h"
#include "DatabaseTables/SQLFragment.h"
#include "ExportFeature/ExportFeature.h"
#include "FeatureStore/Reducer.h"
#include "FirstResponderClient/FirstResponderClient.h"
#include "ImportingFeature/ImportDialogFeature/ImportDialogFeature.h"
#include "ImportingFeature/ImportingFeature.h"
#include "Logging/Logger.h"
#include "PhotoClipboardClient/PhotoClipboardClient.h"
#include "ProjectFeature/PhotoFlows.h"
#include "ProjectFeature/PhotoSelection.h"
#include "ProjectFeature/Primary/PrimaryFeature.h"
#include "ProjectFeature/Internal/ProxyRegenerator.h"
#include "ProjectFeature/ProjectFeature.h"
#include "ProjectFeature/RemovalFlows.h"
#include "ProjectFeature/TrashedItemLedger.h"
#include "ProjectFeature/WindowServices.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "ProjectModel/ImportItem.h"
#include "SQLiteUndo/Undoable.h"
#include "SidebarFeature/SidebarFeature.h"
#include "ToastClient/ToastClient.h"
#include "ToolbarPanelFeature/ToolbarPanelFeature.h"
#include "ProjectFeature/Internal/ProjectReduce.h"

namespace pelora::projectReduce {

namespace {

using projectFlows::reportFailure;

// The children's actions nest: this wraps an importing action as one of the window's own, and
// toDialog goes one level deeper. Sending the result runs it through the window's reduce as if the
// child had raised it.
Action toImporting(ImportingFeature::Action action) { return ProjectFeature::importing{std::move(action)}; }
Action toDialog(ImportDialogFeature::Action action) {
  return toImporting(ImportingFeature::dialog{std::move(action)});
}

// Two kinds of drop name a group, an existing one by its id or one still to be made. Whatever
// other kind the drop holds ends at the last line and imports into the project without a group.
CreateImportOption importOption(const URLDropAction& drop) {
  if (const auto* group = std::get_if<URLDropAction::ImportToGroup>(&drop.value))
    return CreateImportOption::addToGroup(group->groupId);
  if (std::holds_alternative<URLDropAction::ImportToNewGroup>(drop.value)) return CreateImportOption::addToNewGroup();
  return CreateImportOption::addToProject();
}

// --- Effects started by the children's requests

Effect<Action> pasteEffect(URLDropAction drop) {
  // The clipboard is read when the effect runs, not during the reduce. The files come back as
  // pastedFiles together with the drop they were requested with, so the target chosen at the time
  // of the paste is kept. Without files nothing is sent.
  return Effect<Action>::run([drop](Send<Action> send, std::stop_token) {
    auto urls = dependency<PhotoClipboardClient>().readFiles();
    if (urls.empty()) return;
    send(ProjectFeature::pastedFiles{std::move(urls), drop});
  });
}

// Copies the photos in the order of `ids`, whatever order the database returns them in: the rows
// go into a map first, then the ids are walked. With ids 3, 5, 9 and no row for 5, the requests
// are for 3 and then 9.
Effect<Action> copyEffect(std::vector<std::int64_t> ids) {
  return Effect<Action>::run([ids = std::move(ids)](Send<Action>, std::stop_token) {
    std::map<std::int64_t, ResolvedPhoto> photos;
    try {
      // The ids are converted to database values because inList builds its condition from those.
      std::vector<DatabaseValue> values(ids.begin(), ids.end());
      auto rows = database().read([&](Connection& c) {
        return fetchAll<ResolvedPhoto>(
            c, ResolvedPhoto::query(SQLQuery::from("projectItems")
                                        .where(inList(SQLFragment::column("projectItems", "id"), values))));
      });
      // Keyed by photo id for the lookups below. If an id came twice, try_emplace would keep the
      // first row and leave the second unmoved.
      for (auto& row : rows) photos.try_emplace(row.id(), std::move(row));
    } catch (...) {
      // A failed read ends the effect here, before the clipboard client is called.
      reportFailure(std::current_exception(), "Reading the photos to copy failed");
      return;
    }
    std::vector<CopyFileRequest> requests;
    for (std::int64_t id : ids) {
      auto found = photos.find(id);
      // A selected id may have no row by the time the effect runs; it is skipped and the others
      // are still copied.
      if (found == photos.end()) continue;
      // A photo whose url() yields nothing has no file to offer and is left out as well.
      if (auto url = found->second.url()) requests.push_back(CopyFileRequest{id, std::move(*url)});
    }
    // With no request left the clipboard client isn't called, so an empty copy does not reach it.
    if (!requests.empty()) dependency<PhotoClipboardClient>().copyFiles(requests);
  });
}

// Brings a starting import into view: grid first, then the sidebar item, the filter and optionally
// the selection. The arguments are captured by value because the effect runs after the reduce, and
// its references to the state, are gone.
Effect<Action> importStartEffect(Shared<NavSession> navSession, std::int64_t projectId, SidebarItemID item,
                                 std::optional<std::int64_t> select) {
  return Effect<Action>::run([=](Send<Action>, std::stop_token) {
    // This stands outside the try block, ahead of the write, so the grid is requested even when
    // the database then refuses the update.
    showGrid(navSession);
    try {
      database().write([&](Connection& c) {
        // The rating filter is reset along with the sidebar item; a filter left in force could
        // hide the photos just being imported. Both columns hold JSON, hence the encoding.
        c.execute(R"(UPDATE "projects" SET "sidebarItemId" = ?, "ratingFilter" = ? WHERE "id" = ?)",
                  encodeColumnJSON(item), encodeColumnJSON(RatingFilter::all()), projectId);
        // With an item given, it becomes the whole selection and its primary at once. Without one
        // the working set keeps what it had.
        if (select) WorkingSet::setSelection(c, {*select}, *select);
      });
    } catch (...) {
      reportFailure(std::current_exception(), "Showing the new import failed");
    }
  });
}

}  // namespace

// --- Children's delegate actions

Effect<Action> primaryDelegate(State& state, const PrimaryFeature::Delegate& message) {
  using D = PrimaryFeature::Delegate;
  using AD = ProjectFeature::Delegate;
  // The branches are chosen at compile time by the message's type. Three outcomes recur: an action
  // sent back to this window for another child, a message to the window's owner, or a change of
  // `state` with an empty effect.
  return std::visit(
      [&](const auto& m) -> Effect<Action> {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, D::didDropURLs>) {
          return importDroppedFiles(m.urls, m.action);
        } else if constexpr (std::is_same_v<M, D::didRequestAddToGroup>) {
          // Dropping photos on a group belongs to the sidebar's groups feature, so the primary
          // area's request is re-sent as that feature's action and takes the same path as one
          // raised in the sidebar.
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
          // The trash, re-import and removal requests act through the `state` passed in, which is
          // why these branches return an empty effect.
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
          // The message carries no ids that are used here: the copy takes the working set's
          // selection as it stands during this reduce. A later change of selection does not alter
          // a copy already started, since the ids are copied into the effect.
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
          // Managing the sources and editing one share a single message to the owner; an absent
          // source id tells them apart.
          return sendDelegate({AD::didRequestEditImportSource{std::nullopt}});
        } else {
          // The last branch asserts its type, so a message added to the delegate fails to compile
          // here until it has a branch of its own.
          static_assert(std::is_same_v<M, D::didRequestTransfer>);
          return sendDelegate({AD::didRequestOpenTransferWindow{}});
        }
      },
      message.value);
}

// Import requests go on to the import dialog, removals are prepared here, and managing the sources
// is left to the owner. Drops take the same route as those on the primary area, through
// importDroppedFiles.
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
          // The removal is worked out against the database during the reduce itself, not in an
          // effect, because requestRemoval needs the result together with `state`. The folder
          // request also takes the project id; the two collection requests below identify their
          // collection alone.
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
          // As in primaryDelegate, this keeps the list of branches complete at compile time.
          static_assert(std::is_same_v<M, D::didRequestManageImportSources>);
          return sendDelegate({ProjectFeature::Delegate::didRequestEditImportSource{std::nullopt}});
        }
      },
      message.value);
}

// Takes no state, since what it handles is passed to the window's owner. The last branch has no
// type assertion: a message added to this delegate compiles and does nothing until it gets a
// branch.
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

// The tests run from top to bottom and the final return takes whatever is left as a request for
// the transfer window. A new message kind therefore needs its own test above that line.
Effect<Action> importingDelegate(State& state, const ImportingFeature::Delegate& message) {
  using D = ImportingFeature::Delegate;
  if (const auto* begin = std::get_if<D::didBeginImporting>(&message.value))
    return importStartEffect(state.navSession, state.projectId, begin->sidebarItemId, begin->projectItemId);
  if (const auto* edit = std::get_if<D::didRequestEditImportSource>(&message.value))
    return sendDelegate({ProjectFeature::Delegate::didRequestEditImportSource{edit->sourceId}});
  if (std::holds_alternative<D::didChangeProgress>(message.value)) {
    // Progress only changes what the toolbar shows. Its list is rebuilt from the import batches,
    // so the message's content isn't needed.
    state.updateToolbarImporting();
    return {};
  }
  return sendDelegate({ProjectFeature::Delegate::didRequestOpenTransferWindow{}});
}

// The toolbar's cancel and retry are translated into the button actions of the feature that owns
// the work, so that feature handles them as it would its own buttons.
Effect<Action> toolbarDelegate(State& state, const ToolbarPanelFeature::Delegate& message) {
  using D = ToolbarPanelFeature::Delegate;
  if (const auto* cancel = std::get_if<D::didCancelExport>(&message.value))
    return send(ProjectFeature::export_{ExportFeature::sessions{
        ExportSessionsFeature::sessions{cancel->sessionId, ExportSessionFeature::cancelButtonTapped{}}}});
  if (const auto* cancel = std::get_if<D::didCancelImport>(&message.value))
    return send(toImporting(ImportingFeature::processor{ImportProcessorFeature::cancelButtonTapped{cancel->importId}}));
  if (const auto* retry = std::get_if<D::didRetryImport>(&message.value))
    return send(toImporting(ImportingFeature::processor{ImportProcessorFeature::retryButtonTapped{retry->importId}}));
  // Only didSelectMode may be left at this point; std::get throws if the variant holds something
  // else.
  const ProjectMode mode = std::get<D::didSelectMode>(message.value).mode;
  // This comes before the mode changes, so the session does not enter the new mode ahead of the
  // check for a primary photo. childAction makes the same call for the window frame's delegate.
  WorkingSet::ensurePrimary(state.workingSet.get());
  state.navSession.withLock([mode](NavSession& session) {
    // Crop has its own way in, enterCrop, and must not be set through setMode here. Either change
    // happens under the session's lock.
    if (mode == ProjectMode::crop)
      session.enterCrop();
    else
      session.setMode(mode);
  });
  return {};
}

// Receives the export feature's actions whole, not just its delegate, because a finished export is
// reported two levels down, by the delegate of a single session.
Effect<Action> exportAction(const ExportFeature::Action& action) {
  if (const auto* delegate = std::get_if<ExportFeature::delegate>(&action)) {
    (void)delegate;
    // The message's content isn't read: a delegate message of the export feature itself leads to
    // the export settings whatever it holds.
    return sendDelegate({ProjectFeature::Delegate::didRequestOpenExportSettings{}});
  }
  const auto* sessions = std::get_if<ExportFeature::sessions>(&action);
  if (!sessions) return {};
  // From here the action is unwrapped to the one session it concerns. Actions of a session that
  // are not delegate messages stop at the test below.
  const auto& element = std::get<ExportSessionsFeature::sessions>(sessions->action).element;
  const auto* delegate = std::get_if<ExportSessionFeature::delegate>(&element.action);
  if (!delegate) return {};
  // A completion that counts 0 photos shows no toast; from 1 on, the toast carries the count. It
  // is sent directly during the reduce, and no effect follows.
  if (const auto* done = std::get_if<ExportSessionFeature::Delegate::didComplete>(&delegate->message.value))
    if (done->count >= 1) dependency<ToastClient>().send(ToastEvent::exportCompleted(done->count));
  return {};
}

// Turns requests from outside into the same importing and dialog actions the window's children
// use, so both follow one path from there.
Effect<Action> externalRequest(const ProjectFeature::External& request) {
  using E = ProjectFeature::External;
  // Files handed in from outside have no drop target, so they are added to the project and not to
  // a group.
  if (const auto* files = std::get_if<E::importFiles>(&request.value))
    return send(toDialog(ImportDialogFeature::requestImport{files->request, CreateImportOption::addToProject()}));
  if (const auto* close = std::get_if<E::closeTransferWatch>(&request.value))
    return send(toImporting(ImportingFeature::closeTransferWatch{close->request}));
  if (const auto* looks = std::get_if<E::importLooks>(&request.value))
    return send(toDialog(ImportDialogFeature::importLookFiles{looks->urls}));
  // The fourth and last kind of request. std::get throws on a mismatch, so a kind added to
  // External must be tested before this line.
  const auto& fail = std::get<E::failTransferCopy>(request.value);
  return send(toImporting(ImportingFeature::failTransferCopy{fail.runId, fail.message}));
}

// --- Actions that reach into the children, built where they are complete

Effect<Action> importDroppedFiles(const std::vector<URL>& urls, const URLDropAction& drop) {
  // Shared by the primary area and the sidebar: the URLs become a drag-and-drop request, and
  // importOption turns the drop's target into the dialog's option.
  return send(toDialog(
      ImportDialogFeature::requestImport{ImportRequest(FilesDragAndDropImportRequest{urls, std::nullopt}), importOption(drop)}));
}

Effect<Action> sendReImport(std::set<std::int64_t> importItemIds) {
  return send(toImporting(ImportingFeature::reImport{std::move(importItemIds)}));
}

Effect<Action> sendPrimaryPaste() { return send(ProjectFeature::primary{PrimaryFeature::pasteCommand{}}); }

// Finds which child an action belongs to and passes its delegate message to that child's router. A
// child's other actions give an empty effect here, with exports as the exception: exportAction
// looks inside them itself.
Effect<Action> childAction(State& state, const Action& action) {
  if (const auto* frame = std::get_if<ProjectFeature::appWindowFeature>(&action)) {
    // The kind of delegate message doesn't matter for the frame: whichever arrives, the working
    // set is checked for a primary photo and no effect follows.
    if (std::holds_alternative<AppWindowFeature::delegate>(*frame->action))
      WorkingSet::ensurePrimary(state.workingSet.get());
    return {};
  }
  if (const auto* exporting = std::get_if<ProjectFeature::export_>(&action)) return exportAction(*exporting->action);
  if (const auto* primary = std::get_if<ProjectFeature::primary>(&action)) {
    if (const auto* d = std::get_if<PrimaryFeature::delegate>(primary->action.get())) return primaryDelegate(state, d->message);
    return {};
  }
  if (const auto* sidebar = std::get_if<ProjectFeature::sidebar>(&action)) {
    if (const auto* d = std::get_if<SidebarFeature::delegate>(sidebar->action.get()))
      return sidebarDelegate(state, d->message);
    return {};
  }
  if (const auto* projects = std::get_if<ProjectFeature::projects>(&action)) {
    // The projects action is held directly and not boxed, so its address is taken here where the
    // other children use get().
    if (const auto* d = std::get_if<ProjectsSidebarFeature::delegate>(&projects->action)) return projectsDelegate(d->message);
    return {};
  }
  if (const auto* importing = std::get_if<ProjectFeature::importing>(&action)) {
    if (const auto* d = std::get_if<ImportingFeature::delegate>(importing->action.get()))
      return importingDelegate(state, d->message);
    return {};
  }
  if (const auto* toolbar = std::get_if<ProjectFeature::toolbarPanel>(&action)) {
    if (const auto* d = std::get_if<ToolbarPanelFeature::delegate>(toolbar->action.get()))
      return toolbarDelegate(state, d->message);
    return {};
  }
  // Actions that belong to none of these children, such as the window's own commands, pass through
  // without an effect.
  return {};
}

}  // namespace pelora::projectReduce

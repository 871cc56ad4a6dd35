// The root feature of one project window: everything the window knows
// (its children's states, the shared values every child sees, the observed
// navigation configuration and working set, the confirmation waiting for an
// answer, the files it moved to the Trash) and the vocabulary the window
// speaks.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "AppWindowFeature/AppWindow.h"
#include "AppWindowFeature/AppWindowFeatureFwd.h"
#include "CanvasColor/CanvasColor.h"
#include "Coding/Coding.h"
#include "Coding/UUID.h"
#include "Dependencies/DependenciesBox.h"
#include "ExportFeature/ExportFeatureFwd.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Binding.h"
#include "FeatureStore/Effect.h"
#include "FeatureStore/Indirect.h"
#include "FeatureStore/Presentation.h"
#include "ImportingFeature/ImportingFeatureFwd.h"
#include "ProjectDragAndDrop/DropActions.h"
#include "ProjectFeature/Primary/PrimaryFeatureFwd.h"
#include "ProjectFeature/ProjectFeatureFwd.h"
#include "ProjectFeature/ProjectKeys.h"
#include "ProjectFeature/Sidebar/ProjectsSidebarFeature.h"
#include "ProjectFeature/ToastsFeature.h"
#include "ProjectModel/Browsing/NavConfig.h"
#include "ProjectModel/Browsing/SidebarItemID.h"
#include "ProjectModel/Browsing/ViewSettings.h"
#include "ProjectModel/Tables/ImportRequest.h"
#include "ProjectModel/WorkingSet/WorkingSet.h"
#include "ProjectStorage/ProjectLayout.h"
#include "RootedPaths/RootedPaths.h"
// The undo stack has a member named `emit`, which Qt defines as a macro; the
// window's views include this header after Qt's.
#pragma push_macro("emit")
#undef emit
#include "SQLiteUndo/UndoManagingReducer.h"
#pragma pop_macro("emit")
#include "SettingsModel/BrowsingSettings.h"
#include "SharedFetch/SharedFetch.h"
#include "SharedState/Shared.h"
#include "SidebarFeature/SidebarFeatureFwd.h"
#include "ToolbarPanelFeature/ToolbarPanelFeatureFwd.h"
#include "ProjectFeature/TrashedItemLedger.h"
#include "URL/URL.h"

namespace pelora {

// The fetched fields' observations are compiled once, in WindowFetches.cpp.
extern template class SharedFetch<NavConfig>;
extern template class SharedFetch<WorkingSet::Value>;
PELORA_SHARED_EXTERN(NavConfig)
PELORA_SHARED_EXTERN(std::optional<ProjectLocation>)

// The window's view settings held in shared values by many features are
// compiled once, in the modules that own them (ProjectModel, SettingsModel,
// AppWindowFeature).
PELORA_SHARED_EXTERN(NavSession)
PELORA_SHARED_EXTERN(ZoomSettings)
PELORA_SHARED_EXTERN(CanvasColor)
PELORA_SHARED_EXTERN(PhotoGridMode)
PELORA_SHARED_EXTERN(PhotoGridColumns)
PELORA_SHARED_EXTERN(AppWindow)

// The window's name, its delegate's messages and its reduce are declared
// in ProjectFeatureFwd.h; its other nested types are defined here.

// The operation the shown alert asks to confirm.
struct ProjectFeature::PendingOperation {
  // Photos, and the import folder the removal was asked for, if any.
  struct removeFromProject {
    std::set<std::int64_t> ids;
    std::optional<RootURL> folder;
    PELORA_CASE(removeFromProject, "removeFromProject", ids, folder)
  };
  // Photos.
  struct moveToTrash {
    std::set<std::int64_t> ids;
    PELORA_UNLABELLED_CASE(moveToTrash, "moveToTrash", ids)
  };
  // The import items of the photos' images: the files to read again.
  struct reImport {
    std::set<std::int64_t> importItemIds;
    PELORA_UNLABELLED_CASE(reImport, "reImport", importItemIds)
  };
  std::variant<removeFromProject, moveToTrash, reImport> value;
  PELORA_SINGLE_VALUE(PendingOperation, value)
};

// Photos whose files went to the Trash, and photos whose files did not.
struct ProjectFeature::MoveToTrashResult {
  std::set<std::int64_t> trashed;
  std::set<std::int64_t> failed;
  // Why a file stayed, naming it ("“a.jpg” could not be moved to the Trash:
  // …"); absent when every file went.
  std::optional<std::string> failureMessage;
  PELORA_RECORD(MoveToTrashResult, trashed, failed, failureMessage)
};

struct ProjectFeature::State {
  // The identities under which the arrow keys' selection moves are
  // throttled.
  enum class KeyPressCancel { right, left };

  std::int64_t projectId = 0;
  Shared<std::optional<ProjectLocation>> openedProject{std::optional<ProjectLocation>()};
  Presentation<Alert> alert;
  std::optional<PendingOperation> pendingOperation;
  // The files this window moved to the Trash, by import item.
  TrashedItemLedger trashedItems;
  // The frame, the toolbar, the exports, the primary area, the sidebar
  // and the imports are boxed, as their actions are: their subtrees
  // compile only where they are used.
  Indirect<AppWindowFeature::State> appWindowFeature;
  Indirect<ToolbarPanelFeature::State> toolbarPanel;
  Indirect<ExportFeature::State> export_;
  Indirect<PrimaryFeature::State> primary;
  Indirect<SidebarFeature::State> sidebar;
  ProjectsSidebarFeature::State projects;
  Indirect<ImportingFeature::State> importing;
  ToastsFeature::State toasts;
  bool isDebugHUDVisible = false;
  // The dependencies in force when the window was built; later work of
  // the window runs with them.
  DependenciesBox dependencies{DependencyValues::current()};
  Shared<NavSession> navSession{NavSession()};
  Shared<AppWindow> appWindow{AppWindow::newWindow()};
  Shared<ZoomSettings> zoomSettings{ZoomSettings()};
  Shared<CanvasColor> canvasColor{CanvasColor::middleGray};
  Shared<PhotoGridColumns> gridColumns{PhotoGridColumns()};
  Shared<PhotoGridMode> gridMode{PhotoGridMode::extended};
  SharedFetch<NavConfig> navConfig{NavConfig()};
  SharedFetch<WorkingSet::Value> workingSet{WorkingSet::Value::empty};
  Shared<std::optional<TargetedDropAction>> targetedDropAction{std::optional<TargetedDropAction>()};

  // A window that observes nothing; for previews and tests.
  State();
  // The window of an opened project. `navConfig` is shown until the
  // project's stored configuration has been read; the working set is
  // empty until it has been read. Every child gets the same shared
  // values, so a write through any of them is seen by all at once.
  State(std::int64_t projectId, Shared<std::optional<ProjectLocation>> openedProject, NavConfig navConfig,
        Shared<NavSession> navSession, Shared<CanvasColor> canvasColor, Shared<PhotoGridColumns> gridColumns,
        Shared<PhotoGridMode> gridMode, Shared<ZoomSettings> zoomSettings, Shared<AppWindow> appWindow,
        Shared<std::optional<TargetedDropAction>> targetedDropAction);
  // Defined where the boxed children are complete.
  State(const State&);
  State(State&&) noexcept;
  State& operator=(const State&);
  State& operator=(State&&) noexcept;
  ~State();

  // Rebuilds the toolbar's list of exports from the export sessions:
  // sessions without photos are left out, a session without progress
  // shows 0.
  void updateToolbarExporting();
  // Rebuilds the toolbar's list of imports from the import batches, a batch
  // being added counting at least the files its scan has found so far: a
  // batch that counts no file is left out.
  void updateToolbarImporting();
  // The toolbar's edits that wait to be written (none: nothing waits).
  void updateToolbarEdits(std::optional<std::string> waiting, bool waitsForRoom);

  PELORA_STATE(State, projectId, openedProject, alert, pendingOperation, trashedItems, appWindowFeature, toolbarPanel,
                export_, primary, sidebar, projects, importing, toasts, isDebugHUDVisible, dependencies, navSession,
                appWindow, zoomSettings, canvasColor, gridColumns, gridMode, navConfig, workingSet,
                targetedDropAction)
};

// Requests from outside the window.
struct ProjectFeature::External {
  struct importFiles {
    ImportRequest request;
    PELORA_CASE(importFiles, "importFiles", request)
  };
  struct closeTransferWatch {
    CloseTransferWatchRequest request;
    PELORA_CASE(closeTransferWatch, "closeTransferWatch", request)
  };
  struct failTransferCopy {
    UUID runId;
    std::string message;
    PELORA_CASE(failTransferCopy, "failTransferCopy", runId, message)
  };
  // Look documents opened from the desktop, added to the project's looks.
  struct importLooks {
    std::vector<URL> urls;
    PELORA_CASE(importLooks, "importLooks", urls)
  };
  std::variant<importFiles, closeTransferWatch, failTransferCopy, importLooks> value;
  PELORA_SINGLE_VALUE(External, value)
};

struct ProjectFeature::alert {
  PresentationAction<AlertAction> action;
  PELORA_CASE(alert, "alert", action)
};
struct ProjectFeature::appWindowFeature {
  Indirect<AppWindowFeature::Action> action;
  PELORA_BOXED_CASE(appWindowFeature, AppWindowFeature::Action)
  PELORA_CASE(appWindowFeature, "appWindowFeature", action)
};
struct ProjectFeature::binding {
  BindingAction<State> action;
  PELORA_CASE(binding, "binding", action)
};
struct ProjectFeature::delegate {
  Delegate message;
  PELORA_CASE(delegate, "delegate", message)
};
struct ProjectFeature::export_ {
  Indirect<ExportFeature::Action> action;
  PELORA_BOXED_CASE(export_, ExportFeature::Action)
  PELORA_CASE(export_, "export", action)
};
struct ProjectFeature::keyAction {
  ProjectKeyAction action;
  PELORA_CASE(keyAction, "keyAction", action)
};
struct ProjectFeature::primary {
  Indirect<PrimaryFeature::Action> action;
  PELORA_BOXED_CASE(primary, PrimaryFeature::Action)
  PELORA_CASE(primary, "primary", action)
};
struct ProjectFeature::sidebar {
  Indirect<SidebarFeature::Action> action;
  PELORA_BOXED_CASE(sidebar, SidebarFeature::Action)
  PELORA_CASE(sidebar, "sidebar", action)
};
struct ProjectFeature::projects {
  ProjectsSidebarFeature::Action action;
  PELORA_CASE(projects, "projects", action)
};
struct ProjectFeature::importing {
  Indirect<ImportingFeature::Action> action;
  PELORA_BOXED_CASE(importing, ImportingFeature::Action)
  PELORA_CASE(importing, "importing", action)
};
struct ProjectFeature::externalActionRequested {
  External request;
  PELORA_CASE(externalActionRequested, "externalActionRequested", request)
};
struct ProjectFeature::pastedFiles {
  std::vector<URL> urls;
  URLDropAction action;
  PELORA_CASE(pastedFiles, "pastedFiles", urls, action)
};
struct ProjectFeature::toasts {
  ToastsFeature::Action action;
  PELORA_CASE(toasts, "toasts", action)
};
struct ProjectFeature::toolbarPanel {
  Indirect<ToolbarPanelFeature::Action> action;
  PELORA_BOXED_CASE(toolbarPanel, ToolbarPanelFeature::Action)
  PELORA_CASE(toolbarPanel, "toolbarPanel", action)
};
struct ProjectFeature::moveToTrashResult {
  MoveToTrashResult result;
  PELORA_UNLABELLED_CASE(moveToTrashResult, "moveToTrashResult", result)
};
// Files a move to the Trash put there, by import item; they replace
// older records of the same import items.
struct ProjectFeature::trashedItemsRecorded {
  TrashedItemLedger items;
  PELORA_UNLABELLED_CASE(trashedItemsRecorded, "trashedItemsRecorded", items)
};
// Import items whose files an undo could not put back (their place was
// taken again): their records go, so that a redo leaves alone whatever
// file now lies there.
struct ProjectFeature::trashedItemsForgotten {
  std::set<std::int64_t> importItemIds;
  PELORA_UNLABELLED_CASE(trashedItemsForgotten, "trashedItemsForgotten", importItemIds)
};
struct ProjectFeature::navConfigSidebarItemChanged {
  std::optional<SidebarItemID> sidebarItemId;
  PELORA_UNLABELLED_CASE(navConfigSidebarItemChanged, "navConfigSidebarItemChanged", sidebarItemId)
};
// The edits that wait after the database refused them changed (none waits
// when `waiting` is none).
struct ProjectFeature::editsWaitingChanged {
  std::optional<std::string> waiting;
  bool waitsForRoom = false;
  PELORA_CASE(editsWaitingChanged, "editsWaitingChanged", waiting, waitsForRoom)
};
struct ProjectFeature::undoManager {
  UndoManagingAction action;
  PELORA_CASE(undoManager, "undoManager", action)
};
#define PELORA_PROJECT_COMMAND(Name) \
  struct ProjectFeature::Name {      \
    PELORA_EMPTY_CASE(Name, #Name)   \
  };
PELORA_PROJECT_COMMAND(task)
PELORA_PROJECT_COMMAND(pasteCommand)
PELORA_PROJECT_COMMAND(reImportCommand)
PELORA_PROJECT_COMMAND(rejectCommand)
PELORA_PROJECT_COMMAND(removeCommand)
PELORA_PROJECT_COMMAND(removeFromProjectCommand)
PELORA_PROJECT_COMMAND(moveToTrashCommand)
PELORA_PROJECT_COMMAND(selectAllCommand)
PELORA_PROJECT_COMMAND(selectNoneCommand)
PELORA_PROJECT_COMMAND(selectNextCommand)
PELORA_PROJECT_COMMAND(selectPreviousCommand)
PELORA_PROJECT_COMMAND(toggleDebugHUDCommand)
#undef PELORA_PROJECT_COMMAND

struct ProjectFeature::Action
    : std::variant<alert, appWindowFeature, binding, delegate, export_, keyAction, primary, sidebar, projects, importing,
                   externalActionRequested, pastedFiles, toasts, toolbarPanel, moveToTrashResult, trashedItemsRecorded,
                   trashedItemsForgotten, navConfigSidebarItemChanged, editsWaitingChanged, undoManager, task, pasteCommand,
                   reImportCommand, rejectCommand, removeCommand, removeFromProjectCommand, moveToTrashCommand,
                   selectAllCommand, selectNoneCommand, selectNextCommand, selectPreviousCommand,
                   toggleDebugHUDCommand> {
  PELORA_ACTION(Action)
};

// The names of the undo steps the window itself writes.
namespace undoStepNames {
inline constexpr const char* selectAll = "Select All";
inline constexpr const char* deselectAll = "Deselect All";
inline constexpr const char* selectNext = "Select Next";
inline constexpr const char* selectPrevious = "Select Previous";
inline constexpr const char* removeFromProject = "Remove from Project";
inline constexpr const char* moveFileToTrash = "Move File to Trash";
inline constexpr const char* moveFilesToTrash = "Move Files to Trash";
}  // namespace undoStepNames

// What a mapped key press does in a project window: one action sent back
// to it; the stage's arrow keys at most once per 50 ms per direction,
// keeping the newest press. (The effect of a fixed key action, found by its
// argument's type.)
Effect<ProjectFeature::Action> effect(FixedKeyAction key);

PELORA_ENUM_TEXTS(ProjectFeature::State::KeyPressCancel, {right, "right"}, {left, "left"})

}  // namespace pelora

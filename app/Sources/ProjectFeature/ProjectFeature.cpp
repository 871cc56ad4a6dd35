/*
 * Builds the state of a project window and keeps the toolbar's summaries in step with the work
 * they describe. The constructor first takes over the shared values and sets up the two database
 * observations, then hands the children the same values, some as writable and some as read-only
 * views. The toolbar does not observe exports, imports or waiting edits through this code: its
 * lists are copies, current only after the matching update method has run. The code that needs the
 * boxed children as complete types is gathered at the end, with the way from a window's store to
 * its primary area's store.
 */
#include "ProjectFeature/ProjectFeature.h"

#include <utility>

#include "AppWindowFeature/AppWindowFeature.h"
#include "Database/DefaultDatabase.h"
#include "ExportFeature/ExportFeature.h"
#include "FeatureStore/IndirectScope.h"
#include "ImportingFeature/ImportDialogFeature/ImportDialogFeature.h"
#include "ImportingFeature/ImportingFeature.h"
#include "ProjectFeature/Primary/PrimaryFeature.h"
#include "ProjectFeature/WindowPrimaryStore.h"
#include "ProjectModel/Project.h"
#include "SidebarFeature/SidebarFeature.h"
#include "ToolbarPanelFeature/ToolbarPanelFeature.h"

namespace pelora {

namespace {

// The stored navigation configuration of the project (the database holds
// one project row); the defaults when the row is missing.
NavConfig fetchNavConfig(Connection& connection) {
  // The fallback is a fresh NavConfig, not the configuration given to the constructor; that one
  // serves only until the first read.
  return NavConfig::projectQuery().fetchOne(connection).value_or(NavConfig());
}

}  // namespace

// The parameters share their names with the members and are moved from in the initialiser list.
// The body must therefore write `this->` for them: a bare `navSession` there would name the
// emptied parameter.
ProjectFeature::State::State(std::int64_t projectId, Shared<std::optional<ProjectLocation>> openedProject,
                             NavConfig navConfig, Shared<NavSession> navSession, Shared<CanvasColor> canvasColor,
                             Shared<PhotoGridColumns> gridColumns, Shared<PhotoGridMode> gridMode,
                             Shared<ZoomSettings> zoomSettings, Shared<AppWindow> appWindow,
                             Shared<std::optional<TargetedDropAction>> targetedDropAction)
    : projectId(projectId),
      openedProject(std::move(openedProject)),
      dependencies{DependencyValues::current()},
      navSession(std::move(navSession)),
      appWindow(std::move(appWindow)),
      zoomSettings(std::move(zoomSettings)),
      canvasColor(std::move(canvasColor)),
      gridColumns(std::move(gridColumns)),
      gridMode(std::move(gridMode)),
      navConfig(std::move(navConfig), FetchRequest<NavConfig>(fetchNavConfig), dependency<DefaultDatabaseKey>()),
      workingSet(WorkingSet::Value::empty, FetchRequest<WorkingSet::Value>(WorkingSet{}),
                 dependency<DefaultDatabaseKey>()),
      targetedDropAction(std::move(targetedDropAction)) {
  SharedReader<std::optional<ProjectLocation>> openedProjectView = this->openedProject.reader();
  // A derived view of the session: it yields the scope the current session implies, and the export
  // feature reads it without seeing the session.
  SharedReader<WorkingSetScope> scope =
      this->navSession.map([](const NavSession& session) { return session.workingSetScope(); });

  appWindowFeature = AppWindowFeature::State{projectId, this->appWindow, this->navSession, this->canvasColor.reader()};
  // The toolbar can read the session and the working set but not write them, so its mode choice
  // arrives as a delegate message. Canvas colour, grid columns and zoom are passed writable.
  toolbarPanel = ToolbarPanelFeature::State(projectId, this->navSession.reader(), workingSet.reader(),
                                            this->canvasColor, this->gridColumns, this->zoomSettings,
                                            this->appWindow.field(&AppWindow::isFullScreen).reader(), {}, {});
  export_ = ExportFeature::State(projectId, openedProjectView, scope);
  // Must be built before the primary area, which takes a view of this dialog's sources a few lines
  // below.
  importing = ImportingFeature::State(projectId);
  // The current and next item boxes are the window's; the primary area
  // shares them with its displays.
  primary = PrimaryFeature::State(
      projectId, openedProjectView, this->appWindow, this->navSession, this->navConfig.reader(), this->zoomSettings,
      this->canvasColor, this->gridColumns, this->gridMode, Shared<std::optional<std::int64_t>>(std::nullopt),
      Shared<std::optional<ResolvedPhoto>>(std::nullopt), this->targetedDropAction,
      importing->dialog->sources.reader().map(&catalogPickerSources));
  sidebar = SidebarFeature::State(projectId, this->navSession, this->appWindow, this->targetedDropAction);
  projects = ProjectsSidebarFeature::State(projectId, openedProjectView);
}

void ProjectFeature::State::updateToolbarExporting() {
  std::vector<ExportingInfo::Session> sessions;
  for (const auto& session : export_->sessions.sessions) {
    // A session without items would show as an export of 0 photos. One with 12 items and no
    // progress yet is listed with progress 0.0 and total 12.
    if (session.batch.items.empty()) continue;
    sessions.push_back({session.id, session.progress.value_or(0.0),
                        static_cast<std::int64_t>(session.batch.items.size())});
  }
  // The list is replaced as a whole, so a session that has ended drops out without separate
  // removal.
  toolbarPanel->exporting.sessions = std::move(sessions);
}

void ProjectFeature::State::updateToolbarImporting() {
  std::vector<ImportingInfo::Session> sessions;
  const auto& found = importing->processor.foundFiles;
  for (const auto& row : importing->processor.rows.get()) {
    // A batch absent from the map has no scan count, and 0 is passed for it; its total then rests
    // on what the row itself counts.
    const auto foundFiles = found.find(row.id);
    std::int64_t total = row.totalItemsCount(foundFiles == found.end() ? 0 : foundFiles->second);
    // A batch that waits after a refusal is shown with its reason, also
    // before its files were counted.
    auto waitingReason = importing->processor.waitingReason(row);
    // Only a batch with neither files nor a waiting reason is skipped.
    if (total < 1 && !waitingReason) continue;
    // A waiting batch can get here with a total of 0, so the division is guarded. With 3 of 12
    // items finished the progress is 0.25.
    const double progress =
        total < 1 ? 0.0 : static_cast<double>(row.finishedItemsCount()) / static_cast<double>(total);
    // Worked out before the next line moves the reason into the session; afterwards the text could
    // no longer be examined.
    const bool forRoom = waitingReason && isFullDiskReason(*waitingReason);
    sessions.push_back({row.id, progress, total, std::move(waitingReason), forRoom});
  }
  toolbarPanel->importing.sessions = std::move(sessions);
}

// Both values are replaced together, so an absent `waiting` clears an earlier text.
void ProjectFeature::State::updateToolbarEdits(std::optional<std::string> waiting, bool waitsForRoom) {
  toolbarPanel->edits = EditsInfo{std::move(waiting), waitsForRoom};
}


ProjectFeature::State::State() = default;
ProjectFeature::State::State(const State&) = default;
ProjectFeature::State::State(State&&) noexcept = default;
ProjectFeature::State& ProjectFeature::State::operator=(const State&) = default;
ProjectFeature::State& ProjectFeature::State::operator=(State&&) noexcept = default;
ProjectFeature::State::~State() = default;
// One definition for each child whose action the header holds boxed. The header sees these
// features only through their forward headers, so a newly boxed child needs its line here, beside
// the full includes.
PELORA_BOXED_CASE_DEFINITION(ProjectFeature, appWindowFeature)
PELORA_BOXED_CASE_DEFINITION(ProjectFeature, export_)
PELORA_BOXED_CASE_DEFINITION(ProjectFeature, importing)
PELORA_BOXED_CASE_DEFINITION(ProjectFeature, primary)
PELORA_BOXED_CASE_DEFINITION(ProjectFeature, sidebar)
PELORA_BOXED_CASE_DEFINITION(ProjectFeature, toolbarPanel)

std::optional<StoreView<PrimaryFeature::State, PrimaryFeature::Action>> primaryStoreOf(
    const std::optional<StoreView<ProjectFeature::State, ProjectFeature::Action>>& window) {
  // Without a window there is no primary store either. Otherwise the store is narrowed to the
  // boxed primary state, and actions sent to it are wrapped as the window's `primary` action.
  if (!window) return std::nullopt;
  return scopeIndirect(*window, &ProjectFeature::State::primary, &ProjectFeature::primary::action);
}

}  // namespace pelora

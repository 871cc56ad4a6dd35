/*
 * Derives what the toolbar panel shows and answers its actions. The state holds readers and
 * writable handles on values shared with other features, plus three observed database counts;
 * status(), panelContext() and the shows… methods work their answers out from these at each call
 * and store nothing. In reduce an action either writes one shared value and ends, or goes to the
 * parent as a delegate action. Exports, imports and refused edits are passed through to the status
 * as the parent last left them.
 */
#include "ToolbarPanelFeature/ToolbarPanelFeature.h"

#include <algorithm>
#include <numeric>

#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "Dependencies/Dependencies.h"
#include "ProjectModel/DataMigrations/DataMigrations.h"

namespace pelora {

namespace {

// A template because the export and import sessions are unrelated types that share member names.
// The mean is not weighted by size: one session at 0.2 with 1000 photos and one at 0.8 with 10
// give 0.5.
template <class Sessions>
double meanProgress(const Sessions& sessions) {
  // Without this, an empty list would divide zero by zero and yield NaN.
  if (sessions.empty()) return 0;
  double sum = 0;
  for (const auto& session : sessions) sum += session.progress;
  return sum / static_cast<double>(sessions.size());
}

template <class Sessions>
std::int64_t totalCount(const Sessions& sessions) {
  std::int64_t sum = 0;
  for (const auto& session : sessions) sum += session.totalCount;
  return sum;
}

// Zero-based position of the first match, found by a linear search: in {7, 9, 12} the id 12 gives
// 2. An absent id and an id that is not in the list both give nullopt, so callers cannot tell the
// two apart.
std::optional<std::int64_t> positionOf(const WorkingSetIds& ids, const std::optional<std::int64_t>& id) {
  if (!id) return std::nullopt;
  const auto found = std::find(ids.begin(), ids.end(), *id);
  if (found == ids.end()) return std::nullopt;
  return static_cast<std::int64_t>(found - ids.begin());
}

}  // namespace

double ExportingInfo::overallProgress() const { return meanProgress(sessions); }
std::int64_t ExportingInfo::overallCount() const { return totalCount(sessions); }
double ImportingInfo::overallProgress() const { return meanProgress(sessions); }
std::int64_t ImportingInfo::overallCount() const { return totalCount(sessions); }
// all_of is true for an empty range, so the emptiness test keeps a panel without imports from
// counting as waiting. A single session without a reason makes the whole false.
bool ImportingInfo::isWaiting() const {
  return !sessions.empty() && std::all_of(sessions.begin(), sessions.end(), [](const Session& session) {
           return session.waitingReason.has_value();
         });
}

ToolbarPanelFeature::ProjectItemCount::Value ToolbarPanelFeature::ProjectItemCount::fetch(
    Connection& connection) const {
  return connection.fetchOne<std::int64_t>("SELECT count(*) FROM \"projectItems\" WHERE \"projectId\" = ?", projectId)
      .value_or(0);
}

// The parameters share the members' names, and inside the initialisers the plain name means the
// parameter, which is moved from once its member is built. The audition is not passed in: it comes
// from sharedAudition(). The edits keep their default until the parent sets them. The counts begin
// at zero or empty, and each takes the database from the dependency in effect during this
// construction.
ToolbarPanelFeature::State::State(std::int64_t projectId, SharedReader<NavSession> navSession,
                                  SharedReader<WorkingSet::Value> workingSet, Shared<CanvasColor> canvasColor,
                                  Shared<PhotoGridColumns> gridColumns, Shared<ZoomSettings> zoomSettings,
                                  SharedReader<bool> isFullScreen, ExportingInfo exporting, ImportingInfo importing)
    : projectId(projectId),
      navSession(std::move(navSession)),
      workingSet(std::move(workingSet)),
      canvasColor(std::move(canvasColor)),
      gridColumns(std::move(gridColumns)),
      zoomSettings(std::move(zoomSettings)),
      isFullScreen(std::move(isFullScreen)),
      audition(sharedAudition()),
      projectItemsCount(std::int64_t{0}, FetchRequest<std::int64_t>(ProjectItemCount{projectId}),
                        dependency<DefaultDatabaseKey>()),
      pendingMigrationCount(std::int64_t{0}, FetchRequest<std::int64_t>(PendingDataMigrationsCount{}),
                            dependency<DefaultDatabaseKey>()),
      unavailableCounts(UnavailableImportItemCounts::Value{},
                        FetchRequest<UnavailableImportItemCounts::Value>(UnavailableImportItemCounts{}),
                        dependency<DefaultDatabaseKey>()),
      exporting(std::move(exporting)),
      importing(std::move(importing)) {}

// Each shared value is read once into a local, so fields derived from the same value agree with
// each other even if it is written meanwhile.
ToolbarPanelStatus ToolbarPanelFeature::State::status() const {
  const NavSession session = navSession.get();
  const WorkingSet::Value set = workingSet.get();
  const UnavailableImportItemCounts::Value unavailable = unavailableCounts.get();
  ToolbarPanelStatus status;
  // Filled by position, and all four fields have the same integer type: a changed field order in
  // ProjectInfo would compile and show the counts under the wrong names.
  status.project = ProjectInfo{projectItemsCount.get(), pendingMigrationCount.get(), unavailable.volumeOffline,
                               unavailable.fileMissing};
  status.exporting = exporting;
  status.importing = importing;
  status.edits = edits;
  // Both positions and both counts come from the one copy of the working set. With all ids {4, 7,
  // 9}, selected {7, 9} and primary 9, the selection index is 1 of 2 and the total index 2 of 3.
  status.selection = SelectionInfo{session.mode() != ProjectMode::grid, positionOf(set.selectedIds, set.primaryId),
                                   static_cast<std::int64_t>(set.selectedIds.size()),
                                   positionOf(set.allIds, set.primaryId), static_cast<std::int64_t>(set.allIds.size())};
  return status;
}

ToolbarPanelContext ToolbarPanelFeature::State::panelContext() const {
  // Tested first, because full screen overrides every mode.
  if (isFullScreen.get()) return ToolbarPanelContext::toolbar;
  const NavSession session = navSession.get();
  // The previous mode matters in crop alone: crop opened from develop keeps the canvas styles,
  // while crop opened from the grid or single gives toolbar.
  const bool overCanvas = session.mode() == ProjectMode::develop ||
                          (session.mode() == ProjectMode::crop && session.previousModeForCrop() == ProjectMode::develop);
  return overCanvas ? ToolbarPanelContext::canvas : ToolbarPanelContext::toolbar;
}

// Crop gets neither these controls nor the grid's.
bool ToolbarPanelFeature::State::showsZoomControls() const {
  const ProjectMode mode = navSession.get().mode();
  return mode == ProjectMode::develop || mode == ProjectMode::single;
}

bool ToolbarPanelFeature::State::showsGridControls() const { return navSession.get().mode() == ProjectMode::grid; }

// The lambda returns the range by value, so no reference to the shared columns outlives the read.
PhotoGridColumnRange ToolbarPanelFeature::State::gridColumnsRange() const {
  return gridColumns.read([](const PhotoGridColumns& columns) { return columns.range(); });
}

// One generic lambda handles all alternatives, and its if constexpr chain picks the branch at
// compile time. Branches that write shared state return no effect; those that need the parent
// return a delegate action through tell.
Effect<ToolbarPanelFeature::Action> ToolbarPanelFeature::reduce(State& state, const Action& action) const {
  // The parameter is Delegate's own variant, so any of its messages converts to it at the call.
  // The message is then wrapped twice, in Delegate and in the delegate action, before it is sent.
  auto tell = [](decltype(Delegate::value) message) { return Effect<Action>::send(delegate{Delegate{std::move(message)}}); };
  return std::visit(
      [&](const auto& a) -> Effect<Action> {
        using A = std::decay_t<decltype(a)>;
        // Messages sent by tell arrive here as actions too. They are meant for the parent, and
        // answering one with another send would loop.
        if constexpr (std::is_same_v<A, delegate>) {
          return Effect<Action>::none();
        } else if constexpr (std::is_same_v<A, modeButtonTapped>) {
          // The current mode's button is forwarded too: the parent decides.
          return tell(Delegate::didSelectMode{a.mode});
        } else if constexpr (std::is_same_v<A, cancelExportButtonTapped>) {
          return tell(Delegate::didCancelExport{a.sessionId});
        } else if constexpr (std::is_same_v<A, cancelImportButtonTapped>) {
          return tell(Delegate::didCancelImport{a.importId});
        } else if constexpr (std::is_same_v<A, retryImportButtonTapped>) {
          return tell(Delegate::didRetryImport{a.importId});
        } else if constexpr (std::is_same_v<A, canvasColorChanged>) {
          state.canvasColor.set(a.color);
          return Effect<Action>::none();
        } else if constexpr (std::is_same_v<A, gridColumnsChanged>) {
          // Clamped by the column-range rule, which never offers an empty
          // range whatever bound the grid has written.
          state.gridColumns.withLock([&](PhotoGridColumns& columns) { columns.setCount(a.count); });
          return Effect<Action>::none();
        } else if constexpr (std::is_same_v<A, zoomSettingsChanged>) {
          // The grid shows no single photo: its zoom is left as it is.
          if (state.navSession.get().mode() == ProjectMode::grid) return Effect<Action>::none();
          state.zoomSettings.set(a.zoom);
          return Effect<Action>::none();
        } else {
          // A new alternative in Action that has no branch above stops the build here instead of
          // silently clearing the audition.
          static_assert(std::is_same_v<A, clearAuditioningButtonTapped>);
          // The audition is shared between windows, so this ends it in all of them.
          state.audition.set(std::nullopt);
          return Effect<Action>::none();
        }
      },
      action);
}

ToolbarPanelFeature::State::State() = default;
ToolbarPanelFeature::State::State(const State&) = default;
ToolbarPanelFeature::State::State(State&&) noexcept = default;
ToolbarPanelFeature::State& ToolbarPanelFeature::State::operator=(const State&) = default;
ToolbarPanelFeature::State& ToolbarPanelFeature::State::operator=(State&&) noexcept = default;
ToolbarPanelFeature::State::~State() = default;

PELORA_ACTION_DEFINITION(ToolbarPanelFeature)
PELORA_STATE_DEFINITION(ToolbarPanelFeature)
PELORA_BOXED_FEATURE_DEFINITION(ToolbarPanelFeature)

}  // namespace pelora

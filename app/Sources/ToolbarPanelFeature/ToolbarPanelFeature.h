// The toolbar of a project window: the mode buttons, the display controls
// and the status panel with the progress of running exports and imports.
//
// The feature writes the window's shared display values (surround colour,
// grid columns, zoom, audition), asks its parent by delegate to change the
// mode or cancel an export or an import, and derives what the toolbar shows.
// It reads the project database only through three observed counts.
#pragma once

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

#include "AuditionModel/Audition.h"
#include "CanvasColor/CanvasColor.h"
#include "Coding/Coding.h"
#include "Coding/UUID.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "ToolbarPanelFeature/ToolbarPanelFeatureFwd.h"
#include "ProjectModel/Browsing/ViewSettings.h"
#include "ProjectModel/ImportAvailability.h"
#include "ProjectModel/WorkingSet/WorkingSet.h"
#include "SettingsModel/BrowsingSettings.h"
#include "SharedFetch/SharedFetch.h"
#include "SharedState/Shared.h"
#include "ToolbarPanelFeature/ToolbarPanelStatus.h"

namespace pelora {

// The window's view settings held in shared values by many features are
// compiled once, in the modules that own them (ProjectModel, SettingsModel,
// AppWindowFeature).
PELORA_SHARED_EXTERN(NavSession)
PELORA_SHARED_EXTERN(ZoomSettings)
PELORA_SHARED_EXTERN(CanvasColor)
PELORA_SHARED_EXTERN(PhotoGridColumns)

class Connection;

// Where the toolbar panel is drawn: in the window's toolbar, or over the
// canvas (the surround behind the photo), whose colour its styles then
// follow.
enum class ToolbarPanelContext { toolbar, canvas };
PELORA_ENUM_TEXTS(ToolbarPanelContext, {toolbar, "toolbar"}, {canvas, "canvas"})
inline constexpr std::array<ToolbarPanelContext, 2> kAllToolbarPanelContexts = {ToolbarPanelContext::toolbar,
                                                                                ToolbarPanelContext::canvas};

// The number of rows of the project, rejected photos included (the primary
// area's own count leaves those out); 0 when the count yields no row.
struct ToolbarPanelFeature::ProjectItemCount {
  using Value = std::int64_t;
  std::int64_t projectId = 0;
  Value fetch(Connection& connection) const;
  bool operator==(const ProjectItemCount&) const = default;
};

struct ToolbarPanelFeature::State {
  std::int64_t projectId = 0;
  SharedReader<NavSession> navSession = SharedReader<NavSession>::constant(NavSession());
  SharedReader<WorkingSet::Value> workingSet = SharedReader<WorkingSet::Value>::constant(WorkingSet::Value::empty);
  Shared<CanvasColor> canvasColor{CanvasColor::middleGray};
  Shared<PhotoGridColumns> gridColumns{PhotoGridColumns()};
  Shared<ZoomSettings> zoomSettings{ZoomSettings()};
  SharedReader<bool> isFullScreen = SharedReader<bool>::constant(false);
  // The before-edits audition, the same in every window.
  Shared<std::optional<Audition>> audition = sharedAudition();
  SharedFetch<std::int64_t> projectItemsCount{std::int64_t{0}};
  SharedFetch<std::int64_t> pendingMigrationCount{std::int64_t{0}};
  SharedFetch<UnavailableImportItemCounts::Value> unavailableCounts{UnavailableImportItemCounts::Value{}};
  // Kept current by the parent from its export sessions and import batches.
  ExportingInfo exporting;
  ImportingInfo importing;
  // Kept current by the parent from the undo engine's refused edits.
  EditsInfo edits;

  // A state that counts nothing (no database); for previews and parents
  // built in pieces.
  State();
  // Starts the three counts on the `defaultDatabase` dependency in effect.
  State(std::int64_t projectId, SharedReader<NavSession> navSession, SharedReader<WorkingSet::Value> workingSet,
        Shared<CanvasColor> canvasColor, Shared<PhotoGridColumns> gridColumns, Shared<ZoomSettings> zoomSettings,
        SharedReader<bool> isFullScreen, ExportingInfo exporting = {}, ImportingInfo importing = {});
  // Made, copied, moved and destroyed in ToolbarPanelFeature.cpp: the shared
  // readers and fetches compile there only, not in the window's units.
  State(const State&);
  State(State&&) noexcept;
  State& operator=(const State&);
  State& operator=(State&&) noexcept;
  ~State();

  // What the status panel shows.
  ToolbarPanelStatus status() const;
  // `canvas` in develop, or in crop opened over develop, unless the window
  // is in full screen; `toolbar` otherwise.
  ToolbarPanelContext panelContext() const;
  // Zoom controls in develop and single; grid controls in the grid.
  bool showsZoomControls() const;
  bool showsGridControls() const;
  // The column counts the grid picker offers (and the reducer clamps to).
  PhotoGridColumnRange gridColumnsRange() const;

  PELORA_STATE(State, projectId, navSession, workingSet, canvasColor, gridColumns, zoomSettings, isFullScreen,
                audition, projectItemsCount, pendingMigrationCount, unavailableCounts, exporting, importing, edits)
};

struct ToolbarPanelFeature::Delegate {
  struct didCancelExport {
    UUID sessionId;
    PELORA_UNLABELLED_CASE(didCancelExport, "didCancelExport", sessionId)
  };
  struct didCancelImport {
    std::int64_t importId = 0;
    PELORA_UNLABELLED_CASE(didCancelImport, "didCancelImport", importId)
  };
  struct didRetryImport {
    std::int64_t importId = 0;
    PELORA_UNLABELLED_CASE(didRetryImport, "didRetryImport", importId)
  };
  struct didSelectMode {
    ProjectMode mode = ProjectMode::grid;
    PELORA_UNLABELLED_CASE(didSelectMode, "didSelectMode", mode)
  };
  std::variant<didCancelExport, didCancelImport, didRetryImport, didSelectMode> value;
  PELORA_SINGLE_VALUE(Delegate, value)
};

struct ToolbarPanelFeature::delegate {
  Delegate message;
  PELORA_CASE(delegate, "delegate", message)
};

struct ToolbarPanelFeature::modeButtonTapped {
  ProjectMode mode = ProjectMode::grid;
  PELORA_UNLABELLED_CASE(modeButtonTapped, "modeButtonTapped", mode)
};

struct ToolbarPanelFeature::cancelExportButtonTapped {
  UUID sessionId;
  PELORA_UNLABELLED_CASE(cancelExportButtonTapped, "cancelExportButtonTapped", sessionId)
};

struct ToolbarPanelFeature::cancelImportButtonTapped {
  std::int64_t importId = 0;
  PELORA_UNLABELLED_CASE(cancelImportButtonTapped, "cancelImportButtonTapped", importId)
};

// The photographer asked to try an import that waits after the system's
// refusal again now.
struct ToolbarPanelFeature::retryImportButtonTapped {
  std::int64_t importId = 0;
  PELORA_UNLABELLED_CASE(retryImportButtonTapped, "retryImportButtonTapped", importId)
};

struct ToolbarPanelFeature::canvasColorChanged {
  CanvasColor color = CanvasColor::middleGray;
  PELORA_UNLABELLED_CASE(canvasColorChanged, "canvasColorChanged", color)
};

struct ToolbarPanelFeature::gridColumnsChanged {
  std::int64_t count = 0;
  PELORA_UNLABELLED_CASE(gridColumnsChanged, "gridColumnsChanged", count)
};

struct ToolbarPanelFeature::zoomSettingsChanged {
  ZoomSettings zoom;
  PELORA_UNLABELLED_CASE(zoomSettingsChanged, "zoomSettingsChanged", zoom)
};

struct ToolbarPanelFeature::clearAuditioningButtonTapped {
  PELORA_EMPTY_CASE(clearAuditioningButtonTapped, "clearAuditioningButtonTapped")
};

struct ToolbarPanelFeature::Action : std::variant<delegate, modeButtonTapped, cancelExportButtonTapped, cancelImportButtonTapped,
                            retryImportButtonTapped, canvasColorChanged, gridColumnsChanged, zoomSettingsChanged,
                            clearAuditioningButtonTapped> {
  PELORA_ACTION(Action)
};

}  // namespace pelora

template <>
struct std::hash<pelora::ToolbarPanelFeature::ProjectItemCount> {
  std::size_t operator()(const pelora::ToolbarPanelFeature::ProjectItemCount& request) const noexcept {
    return std::hash<std::int64_t>()(request.projectId);
  }
};

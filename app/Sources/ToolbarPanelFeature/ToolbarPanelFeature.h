// The toolbar of a project window: the mode buttons, the display controls
// and the status panel with the progress of running exports and imports.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "AuditionModel/Audition.h"
#include "CanvasColor/CanvasColor.h"
#include "Coding/Coding.h"
#include "Coding/UUID.h"
#include "FeatureStore/Effect.h"
#include "ProjectModel/Browsing/ViewSettings.h"
#include "ProjectModel/WorkingSet/WorkingSet.h"
#include "SettingsModel/BrowsingSettings.h"
#include "SharedState/Shared.h"

namespace pelora {

// The exports the status panel shows.
struct ExportingInfo {
  struct Session {
    UUID id;
    double progress = 0;  // fraction done
    std::int64_t totalCount = 0;
    PELORA_RECORD(Session, id, progress, totalCount)
  };
  std::vector<Session> sessions;
  PELORA_RECORD(ExportingInfo, sessions)
};

// The imports the status panel shows.
struct ImportingInfo {
  struct Session {
    std::int64_t id = 0;
    double progress = 0;  // fraction done
    std::int64_t totalCount = 0;
    PELORA_RECORD(Session, id, progress, totalCount)
  };
  std::vector<Session> sessions;
  PELORA_RECORD(ImportingInfo, sessions)
};

struct ToolbarPanelFeature {
  struct State {
    std::int64_t projectId = 0;
    SharedReader<NavSession> navSession = SharedReader<NavSession>::constant(NavSession());
    SharedReader<WorkingSet::Value> workingSet = SharedReader<WorkingSet::Value>::constant(WorkingSet::Value::empty);
    Shared<CanvasColor> canvasColor{CanvasColor::middleGray};
    Shared<PhotoGridColumns> gridColumns{PhotoGridColumns()};
    Shared<ZoomSettings> zoomSettings{ZoomSettings()};
    SharedReader<bool> isFullScreen = SharedReader<bool>::constant(false);
    // The before-edits audition, the same in every window.
    Shared<std::optional<Audition>> audition = sharedAudition();
    ExportingInfo exporting;
    ImportingInfo importing;

    State() = default;
    State(std::int64_t projectId, SharedReader<NavSession> navSession, SharedReader<WorkingSet::Value> workingSet,
          Shared<CanvasColor> canvasColor, Shared<PhotoGridColumns> gridColumns, Shared<ZoomSettings> zoomSettings,
          SharedReader<bool> isFullScreen, std::vector<ExportingInfo::Session> exports,
          std::vector<ImportingInfo::Session> imports)
        : projectId(projectId),
          navSession(std::move(navSession)),
          workingSet(std::move(workingSet)),
          canvasColor(std::move(canvasColor)),
          gridColumns(std::move(gridColumns)),
          zoomSettings(std::move(zoomSettings)),
          isFullScreen(std::move(isFullScreen)),
          exporting{std::move(exports)},
          importing{std::move(imports)} {}

    PELORA_RECORD(State, projectId, navSession, workingSet, canvasColor, gridColumns, zoomSettings, isFullScreen,
                  audition, exporting, importing)
  };

  struct Delegate {
    struct didCancelExport {
      UUID sessionId;
      PELORA_UNLABELLED_CASE(didCancelExport, "didCancelExport", sessionId)
    };
    struct didCancelImport {
      std::int64_t importId = 0;
      PELORA_UNLABELLED_CASE(didCancelImport, "didCancelImport", importId)
    };
    struct didSelectMode {
      ProjectMode mode = ProjectMode::grid;
      PELORA_UNLABELLED_CASE(didSelectMode, "didSelectMode", mode)
    };
    std::variant<didCancelExport, didCancelImport, didSelectMode> value;
    PELORA_SINGLE_VALUE(Delegate, value)
  };
  struct delegate {
    Delegate message;
    PELORA_CASE(delegate, "delegate", message)
  };
  using Action = std::variant<delegate>;

  // The toolbar's own handling is not built yet: every action is taken and
  // changes nothing.
  Effect<Action> reduce(State&, const Action&) const { return Effect<Action>::none(); }
};

}  // namespace pelora

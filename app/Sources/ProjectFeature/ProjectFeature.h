// The root feature of a project window once its project is open. It holds
// the project's identity, the shared location and view settings it gets
// from the opening feature, and the window's shared state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "AppWindowFeature/AppWindow.h"
#include "Coding/Coding.h"
#include "Coding/UUID.h"
#include "FeatureStore/Reducer.h"
#include "ProjectDragAndDrop/DropActions.h"
#include "ProjectModel/Browsing/NavConfig.h"
#include "ProjectModel/Browsing/ViewSettings.h"
#include "ProjectModel/Tables/ImportRequest.h"
#include "ProjectStorage/ProjectLayout.h"
#include "SettingsModel/BrowsingSettings.h"
#include "SharedState/Shared.h"

namespace pelora {

// A request to close the import of a watched transfer run.
struct CloseTransferWatchRequest {
  UUID runId;
  PELORA_RECORD(CloseTransferWatchRequest, runId)
};

struct ProjectFeature {
  struct State {
    std::int64_t projectId = 0;
    Shared<std::optional<ProjectLocation>> openedProject{std::optional<ProjectLocation>()};
    NavConfig navConfig;
    Shared<NavSession> navSession{NavSession()};
    Shared<CanvasColor> canvasColor{CanvasColor::darkGray};
    Shared<PhotoGridColumns> gridColumns{PhotoGridColumns()};
    Shared<PhotoGridMode> gridMode{PhotoGridMode::extended};
    Shared<ZoomSettings> zoomSettings{ZoomSettings()};
    Shared<AppWindow> appWindow{AppWindow::newWindow()};
    Shared<std::optional<TargetedDropAction>> targetedDropAction{std::optional<TargetedDropAction>()};

    State() = default;
    State(std::int64_t projectId, Shared<std::optional<ProjectLocation>> openedProject, NavConfig navConfig,
          Shared<NavSession> navSession, Shared<CanvasColor> canvasColor, Shared<PhotoGridColumns> gridColumns,
          Shared<PhotoGridMode> gridMode, Shared<ZoomSettings> zoomSettings, Shared<AppWindow> appWindow,
          Shared<std::optional<TargetedDropAction>> targetedDropAction);

    PELORA_RECORD(State, projectId, openedProject, navConfig, navSession, canvasColor, gridColumns, gridMode,
                  zoomSettings, appWindow, targetedDropAction)
  };

  // Requests from outside the window.
  struct External {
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
    std::variant<importFiles, closeTransferWatch, failTransferCopy> value;
    PELORA_SINGLE_VALUE(External, value)
  };

  // The messages of the projects sidebar that reach the window root.
  struct ProjectsSidebar {
    struct didRequestRenameProject {
      std::string name;
      PELORA_CASE(didRequestRenameProject, "didRequestRenameProject", name)
    };
    struct delegate {
      std::variant<didRequestRenameProject> message;
      PELORA_CASE(delegate, "delegate", message)
    };
    using Action = std::variant<delegate>;
  };

  // Messages to the owner; none yet.
  struct Delegate {
    PELORA_EMPTY_RECORD(Delegate)
  };

  struct externalActionRequested {
    External request;
    PELORA_CASE(externalActionRequested, "externalActionRequested", request)
  };
  struct pasteCommand {
    PELORA_EMPTY_CASE(pasteCommand, "pasteCommand")
  };
  struct delegate {
    Delegate message;
    PELORA_CASE(delegate, "delegate", message)
  };
  struct projects {
    ProjectsSidebar::Action action;
    PELORA_CASE(projects, "projects", action)
  };
  using Action = std::variant<externalActionRequested, pasteCommand, delegate, projects>;

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora

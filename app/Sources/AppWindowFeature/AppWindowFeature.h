// The window frame of a project window as a feature: the shared window
// value, the window's navigation session and the canvas colour it draws
// around photos. The frame reports entering the lightbox to its parent.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "AppWindowFeature/AppWindow.h"
#include "CanvasColor/CanvasColor.h"
#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "AppWindowFeature/AppWindowFeatureFwd.h"
#include "ProjectModel/Browsing/ViewSettings.h"
#include "SharedState/Shared.h"

namespace pelora {

// The window's view settings held in shared values by many features are
// compiled once, in the modules that own them (ProjectModel, SettingsModel,
// AppWindowFeature).
PELORA_SHARED_EXTERN(NavSession)
PELORA_SHARED_EXTERN(AppWindow)
PELORA_SHARED_EXTERN(CanvasColor)

struct AppWindowFeature::State {
  std::int64_t projectId = 0;
  Shared<AppWindow> window{AppWindow::newWindow()};
  Shared<NavSession> navSession{NavSession()};
  SharedReader<CanvasColor> canvasColor = SharedReader<CanvasColor>::constant(CanvasColor::middleGray);

  // Develop, or crop opened over develop: the side panes slide out, the
  // stage covers the window and the title bar takes the canvas colour.
  bool isInDevelopLayout() const { return navSession.get().isInDevelop(); }

  PELORA_STATE(State, projectId, window, navSession, canvasColor)
};

struct AppWindowFeature::setFocus {
  std::optional<AppWindowFocus> focus;
  PELORA_CASE(setFocus, "setFocus", focus)
};

struct AppWindowFeature::setFullScreen {
  bool isFullScreen = false;
  PELORA_CASE(setFullScreen, "setFullScreen", isFullScreen)
};

struct AppWindowFeature::setLightboxPlacement {
  LightboxState::Placement placement;
  PELORA_CASE(setLightboxPlacement, "setLightboxPlacement", placement)
};

struct AppWindowFeature::toggleSidebarButtonTapped {
  PELORA_EMPTY_CASE(toggleSidebarButtonTapped, "toggleSidebarButtonTapped")
};

struct AppWindowFeature::toggleInspectorButtonTapped {
  PELORA_EMPTY_CASE(toggleInspectorButtonTapped, "toggleInspectorButtonTapped")
};

// The window view came on screen: while it stays there, a change of the
// view mode closes a lightbox shown inside the window.
struct AppWindowFeature::task {
  PELORA_EMPTY_CASE(task, "task")
};

struct AppWindowFeature::toggleLightboxButtonTapped {
  PELORA_EMPTY_CASE(toggleLightboxButtonTapped, "toggleLightboxButtonTapped")
};

struct AppWindowFeature::Delegate {
  struct didEnterLightbox {
    PELORA_EMPTY_CASE(didEnterLightbox, "didEnterLightbox")
  };
  std::variant<didEnterLightbox> value;
  PELORA_SINGLE_VALUE(Delegate, value)
};

struct AppWindowFeature::delegate {
  Delegate message;
  PELORA_CASE(delegate, "delegate", message)
};

struct AppWindowFeature::Action : std::variant<setFocus, setFullScreen, setLightboxPlacement, toggleSidebarButtonTapped,
                            toggleInspectorButtonTapped, task, toggleLightboxButtonTapped, delegate> {
  PELORA_ACTION(Action)
};

}  // namespace pelora

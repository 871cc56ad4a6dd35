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
#include "ProjectModel/Browsing/ViewSettings.h"
#include "SharedState/Shared.h"

namespace pelora {

struct AppWindowFeature {
  struct State {
    std::int64_t projectId = 0;
    Shared<AppWindow> window{AppWindow::newWindow()};
    Shared<NavSession> navSession{NavSession()};
    SharedReader<CanvasColor> canvasColor = SharedReader<CanvasColor>::constant(CanvasColor::middleGray);

    // Develop, or crop opened over develop: the side panes slide out, the
    // stage covers the window and the title bar takes the canvas colour.
    bool isInDevelopLayout() const { return navSession.get().isInDevelop(); }

    PELORA_STATE(State, projectId, window, navSession, canvasColor)
  };

  struct setFocus {
    std::optional<AppWindowFocus> focus;
    PELORA_CASE(setFocus, "setFocus", focus)
  };
  struct setFullScreen {
    bool isFullScreen = false;
    PELORA_CASE(setFullScreen, "setFullScreen", isFullScreen)
  };
  struct setLightboxPlacement {
    LightboxState::Placement placement;
    PELORA_CASE(setLightboxPlacement, "setLightboxPlacement", placement)
  };
  struct toggleSidebarButtonTapped {
    PELORA_EMPTY_CASE(toggleSidebarButtonTapped, "toggleSidebarButtonTapped")
  };
  struct toggleInspectorButtonTapped {
    PELORA_EMPTY_CASE(toggleInspectorButtonTapped, "toggleInspectorButtonTapped")
  };
  // The window view came on screen: while it stays there, a change of the
  // view mode closes a lightbox shown inside the window.
  struct task {
    PELORA_EMPTY_CASE(task, "task")
  };
  struct toggleLightboxButtonTapped {
    PELORA_EMPTY_CASE(toggleLightboxButtonTapped, "toggleLightboxButtonTapped")
  };

  struct Delegate {
    struct didEnterLightbox {
      PELORA_EMPTY_CASE(didEnterLightbox, "didEnterLightbox")
    };
    std::variant<didEnterLightbox> value;
    PELORA_SINGLE_VALUE(Delegate, value)
  };
  struct delegate {
    Delegate message;
    PELORA_CASE(delegate, "delegate", message)
  };
  struct Action : std::variant<setFocus, setFullScreen, setLightboxPlacement, toggleSidebarButtonTapped,
                              toggleInspectorButtonTapped, task, toggleLightboxButtonTapped, delegate> {
    PELORA_ACTION(Action)
  };

  // Each change of the window value is one locked write.
  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora

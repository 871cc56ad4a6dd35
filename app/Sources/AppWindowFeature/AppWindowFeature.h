// The window frame of a project window as a feature: the shared window
// value, the window's navigation session and the canvas colour it draws
// around photos. The frame reports entering the lightbox to its parent.
#pragma once

#include <cstdint>
#include <variant>

#include "AppWindowFeature/AppWindow.h"
#include "CanvasColor/CanvasColor.h"
#include "Coding/Coding.h"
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
    PELORA_RECORD(State, projectId, window, navSession, canvasColor)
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
  using Action = std::variant<delegate>;

  // The frame's own handling is not built yet: every action is taken and
  // changes nothing.
  Effect<Action> reduce(State&, const Action&) const { return Effect<Action>::none(); }
};

}  // namespace pelora

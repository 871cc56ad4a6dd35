// The shared window state of one project window: which pane has the focus,
// the lightbox, the collapsed panes and full screen. Each project window
// holds one, shared by its features.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "Coding/Coding.h"

namespace pelora {

enum class AppWindowFocus { detail, inspector, sidebar, stage };
PELORA_ENUM_TEXTS(AppWindowFocus, {detail, "detail"}, {inspector, "inspector"}, {sidebar, "sidebar"},
                  {stage, "stage"})

struct LightboxState {
  struct Display {
    std::uint32_t number = 0;
    PELORA_CASE(Display, "display", number)
  };
  struct ProjectWindow {
    PELORA_EMPTY_CASE(ProjectWindow, "projectWindow")
  };
  struct Placement {
    std::variant<Display, ProjectWindow> value = ProjectWindow{};
    PELORA_SINGLE_VALUE(Placement, value)
  };

  bool isVisible = false;
  Placement placement;
  PELORA_RECORD(LightboxState, isVisible, placement)
};

struct AppWindow {
  std::optional<AppWindowFocus> focus;
  LightboxState lightbox;
  bool isSidebarCollapsed = false;
  bool isInspectorCollapsed = false;
  bool isFullScreen = false;

  // A new window: the sidebar has the focus, the lightbox is hidden in the
  // window, no pane is collapsed, not full screen.
  static AppWindow newWindow() { return AppWindow{.focus = AppWindowFocus::sidebar}; }

  PELORA_RECORD(AppWindow, focus, lightbox, isSidebarCollapsed, isInspectorCollapsed, isFullScreen)
};

}  // namespace pelora

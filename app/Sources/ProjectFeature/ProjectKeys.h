// The window actions that a project window's keys are mapped to.
#pragma once

#include <variant>

#include "Coding/Coding.h"

namespace pelora {

// In this order: Escape, Return, the audition hold key down and up (the key
// at the backslash position), the key left of "1", Space, the arrows while
// the stage has the focus, the arrows while the sidebar (or no pane) has it.
enum class FixedKeyAction {
  escapePressed,
  returnPressed,
  auditionHoldPressed,
  auditionHoldReleased,
  graveKeyPressed,
  spacePressed,
  primarySingleLeftArrowPressed,
  primarySingleRightArrowPressed,
  sidebarLeftArrowPressed,
  sidebarRightArrowPressed,
};
PELORA_ENUM_TEXTS(FixedKeyAction, {escapePressed, "escapePressed"}, {returnPressed, "returnPressed"},
                  {auditionHoldPressed, "auditionHoldPressed"}, {auditionHoldReleased, "auditionHoldReleased"},
                  {graveKeyPressed, "graveKeyPressed"}, {spacePressed, "spacePressed"},
                  {primarySingleLeftArrowPressed, "primarySingleLeftArrowPressed"},
                  {primarySingleRightArrowPressed, "primarySingleRightArrowPressed"},
                  {sidebarLeftArrowPressed, "sidebarLeftArrowPressed"},
                  {sidebarRightArrowPressed, "sidebarRightArrowPressed"})

struct ProjectKeyAction {
  struct fixed {
    FixedKeyAction key = FixedKeyAction::escapePressed;
    PELORA_UNLABELLED_CASE(fixed, "fixed", key)
  };
  std::variant<fixed> value;
  PELORA_SINGLE_VALUE(ProjectKeyAction, value)
};

}  // namespace pelora

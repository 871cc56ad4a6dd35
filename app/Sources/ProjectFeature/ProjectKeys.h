// The window actions that a project window's keys are mapped to, and what a
// key mapping answers. The mapping itself is in ProjectKeys/ProjectKeys.h.
#pragma once

#include <utility>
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

// What a key mapping answers for one press: send this action (the key is
// then handled), claim the key without sending anything, or leave it to the
// window (ignored).
template <class Action>
class KeyPressEffect {
 public:
  static KeyPressEffect send(Action action) { return KeyPressEffect(Sending{std::move(action)}); }
  static KeyPressEffect ignored() { return KeyPressEffect(Ignored{}); }
  static KeyPressEffect handled() { return KeyPressEffect(Handled{}); }

  // The action to send; null for `ignored` and `handled`.
  const Action* action() const {
    const auto* sending = std::get_if<Sending>(&value_);
    return sending ? &sending->action : nullptr;
  }
  bool isIgnored() const { return std::holds_alternative<Ignored>(value_); }
  bool isHandled() const { return std::holds_alternative<Handled>(value_); }

  bool operator==(const KeyPressEffect&) const = default;

 private:
  struct Sending {
    Action action;
    bool operator==(const Sending&) const = default;
  };
  struct Ignored {
    friend bool operator==(Ignored, Ignored) = default;
  };
  struct Handled {
    friend bool operator==(Handled, Handled) = default;
  };
  explicit KeyPressEffect(std::variant<Sending, Ignored, Handled> value) : value_(std::move(value)) {}
  std::variant<Sending, Ignored, Handled> value_;
};

}  // namespace pelora

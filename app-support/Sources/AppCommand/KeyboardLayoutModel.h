// The keyboard layout the user has selected, kept current for the whole
// process. Main thread only.
#pragma once

#include <functional>
#include <string_view>

#include "Concurrency/ObservationToken.h"
#include "Dependencies/Dependencies.h"
#include "ObservableValue/ObservableValue.h"
#include "XKBKeyboard/KeyboardLayout.h"

class QWidget;

namespace pelora {

// Where layouts come from. Live: on X11 the server's keymap and active group
// (through xkbcommon-x11), renewed on the server's new-keyboard and
// group-change events; elsewhere (Wayland, offscreen) the configured layout
// (`KeyboardLayout::configured()`), without change events. Test: the empty
// layout, without change events.
struct KeyboardLayoutClient {
  // The current layout; `KeyboardLayout::empty()` when there is none.
  std::function<KeyboardLayout()> current = [] { return KeyboardLayout::empty(); };
  // Calls `onChange` whenever the selected layout may have changed, until
  // the token ends.
  std::function<ObservationToken(std::function<void()>)> observeChanges = [](std::function<void()>) {
    return ObservationToken();
  };

  static constexpr std::string_view dependencyName = "keyboardLayoutClient";
  static KeyboardLayoutClient liveValue();
  static KeyboardLayoutClient testValue() { return {}; }
};

class KeyboardLayoutModel {
 public:
  // Reads the client's current layout and follows its changes.
  explicit KeyboardLayoutModel(KeyboardLayoutClient client);
  KeyboardLayoutModel(const KeyboardLayoutModel&) = delete;
  KeyboardLayoutModel& operator=(const KeyboardLayoutModel&) = delete;

  // The process's model, made on first use from the client in effect then.
  static KeyboardLayoutModel& shared();

  const KeyboardLayout& layout() const { return layout_.get(); }
  // Stores `layout`; observers hear of it only when it differs.
  void setLayout(KeyboardLayout layout) { layout_.set(std::move(layout)); }
  // Calls `onChange` after every change of layout until the token ends.
  ObservationToken observe(std::function<void()> onChange) { return layout_.observe(std::move(onChange)); }

 private:
  ObservableValue<KeyboardLayout> layout_;
  KeyboardLayoutClient client_;
  ObservationToken changes_;
};

// Keeps the `keyboardLayout` environment value of a window root current with
// `model` for as long as the widget lives.
void observeKeyboardLayout(QWidget* root, KeyboardLayoutModel& model = KeyboardLayoutModel::shared());

}  // namespace pelora

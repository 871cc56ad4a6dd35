// The key presses of a whole window, handed to one handler wherever the
// keyboard focus sits in the window, as long as no text input has it.
//
//   onGlobalKeyPress(view, [store](const GlobalKeyPress& press) {
//     return handleProjectKeyPress(press, store);
//   });
//
// Only the key window's presses count, and only while that window is the
// one showing the view: a view not on screen claims nothing. A text input
// with the focus, or an input method composing there, keeps every key.
// A press the handler reports handled goes no further: no menu shortcut,
// no widget sees it. An ignored press continues as usual. Presses and
// releases of the modifier keys alone go to the second handler, for every
// window, text inputs included. The monitor works while the view it is
// attached to lives. Logs under subsystem and category "GlobalKeyPress".
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QObject>
#include <QPointer>

#include "AppCommand/AppCommand.h"
#include "AppCommand/AppShortcut.h"

class QKeyEvent;
class QWidget;

namespace pelora {

struct GlobalKeyPress {
  enum class Phase { down, up };

  Phase phase = Phase::down;
  // The key's meaning: the named keys (Return, Tab, Space, Backspace as
  // delete, Delete as delete forward, the arrows, Escape), else the key's
  // character without modifiers; none for a key without one.
  std::optional<KeyEquivalent> key;
  // The physical key's position (see `keyCodeOfEvent`); `noKeyCode` for a
  // key that has none (Escape, the arrows, the function keys): position 0
  // is the A key, which such a key must never pass for.
  std::uint16_t keyCode = noKeyCode;
  static constexpr std::uint16_t noKeyCode = 0xFFFF;
  // Command, option, control and shift only.
  EventModifiers modifiers;
  // An automatic repeat of a held key; never for a release.
  bool isRepeat = false;

  // Both the Backspace key (the delete key of the commands' shortcuts) and
  // the Delete key.
  bool isDelete() const;
  // For logs: "down key=… keyCode=… modifiers=… repeat".
  std::string description() const;

  static GlobalKeyPress fromEvent(const QKeyEvent& event);
  bool operator==(const GlobalKeyPress&) const = default;
};

// The forward-delete key.
inline constexpr char32_t deleteForwardKey = 0xF728;

using GlobalKeyPressHandler = std::function<KeyPressResult(const GlobalKeyPress&)>;
// The modifiers now held, and whether any of them is.
using ModifiersChangedHandler = std::function<void(EventModifiers, bool)>;

// The monitor of one view: a child of that view, ending with it.
class GlobalKeyEvents final : public QObject {
 public:
  GlobalKeyEvents(QWidget* view, GlobalKeyPressHandler onKeyPress, ModifiersChangedHandler onModifiersChanged);
  ~GlobalKeyEvents() override;

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override;

 private:
  // The window that shows the view; none while the view is off screen.
  QWidget* targetWindow() const;
  // The filter: the key window's events only, when it is the view's window
  // and no text input or input-method composition has its focus.
  bool acceptsKeyEvent(QWidget* receiver) const;

  QPointer<QWidget> view_;
  GlobalKeyPressHandler onKeyPress_;
  ModifiersChangedHandler onModifiersChanged_;
  // The event last looked at and where: Qt hands an unaccepted key event
  // to each parent in turn, and each hand-over passes the filter again.
  const QEvent* seenEvent_ = nullptr;
  QPointer<QWidget> seenReceiver_;
  // The press whose shortcut check this monitor answered, and the answer:
  // the press that follows is decided by it.
  std::optional<std::pair<GlobalKeyPress, KeyPressResult>> decided_;
  // The widget holding an input method's pre-edit text, while it holds some.
  QPointer<QWidget> composing_;
};

GlobalKeyEvents* onGlobalKeyPress(QWidget* view, GlobalKeyPressHandler onKeyPress,
                                  ModifiersChangedHandler onModifiersChanged = {});

}  // namespace pelora

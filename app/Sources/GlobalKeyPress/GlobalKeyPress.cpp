#include "GlobalKeyPress/GlobalKeyPress.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QWidget>

#include "Logging/Logger.h"

namespace pelora {

namespace {

const Logger& logger() {
  static const Logger instance("GlobalKeyPress", "GlobalKeyPress");
  return instance;
}

EventModifiers modifiersOf(Qt::KeyboardModifiers qt) {
  unsigned flags = 0;
  if (qt & Qt::ControlModifier) flags |= EventModifiers::command;
  if (qt & Qt::AltModifier) flags |= EventModifiers::option;
  if (qt & Qt::MetaModifier) flags |= EventModifiers::control;
  if (qt & Qt::ShiftModifier) flags |= EventModifiers::shift;
  return EventModifiers(flags);
}

// The modifier a modifier key itself stands for; 0 for other keys and for
// the locks, which change no modifier we carry.
std::optional<unsigned> modifierOfKey(int key) {
  switch (key) {
    case Qt::Key_Control: return EventModifiers::command;
    case Qt::Key_Alt: return EventModifiers::option;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R: return EventModifiers::control;
    case Qt::Key_Shift: return EventModifiers::shift;
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock: return 0u;
    default: return std::nullopt;
  }
}

std::optional<KeyEquivalent> keyOf(const QKeyEvent& event) {
  switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return KeyEquivalent{KeyEquivalent::returnKey};
    case Qt::Key_Tab: return KeyEquivalent{KeyEquivalent::tab};
    case Qt::Key_Space: return KeyEquivalent{KeyEquivalent::space};
    case Qt::Key_Backspace: return KeyEquivalent{KeyEquivalent::deleteKey};
    case Qt::Key_Delete: return KeyEquivalent{deleteForwardKey};
    case Qt::Key_Left: return KeyEquivalent{KeyEquivalent::leftArrow};
    case Qt::Key_Right: return KeyEquivalent{KeyEquivalent::rightArrow};
    case Qt::Key_Down: return KeyEquivalent{KeyEquivalent::downArrow};
    case Qt::Key_Up: return KeyEquivalent{KeyEquivalent::upArrow};
    case Qt::Key_Escape: return KeyEquivalent{KeyEquivalent::escape};
    default: break;
  }
  // The character the key types; with Ctrl held the text is a control
  // character, so the key's own code (upper case for letters) stands in.
  const QList<uint> text = event.text().toUcs4();
  if (!text.isEmpty() && text.front() >= 0x20 && text.front() != 0x7F) return KeyEquivalent{char32_t(text.front())};
  const int key = event.key();
  if (key >= 0x20 && key < 0x01000000) {
    const char32_t c = char32_t(key);
    const QList<uint> lower = QString::fromUcs4(&c, 1).toLower().toUcs4();
    return KeyEquivalent{lower.size() == 1 ? char32_t(lower.front()) : c};
  }
  return std::nullopt;
}

// Whether the window's focus widget edits text. Qt also marks a list whose
// current item is editable as an input-method client, though it edits nothing
// until an editor opens; a widget that edits text answers with the text
// around its cursor, which those lists and canvases do not.
bool hasTextInputFocus(QWidget* window) {
  QWidget* focus = window->focusWidget();
  if (!focus || !focus->testAttribute(Qt::WA_InputMethodEnabled)) return false;
  QInputMethodQueryEvent query(Qt::ImSurroundingText);
  QCoreApplication::sendEvent(focus, &query);
  return query.value(Qt::ImSurroundingText).isValid();
}

}  // namespace

bool GlobalKeyPress::isDelete() const {
  return key && (key->character == KeyEquivalent::deleteKey || key->character == deleteForwardKey);
}

std::string GlobalKeyPress::description() const {
  std::string text = phase == Phase::down ? "down" : "up";
  text += " key=";
  if (key)
    text += QString::number(quint32(key->character), 16).prepend("U+").toStdString();
  else
    text += "none";
  text += " keyCode=" + std::to_string(keyCode);
  text += " modifiers=" + modifiers.symbols().toStdString();
  if (isRepeat) text += " repeat";
  return text;
}

GlobalKeyPress GlobalKeyPress::fromEvent(const QKeyEvent& event) {
  GlobalKeyPress press;
  press.phase = event.type() == QEvent::KeyRelease ? Phase::up : Phase::down;
  press.key = keyOf(event);
  press.keyCode = keyCodeOfEvent(event).value_or(noKeyCode);
  press.modifiers = modifiersOf(event.modifiers());
  press.isRepeat = press.phase == Phase::down && event.isAutoRepeat();
  return press;
}

GlobalKeyEvents::GlobalKeyEvents(QWidget* view, GlobalKeyPressHandler onKeyPress,
                                 ModifiersChangedHandler onModifiersChanged)
    : QObject(view), view_(view), onKeyPress_(std::move(onKeyPress)), onModifiersChanged_(std::move(onModifiersChanged)) {
  QCoreApplication::instance()->installEventFilter(this);
  logger().debug("startMonitoring %p", static_cast<void*>(this));
}

GlobalKeyEvents::~GlobalKeyEvents() {
  logger().debug("stopMonitoring %p", static_cast<void*>(this));
  if (auto* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

QWidget* GlobalKeyEvents::targetWindow() const {
  // A view off screen shows in no window yet (or no longer): it claims nothing.
  if (!view_ || !view_->isVisible()) return nullptr;
  return view_->window();
}

bool GlobalKeyEvents::acceptsKeyEvent(QWidget* receiver) const {
  QWidget* keyWindow = QApplication::activeWindow();
  if (!keyWindow || receiver->window() != keyWindow) {
    logger().info("Ignoring key event due to no key window or event window");
    return false;
  }
  // Read at each event, so that a monitor whose view is not yet placed in a
  // window never takes another window's keys.
  if (targetWindow() != keyWindow) return false;
  QWidget* focus = keyWindow->focusWidget();
  if (focus && focus == composing_) {
    logger().info("Ignoring key event due to IME composition");
    return false;
  }
  if (hasTextInputFocus(keyWindow)) {
    logger().info("Ignoring key event due to text input focus");
    return false;
  }
  return true;
}

bool GlobalKeyEvents::eventFilter(QObject* receiver, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::InputMethod) {
    // Pre-edit text pending in a widget: an input method is composing there.
    auto* widget = qobject_cast<QWidget*>(receiver);
    const bool composing = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
    if (widget && composing) {
      composing_ = widget;
    } else if (widget && widget == composing_) {
      composing_ = nullptr;
    }
    return false;
  }
  if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
  auto* widget = qobject_cast<QWidget*>(receiver);
  if (!widget || !view_) return false;
  // Handed on to a parent: the first receiver decided already.
  if (event == seenEvent_ && seenReceiver_ && widget != seenReceiver_ && widget->isAncestorOf(seenReceiver_)) {
    seenReceiver_ = widget;
    return false;
  }
  seenEvent_ = event;
  seenReceiver_ = widget;
  const auto& keyEvent = *static_cast<QKeyEvent*>(event);

  if (const auto modifier = modifierOfKey(keyEvent.key())) {
    if (type == QEvent::ShortcutOverride || !onModifiersChanged_) return false;
    // The event carries the modifiers as they were before this key moved.
    unsigned flags = modifiersOf(keyEvent.modifiers()).flags;
    flags = type == QEvent::KeyPress ? (flags | *modifier) : (flags & ~*modifier);
    onModifiersChanged_(EventModifiers(flags), flags != 0);
    return false;
  }
  if (!acceptsKeyEvent(widget)) {
    decided_.reset();
    return false;
  }

  const GlobalKeyPress press = GlobalKeyPress::fromEvent(keyEvent);
  if (type == QEvent::ShortcutOverride) {
    // Asked before the menus' shortcuts: a handled press must reach none.
    const KeyPressResult result = onKeyPress_(press);
    decided_ = std::make_pair(press, result);
    if (result != KeyPressResult::handled) return false;
    event->accept();
    return true;
  }
  if (type == QEvent::KeyPress && decided_ && decided_->first == press) {
    const KeyPressResult result = decided_->second;
    decided_.reset();
    return result == KeyPressResult::handled;
  }
  decided_.reset();
  return onKeyPress_(press) == KeyPressResult::handled;
}

GlobalKeyEvents* onGlobalKeyPress(QWidget* view, GlobalKeyPressHandler onKeyPress,
                                  ModifiersChangedHandler onModifiersChanged) {
  return new GlobalKeyEvents(view, std::move(onKeyPress), std::move(onModifiersChanged));
}

}  // namespace pelora

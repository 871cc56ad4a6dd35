/*
 * Builds tooltip texts that end in a shortcut's key and puts them on widgets. The text for a
 * character shortcut is fixed once set, but the text for a key code depends on the widget's
 * layout, so a watcher object stays with the widget and rebuilds it. `setHelp` calls
 * `removeWatcher` before it sets a new tooltip, because a watcher left in place would overwrite
 * that tooltip at the next layout change.
 */
#include "AppCommand/Help.h"

#include <QEvent>
#include <QWidget>

#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {

namespace {

const QString kSeparator = QStringLiteral(" \u2013 ");

// Renews a key-code tooltip when the widget's keyboard layout may have
// changed: a new layout in the environment, or a move in the tree. A second
// call of `setHelp` replaces the first one's watcher.
class KeyCodeHelpWatcher : public QObject {
 public:
  // The widget is the watcher's parent and deletes it, so `widget_` needs no guard.
  KeyCodeHelpWatcher(QWidget* widget, QString text, int keyCode)
      : QObject(widget), widget_(widget), text_(std::move(text)), keyCode_(keyCode) {
    setObjectName(QStringLiteral("KeyCodeHelpWatcher"));
    widget->installEventFilter(this);
    renew();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ &&
        (event->type() == QEvent::Type(keyboardLayoutChangeEvent()) || event->type() == QEvent::ParentChange))
      renew();
    // The watcher only listens: false lets the widget handle the event as usual.
    return false;
  }

  void renew() { widget_->setToolTip(helpText(text_, keyCode_, styleEnvironment(widget_).keyboardLayout)); }

 private:
  QWidget* widget_;
  QString text_;
  int keyCode_;
};

void removeWatcher(QWidget* widget) {
  for (QObject* child : widget->children())
    if (auto* watcher = dynamic_cast<KeyCodeHelpWatcher*>(child)) {
      widget->removeEventFilter(watcher);
      delete watcher;
    }
}

}  // namespace

QString helpText(const QString& text, KeyEquivalent key, EventModifiers modifiers) {
  return text + kSeparator + modifiers.symbols() + key.glyph();
}

QString helpText(const QString& text, int keyCode, const KeyboardLayout& layout) {
  const auto glyph = layout.glyph(keyCode);
  // The separator comes with the glyph, so a key without one leaves no trailing dash.
  return glyph ? text + kSeparator + QString::fromStdString(*glyph) : text;
}

QString helpText(const QString& text, const AppShortcut& shortcut, const KeyboardLayout& layout) {
  if (const auto* c = shortcut.asCharacter()) return helpText(text, c->key, c->modifiers);
  if (const auto* p = shortcut.asPositional()) return helpText(text, p->keyCode, layout);
  return text;
}

void setHelp(QWidget* widget, const QString& text, KeyEquivalent key, EventModifiers modifiers) {
  removeWatcher(widget);
  widget->setToolTip(helpText(text, key, modifiers));
}

void setHelp(QWidget* widget, const QString& text, int keyCode) {
  removeWatcher(widget);
  // The constructor sets the first tooltip itself, through `renew`.
  new KeyCodeHelpWatcher(widget, text, keyCode);
}

void setHelp(QWidget* widget, const QString& text, const AppShortcut& shortcut) {
  // The overloads called here drop the old watcher themselves; only the plain text below has to do
  // it in this function.
  if (const auto* c = shortcut.asCharacter()) return setHelp(widget, text, c->key, c->modifiers);
  if (const auto* p = shortcut.asPositional()) return setHelp(widget, text, p->keyCode);
  removeWatcher(widget);
  widget->setToolTip(text);
}

}  // namespace pelora

// Draws a shortcut as lists of actions show it: the modifier words at 80 %
// of the surrounding font, then the key text verbatim, on one shared
// baseline, 3 px apart. One line at its ideal size: it neither wraps nor
// truncates, also in a narrower parent. It draws in the surrounding font and
// primary foreground.
#pragma once

#include <QWidget>

#include "AppCommand/AppShortcut.h"

namespace pelora {

class KeyboardShortcutView : public QWidget {
 public:
  KeyboardShortcutView(QString shortcut, EventModifiers modifiers, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

  const QString& shortcut() const { return shortcut_; }
  EventModifiers modifiers() const { return modifiers_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QFont modifierFont() const;
  void updateSize();

  QString shortcut_;
  EventModifiers modifiers_;
};

}  // namespace pelora

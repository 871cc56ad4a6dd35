// Hiding a view without taking it off screen. A view at opacity 0 stays
// shown, so the work tied to its time on screen (ViewTask) goes on and it
// keeps its state, but it paints nothing and takes no mouse or keyboard
// input: clicks reach what lies beneath it and focus leaves it. Views that
// must come back as they were (a grid over an empty list, the editor of a
// mode not chosen) are hidden this way rather than with hide().
#pragma once

#include <QGraphicsOpacityEffect>
#include <QWidget>

namespace pelora {

inline void setViewOpacity(QWidget* widget, bool isOpaque) {
  if (isOpaque) {
    if (widget->graphicsEffect()) widget->setGraphicsEffect(nullptr);
  } else {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
      effect = new QGraphicsOpacityEffect(widget);
      widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(0);
  }
  widget->setAttribute(Qt::WA_TransparentForMouseEvents, !isOpaque);
  // A disabled widget takes neither focus nor keys nor its shortcuts.
  widget->setEnabled(isOpaque);
}

// Whether `widget` is hidden by `setViewOpacity`.
inline bool isViewTransparent(const QWidget* widget) {
  const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(widget->graphicsEffect());
  return effect && effect->opacity() == 0;
}

}  // namespace pelora

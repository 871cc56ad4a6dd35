/*
 * Draws a symbol as a menu button and repaints it as the pointer enters and leaves.
 */
#include "FiltersFeatureViews/MenuButton.h"

#include <QEvent>
#include <QPainter>

namespace pelora {

SymbolMenuButton::SymbolMenuButton(FilterSymbol symbol, QWidget* parent) : QToolButton(parent), symbol_(symbol) {
  setPopupMode(QToolButton::InstantPopup);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_Hover);
  // Called from the constructor, sizeHint resolves to this class's 16 by 16, whatever a subclass
  // overrides.
  setFixedSize(sizeHint());
}

bool SymbolMenuButton::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::HoverEnter: isHover_ = true; update(); break;
    case QEvent::HoverLeave: isHover_ = false; update(); break;
    default: break;
  }
  return QToolButton::event(event);
}

// The base painting is not called, so no frame or menu arrow appears.
void SymbolMenuButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setOpacity(labelOpacity());
  paintFilterSymbol(painter, symbol_, QRectF(rect()).adjusted(1, 1, -1, -1),
                    styleEnvironment(this).foreground(HierarchicalLevel::primary));
}

}  // namespace pelora

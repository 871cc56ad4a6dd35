/*
 * Measures and paints a shortcut as one line of text in two font sizes. `sizeHint` and
 * `paintEvent` add up the same parts, modifier words, gap and key text, so a change to one needs
 * the same change in the other or the text no longer fits. The minimum size is pinned to the hint
 * at construction and again when the font changes.
 */
#include "AppCommand/KeyboardShortcutView.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {

namespace {
constexpr qreal kSpacing = 3;
constexpr qreal kModifierScale = 0.8;
}  // namespace

KeyboardShortcutView::KeyboardShortcutView(QString shortcut, EventModifiers modifiers, QWidget* parent)
    : QWidget(parent), shortcut_(std::move(shortcut)), modifiers_(modifiers) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  updateSize();
}

QFont KeyboardShortcutView::modifierFont() const {
  QFont f = font();
  // A font set in pixels reports a point size of -1; 10 then stands in until the next line sets
  // the pixel size.
  f.setPointSizeF(f.pointSizeF() > 0 ? f.pointSizeF() * kModifierScale : 10 * kModifierScale);
  // Pixel sizes are whole and must be above zero: 16 px gives 12.8, rounded to 13.
  if (font().pixelSize() > 0) f.setPixelSize(std::max(1, int(std::lround(font().pixelSize() * kModifierScale))));
  return f;
}

QSize KeyboardShortcutView::sizeHint() const {
  const QFontMetricsF keyMetrics(font());
  qreal width = keyMetrics.horizontalAdvance(shortcut_);
  qreal height = keyMetrics.height();
  const QString words = modifiers_.symbols();
  if (!words.isEmpty()) {
    const QFontMetricsF modMetrics(modifierFont());
    width += modMetrics.horizontalAdvance(words) + kSpacing;
    // Both texts share the key font's baseline, so the smaller font can add height only below it.
    height = std::max(height, keyMetrics.ascent() + modMetrics.descent());
  }
  return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void KeyboardShortcutView::updateSize() {
  setMinimumSize(sizeHint());
  updateGeometry();
}

void KeyboardShortcutView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) updateSize();
  QWidget::changeEvent(event);
}

void KeyboardShortcutView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(styleEnvironment(this).foreground(HierarchicalLevel::primary));
  const QFontMetricsF keyMetrics(font());
  const qreal baseline = keyMetrics.ascent();
  qreal x = 0;
  const QString words = modifiers_.symbols();
  if (!words.isEmpty()) {
    const QFont small = modifierFont();
    painter.setFont(small);
    painter.drawText(QPointF(x, baseline), words);
    x += QFontMetricsF(small).horizontalAdvance(words) + kSpacing;
  }
  painter.setFont(font());
  painter.drawText(QPointF(x, baseline), shortcut_);
}

}  // namespace pelora

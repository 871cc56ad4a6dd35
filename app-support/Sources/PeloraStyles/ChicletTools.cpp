/*
 * Builds the rows that hold chiclet controls and paints the plates behind them. Each container
 * passes its spacing and margins to the shared row base, which lays the controls out, and its own
 * paint event fills the background before the child widgets paint on top. The container pill and
 * the box also set schemes on themselves in their constructors, whereas canvas dependent colours
 * are read at paint time. The toolbar and the mode box create their own buttons.
 */
#include "PeloraStyles/ChicletTools.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>

#include "PeloraStyles/ColorSchemes.h"
#include "PeloraStyles/Palette.h"

namespace pelora {

ChicletRow::ChicletRow(qreal spacing, QMargins margins, QWidget* parent)
    : QWidget(parent), row_(new QHBoxLayout(this)) {
  // The layout works in whole pixels, so fractions are rounded, halves away from zero: 4.5 becomes
  // 5.
  row_->setSpacing(int(std::lround(spacing)));
  row_->setContentsMargins(margins);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Adding to the layout also makes the widget a child of this row, which then deletes it along with
// itself.
void ChicletRow::addWidget(QWidget* widget) { row_->addWidget(widget, 0, Qt::AlignVCenter); }

ChicletToolsContainer::ChicletToolsContainer(QWidget* parent) : ChicletRow(5, QMargins(5, 5, 5, 5), parent) {
  setMinimumHeight(40);
  environment::setColorScheme(this, ColorScheme::light);
  environment::setPeloraEditorColorScheme(this, PeloraEditorColorScheme::light);
  // The plate and the content are one layer that casts the shadow.
  auto* shadow = new QGraphicsDropShadowEffect(this);
  // Level 0 is black, here at 10 % opacity.
  shadow->setColor(Color::white(0).withOpacity(0.1));
  shadow->setBlurRadius(5);
  shadow->setOffset(0, 5);
  // The widget takes ownership of the effect, and setting another one later would delete this one.
  setGraphicsEffect(shadow);
}

void ChicletToolsContainer::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF frame = rect();
  if (styleEnvironment(this).canvasColor == CanvasColor::white) {
    painter.fillPath(continuousRoundedRect(frame, 6), QColor(Color::gray90()));
    strokeInside(painter, frame, 6, 1, Color::white(0).withOpacity(0.08));
  } else {
    painter.fillPath(continuousRoundedRect(frame, 6), QColor(Color::gray85()));
  }
}

namespace {
QMargins sideInsets(qreal inset, int vertical) {
  const int i = int(std::lround(inset));
  return {i, vertical, i, vertical};
}
}  // namespace

ChicletToolsBox::ChicletToolsBox(ChicletToolsBoxStyle style, qreal inset, qreal spacing, QWidget* parent)
    : ChicletRow(spacing, sideInsets(inset, 2), parent), style_(style) {
  setMinimumHeight(30);
  setFont(systemFont(12));
  const bool dark = style.kind == ChicletToolsBoxStyle::Kind::dark;
  const QColor primary = dark ? Color::gray100() : Color::gray08();
  const QColor secondary = dark ? Color::gray67() : Color::gray85();
  // The callbacks capture the colours by value, so they remain usable once the constructor's
  // locals are gone.
  environment::setForegroundStyles(this, [primary](const StyleEnvironment&) { return primary; },
                                   [secondary](const StyleEnvironment&) { return secondary; });
  environment::setColorScheme(this, dark ? ColorScheme::dark : ColorScheme::light);
}

void ChicletToolsBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF frame = rect();
  // A light box without a border paints nothing, leaving whatever lies behind it visible.
  if (style_.kind == ChicletToolsBoxStyle::Kind::dark) {
    painter.fillPath(continuousRoundedRect(frame, 6), QColor(Color::gray13()));
  } else if (style_.bordered) {
    // Qt clips a widget's painting to its frame, so the outline lies inside it.
    strokeInside(painter, frame, 6, 1, ChicletButtonBackgroundStyle(ChicletButtonStyle::secondary, false));
  }
}

ChicletToolbar::ToolbarButton::ToolbarButton(std::function<void()> action, ChicletLabel label, QWidget* parent)
    : HoverButton(parent), label_(std::move(label)), spring_(this) {
  setFixedSize(32, 30);
  setAction(std::move(action));
}

void ChicletToolbar::ToolbarButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF frame = rect();
  paintGroup(painter, frame, isEnabled() ? 1.0 : 0.4, [&](QPainter& p) {
    const QPointF centre = frame.center();
    // Shrinks the label about the cell's centre, inside the group, so the layer keeps the full
    // cell size. At 0.9 the 32 pixel width maps to 28.8.
    p.translate(centre);
    p.scale(pressScale(), pressScale());
    p.translate(-centre);
    label_.paint(p, frame, systemFont(12, QFont::DemiBold), isHover() ? Color::gray100() : Color::gray85());
  });
}

ChicletToolbar::ChicletToolbar(QWidget* parent) : ChicletRow(0, QMargins(2, 0, 2, 0), parent) {
  setMinimumHeight(30);
}

ChicletToolbar::ToolbarButton* ChicletToolbar::addButton(ChicletLabel label, std::function<void()> action) {
  // Parented to the toolbar, which owns it; the returned pointer must not be used after the
  // toolbar is gone.
  auto* button = new ToolbarButton(std::move(action), std::move(label), this);
  addWidget(button);
  return button;
}

void ChicletToolbar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(continuousRoundedRect(rect(), 6), QColor(Color::gray13()));
}

ChicletToolsModeBox::ChicletToolsModeBox(QWidget* parent) : ChicletRow(0, QMargins(2, 0, 2, 0), parent) {
  setFixedHeight(28);
  canvasForegroundStyles(this);
}

ChicletToolsModeButton* ChicletToolsModeBox::addButton(bool isActive, ChicletLabel label,
                                                       std::function<void()> action) {
  // The box owns the button. Nothing here clears the active state of the other segments, so
  // callers keep them in step through setActive().
  auto* button = new ChicletToolsModeButton(isActive, std::move(action), std::move(label), this);
  addWidget(button);
  return button;
}

void ChicletToolsModeBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The mode buttons draw only their labels, so this fill is the background of every segment.
  painter.fillPath(continuousRoundedRect(rect(), 4), color(styleEnvironment(this).canvasColor));
}

}  // namespace pelora

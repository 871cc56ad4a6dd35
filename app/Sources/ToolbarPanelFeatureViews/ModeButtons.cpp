/*
 * Draws the toolbar's mode buttons and the "Before Edits" pill, and reports their clicks through
 * callbacks given at construction. A click does not change what is lit or shown here: the owner
 * answers by calling setSelection or setAudition, which store the new value and ask for a repaint.
 * modeButtonLook is the one table of symbols, sizes and titles, read by measuring, painting and
 * help text alike. Each sizeHint uses the same fonts and paddings as its paintEvent, so the two
 * must change together.
 */
#include "ToolbarPanelFeatureViews/ModeButtons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

#include "AppCommand/Help.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "ToolbarPanelFeatureViews/ToolbarPanelStyles.h"

namespace pelora {

namespace {

// The K key position, whose label follows the keyboard layout.
constexpr int kCropKeyCode = 40;
// The padding applies to the left and right sides; the height is a minimum that a taller symbol
// exceeds.
constexpr qreal kModeButtonPadding = 5;
constexpr qreal kModeButtonHeight = 22;

// Shared by the pill's sizeHint and paintEvent, which add them up in the same way.
constexpr qreal kPillTextPoints = 10;
constexpr qreal kPillMarkPoints = 8;
constexpr qreal kPillSpacing = 4;
constexpr qreal kPillPaddingX = 7;
constexpr qreal kPillPaddingY = 1;

// An empty result does not mean that the mode has no key: callers then use kCropKeyCode, whose
// label depends on the layout.
std::optional<KeyEquivalent> modeKey(ProjectMode mode) {
  switch (mode) {
    case ProjectMode::grid: return KeyEquivalent{KeyEquivalent::escape};
    case ProjectMode::develop: return KeyEquivalent{KeyEquivalent::returnKey};
    case ProjectMode::single: return KeyEquivalent{KeyEquivalent::space};
    case ProjectMode::crop: return std::nullopt;
  }
  return std::nullopt;
}

// Scales the colour's own alpha instead of replacing it: alpha 0.5 at opacity 0.8 becomes 0.4.
QColor fadedModeButtonColor(QColor color, qreal opacity) {
  color.setAlphaF(float(color.alphaF() * opacity));
  return color;
}

}  // namespace

ModeButtonLook modeButtonLook(ProjectMode mode) {
  switch (mode) {
    case ProjectMode::grid: return {Symbol::squareGrid3x3Fill, 12, QFont::Normal, QStringLiteral("Grid")};
    case ProjectMode::develop: return {Symbol::sliderHorizontal3, 14, QFont::Medium, QStringLiteral("Develop")};
    case ProjectMode::crop: return {Symbol::crop, 13, QFont::DemiBold, QStringLiteral("Crop")};
    case ProjectMode::single: return {Symbol::square, 13, QFont::Normal, QStringLiteral("View")};
  }
  // Reached only by a value outside the enumerators; the empty title leaves such a button unnamed.
  return {Symbol::square, 13, QFont::Normal, QString()};
}

// Gives the help text without needing a widget. updateHelp makes the same choice between a fixed
// key and a key position for a real button, so a change to one belongs in the other.
QString modeButtonHelp(ProjectMode mode, const KeyboardLayout& layout) {
  const ModeButtonLook look = modeButtonLook(mode);
  if (const auto key = modeKey(mode)) return helpText(look.title, *key, EventModifiers());
  return helpText(look.title, kCropKeyCode, layout);
}

ToolbarModeButton::ToolbarModeButton(ProjectMode item, std::function<void(ProjectMode)> action, QWidget* parent)
    : HoverButton(parent), item_(item) {
  setObjectName(QStringLiteral("modeButton.") + QString::fromUtf8(enumText(item).data()));
  // A click on the lit button is reported too: the parent decides.
  setAction([this, action = std::move(action)] {
    // The callback may be empty, in which case a click does nothing.
    if (action) action(item_);
  });
  updateHelp();
}

void ToolbarModeButton::updateHelp() {
  const ModeButtonLook look = modeButtonLook(item_);
  if (const auto key = modeKey(item_))
    setHelp(this, look.title, *key, EventModifiers());
  else
    setHelp(this, look.title, kCropKeyCode);
}

void ToolbarModeButton::setSelected(bool selected) {
  // setSelection calls this on every button, so the early return spares a repaint for those whose
  // state stays the same.
  if (isSelected_ == selected) return;
  isSelected_ = selected;
  update();
}

// The two factors multiply: a lit button drops from 1.0 to 0.8 while pressed, an unlit one from
// 0.8 to 0.64.
qreal ToolbarModeButton::labelOpacity() const { return (isSelected_ ? 1.0 : 0.8) * (isDown() ? 0.8 : 1.0); }

QSize ToolbarModeButton::sizeHint() const {
  const ModeButtonLook look = modeButtonLook(item_);
  const QSizeF symbol = symbolSize(systemFont(look.pointSize, look.weight));
  // The width is rounded up so the symbol keeps its full padding: a symbol 15.2 wide needs 25.2
  // and gets 26.
  return {int(std::ceil(symbol.width() + 2 * kModeButtonPadding)), int(std::max(kModeButtonHeight, symbol.height()))};
}

void ToolbarModeButton::paintEvent(QPaintEvent*) {
  const StyleEnvironment env = styleEnvironment(this);
  const ModeButtonLook look = modeButtonLook(item_);
  const QSizeF size = symbolSize(systemFont(look.pointSize, look.weight));
  // QRect's centre is a whole pixel, so half a pixel is added: a width of 23 gives 11, then 11.5,
  // its true middle.
  const QRectF box(QPointF(rect().center()) - QPointF(size.width() / 2, size.height() / 2) + QPointF(0.5, 0.5), size);
  // Hovering raises the colour level but not the opacity, so a hovered unlit button still looks
  // fainter than the lit one.
  const QColor color =
      env.foreground(isHover() || isSelected_ ? HierarchicalLevel::primary : HierarchicalLevel::secondary);
  QPainter painter(this);
  paintSymbol(painter, look.symbol, box, fadedModeButtonColor(color, labelOpacity()), look.weight);
}

ToolbarModesView::ToolbarModesView(std::function<void(ProjectMode)> action, QWidget* parent) : QWidget(parent) {
  setObjectName("ToolbarModesView");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // Single has no button in this row, so selecting that mode leaves all three unlit.
  const std::array<ProjectMode, 3> modes{ProjectMode::grid, ProjectMode::develop, ProjectMode::crop};
  for (std::size_t i = 0; i < modes.size(); ++i) {
    // Each button gets its own copy of the callback and is owned by this view as its parent.
    buttons_[i] = new ToolbarModeButton(modes[i], action, this);
    row->addWidget(buttons_[i], 0, Qt::AlignVCenter);
  }
}

void ToolbarModesView::setSelection(ProjectMode mode) {
  for (auto* button : buttons_) button->setSelected(button->item() == mode);
}

// Returns null for a mode without a button, such as single, so callers must check.
ToolbarModeButton* ToolbarModesView::button(ProjectMode mode) const {
  for (auto* button : buttons_)
    if (button->item() == mode) return button;
  return nullptr;
}

AuditioningView::AuditioningView(std::function<void()> clearAction, QWidget* parent) : HoverButton(parent) {
  setObjectName("AuditioningView");
  setAction(std::move(clearAction));
  // Hidden from the start, as there is no audition yet and setAudition returns early when nothing
  // changes.
  setVisible(false);
}

void AuditioningView::setAudition(std::optional<Audition> audition) {
  if (audition_ == audition) return;
  audition_ = audition;
  // Without an audition the pill takes no space, so the two gaps meet.
  setVisible(audition_.has_value());
  // Makes the layout ask for sizeHint again, since the width depends on whether the close mark
  // shows.
  updateGeometry();
  update();
}

// The text must match the one painted below. With text 60 wide and a mark 8 wide, the width is 60
// + 8 + 4 for the gap + 14 for both paddings, 86.
QSize AuditioningView::sizeHint() const {
  const QFontMetricsF metrics(systemFont(kPillTextPoints));
  qreal width = metrics.horizontalAdvance(QStringLiteral("Before Edits"));
  if (showsCloseMark()) width += symbolSize(systemFont(kPillMarkPoints, QFont::DemiBold)).width() + kPillSpacing;
  return {int(std::ceil(width + 2 * kPillPaddingX)), int(std::ceil(metrics.height() + 2 * kPillPaddingY))};
}

void AuditioningView::paintEvent(QPaintEvent*) {
  if (!audition_) return;
  const StyleEnvironment env = styleEnvironment(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Inset by half a pixel on each side, so a line one unit wide centred on this outline stays
  // within the widget. The radius of half the height makes the ends round.
  const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal radius = pill.height() / 2;
  const QColor secondary = ToolbarPanelSecondary(env);
  painter.fillPath(continuousRoundedRect(pill, radius), fadedModeButtonColor(secondary, 0.1));
  strokeOnEdge(painter, pill, radius, 1, fadedModeButtonColor(secondary, 0.5));

  const QColor label =
      fadedModeButtonColor(isHover() ? ToolbarPanelPrimary(env) : ToolbarPanelSecondary(env), isDown() ? 0.7 : 1.0);
  const QFont font = systemFont(kPillTextPoints);
  const QFontMetricsF metrics(font);
  const QString text = QStringLiteral("Before Edits");
  // The running left edge: the text starts at 7 without a close mark, and at 19 after a mark 8
  // wide and its gap.
  qreal x = kPillPaddingX;
  if (showsCloseMark()) {
    const QSizeF mark = symbolSize(systemFont(kPillMarkPoints, QFont::DemiBold));
    paintSymbol(painter, Symbol::xmark, QRectF(QPointF(x, (height() - mark.height()) / 2), mark), label,
                QFont::DemiBold);
    x += mark.width() + kPillSpacing;
  }
  painter.setFont(font);
  painter.setPen(label);
  // The rectangle is one unit wider than the measured text, which leaves room for rounding before
  // the last letter would be clipped.
  painter.drawText(QRectF(x, 0, metrics.horizontalAdvance(text) + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text);
}

}  // namespace pelora

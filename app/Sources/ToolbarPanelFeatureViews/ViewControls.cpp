/*
 * Draws the grid, zoom and surround controls by hand and builds their menus. A control shows the
 * value last set on it: a choice only calls a callback, and the display changes when the owner
 * passes the new value back through ToolbarViewControls::setValues. The setters never call the
 * callbacks, so the two directions cannot loop. The menu controls share ToolbarMenuControl, which
 * refills one reused menu from the current values at each opening.
 */
#include "ToolbarPanelFeatureViews/ViewControls.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QPainter>

#include "PeloraStyles/ColorSchemes.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "ToolbarPanelFeatureViews/StatusTexts.h"
#include "ToolbarPanelFeatureViews/ToolbarPanelStyles.h"

namespace pelora {

namespace {

constexpr qreal kLabelPoints = 10;
constexpr qreal kGridLabelSpacing = 4;
constexpr qreal kSwatchSize = 10;
constexpr qreal kSwatchSpacing = 5;
// Equal to the capsule's minimum height, so these controls do not make it taller.
constexpr int kControlHeight = 22;
constexpr int kRowSpacing = 15;
constexpr int kZoomSpacing = 5;

QFont labelFont() {
  QFont font = systemFont(kLabelPoints);
  // The system fonts on Linux draw their digits at one width already; this
  // Qt has no switch for the tabular-figures feature.
  return font;
}

// An inline picker: a titled section of exclusive checkable items.
template <class T>
void addInlinePicker(QMenu& menu, const QString& title, const std::vector<std::pair<T, QString>>& items,
                     std::optional<T> selected, std::function<void(T)> choose) {
  menu.addSection(title);
  // The group is a child of the menu, which lets ToolbarMenuControl::menu find and delete it at
  // the next refill.
  auto* group = new QActionGroup(&menu);
  group->setExclusive(true);
  for (const auto& [value, text] : items) {
    QAction* action = menu.addAction(text);
    action->setCheckable(true);
    // Setting the check mark does not emit triggered, so filling the menu never calls choose. With
    // no selection, or one that is not among the items, nothing is checked.
    action->setChecked(selected && *selected == value);
    group->addAction(action);
    // The lambda holds its own copies because the items list may be gone by the time an action is
    // clicked. With the menu as context object, the connection ends when the menu does.
    QObject::connect(action, &QAction::triggered, &menu, [choose, value = value] { choose(value); });
  }
}

QString qText(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

qreal chevronWidth() { return toolbarChevronSize().width(); }

}  // namespace

// --- ToolbarMenuControl

ToolbarMenuControl::ToolbarMenuControl(QWidget* parent) : HoverButton(parent) {
  setAction([this] {
    QMenu* shown = menu();
    // The menu opens from the control's lower left corner. popup returns at once, so the menu has
    // to outlive this call, which is why it is kept in menu_.
    shown->popup(mapToGlobal(QPoint(0, height())));
  });
}

QMenu* ToolbarMenuControl::menu() {
  if (!menu_) menu_ = new QMenu(this);
  menu_->clear();
  // clear removes the actions but not the groups, which would pile up with each opening. This must
  // come before fillMenu, or the new groups would be deleted as well.
  for (QActionGroup* group : menu_->findChildren<QActionGroup*>()) group->deleteLater();
  fillMenu(*menu_);
  return menu_;
}

QColor ToolbarMenuControl::labelColour() const {
  return styleEnvironment(this).foreground(isHover() ? HierarchicalLevel::primary : HierarchicalLevel::secondary);
}

// --- GridPicker

GridPicker::GridPicker(std::function<void(std::int64_t)> setColumns, QWidget* parent)
    : ToolbarMenuControl(parent), setColumns_(std::move(setColumns)) {
  setObjectName("GridPicker");
  setToolTip(QStringLiteral("Grid Columns"));
}

void GridPicker::setValues(std::int64_t columns, PhotoGridColumnRange range) {
  // An unchanged value costs no layout or repaint. The range does not show in the label but is
  // compared too, since fillMenu needs the latest one.
  if (columns_ == columns && range_ == range) return;
  columns_ = columns;
  range_ = range;
  // The label's width follows the number, so going from 9 to 10 needs a new layout as well as a
  // repaint.
  updateGeometry();
  update();
}

QString GridPicker::labelText() const { return QStringLiteral("Grid ") + formattedCount(columns_); }

QSize GridPicker::sizeHint() const {
  const qreal width = QFontMetricsF(labelFont()).horizontalAdvance(labelText()) + kGridLabelSpacing + chevronWidth();
  return {int(std::ceil(width)), kControlHeight};
}

void GridPicker::fillMenu(QMenu& menu) {
  std::vector<std::pair<std::int64_t, QString>> items;
  // Both ends are included: a range of 2 to 5 gives four items. If lower is above upper, only the
  // section title remains.
  for (std::int64_t count = range_.lower; count <= range_.upper; ++count)
    items.emplace_back(count, QStringLiteral("%1 Across").arg(count));
  addInlinePicker<std::int64_t>(menu, QStringLiteral("Grid"), items, columns_, setColumns_);
}

void GridPicker::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor colour = labelColour();
  const QFont font = labelFont();
  const qreal textWidth = QFontMetricsF(font).horizontalAdvance(labelText());
  painter.setFont(font);
  painter.setPen(colour);
  painter.drawText(QRectF(0, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, labelText());
  const QSizeF chevron = toolbarChevronSize();
  paintToolbarChevron(painter, QRectF(QPointF(textWidth + kGridLabelSpacing, (height() - chevron.height()) / 2), chevron),
                      colour);
}

// --- Zoom

QString zoomLabel(const ZoomSettings& zoom) {
  switch (zoom.mode) {
    case ZoomSettings::Mode::inset: return qText(title(zoom.inset));
    case ZoomSettings::Mode::pixels: return qText(title(zoom.pixels));
    case ZoomSettings::Mode::fill: return QStringLiteral("Fill Window");
  }
  return {};
}

ZoomToggle::ZoomToggle(std::function<void(ZoomSettings)> setZoom, QWidget* parent)
    : HoverButton(parent), setZoom_(std::move(setZoom)) {
  setObjectName("ZoomToggle");
  // The space bar toggles through the window's own key handling; the control
  // installs no shortcut of its own.
  setToolTip(QStringLiteral("Toggle Zoom (spacebar)"));
  setAction([this] {
    ZoomSettings next = zoom_;
    // Fill is not inset either, so it goes to inset. Only the mode changes: with a medium inset
    // and pct200 stored, toggling back and forth returns to these same two.
    next.mode = zoom_.mode == ZoomSettings::Mode::inset ? ZoomSettings::Mode::pixels : ZoomSettings::Mode::inset;
    if (setZoom_) setZoom_(next);
  });
}

void ZoomToggle::setZoom(const ZoomSettings& zoom) {
  if (zoom_ == zoom) return;
  zoom_ = zoom;
  updateGeometry();
  update();
}

QSize ZoomToggle::sizeHint() const {
  return {int(std::ceil(QFontMetricsF(systemFont(kLabelPoints)).horizontalAdvance(zoomLabel(zoom_)))), kControlHeight};
}

void ZoomToggle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(systemFont(kLabelPoints));
  painter.setPen(styleEnvironment(this).foreground(isHover() ? HierarchicalLevel::primary
                                                              : HierarchicalLevel::secondary));
  painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, zoomLabel(zoom_));
}

ZoomPicker::ZoomPicker(std::function<void(ZoomSettings)> setZoom, QWidget* parent)
    : ToolbarMenuControl(parent), setZoom_(std::move(setZoom)) {
  setObjectName("ZoomPicker");
  setToolTip(QStringLiteral("Zoom Settings"));
}

// The picker's size and drawing do not depend on the zoom; the value is kept for the next menu and
// as the base of the next choice.
void ZoomPicker::setZoom(const ZoomSettings& zoom) {
  if (zoom_ == zoom) return;
  zoom_ = zoom;
  update();
}

QSize ZoomPicker::sizeHint() const {
  const QSizeF chevron = toolbarChevronSize();
  // The 8 gives 4 on each side of the chevron, enough for the hover circle, which reaches 3 beyond
  // it.
  return {int(std::ceil(chevron.width())) + 8, kControlHeight};
}

void ZoomPicker::fillMenu(QMenu& menu) {
  QAction* fill = menu.addAction(QStringLiteral("Fill Window"));
  QObject::connect(fill, &QAction::triggered, &menu, [this] {
    // zoom_ is copied at the click, not when the menu is filled, so the inset and pixel scale
    // carried along are the latest ones.
    ZoomSettings next = zoom_;
    next.mode = ZoomSettings::Mode::fill;
    if (setZoom_) setZoom_(next);
  });
  menu.addSeparator();
  // Both pickers check their stored value whatever the mode is. Clicking the checked item still
  // emits triggered, so it can switch the mode back to that value.
  std::vector<std::pair<ZoomSettings::Inset, QString>> insets;
  for (auto inset : {ZoomSettings::Inset::small, ZoomSettings::Inset::medium, ZoomSettings::Inset::large})
    insets.emplace_back(inset, qText(title(inset)));
  // The choice is written first, then the mode switched to it.
  addInlinePicker<ZoomSettings::Inset>(menu, QStringLiteral("Fit to View"), insets, zoom_.inset,
                                       [this](ZoomSettings::Inset inset) {
                                         ZoomSettings next = zoom_;
                                         next.inset = inset;
                                         next.mode = ZoomSettings::Mode::inset;
                                         if (setZoom_) setZoom_(next);
                                       });
  std::vector<std::pair<ZoomSettings::Pixels, QString>> scales;
  for (auto pixels : {ZoomSettings::Pixels::pct25, ZoomSettings::Pixels::pct50, ZoomSettings::Pixels::actual,
                      ZoomSettings::Pixels::pct150, ZoomSettings::Pixels::pct200, ZoomSettings::Pixels::pct300,
                      ZoomSettings::Pixels::pct400})
    scales.emplace_back(pixels, qText(title(pixels)));
  addInlinePicker<ZoomSettings::Pixels>(menu, QStringLiteral("Pixel Accurate"), scales, zoom_.pixels,
                                        [this](ZoomSettings::Pixels pixels) {
                                          ZoomSettings next = zoom_;
                                          next.pixels = pixels;
                                          next.mode = ZoomSettings::Mode::pixels;
                                          if (setZoom_) setZoom_(next);
                                        });
}

void ZoomPicker::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QSizeF chevron = toolbarChevronSize();
  paintToolbarChevronIcon(painter,
                          QRectF(QPointF((width() - chevron.width()) / 2, (height() - chevron.height()) / 2), chevron),
                          styleEnvironment(this), isHover());
}

// --- SurroundPicker

QColor surroundSwatchEdge(CanvasColor color, bool isHover, const QColor& primary) {
  if (isHover) return primary;
  // 0.8 holds for the colours not named below. The levels match the secondary style over the
  // canvas, here at half opacity; a hovered edge is the primary colour as given.
  double level = 0.8;
  if (color == CanvasColor::middleGray) level = 0.9;
  if (color == CanvasColor::white) level = 0.4;
  return Color::white(level).withOpacity(0.5);
}

SurroundPicker::SurroundPicker(std::function<void(CanvasColor)> setColor, QWidget* parent)
    : ToolbarMenuControl(parent), setColor_(std::move(setColor)) {
  setObjectName("SurroundPicker");
  setToolTip(QStringLiteral("Surround Color"));
}

void SurroundPicker::setColor(CanvasColor color) {
  if (color_ == color) return;
  color_ = color;
  update();
}

QSize SurroundPicker::sizeHint() const {
  return {int(std::ceil(kSwatchSize + 1 + kSwatchSpacing + chevronWidth())), kControlHeight};
}

void SurroundPicker::fillMenu(QMenu& menu) {
  std::vector<std::pair<CanvasColor, QString>> items;
  for (CanvasColor color : kAllCanvasColors) items.emplace_back(color, qText(title(color)));
  addInlinePicker<CanvasColor>(menu, QStringLiteral("Surround Color"), items, color_, setColor_);
}

void SurroundPicker::paintEvent(QPaintEvent*) {
  const StyleEnvironment env = styleEnvironment(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The swatch starts 1 in from the left so that its edge, 1 wider on each side, is not cut off.
  const QRectF swatch(1, (height() - kSwatchSize) / 2, kSwatchSize, kSwatchSize);
  QColor edge = surroundSwatchEdge(color_, isHover(), env.foreground(HierarchicalLevel::primary));
  // The edge is a larger shape filled first; the swatch then covers all but a ring 1 wide. In the
  // other order the edge would lie over the colour.
  painter.fillPath(continuousRoundedRect(swatch.adjusted(-1, -1, 1, 1), 1), edge);
  painter.fillPath(continuousRoundedRect(swatch, 1), pelora::color(color_));
  const QSizeF chevron = toolbarChevronSize();
  paintToolbarChevron(painter,
                      QRectF(QPointF(swatch.right() + 1 + kSwatchSpacing, (height() - chevron.height()) / 2), chevron),
                      labelColour());
}

// --- ToolbarViewControls

ToolbarViewControls::ToolbarViewControls(Callbacks callbacks, QWidget* parent) : QWidget(parent) {
  setObjectName("ToolbarViewControls");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kRowSpacing);
  grid_ = new GridPicker(callbacks.setGridColumns, this);
  // A widget of its own for the two zoom controls lets one setVisible hide both, and lets them
  // stand 5 apart while the row keeps 15.
  zoomPair_ = new QWidget(this);
  auto* pair = new QHBoxLayout(zoomPair_);
  pair->setContentsMargins(0, 0, 0, 0);
  pair->setSpacing(kZoomSpacing);
  zoomToggle_ = new ZoomToggle(callbacks.setZoom, zoomPair_);
  zoomPicker_ = new ZoomPicker(callbacks.setZoom, zoomPair_);
  pair->addWidget(zoomToggle_, 0, Qt::AlignVCenter);
  pair->addWidget(zoomPicker_, 0, Qt::AlignVCenter);
  surround_ = new SurroundPicker(callbacks.setColor, this);
  row->addWidget(grid_, 0, Qt::AlignVCenter);
  row->addWidget(zoomPair_, 0, Qt::AlignVCenter);
  row->addWidget(surround_, 0, Qt::AlignVCenter);
}

void ToolbarViewControls::setValues(CanvasColor color, const ZoomSettings& zoom, std::int64_t gridColumns,
                                    PhotoGridColumnRange gridColumnsRange, bool showsGridControls,
                                    bool showsZoomControls) {
  // Hidden controls are given their values too, so they are right when shown again. A hidden
  // widget takes no room in the row.
  grid_->setValues(gridColumns, gridColumnsRange);
  grid_->setVisible(showsGridControls);
  zoomToggle_->setZoom(zoom);
  zoomPicker_->setZoom(zoom);
  zoomPair_->setVisible(showsZoomControls);
  surround_->setColor(color);
}

}  // namespace pelora

/*
 * Maps each style to a colour from two inputs, the panel context and the canvas colour, and draws
 * the capsule and chevrons with the result. The five style functions read both inputs from a style
 * environment, and toolbarPanelStyling registers three of them as the foreground levels and tint
 * of a subtree. Controls below it then ask the environment for a level and need not know where the
 * panel is drawn. The chevron's size has one source, which controls can use for both layout and
 * painting.
 */
#include "ToolbarPanelFeatureViews/ToolbarPanelStyles.h"

#include <QHBoxLayout>
#include <QPainter>

#include "PeloraStyles/Drawing.h"

namespace pelora {

namespace {

SRGBColor gray(double level, double opacity = 1) { return Color::white(level).withOpacity(opacity); }

// A canvas colour not named in an inner switch leaves it through the break and ends at the white
// of the last return.
SRGBColor canvasColorFor(ToolbarPanelStyle style, CanvasColor canvas) {
  const bool white = canvas == CanvasColor::white;
  switch (style) {
    case ToolbarPanelStyle::primary: return white ? gray(0) : gray(1);
    case ToolbarPanelStyle::secondary:
      switch (canvas) {
        case CanvasColor::black:
        case CanvasColor::darkGray: return gray(0.8);
        case CanvasColor::middleGray: return gray(0.9);
        case CanvasColor::white: return gray(0.4);
      }
      break;
    case ToolbarPanelStyle::accent: return white ? Color::gray23() : Color::accentGreen();
    case ToolbarPanelStyle::background: return gray(grayLevel(canvas), 0.95);
    case ToolbarPanelStyle::stroke:
      switch (canvas) {
        case CanvasColor::black: return gray(0.17);
        case CanvasColor::darkGray: return gray(0.26);
        case CanvasColor::middleGray: return gray(0.54);
        case CanvasColor::white: return gray(0.9);
      }
      break;
  }
  return gray(1);
}

QColor resolved(ToolbarPanelStyle style, const StyleEnvironment& env) {
  return toolbarPanelColor(style, env.value<ToolbarPanelContextKey>(), env.canvasColor);
}

constexpr qreal kChevronPixels = 9;  // a point is one pixel
constexpr qreal kContainerRowPadding = 10;
constexpr int kMinimumWidth = 300;
constexpr int kIdealWidth = 600;
constexpr int kMinimumHeight = 22;

}  // namespace

SRGBColor toolbarPanelColor(ToolbarPanelStyle style, ToolbarPanelContext context, CanvasColor canvasColor) {
  if (context == ToolbarPanelContext::canvas) return canvasColorFor(style, canvasColor);
  switch (style) {
    case ToolbarPanelStyle::primary: return Color::gray100();
    case ToolbarPanelStyle::secondary: return Color::gray67();
    case ToolbarPanelStyle::accent: return Color::accentGreen();
    case ToolbarPanelStyle::background: return gray(0.13);
    case ToolbarPanelStyle::stroke: return gray(1, 0.05);
  }
  return Color::gray100();
}

QColor ToolbarPanelPrimary(const StyleEnvironment& env) { return resolved(ToolbarPanelStyle::primary, env); }
QColor ToolbarPanelSecondary(const StyleEnvironment& env) { return resolved(ToolbarPanelStyle::secondary, env); }
QColor ToolbarPanelAccent(const StyleEnvironment& env) { return resolved(ToolbarPanelStyle::accent, env); }
QColor ToolbarPanelBackground(const StyleEnvironment& env) { return resolved(ToolbarPanelStyle::background, env); }
QColor ToolbarPanelStroke(const StyleEnvironment& env) { return resolved(ToolbarPanelStyle::stroke, env); }

void toolbarPanelStyling(QWidget* widget) {
  // Functions are handed over, not finished colours, so a colour can be worked out from the
  // environment it is asked for in.
  environment::setForegroundStyles(widget, ToolbarPanelPrimary, ToolbarPanelSecondary, ToolbarPanelSecondary);
  environment::setTint(widget, ToolbarPanelAccent);
}

ToolbarPanelContainer::ToolbarPanelContainer(QWidget* parent) : QWidget(parent) {
  setObjectName("ToolbarPanelContainer");
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(int(kContainerRowPadding), 0, int(kContainerRowPadding), 0);
  row_->setSpacing(0);
  row_->setAlignment(Qt::AlignVCenter);
  // The height stays at the size hint, while the width may grow beyond its hint or shrink down to
  // the minimum.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize ToolbarPanelContainer::sizeHint() const {
  const QSize content = row_->sizeHint();
  // The content wins once it is larger: a row 450 wide still asks for 600, and one 700 wide asks
  // for 700.
  return {std::max(kIdealWidth, content.width()), std::max(kMinimumHeight, content.height())};
}

QSize ToolbarPanelContainer::minimumSizeHint() const {
  // The row's minimumSize is used, not its sizeHint, because this is the floor down to which its
  // children can be squeezed.
  const QSize content = row_->minimumSize();
  return {std::max(kMinimumWidth, content.width()), std::max(kMinimumHeight, content.height())};
}

void ToolbarPanelContainer::paintEvent(QPaintEvent*) {
  const StyleEnvironment env = styleEnvironment(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF capsule = QRectF(rect());
  // Half the height rounds the ends fully: 11 for a capsule 22 high. The fill goes first so that
  // the stroke, kept inside the edge and 1 wide, stays visible over it.
  const qreal radius = capsule.height() / 2;
  painter.fillPath(continuousRoundedRect(capsule, radius), ToolbarPanelBackground(env));
  strokeInside(painter, capsule, radius, 1, ToolbarPanelStroke(env));
}

QSizeF toolbarChevronSize() { return symbolSize(systemFont(kChevronPixels, QFont::DemiBold)); }

void paintToolbarChevron(QPainter& painter, const QRectF& box, const QColor& color) {
  paintSymbol(painter, Symbol::chevronDown, box, color, QFont::DemiBold);
}

void paintToolbarChevronIcon(QPainter& painter, const QRectF& chevronBox, const StyleEnvironment& env, bool isHover) {
  if (isHover) {
    // Saving the state keeps the hover circle's pen, brush and antialiasing from carrying over
    // into the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor circle = env.foreground(HierarchicalLevel::secondary);
    // This scales the alpha the level already has: 0.5 becomes 0.2.
    circle.setAlphaF(circle.alphaF() * 0.4f);
    painter.setBrush(circle);
    painter.drawEllipse(chevronBox.adjusted(-3, -3, 3, 3));
    painter.restore();
  }
  paintToolbarChevron(painter, chevronBox,
                      env.foreground(isHover ? HierarchicalLevel::primary : HierarchicalLevel::secondary));
}

}  // namespace pelora

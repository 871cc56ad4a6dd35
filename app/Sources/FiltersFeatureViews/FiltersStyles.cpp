/*
 * Maps colour roles and chip states to colours for the current canvas, and paints the bar's frame,
 * its dividers and the chip capsules with them. filtersColor is the table behind the five role
 * functions, which take the canvas from the environment they are given. FiltersContainer installs
 * the three text roles as foreground styles, and VerticalDivider asks for the primary level each
 * time it paints. For chips, chipBackground turns a look into fill, outline and dashes, and
 * paintChip draws the result.
 */
#include "FiltersFeatureViews/FiltersStyles.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "PeloraStyles/ColorSchemes.h"
#include "PeloraStyles/Drawing.h"

namespace pelora {

namespace {

SRGBColor gray(double level, double opacity = 1) { return Color::white(level).withOpacity(opacity); }

constexpr qreal kContainerRadius = 6;

// A capsule inside `rect`, inset by `inset` on every side.
QPainterPath capsule(const QRectF& rect, qreal inset = 0) {
  const QRectF r = rect.adjusted(inset, inset, -inset, -inset);
  // Half the height as radius makes the ends round; it is taken after the inset, so an inset
  // capsule keeps its shape.
  return continuousRoundedRect(r, r.height() / 2);
}

}  // namespace

SRGBColor filtersColor(FiltersStyle style, CanvasColor canvas) {
  switch (style) {
    case FiltersStyle::primary: return canvas == CanvasColor::white ? gray(0) : Color::gray100();
    case FiltersStyle::secondary: return canvas == CanvasColor::middleGray ? Color::gray74() : Color::gray55();
    case FiltersStyle::tertiary:
      return canvas == CanvasColor::black || canvas == CanvasColor::darkGray ? gray(0.44) : Color::gray67();
    case FiltersStyle::background:
      switch (canvas) {
        case CanvasColor::black: return Color::gray08();
        case CanvasColor::darkGray: return Color::gray13();
        case CanvasColor::middleGray: return gray(0.40);
        case CanvasColor::white: return Color::gray90();
      }
      break;
    case FiltersStyle::stroke:
      // Translucent white on the two dark canvases and translucent black on the other two, so the
      // line lightens or darkens what lies beneath it.
      switch (canvas) {
        case CanvasColor::black: return gray(1, 0.05);
        case CanvasColor::darkGray: return gray(1, 0.08);
        case CanvasColor::middleGray:
        case CanvasColor::white: return gray(0, 0.08);
      }
      break;
  }
  // Reached only by a value that matches no case above; the nested switches get here through their
  // breaks.
  return Color::gray100();
}

QColor FiltersPrimary(const StyleEnvironment& env) { return filtersColor(FiltersStyle::primary, env.canvasColor); }
QColor FiltersSecondary(const StyleEnvironment& env) { return filtersColor(FiltersStyle::secondary, env.canvasColor); }
QColor FiltersTertiary(const StyleEnvironment& env) { return filtersColor(FiltersStyle::tertiary, env.canvasColor); }
QColor FiltersBackground(const StyleEnvironment& env) {
  return filtersColor(FiltersStyle::background, env.canvasColor);
}
QColor FiltersStroke(const StyleEnvironment& env) { return filtersColor(FiltersStyle::stroke, env.canvasColor); }

QColor ChipFillStyle(const StyleEnvironment& env, bool isHover) {
  return gray(grayLevel(env.canvasColor), isHover ? 0.8 : 0.4);
}

QColor ChipStrokeStyle(const StyleEnvironment& env, bool isHover) {
  const SRGBColor base = env.canvasColor == CanvasColor::middleGray ? Color::gray74() : Color::gray55();
  return base.withOpacity(isHover ? 0.8 : 0.5);
}

FiltersContainer::FiltersContainer(QWidget* parent) : QWidget(parent) {
  setObjectName("FiltersContainer");
  row_ = new QHBoxLayout(this);
  row_->setSpacing(5);
  row_->setContentsMargins(10, 5, 10, 5);
  setMinimumHeight(40);
  environment::setColorScheme(this, ColorScheme::dark);
  environment::setPeloraEditorColorScheme(this, PeloraEditorColorScheme::dark);
  // Functions are passed instead of colours, so a level can be resolved against the canvas in
  // force when it is asked for.
  environment::setForegroundStyles(this, FiltersPrimary, FiltersSecondary, FiltersTertiary);
  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.1f));
  shadow->setBlurRadius(5);
  shadow->setOffset(0, 5);
  // The widget takes ownership of the effect, which applies to the container together with its
  // children.
  setGraphicsEffect(shadow);
}

void FiltersContainer::paintEvent(QPaintEvent*) {
  const StyleEnvironment env = styleEnvironment(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds = rect();
  // The fill comes first because the stroke colour is translucent and has to blend with the
  // background.
  painter.fillPath(continuousRoundedRect(bounds, kContainerRadius), FiltersBackground(env));
  strokeInside(painter, bounds, kContainerRadius, 1, FiltersStroke(env));
}

VerticalDivider::VerticalDivider(QWidget* parent) : QWidget(parent) {
  setFixedSize(1, 15);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void VerticalDivider::paintEvent(QPaintEvent*) {
  QColor color = styleEnvironment(this).foreground(HierarchicalLevel::primary);
  // Scales the alpha the colour already has instead of replacing it: 0.5 would become 0.1.
  color.setAlphaF(color.alphaF() * 0.2f);
  QPainter(this).fillRect(QRectF(0, (height() - 15) / 2.0, 1, 15), color);
}

ChipBackground chipBackground(const ChipLook& look, const StyleEnvironment& env) {
  ChipBackground background;
  // A selection gives an outline without a fill, no selection a fill without an outline. A fixed
  // facet adds dashes to the first and a fainter dashed outline to the second: without hover its
  // opacity is 0.5 × 0.7 = 0.35.
  if (look.isActive) {
    background.outline = ChipStrokeStyle(env, look.isHover);
    if (look.isFixed) background.dashes = {3, 2};
  } else {
    background.fill = ChipFillStyle(env, look.isHover);
    if (look.isFixed) {
      QColor outline = ChipStrokeStyle(env, look.isHover);
      outline.setAlphaF(outline.alphaF() * 0.7f);
      background.outline = outline;
      background.dashes = {3, 3};
    }
  }
  return background;
}

HierarchicalLevel chipForegroundLevel(const ChipLook& look) {
  return look.isActive || look.isHover ? HierarchicalLevel::primary : HierarchicalLevel::tertiary;
}

void paintChip(QPainter& painter, const QRectF& rect, const ChipLook& look, const StyleEnvironment& env) {
  const ChipBackground background = chipBackground(look, env);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // This replaces any clip the caller had set, until the restore at the end brings it back.
  painter.setClipPath(capsule(rect));
  if (background.fill) painter.fillPath(capsule(rect), *background.fill);
  if (background.outline) {
    // Stroked inside the edge: the path runs half a line in.
    QPen pen(*background.outline, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    if (!background.dashes.empty()) {
      // The pen's flat caps matter here: round or square ones would lengthen each dash by half a
      // line at both ends, narrowing a gap of 2 to 1.
      pen.setDashPattern(QList<qreal>(background.dashes.begin(), background.dashes.end()));  // in line widths: 1
      pen.setDashOffset(0);
    }
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(capsule(rect, 0.5));
  }
  painter.restore();
}

}  // namespace pelora

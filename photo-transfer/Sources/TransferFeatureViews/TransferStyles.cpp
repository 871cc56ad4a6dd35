/*
 * Turns a set of transfer colours into what a widget subtree draws with. setTransferStyles stores
 * the set in the style environment and also spreads its colour scheme, foreground levels and tint,
 * so that views asking only for general styles match. Painting code reads the set back through
 * transferStyles or transferBackground at the time it draws. The opacity functions are pure
 * arithmetic on state the caller passes in, and the symbol functions draw with a painter that the
 * caller has set up.
 */
#include "TransferFeatureViews/TransferStyles.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace pelora {

namespace {

QColor grey(double g) { return QColor::fromRgbF(static_cast<float>(g), static_cast<float>(g), static_cast<float>(g)); }
QColor rgb(double r, double g, double b) {
  return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
}

}  // namespace

// Built on the first call and then shared for the life of the process, so the returned reference
// stays valid. The initialiser is positional and must follow the field order of the struct.
const TransferStyles& TransferStyles::dark() {
  static const TransferStyles styles{ColorScheme::dark, grey(0.9),  grey(0.55),          grey(0.13),
                                     grey(0.13),        grey(0.11), QColor(Qt::white), QColor(255, 159, 10)};
  return styles;
}

const TransferStyles& TransferStyles::light() {
  static const TransferStyles styles{ColorScheme::light,
                                     grey(0.13),
                                     grey(0.32),
                                     rgb(0.77, 0.76, 0.71),
                                     rgb(0.86, 0.85, 0.82),
                                     rgb(0.72, 0.71, 0.66),
                                     QColor(Qt::black),
                                     QColor(199, 94, 3)};
  return styles;
}

TransferStyles transferStyles(const QWidget* widget) { return styleEnvironment(widget).value<TransferStylesKey>(); }

void setTransferStyles(QWidget* widget, const TransferStyles& styles) {
  environment::set<TransferStylesKey>(widget, styles);
  environment::setColorScheme(widget, styles.colorScheme);
  const QColor primary = styles.foregroundPrimary;
  const QColor secondary = styles.foregroundSecondary;
  const QColor tint = styles.tint;
  // The lambdas hold copies of the colours because the environment can call them after the
  // reference passed as styles has gone.
  environment::setForegroundStyles(widget, [primary](const StyleEnvironment&) { return primary; },
                                   [secondary](const StyleEnvironment&) { return secondary; });
  environment::setTint(widget, [tint](const StyleEnvironment&) { return tint; });
}

QColor transferBackground(const StyleEnvironment& environment) {
  auto styles = environment.value<TransferStylesKey>();
  if (styles.background) return *styles.background;
  return environment.palette.color(QPalette::Window);
}

qreal dimmedOpacity(bool isEnabled, bool appearsActive) { return isEnabled && appearsActive ? 1.0 : 0.5; }

TargetMenuOpacities targetMenuOpacities(bool isEnabled, bool appearsActive, bool isPressed) {
  const qreal dimmed = dimmedOpacity(isEnabled, appearsActive);
  // The row value already contains the box's dimming, for painters that set it as an absolute
  // opacity. Pressed in an active window gives 0.7 on 1; pressed in an inactive one gives 0.7 *
  // 0.5 * 0.5 = 0.175 on 0.5.
  return {(isPressed ? 0.7 : 1.0) * dimmed * dimmed, dimmed};
}

void drawWarningSymbol(QPainter& painter) {
  symbolFill(painter);
  QPainterPath triangle;
  triangle.moveTo(8, 1.5);
  triangle.lineTo(15, 14.5);
  triangle.lineTo(1, 14.5);
  triangle.closeSubpath();
  painter.drawPath(triangle);
  QPainterPath mark;
  mark.addRoundedRect(QRectF(7.1, 5.2, 1.8, 5.4), 0.9, 0.9);
  mark.addEllipse(QPointF(8, 12.4), 1.05, 1.05);
  symbolCut(painter, mark);
}

void drawUnknownCardSymbol(QPainter& painter) {
  // The card: a rectangle with its top-right corner cut, and contacts.
  QPainterPath card;
  card.moveTo(3, 1.5);
  card.lineTo(9.5, 1.5);
  card.lineTo(12, 4);
  card.lineTo(12, 14.5);
  card.lineTo(3, 14.5);
  card.closeSubpath();
  painter.drawPath(card);
  for (qreal x : {5.0, 7.0, 9.0}) painter.drawLine(QPointF(x, 3.5), QPointF(x, 5.5));
  // The badge: a disc with a question mark cut out.
  symbolCut(painter, symbolCircle(QPointF(12, 12), 4.2));
  // The cut of radius 4.2 clears the card's lines before the disc of radius 3.4 is filled, which
  // leaves a gap of 0.8 around the badge.
  symbolFill(painter);
  painter.drawPath(symbolCircle(QPointF(12, 12), 3.4));
  QPainterPath question;
  question.moveTo(10.8, 11.0);
  question.cubicTo(10.8, 9.4, 13.2, 9.4, 13.2, 10.9);
  question.cubicTo(13.2, 11.8, 12.0, 11.9, 12.0, 12.9);
  // The question mark is an open curve without an area of its own, so it is widened into an
  // outline before it can be cut out of the disc.
  QPainterPathStroker stroker;
  stroker.setWidth(0.9);
  stroker.setCapStyle(Qt::RoundCap);
  QPainterPath cut = stroker.createStroke(question);
  cut.addEllipse(QPointF(12, 14.2), 0.55, 0.55);
  symbolCut(painter, cut);
}

}  // namespace pelora

/*
 * Supplies the shared look of the first-run pages: fonts, translated texts, the rule, the
 * prominent button palette and the symbols. The symbol functions hold only geometry, in
 * coordinates centred on (8, 8). paintSymbol picks one by name and hands it to paintSymbolDrawing
 * with the box and colour, except for the warning triangle, which comes from the general symbol
 * set.
 */
#include "OnboardingFeatureViews/OnboardingStyle.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPushButton>

#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/SymbolDrawing.h"

namespace pelora::OnboardingStyle {

namespace {

// The outline starts with the tab, from x 1.5 to 6 at y 3, and slopes down to the body's top edge
// at y 5. The separate line at y 7 marks the front.
void folder(QPainter& p) {
  QPainterPath path;
  path.moveTo(1.5, 3);
  path.lineTo(6, 3);
  path.lineTo(7.5, 5);
  path.lineTo(14.5, 5);
  path.lineTo(14.5, 13.5);
  path.lineTo(1.5, 13.5);
  path.closeSubpath();
  p.drawPath(path);
  p.drawLine(QPointF(1.5, 7), QPointF(14.5, 7));
}

void checkmarkCircleFill(QPainter& p) {
  symbolFill(p);
  p.drawPath(symbolCircle(QPointF(8, 8), 7));
  QPainterPath check;
  check.moveTo(4.6, 8.2);
  check.lineTo(7, 10.6);
  check.lineTo(11.4, 5.6);
  QPainterPathStroker stroker;
  stroker.setWidth(1.8);
  stroker.setCapStyle(Qt::RoundCap);
  stroker.setJoinStyle(Qt::RoundJoin);
  // The tick is an open line without area, so the stroker first turns it into a closed outline 1.8
  // wide with round ends, which can then be cut from the filled disc.
  symbolCut(p, stroker.createStroke(check));
}

void chevronRightCircle(QPainter& p) {
  p.drawPath(symbolCircle(QPointF(8, 8), 7));
  p.drawLine(QPointF(6.8, 4.8), QPointF(10, 8));
  p.drawLine(QPointF(10, 8), QPointF(6.8, 11.2));
}

}  // namespace

QFont titleFont() { return systemFont(22); }
QFont bodyFont() { return systemFont(13); }
QFont captionFont() { return systemFont(10); }
QFont monospacedFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // The system's fixed font comes with its own size; this brings it to 13 pixels.
  font.setPixelSize(13);
  return font;
}
QFont largeControlFont() { return systemFont(15); }

QString localized(const char* key) { return QCoreApplication::translate("Onboarding", key); }

QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setObjectName(QStringLiteral("divider"));
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Plain);
  auto* opacity = new QGraphicsOpacityEffect(line);
  opacity->setOpacity(dividerOpacity);
  // The line takes ownership of the effect. A widget holds one graphics effect at a time, so
  // setting another on the divider deletes this one and its opacity.
  line->setGraphicsEffect(opacity);
  return line;
}

void makeProminent(QPushButton* button) {
  QPalette palette = button->palette();
  const QColor tint = palette.color(QPalette::Active, QPalette::Highlight);
  // Both groups take the active highlight, so the button keeps its tint when the window loses
  // focus.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Button, tint);
    palette.setColor(group, QPalette::ButtonText, palette.color(QPalette::Active, QPalette::HighlightedText));
  }
  const QColor window = palette.color(QPalette::Active, QPalette::Window);
  // Disabled is the midpoint of tint and window colour, channel by channel: a tint of (0, 0.5, 1)
  // on a window of 0.2 grey gives (0.1, 0.35, 0.6). The palette is a snapshot, so a later change
  // of highlight needs another call.
  palette.setColor(QPalette::Disabled, QPalette::Button,
                   QColor::fromRgbF((tint.redF() + window.redF()) / 2, (tint.greenF() + window.greenF()) / 2,
                                    (tint.blueF() + window.blueF()) / 2));
  button->setPalette(palette);
}

void paintSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color) {
  if (name == "exclamationmark.triangle.fill") {
    // The qualified name selects the pelora function that takes a Symbol, not this one.
    pelora::paintSymbol(painter, Symbol::exclamationmarkTriangleFill, box, color);
    return;
  }
  // Stays null for a name that matches none of the three, and then nothing is painted.
  SymbolDrawing drawing = nullptr;
  if (name == "folder") drawing = folder;
  if (name == "checkmark.circle.fill") drawing = checkmarkCircleFill;
  if (name == "chevron.right.circle") drawing = chevronRightCircle;
  if (drawing) paintSymbolDrawing(painter, drawing, box, color, 1.2, SymbolLayer::ownLayer);
}

}  // namespace pelora::OnboardingStyle

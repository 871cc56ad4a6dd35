/*
 * Supplies the discovery views with fonts, translated text, the look of the main button and two
 * hand-drawn symbols. Symbols are drawn as paths by small functions that `paintSymbol` picks by
 * name and hands to the shared symbol painter.
 */
#include "CatalogDiscoveryFeatureViews/CatalogDiscoveryStyle.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPushButton>

#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/SymbolDrawing.h"

namespace pelora::CatalogDiscoveryStyle {

namespace {

// A folder, filled.
void folderFill(QPainter& p) {
  // The tab runs from 1.5 to 6 along the top at 3, then slopes down to the body's upper edge at
  // 4.8.
  symbolFill(p);
  QPainterPath path;
  path.moveTo(1.5, 3);
  path.lineTo(6, 3);
  path.lineTo(7.5, 4.8);
  path.lineTo(14.5, 4.8);
  path.lineTo(14.5, 13.5);
  path.lineTo(1.5, 13.5);
  path.closeSubpath();
  p.drawPath(path);
}

// A filled rounded square with the letter L cut out of it.
void lSquareFill(QPainter& p) {
  symbolFill(p);
  QPainterPath square;
  square.addRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
  p.drawPath(square);
  QPainterPath letter;
  letter.moveTo(5.5, 4);
  letter.lineTo(7.2, 4);
  letter.lineTo(7.2, 10.4);
  letter.lineTo(11, 10.4);
  letter.lineTo(11, 12);
  letter.lineTo(5.5, 12);
  letter.closeSubpath();
  // The cut comes after the square is drawn, since it has to take the letter out of a fill that is
  // already there.
  symbolCut(p, letter);
}

}  // namespace

QFont bodyFont() { return systemFont(13); }
QFont captionFont() { return systemFont(10); }
QFont headlineFont() { return systemFont(13, QFont::Bold); }
QFont sectionHeaderFont() { return systemFont(11, QFont::DemiBold); }

// `translate` returns the key itself when no translation is found, so keys must be readable
// English.
QString localized(const char* key) { return QCoreApplication::translate("CatalogDiscovery", key); }

void makeProminent(QPushButton* button) {
  QPalette palette = button->palette();
  const QColor tint = palette.color(QPalette::Active, QPalette::Highlight);
  // Inactive gets the active colours too, so the button keeps its tint when the window loses
  // focus.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Button, tint);
    palette.setColor(group, QPalette::ButtonText, palette.color(QPalette::Active, QPalette::HighlightedText));
  }
  // Disabled, the fill fades halfway into the window.
  const QColor window = palette.color(QPalette::Active, QPalette::Window);
  // Averages each channel: a tint of 0.2 over a window of 0.9 gives 0.55.
  palette.setColor(QPalette::Disabled, QPalette::Button,
                   QColor::fromRgbF((tint.redF() + window.redF()) / 2, (tint.greenF() + window.greenF()) / 2,
                                    (tint.blueF() + window.blueF()) / 2));
  button->setPalette(palette);
}

void paintSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color) {
  SymbolDrawing drawing = nullptr;
  if (name == "folder.fill") drawing = folderFill;
  if (name == "l.square.fill") drawing = lSquareFill;
  if (drawing) paintSymbolDrawing(painter, drawing, box, color, 1.2, SymbolLayer::ownLayer);
}

}  // namespace pelora::CatalogDiscoveryStyle

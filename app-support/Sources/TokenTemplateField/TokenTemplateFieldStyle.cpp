/*
 * Supplies the default look of the template editor and turns a style into a font or a piece of
 * rich text. The default is put together from the application's font and palette at the time of
 * the call, except for the font size, which is fixed by the first call.
 */
#include "TokenTemplateField/TokenTemplateFieldStyle.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPalette>
#include <cmath>

#include "PeloraStyles/Palette.h"

namespace pelora {

double TokenTemplateFieldStyle::defaultFontSize() {
  static const double size = [] {
    // The font may be set in points, so the size is read from the font actually resolved; 13
    // stands in when that reports no pixel size.
    const QFontInfo info(QApplication::font());
    return info.pixelSize() > 0 ? double(info.pixelSize()) : 13.0;
  }();
  return size;
}

TokenTemplateFieldStyle TokenTemplateFieldStyle::defaultStyle() {
  const QPalette palette = QApplication::palette();
  QColor secondary = palette.color(QPalette::WindowText);
  secondary.setAlphaF(0.55f);
  const QColor red = Color::systemRed();
  QColor redWash = red;
  redWash.setAlphaF(0.2f);
  const QColor accent = palette.color(QPalette::Highlight);
  return {defaultFontSize(), accent, secondary, red, redWash, accent};
}

QFont TokenTemplateFieldStyle::monospacedFont(double size) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  // Qt wants a pixel size above zero: 12.5 rounds to 13, while 0.3 would round to 0 and is raised
  // to 1.
  font.setPixelSize(std::max(1, int(std::lround(size))));
  font.setWeight(QFont::Normal);
  return font;
}

namespace {

QString cssColor(const QColor& color) {
  return QStringLiteral("rgba(%1,%2,%3,%4)")
      .arg(color.red())
      .arg(color.green())
      .arg(color.blue())
      .arg(QString::number(color.alphaF(), 'f', 3));
}

}  // namespace

QString TokenTemplateFieldStyle::tokenText(std::string_view key) const {
  const QString family = monospacedFont(fontSize).family();
  const QString brace = QStringLiteral("<span style=\"color:%1\">%2</span>");
  // The two-argument form of arg fills both places in one pass, so a key that itself contains "%1"
  // is left as it is. Escaping keeps a "<" in a key from starting a tag.
  return QStringLiteral("<span style=\"font-family:'%1'\">").arg(family.toHtmlEscaped()) +
         brace.arg(cssColor(delimiterColor), QStringLiteral("{")) +
         QStringLiteral("<span style=\"color:%1\">%2</span>")
             .arg(cssColor(tokenColor), QString::fromUtf8(key.data(), qsizetype(key.size())).toHtmlEscaped()) +
         brace.arg(cssColor(delimiterColor), QStringLiteral("}")) + QStringLiteral("</span>");
}

}  // namespace pelora

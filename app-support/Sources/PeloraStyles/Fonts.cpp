/*
 * Asks Qt for monospaced text through an ordered family list backed by a style hint.
 */
#include "PeloraStyles/Fonts.h"

#include <QFontDatabase>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace pelora {

QFont monospacedFont(qreal pixelSize, QFont::Weight weight) {
  QFont font;
  QStringList families{QString::fromLatin1(kMonospacedFamily)};
  const QString fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
  if (!fixed.isEmpty() && !families.contains(fixed)) families << fixed;
  font.setFamilies(families);
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  // Whole pixels only: 12.5 becomes 13, and the floor of 1 keeps 0.3 from becoming 0.
  font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
  font.setWeight(weight);
  return font;
}

}  // namespace pelora

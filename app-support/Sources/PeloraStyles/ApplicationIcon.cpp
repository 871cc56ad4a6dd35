/*
 * Paints the icon's shapes back to front into an image of the requested size and collects one such
 * image per listed size into a QIcon. The size list is built once and shared by later calls.
 */
#include "PeloraStyles/ApplicationIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace pelora {

const std::vector<int>& appIconSizes() {
  static const std::vector<int> sizes{16, 22, 24, 32, 48, 64, 128, 256, 512};
  return sizes;
}

// The shapes of app/Pelora/desktop/co.sorvanel.Pelora.svg, on its 512 unit
// canvas.
QImage paintAppIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // Everything below is given in 512 canvas units: at size 256 the factor is 0.5, so the 448 unit
  // tile comes out 224 pixels wide.
  painter.scale(size / 512.0, size / 512.0);
  painter.setPen(Qt::NoPen);

  QLinearGradient tile(0, 32, 0, 480);
  tile.setColorAt(0, QColor("#3a5f8f"));
  tile.setColorAt(1, QColor("#1c2b40"));
  painter.setBrush(tile);
  painter.drawRoundedRect(QRectF(32, 32, 448, 448), 96, 96);

  const QPointF centre(256, 256);
  painter.setBrush(QColor("#10161f"));
  painter.drawEllipse(centre, 150, 150);
  painter.setBrush(Qt::NoBrush);
  // The stroke is centred on the outline, so this ring covers radii 138 to 162.
  painter.setPen(QPen(QColor("#e8edf3"), 24));
  painter.drawEllipse(centre, 150, 150);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor("#f2a541"));
  painter.drawEllipse(centre, 84, 84);
  painter.setBrush(QColor("#fff3dc"));
  painter.drawEllipse(QPointF(222, 222), 26, 26);
  painter.end();
  return image;
}

QIcon applicationIcon() {
  QIcon icon;
  for (int size : appIconSizes()) icon.addPixmap(QPixmap::fromImage(paintAppIcon(size)));
  return icon;
}

}  // namespace pelora

#include "StaticImageView/Internal/PictureDrawing.h"

#include <algorithm>

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSizeF>

namespace pelora {

QRectF contentRect(const QSizeF& pictureSize, const QRectF& bounds, ImageContentMode mode) {
  if (pictureSize.width() <= 0 || pictureSize.height() <= 0) return {};
  const double horizontal = bounds.width() / pictureSize.width();
  const double vertical = bounds.height() / pictureSize.height();
  const double scale = mode == ImageContentMode::fit ? std::min(horizontal, vertical) : std::max(horizontal, vertical);
  const QSizeF size = pictureSize * scale;
  return {bounds.center().x() - size.width() / 2, bounds.center().y() - size.height() / 2, size.width(),
          size.height()};
}

void drawPicture(QPainter& painter, const Bitmap& picture, const QRectF& bounds, ImageContentMode mode,
                 double enlargement) {
  if (picture.isEmpty() || picture.format() != PixelFormat::rgba8) return;
  // A read-only view over the picture's own pixels (the bitmap outlives it);
  // changing it, even its colour space, would copy them.
  QImage image(reinterpret_cast<const uchar*>(picture.data()), picture.width(), picture.height(),
               static_cast<qsizetype>(picture.rowBytes()), QImage::Format_RGBA8888_Premultiplied);
  QRectF target = contentRect(QSizeF(picture.width(), picture.height()), bounds, mode);
  target.setSize(target.size() * enlargement);
  painter.save();
  painter.setClipRect(bounds, Qt::IntersectClip);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, image);
  painter.restore();
}

}  // namespace pelora

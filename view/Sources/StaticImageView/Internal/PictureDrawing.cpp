#include "StaticImageView/Internal/PictureDrawing.h"

#include <algorithm>
#include <cstring>
#include <list>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include "DisplayColorMatching/MonitorProfiles.h"
#include "PaintingThreads/PaintingThreads.h"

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

namespace {

// Pictures matched to a display, kept for their next paints: the most
// recently painted first, up to a byte budget. An entry holds its source,
// so the source's pixels (its key) stay its own while it is kept.
struct MatchedPicture {
  Bitmap source;
  const DisplayColorMatch* match;
  Bitmap matched;
};

const Bitmap& matchedPicture(const Bitmap& picture, const std::shared_ptr<const DisplayColorMatch>& match) {
  static std::list<MatchedPicture> kept;
  static std::size_t bytes = 0;
  constexpr std::size_t kBudget = std::size_t{96} << 20;
  for (auto it = kept.begin(); it != kept.end(); ++it) {
    if (it->source.data() == picture.data() && it->match == match.get() && it->source.rowBytes() == picture.rowBytes()) {
      kept.splice(kept.begin(), kept, it);
      return kept.front().matched;
    }
  }
  Bitmap matched(PixelFormat::rgba8, picture.width(), picture.height());
  for (int y = 0; y < picture.height(); ++y) {
    std::memcpy(matched.mutableData() + y * matched.rowBytes(), picture.data() + y * picture.rowBytes(),
                std::size_t(picture.width()) * 4);
  }
  match->apply(matched.mutableView());
  bytes += matched.byteCount();
  kept.push_front({picture, match.get(), std::move(matched)});
  while (bytes > kBudget && kept.size() > 1) {
    bytes -= kept.back().matched.byteCount();
    kept.pop_back();
  }
  return kept.front().matched;
}

}  // namespace

void drawPicture(QPainter& painter, const Bitmap& given, const QRectF& bounds, ImageContentMode mode,
                 double enlargement) {
  if (given.isEmpty() || given.format() != PixelFormat::rgba8) return;
  // Pictures are sRGB; the screen the painting goes to may want them matched.
  const QScreen* screen = nullptr;
  if (const auto* widget = dynamic_cast<const QWidget*>(painter.device())) screen = widget->screen();
  const bool onScreen = painter.device() && painter.device()->devType() == QInternal::Widget;
  if (onScreen) repaintWidgetsWhenMonitorProfilesChange<QApplication>();
  const auto match = onScreen ? rememberedDisplayColorMatch(screen) : nullptr;
  const Bitmap& picture = match ? matchedPicture(given, match) : given;
  // A read-only view over the picture's own pixels (the bitmap outlives it);
  // changing it, even its colour space, would copy them.
  QImage image(reinterpret_cast<const uchar*>(picture.data()), picture.width(), picture.height(),
               static_cast<qsizetype>(picture.rowBytes()), QImage::Format_RGBA8888_Premultiplied);
  QRectF target = contentRect(QSizeF(picture.width(), picture.height()), bounds, mode);
  target.setSize(target.size() * enlargement);
  painter.save();
  painter.setClipRect(bounds, Qt::IntersectClip);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  paintInBands(painter, target & bounds, [&] { painter.drawImage(target, image); });
  painter.restore();
}

}  // namespace pelora

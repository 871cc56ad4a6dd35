/*
 * Keeps the state of one photo in the grid, from its entry through the fetch of its thumbnail to
 * the painted cell. The usual path is configure, then requestThumbnail, then a result queued to
 * the GUI thread, which stores the image and calls `landed`. Whether a request is held and what
 * the generation count says decide if a late result still belongs to the cell. Painting changes
 * none of this: content() picks what to show from the stored state, and imageFrame places it.
 */
#include "CatalogPickerViews/PhotoGridCell.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "CatalogReadingStyles/CatalogPickerStyling.h"

namespace pelora {

namespace {

QPainterPath roundedRect(const QRectF& rect, qreal radius) {
  QPainterPath path;
  if (radius > 0)
    path.addRoundedRect(rect, radius, radius);
  else
    path.addRect(rect);
  return path;
}

// Eight spokes, the brightest at `phase` of a turn, fading behind it.
void paintSpinner(QPainter& painter, const QPointF& centre, const QColor& color, qreal phase) {
  constexpr int spokes = 8;
  const qreal outer = PhotoGridCell::spinnerSize / 2;
  const qreal inner = outer * 0.45;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The modulo folds a phase of exactly 1 back to spoke 0.
  const int lead = int(std::floor(phase * spokes)) % spokes;
  for (int i = 0; i < spokes; ++i) {
    // At phase 0.25 the lead is spoke 2, drawn at full strength; spoke 1 is one behind at about
    // 0.89, and spoke 3 is seven behind at 0.2.
    const int behind = (lead - i + spokes) % spokes;
    QColor spoke = color;
    spoke.setAlphaF(color.alphaF() * float(1.0 - 0.8 * behind / (spokes - 1)));
    QPen pen(spoke, 1.8, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    // The quarter turn taken off puts spoke 0 at the top; as y grows downward, higher spokes
    // follow clockwise.
    const qreal angle = 2 * std::numbers::pi * i / spokes - std::numbers::pi / 2;
    const QPointF direction(std::cos(angle), std::sin(angle));
    painter.drawLine(centre + direction * inner, centre + direction * outer);
  }
  painter.restore();
}

}  // namespace

PhotoGridCell::~PhotoGridCell() {
  if (request_) request_->cancel();
}

void PhotoGridCell::configure(const PhotoGridEntry& entry, std::shared_ptr<PhotoGridThumbnails> thumbnails) {
  cancelThumbnail();
  entry_ = entry;
  thumbnails_ = std::move(thumbnails);
  thumbnail_.reset();
  // An unavailable photo can get its image only here, as requestThumbnail turns it away.
  if (entry_->thumbnail && thumbnails_) thumbnail_ = thumbnails_->cached(*entry_->thumbnail);
}

void PhotoGridCell::requestThumbnail() {
  if (thumbnail_ || request_ || !entry_ || !entry_->isAvailable || !entry_->thumbnail || !thumbnails_) return;
  const URL url = *entry_->thumbnail;
  // Asked again because the image may have reached the cache since configure().
  if (auto hit = thumbnails_->cached(url)) {
    thumbnail_ = std::move(hit);
    return;
  }
  const std::uint64_t generation = ++generation_;
  // A weak reference, so a pending fetch does not keep a discarded cell alive. It requires the
  // cell to be owned by a shared_ptr.
  std::weak_ptr<PhotoGridCell> weak = weak_from_this();
  request_ = thumbnails_->request(url, [weak, generation](std::optional<PhotoGridThumbnail> result) {
    if (!result) return;
    // Queued even if the callback is already on the GUI thread, so the result is handled after
    // requestThumbnail has returned and `request_` is set.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak, generation, result = std::move(*result)] {
          const auto cell = weak.lock();
          // Cancelled, reconfigured or reused meanwhile: not this cell's photo any more.
          if (!cell || !cell->request_ || cell->generation_ != generation) return;
          cell->thumbnail_ = result;
          // Cleared before `landed` runs, because the grid then checks isFetching() to decide
          // whether the spinner timer goes on.
          cell->request_.reset();
          if (cell->landed) cell->landed();
        },
        Qt::QueuedConnection);
  });
}

void PhotoGridCell::cancelThumbnail() {
  if (!request_) return;
  auto request = std::move(request_);
  request_.reset();
  // A fetch started as generation 1 becomes stale when the cancel moves the count to 2; the next
  // fetch is 3, so the first result cannot pass for it. All state is settled before cancel() is
  // called.
  ++generation_;
  request->cancel();
}

void PhotoGridCell::prepareForReuse() {
  cancelThumbnail();
  entry_.reset();
  thumbnail_.reset();
}

PhotoGridCell::Content PhotoGridCell::content() const {
  // The order matters: a stored thumbnail wins over the rest. An available photo whose fetch has
  // not begun shows only its background, and the photo symbol is left for a cell without an entry
  // or URL, or an unavailable photo with no image.
  if (thumbnail_) return thumbnail_->isUnreadable() ? Content::unreadableSymbol : Content::image;
  if (request_) return Content::spinner;
  if (entry_ && entry_->isAvailable && entry_->thumbnail) return Content::empty;
  return Content::photoSymbol;
}

QRectF PhotoGridCell::imageFrame(const QRectF& bounds, bool selected) const {
  const QRectF inset = bounds.adjusted(margin, margin, -margin, -margin);
  if (isSquare) return selected ? inset : bounds;
  if (thumbnail_ && !thumbnail_->isUnreadable()) {
    const qreal w = thumbnail_->image.width(), h = thumbnail_->image.height();
    if (w > 0 && h > 0) {
      // The smaller scale fits the whole image: 300 x 200 in an inset square of 172 scales by
      // 0.573 to about 172 x 115, centred.
      const qreal scale = std::min(inset.width() / w, inset.height() / h);
      QRectF frame(0, 0, w * scale, h * scale);
      frame.moveCenter(inset.center());
      return frame;
    }
  }
  return inset;
}

void PhotoGridCell::paint(QPainter& painter, const QRectF& bounds, bool selected, const PhotoGridCellColors& colors,
                          qreal spinnerPhase) const {
  if (opacity() >= 1) return paintContents(painter, bounds, selected, colors, spinnerPhase);
  // Dimmed as a whole, as one layer: overlapping parts do not show through
  // each other.
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  // Sized in device pixels, so a cell of 180 at ratio 2 gets 360 and stays sharp. The minimum of
  // one pixel gives the painter a valid image even for tiny bounds.
  QImage layer((bounds.size() * ratio).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  layer.setDevicePixelRatio(ratio);
  layer.fill(Qt::transparent);
  {
    QPainter layerPainter(&layer);
    paintContents(layerPainter, QRectF(QPointF(0, 0), bounds.size()), selected, colors, spinnerPhase);
  }
  painter.save();
  painter.setOpacity(painter.opacity() * opacity());
  painter.drawImage(bounds.topLeft(), layer);
  painter.restore();
}

void PhotoGridCell::paintContents(QPainter& painter, const QRectF& bounds, bool selected,
                                  const PhotoGridCellColors& colors, qreal spinnerPhase) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);

  const QRectF frame = imageFrame(bounds, selected);
  const qreal radius = isSquare ? 0 : 4;
  const QPainterPath imageShape = roundedRect(frame, radius);
  painter.fillPath(imageShape, colors.imageBackground);

  const Content shown = content();
  if (shown == Content::image) {
    const QImage& image = thumbnail_->image;
    painter.save();
    painter.setClipPath(imageShape, Qt::IntersectClip);
    if (isSquare) {
      // Filled and cropped to the square, centred.
      const qreal scale = std::max(frame.width() / image.width(), frame.height() / image.height());
      QRectF target(0, 0, image.width() * scale, image.height() * scale);
      target.moveCenter(frame.center());
      painter.drawImage(target, image);
    } else {
      painter.drawImage(frame, image);
    }
    painter.restore();
  }

  if (selected) {
    // The ring reaches 4 beyond the photo and is 3 wide, leaving a gap of 1. imageFrame has
    // already inset the photo by the margin, so the ring stays inside the cell.
    const QRectF ring = frame.adjusted(-margin, -margin, margin, margin);
    QPainterPath band = roundedRect(ring, radius + margin);
    band = band.subtracted(roundedRect(ring.adjusted(ringWidth, ringWidth, -ringWidth, -ringWidth),
                                       std::max<qreal>(0, radius + margin - ringWidth)));
    painter.fillPath(band, colors.selectionRing);
  }

  const QRectF inset = bounds.adjusted(margin, margin, -margin, -margin);
  if (shown == Content::unreadableSymbol || shown == Content::photoSymbol) {
    QRectF box(0, 0, placeholderSize, placeholderSize);
    box.moveCenter(inset.center());
    paintCatalogPickerSymbol(painter, shown == Content::photoSymbol ? "photo" : "photo.badge.exclamationmark.fill", box,
                             colors.placeholder);
  } else if (shown == Content::spinner) {
    paintSpinner(painter, inset.center(), colors.spinner, spinnerPhase);
  }
  painter.restore();
}

}  // namespace pelora

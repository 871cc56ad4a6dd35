/*
 * Loads thumbnails in background tasks and paints them in a widget. When a view is shown it first
 * asks the loader for a remembered result and otherwise starts a load, holding the ticket until
 * the result arrives or the view is hidden. A finished task posts its result back to the loader's
 * thread, where finish remembers it and calls the view's callback. Cancelling removes the ticket,
 * and a result whose ticket is gone is dropped.
 */
#include "TransferFeatureViews/Internal/ThumbnailView.h"

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QWindow>

#include "Dependencies/Dependencies.h"
#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {

// Root and path are joined as raw text with no separator added. A source without a folder root, or
// whose joined text does not parse as a URL, is treated as a camera file.
ThumbnailSource ThumbnailSource::of(const SourceFile& sourceFile) {
  if (const auto* root = sourceFile.root.folderRoot())
    if (auto url = URL::fromString(root->rawValue() + sourceFile.path.rawValue()))
      return file(std::move(*url), Listed{sourceFile.byteCount, sourceFile.modificationDate});
  return camera(sourceFile);
}

QImage imageOf(const Thumbnail& thumbnail) {
  if (!thumbnail.image || thumbnail.image->isEmpty()) return {};
  const Bitmap& bitmap = *thumbnail.image;
  QImage view(reinterpret_cast<const uchar*>(bitmap.data()), bitmap.width(), bitmap.height(),
              static_cast<qsizetype>(bitmap.rowBytes()), QImage::Format_RGBA8888_Premultiplied);
  // The QImage above only borrows the bitmap's memory; the copy owns its pixels and can outlive
  // the thumbnail.
  return view.copy();
}

ThumbnailLoader::ThumbnailLoader(ThumbnailClient client, std::size_t capacity, QObject* parent)
    : QObject(parent), client_(std::move(client)), capacity_(capacity) {}

ThumbnailLoader::~ThumbnailLoader() {
  for (auto& [ticket, running] : running_) running.task.cancel();
}

ThumbnailLoader& ThumbnailLoader::shared() {
  // Made on first use and never deleted, so views can keep the plain pointer until they are
  // destroyed.
  static auto* loader = new ThumbnailLoader(dependency<ThumbnailClient>());
  return *loader;
}

// The outer optional tells whether the source is remembered, the inner one whether a thumbnail
// came of it. A load that gave nothing is thus remembered too, and is not repeated while its entry
// is kept.
std::optional<std::optional<Thumbnail>> ThumbnailLoader::cached(const ThumbnailSource& source) {
  for (auto it = finished_.begin(); it != finished_.end(); ++it)
    if (it->first == source) {
      // Moves the hit to the front, which makes the list run from most to least recently used;
      // remember drops entries from the back.
      finished_.splice(finished_.begin(), finished_, it);
      return finished_.front().second;
    }
  return std::nullopt;
}

ThumbnailLoader::Ticket ThumbnailLoader::load(const ThumbnailSource& source, double size,
                                              std::function<void(std::optional<Thumbnail>)> done) {
  const Ticket ticket = next_++;
  QPointer<ThumbnailLoader> guard(this);
  auto client = client_;
  Task<std::optional<Thumbnail>> task([client, source, size, guard, ticket]() -> std::optional<Thumbnail> {
    std::optional<Thumbnail> result;
    if (const auto* url = std::get_if<URL>(&source.value))
      result = client.thumbnail(*url, size);
    else
      result = client.cameraThumbnail(std::get<SourceFile>(source.value));
    // A cancelled request finishes quietly: nothing is kept or delivered.
    if (isCancelled()) return result;
    // The queued call runs finish on the loader's thread, so running_ and finished_ need no lock.
    // With load called on that thread, it also cannot run before load has stored the ticket below,
    // however fast the task is.
    QMetaObject::invokeMethod(
        guard.data(), [guard, ticket, source, result] { if (guard) guard->finish(ticket, source, result); },
        Qt::QueuedConnection);
    return result;
  });
  running_.emplace(ticket, Running{std::move(task), std::move(done)});
  return ticket;
}

// The callback is dropped with the entry and will not be called. An unknown or finished ticket is
// ignored.
void ThumbnailLoader::cancel(Ticket ticket) {
  auto running = running_.find(ticket);
  if (running == running_.end()) return;
  running->second.task.cancel();
  running_.erase(running);
}

void ThumbnailLoader::finish(Ticket ticket, ThumbnailSource source, std::optional<Thumbnail> result) {
  auto running = running_.find(ticket);
  // The request may have been cancelled after its result was queued; that result is neither
  // remembered nor delivered.
  if (running == running_.end()) return;
  auto done = std::move(running->second.done);
  // The entry is removed and the result remembered before the callback runs, so the callback can
  // start or cancel loads without disturbing an entry in use.
  running_.erase(running);
  remember(source, result);
  if (done) done(std::move(result));
}

void ThumbnailLoader::remember(const ThumbnailSource& source, std::optional<Thumbnail> result) {
  // Two loads of one source can overlap, so an older entry is removed first to keep one per
  // source. With a capacity of 2, finishing A, B and then C leaves C, B.
  for (auto it = finished_.begin(); it != finished_.end(); ++it)
    if (it->first == source) {
      finished_.erase(it);
      break;
    }
  finished_.emplace_front(source, std::move(result));
  while (finished_.size() > capacity_) finished_.pop_back();
}

ThumbnailView::ThumbnailView(ThumbnailSource source, double size, double cornerRadius, ThumbnailLoader* loader,
                             QWidget* parent)
    : QWidget(parent), source_(std::move(source)), size_(size), cornerRadius_(cornerRadius), loader_(loader) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

ThumbnailView::~ThumbnailView() {
  if (ticket_ && loader_) loader_->cancel(ticket_);
}

QSize ThumbnailView::sizeHint() const { return {int(size_), int(size_)}; }

// The largest centred square: a 120 by 80 widget gives side 80 at x 20, y 0.
QRectF ThumbnailView::square() const {
  const qreal side = std::min(width(), height());
  return {(width() - side) / 2, (height() - side) / 2, side, side};
}

QRectF ThumbnailView::fitted(const QSizeF& image, const QRectF& square) {
  if (image.isEmpty()) return {};
  // The smaller ratio makes the whole image fit: 400 by 200 in a square of 100 scales by 0.25 to
  // 100 by 50, centred. The check above keeps a zero side out of the division.
  const qreal scale = std::min(square.width() / image.width(), square.height() / image.height());
  const QSizeF size(image.width() * scale, image.height() * scale);
  return {square.center().x() - size.width() / 2, square.center().y() - size.height() / 2, size.width(),
          size.height()};
}

void ThumbnailView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!loader_) loader_ = &ThumbnailLoader::shared();
  if (ticket_) return;
  if (auto kept = loader_->cached(source_)) {
    thumbnail_ = *kept;
    update();
    return;
  }
  // Asks for device pixels, so a size of 64 on a screen with ratio 2 requests 128. Without a
  // native window the ratio is taken as 1.
  const qreal scale = window() && window()->windowHandle() ? window()->windowHandle()->devicePixelRatio() : 1.0;
  const double size = size_ * scale;
  QPointer<ThumbnailView> guard(this);
  ticket_ = loader_->load(source_, size, [guard](std::optional<Thumbnail> result) {
    if (!guard) return;
    // The loader delivers through its event queue, after load has returned, so this clears a
    // ticket that is already assigned.
    guard->ticket_ = 0;
    guard->thumbnail_ = std::move(result);
    guard->update();
  });
}

void ThumbnailView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (ticket_ && loader_) loader_->cancel(ticket_);
  // Zero means no request is pending, which lets the next showEvent ask again. A thumbnail already
  // received stays.
  ticket_ = 0;
}

void ThumbnailView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF box = square();
  const QImage image = thumbnail_ ? imageOf(*thumbnail_) : QImage();
  if (image.isNull()) {
    painter.setOpacity(0.03);
    painter.fillPath(continuousRoundedRect(box, cornerRadius_),
                     styleEnvironment(this).foreground(HierarchicalLevel::primary));
    return;
  }
  const QRectF target = fitted(QSizeF(image.size()), box);
  // Clips to the fitted image, not the square, so the rounded corners sit on the picture's own
  // edges.
  painter.setClipPath(continuousRoundedRect(target, cornerRadius_));
  painter.drawImage(target, image);
}

}  // namespace pelora

// One cell of the picker photo grid: the photo it shows, its thumbnail once
// obtained, the running fetch, and how it paints itself. Cells are plain
// objects, never widgets: the grid keeps one per entry near the screen and
// paints them into its viewport. Everything here runs on the GUI thread;
// only the awaited decode runs on the pool (PhotoGridThumbnails).
#pragma once

#include <QColor>
#include <QRectF>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CatalogPickerViews/PhotoGridThumbnails.h"
#include "URL/URL.h"

class QPainter;

namespace pelora {

// What one cell shows. `id` is the photo's identifier in a type-erased,
// comparable form (see PickerPhotoGrid).
struct PhotoGridEntry {
  std::string id;
  std::optional<URL> thumbnail;  // none: the source offers no image
  bool isAvailable = true;       // unavailable: dimmed, never fetched, never selected
  std::string toolTip;
  bool operator==(const PhotoGridEntry&) const = default;
};

// The colours a cell paints with, resolved once from where the grid sits.
struct PhotoGridCellColors {
  QColor imageBackground;  // the quaternary level: the square an image fills
  QColor selectionRing;    // the accent
  QColor placeholder;      // the tertiary level: the placeholder symbols
  QColor spinner;
};

class PhotoGridCell : public std::enable_shared_from_this<PhotoGridCell> {
 public:
  // What the cell shows in place of (or as) its image.
  enum class Content { image, unreadableSymbol, spinner, empty, photoSymbol };

  static constexpr qreal unavailableOpacity = 0.35;
  static constexpr qreal margin = 4;  // between the cell's edge and the photo, where the ring goes
  static constexpr qreal ringWidth = 3;
  static constexpr qreal placeholderSize = 24;
  static constexpr qreal spinnerSize = 16;

  PhotoGridCell() = default;
  ~PhotoGridCell();
  PhotoGridCell(const PhotoGridCell&) = delete;
  PhotoGridCell& operator=(const PhotoGridCell&) = delete;

  // Shows `entry`: cancels a running fetch and takes the cached thumbnail of
  // its URL if the cache holds one (also for an unavailable photo). Starts
  // no fetch.
  void configure(const PhotoGridEntry& entry, std::shared_ptr<PhotoGridThumbnails> thumbnails);
  // Starts fetching when the cell has an available entry with a URL, no
  // thumbnail and no fetch running; a cache hit is taken at once.
  // `landed` runs on the GUI thread when a fetch's thumbnail arrives.
  void requestThumbnail();
  // Cancels the running fetch; its result, arriving later, is dropped.
  void cancelThumbnail();
  // Before a cell shows another photo: no fetch, no entry, no thumbnail.
  void prepareForReuse();

  bool isSquare = false;
  // Runs on the GUI thread when a fetch's thumbnail has arrived.
  std::function<void()> landed;

  const std::optional<PhotoGridEntry>& entry() const { return entry_; }
  const std::optional<PhotoGridThumbnail>& thumbnail() const { return thumbnail_; }
  bool isFetching() const { return request_ != nullptr; }
  Content content() const;
  qreal opacity() const { return entry_ && !entry_->isAvailable ? unavailableOpacity : 1.0; }

  // Where the photo goes in `bounds`: the whole cell when square (inset by
  // the margin while selected), else the image's aspect fitted into the
  // bounds inset by the margin (the inset rectangle while there is none).
  QRectF imageFrame(const QRectF& bounds, bool selected) const;
  // Paints the cell into `bounds`, with the spinner turned by `spinnerPhase`
  // (0...1).
  void paint(QPainter& painter, const QRectF& bounds, bool selected, const PhotoGridCellColors& colors,
             qreal spinnerPhase = 0) const;

 private:
  void paintContents(QPainter& painter, const QRectF& bounds, bool selected, const PhotoGridCellColors& colors,
                     qreal spinnerPhase) const;

  std::optional<PhotoGridEntry> entry_;
  std::shared_ptr<PhotoGridThumbnails> thumbnails_;
  std::optional<PhotoGridThumbnail> thumbnail_;
  std::shared_ptr<PhotoGridThumbnails::Request> request_;
  // Counts fetches started and cancelled, so a late result knows it is stale.
  std::uint64_t generation_ = 0;
};

}  // namespace pelora

// The grid's scrolling surface: one QAbstractScrollArea whose viewport
// paints the section headers and the cells that meet the visible rect, the
// cells of a running section move last (above the rest). Its content is a
// `CollectionSnapshot` laid out by a `GridGeometry`; positions are document
// coordinates with y growing downward, and the vertical scroll bar's value
// is the top of the visible rect. Content insets let the grid scroll under
// bars: the scroll range runs from minus the top inset to the content's end
// plus the bottom inset.
//
// Every input becomes an action of the grid's store; the view never selects
// anything itself: clicks (Shift extends, Ctrl toggles), the context menu
// (right button, Meta-click, the menu key), double clicks, arrows, Select
// All, Copy, drags of photos and drops of files. Keys it does not use are
// left to its parent. It takes focus only while enabled.
//
// Cells are made when they come on screen (through `itemProvider`) and
// dropped when they leave; they are never reused. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QAbstractScrollArea>
#include <QMarginsF>
#include <QMenu>
#include <QPointer>
#include <QVariantAnimation>

#include "FeatureStore/Store.h"
#include "Geometry/Geometry.h"
#include "PhotoGridFeature/PhotoGridFeatureFwd.h"
#include "PhotoGridFeature/PhotoGridLayout.h"
#include "PhotoGridFeatureViews/Internal/CollectionSnapshot.h"
#include "URL/URL.h"

class QMimeData;

namespace pelora {

// Cells are held by their item, declared only: the cells' widgets, images
// and metadata layers compile where cells are made and drawn
// (CollectionCellWidget.h), not in every unit that looks at the grid. The
// store is named through the grid's declarations alone, for the same units:
// those that make or read the store include PhotoGridFeature.h.
class CollectionCellItem;
using PhotoGridStore = StoreView<PhotoGridFeature::State, PhotoGridFeature::Action>;

// The file URLs of the photos `ids`, in that order, read in one query of the
// project database in force; photos without a file (photo-library assets,
// photos without a folder) are left out. A failed read is reported and
// gives none.
std::vector<URL> fileURLsOfProjectItems(const std::vector<std::int64_t>& ids);

class CustomCollectionView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  using CollectionAction = PhotoGridFeature::CollectionAction;

  explicit CustomCollectionView(PhotoGridStore store, QWidget* parent = nullptr);
  ~CustomCollectionView() override;

  const PhotoGridStore& store() const { return store_; }

  // Whether the grid takes focus and input; a disabled grid refuses focus.
  bool isCollectionEnabled() const { return enabled_; }
  void setCollectionEnabled(bool enabled);

  // --- Content
  // The snapshot shown and its geometry; cells of ids that left are dropped.
  void setContent(CollectionSnapshot snapshot, GridGeometry geometry);
  // The same snapshot laid out anew (columns, mode or size changed).
  void setGeometry(GridGeometry geometry);
  const CollectionSnapshot& snapshot() const { return snapshot_; }
  const GridGeometry& gridGeometry() const { return geometry_; }
  // Makes the item of a photo coming on screen.
  std::function<std::unique_ptr<CollectionCellItem>(std::int64_t id)> itemProvider;
  // Told after every change of the visible top, and after every resize.
  std::function<void()> scrolled;
  std::function<void()> resized;

  // --- Scrolling
  QMarginsF contentInsets() const { return insets_; }
  void setContentInsets(const QMarginsF& insets);
  double visibleTop() const;
  // The visible rect in document coordinates.
  Rect visibleRect() const;
  double viewportHeight() const;
  double contentHeight() const { return geometry_.contentHeight(); }
  double minOffset() const { return -insets_.top(); }
  double maxOffset() const;
  // Moves the visible top to `y`, clamped into [minOffset, maxOffset].
  void scrollTo(double y);

  // --- Cells on screen
  std::optional<Rect> frame(std::int64_t id) const;
  // The ids of the cells the viewport shows now, in section and item order.
  std::vector<std::int64_t> visibleItemIdsOnScreen() const;
  bool isOnScreen(std::int64_t id) const { return shown_.contains(id); }
  CollectionCellItem* item(std::int64_t id) const;
  std::size_t shownItemCount() const { return shown_.size(); }
  // The photo under a viewport point, if any.
  std::optional<std::int64_t> itemAt(QPoint viewportPoint) const;
  // Makes and drops cells for the visible rect now (painting does it too).
  void syncShownItems();
  // Between these, content and scroll changes make no cells and tell
  // `scrolled` nothing: a snapshot and its scroll position land together.
  void beginUpdates() { ++updating_; }
  void endUpdates();
  // Frames painted so far.
  std::uint64_t paintCount() const { return paintCount_; }

  // --- Slides: each id slides from its frame plus `offset` (viewport
  // points) to its frame in 0.25 s; `raised` ones (photos changing section)
  // are drawn above the other cells until the slide ends or is cut.
  void animateMoves(std::map<std::int64_t, QPointF> offsets, bool raised);
  bool reducedMotion() const { return reducedMotion_; }
  void setReducedMotion(bool reduced) { reducedMotion_ = reduced; }
  const std::map<std::int64_t, QPointF>& movingItems() const { return moving_; }
  const std::set<std::int64_t>& raisedItems() const { return raised_; }
  QVariantAnimation* moveAnimation() const { return animation_; }
  void resetRaisedItems();

  // --- Commands (also reached by the menus through the focus chain)
  Q_INVOKABLE void copy();
  Q_INVOKABLE void selectAll();
  // Copy is offered only while photos are selected.
  bool canCopy() const;

  // --- Context menu: for the photo under `viewportPoint`, selecting it
  // first unless it is the primary photo; none on empty space.
  QMenu* makeContextMenu(QPoint viewportPoint);
  QMenu* contextMenu() const { return contextMenu_; }

  // --- Dragging: the drag data of the photos a drag from `id` carries
  // (all selected photos when `id` is selected), recorded as the
  // application's drag of photos; the dragged cells dim until `endDrag`.
  // None without an open project.
  std::unique_ptr<QMimeData> beginDrag(std::int64_t id);
  void endDrag();
  const std::vector<std::int64_t>& draggingIds() const { return draggingIds_; }
  // Whether a drag carrying `data` may drop on this grid.
  bool acceptsDrop(const QMimeData& data) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Shows the tooltip of the cell under the pointer (a photo whose file
  // could not be read tells why), none elsewhere.
  bool viewportEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  struct Shown {
    std::unique_ptr<CollectionCellItem> item;
    GridIndex index;
  };
  void send(CollectionAction action) const;
  void updateScrollRange();
  void popUpContextMenu(QPoint viewportPoint, QPoint globalPoint);
  void startDrag(std::int64_t id);
  void sendTargeted(bool targeted) const;
  QPointF toViewport(double x, double y) const { return {x, y - visibleTop()}; }

  PhotoGridStore store_;
  bool enabled_ = true;
  CollectionSnapshot snapshot_;
  GridGeometry geometry_;
  QMarginsF insets_;
  std::map<std::int64_t, Shown> shown_;
  std::uint64_t paintCount_ = 0;
  int updating_ = 0;

  std::map<std::int64_t, QPointF> moving_;
  std::set<std::int64_t> raised_;
  double moveProgress_ = 1;
  QPointer<QVariantAnimation> animation_;
  bool reducedMotion_ = false;

  QPointer<QMenu> contextMenu_;
  std::optional<std::int64_t> pressedId_;
  QPoint pressPoint_;
  std::vector<std::int64_t> draggingIds_;
  bool dropAccepted_ = false;
};

}  // namespace pelora

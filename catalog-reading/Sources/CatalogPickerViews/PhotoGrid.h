// The picker's photo grid: one scroll area whose viewport paints only the
// cells on screen (never a widget per photo), with a chosen number of
// columns of square crops or whole photos, click selection, and thumbnails
// fetched for what is on screen and half a screen above and below, top rows
// first, further cells cancelled.
//
// The grid keeps no selection of its own: it is handed the selection, shows
// it, and reports each change the user makes through `selectionChanged`; a
// click on empty space (below the last row too) runs only `deselectAll`.
//
// Geometry, for a viewport W wide and n columns: spacing s = 4 when square,
// else 16; available width A = W when square, else W - 32; cells are squares
// of side floor((A - s(n - 1)) / n) (at least 1) placed with spacing s and,
// when not square, an inset of 16 on every side, below the top inset.
#pragma once

#include <QAbstractScrollArea>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "CatalogPickerViews/PhotoGridCell.h"
#include "CatalogPickerViews/PhotoGridThumbnails.h"

namespace pelora {

struct PhotoGridAppearance {
  std::int64_t columns = 5;
  bool isSquare = false;
  bool operator==(const PhotoGridAppearance&) const = default;
};

// The click state: the selected items and the end of the next shift range.
struct PhotoGridSelection {
  std::set<int> items;
  std::optional<int> anchor;
  bool operator==(const PhotoGridSelection&) const = default;
};

class PhotoGrid : public QAbstractScrollArea {
 public:
  struct Metrics {
    qreal side = 1;
    qreal spacing = 16;
    qreal inset = 16;
  };
  static Metrics metrics(qreal width, const PhotoGridAppearance& appearance);

  explicit PhotoGrid(QWidget* parent = nullptr,
                     std::shared_ptr<PhotoGridThumbnails> thumbnails = std::make_shared<PhotoGridThumbnails>());
  ~PhotoGrid() override;

  // Applies the inputs: the entries in display order (ids unique), the
  // selected ids (ids not shown are ignored) and the appearance. New entries
  // clear the shift anchor, cancel every running fetch and show every cell
  // anew; a new selection is shown without being reported.
  void update(std::vector<PhotoGridEntry> entries, const std::vector<std::string>& selection,
              const PhotoGridAppearance& appearance);
  // The content's top and bottom insets, under the bars that float over the
  // grid; a grid scrolled to its top stays there.
  void setInsets(qreal top, qreal bottom);

  std::function<void(const std::vector<std::string>&)> selectionChanged;
  std::function<void()> deselectAll;

  // The click rules: no index clears everything; shift with an anchor adds
  // the range to the anchor; otherwise the item toggles; an index becomes
  // the anchor. Only available items are selected.
  void handleClick(std::optional<int> index, bool shift);

  const std::vector<PhotoGridEntry>& entries() const { return entries_; }
  const PhotoGridAppearance& appearance() const { return appearance_; }
  const PhotoGridSelection& clickSelection() const { return clickSelection_; }
  // The ids of the selected items, in display order.
  std::vector<std::string> selectedIDs() const;
  // An item's rectangle in viewport coordinates.
  QRectF itemRect(int index) const;
  std::optional<int> indexAt(const QPointF& viewportPoint) const;
  // The cell showing an item, when it is on screen or near it.
  const PhotoGridCell* cell(int index) const;
  const std::shared_ptr<PhotoGridThumbnails>& thumbnails() const { return thumbnails_; }
  qreal contentHeight() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool viewportEvent(QEvent* event) override;

 private:
  int columnCount() const;
  int rowCount() const;
  QRectF contentRect(int index) const;  // in content coordinates
  void updateScrollRange();
  void loadVisibleThumbnails();
  void setSelectedItems(std::set<int> items, bool report);
  void moveSelection(int step, bool extend);
  void updateSpinner();
  std::shared_ptr<PhotoGridCell> takeCell();

  std::shared_ptr<PhotoGridThumbnails> thumbnails_;
  std::vector<PhotoGridEntry> entries_;
  std::unordered_map<std::string, int> indexById_;
  PhotoGridAppearance appearance_;
  PhotoGridSelection clickSelection_;
  std::set<int> selected_;
  qreal topInset_ = 0;
  qreal bottomInset_ = 0;
  std::map<int, std::shared_ptr<PhotoGridCell>> cells_;  // the cells near the screen, by item
  std::vector<std::shared_ptr<PhotoGridCell>> spareCells_;
  PhotoGridCellColors colors_;
  QTimer spinnerTimer_;
  qreal spinnerPhase_ = 0;
};

}  // namespace pelora

// The Lightroom picker's content column: the photo grid (or, without
// photos, the empty view) with the header lying over its top edge: the
// title and the filter, sort and view-options menus. The grid's content
// starts below the header and scrolls under it.
#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "CatalogPicker/Lightroom/LightroomGridFeature.h"
#include "CatalogPickerViews/PickerComponents.h"
#include "CatalogPickerViews/ViewOptionsMenu.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"

class QStackedWidget;

namespace pelora {

using LightroomGridStore = StoreView<LightroomGridFeature::State, LightroomGridFeature::Action>;

// "Filter" with three pickers, each changing its part of the filter only:
// "Flag" ("Any Flag", "Picked", "Unflagged", "Rejected"), the rating picker
// and "Color Label" ("Any Color Label" and the five labels). Marked while
// the filter is not the open one.
class LightroomFilterMenu final : public FilterMenu {
 public:
  explicit LightroomFilterMenu(QWidget* parent = nullptr);
  void setFilter(const LightroomCatalog::Filter& filter);
  std::function<void(const LightroomCatalog::Filter&)> filterChanged;
  RatingPicker& rating() { return rating_; }
  // The four flag entries and the six colour-label entries, in order.
  const std::vector<QAction*>& flagEntries() const { return flagEntries_; }
  const std::vector<QAction*>& colorLabelEntries() const { return colorLabelEntries_; }

 private:
  LightroomCatalog::Filter filter_;
  std::vector<QAction*> flagEntries_;
  RatingPicker rating_;
  std::vector<QAction*> colorLabelEntries_;
};

class LightroomGridView final : public QWidget {
 public:
  explicit LightroomGridView(LightroomGridStore store, QWidget* parent = nullptr);

  void setTitle(const std::string& title);
  // The room left below the grid's content (for the action bar over it).
  void setBottomInset(qreal inset);

  PhotosHeader* header() const { return header_; }
  PhotoGrid* grid() const { return grid_->widget(); }
  NoPhotosView* emptyView() const { return empty_; }
  LightroomFilterMenu* filterMenu() const { return filter_; }
  SortMenu* sortMenu() const { return sort_; }
  ViewOptionsMenu* viewOptionsMenu() const { return options_; }
  bool showsGrid() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void display(const LightroomGridFeature::State& state);
  void layoutHeader();

  LightroomGridStore store_;
  QStackedWidget* content_;
  std::unique_ptr<PickerPhotoGrid<LightroomPickerPhoto>> grid_;
  NoPhotosView* empty_;
  PhotosHeader* header_;
  LightroomFilterMenu* filter_;
  SortMenu* sort_;
  ViewOptionsMenu* options_;
  qreal headerHeight_ = 0;
  qreal bottomInset_ = 0;
  WidgetBindings bindings_;
};

}  // namespace pelora

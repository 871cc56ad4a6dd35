// The folder picker's content column: the photo grid (or, without photos,
// the empty view) with the header lying over its top edge: the title, the
// synchronisation's progress, and the filter, sort and view-options menus.
// The grid's content starts below the header and scrolls under it.
#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "CatalogPicker/Folder/FolderGridFeature.h"
#include "CatalogPickerViews/PickerComponents.h"
#include "CatalogPickerViews/ViewOptionsMenu.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"

class QStackedWidget;

namespace pelora {

using FolderGridStore = StoreView<FolderGridFeature::State, FolderGridFeature::Action>;

// "Filter" with the rating picker; marked while a minimum rating is set.
class FolderFilterMenu final : public FilterMenu {
 public:
  explicit FolderFilterMenu(QWidget* parent = nullptr);
  void setFilter(const FolderCatalog::Filter& filter);
  std::function<void(const FolderCatalog::Filter&)> filterChanged;
  RatingPicker& rating() { return rating_; }

 private:
  RatingPicker rating_;
};

class FolderGridView final : public QWidget {
 public:
  explicit FolderGridView(FolderGridStore store, QWidget* parent = nullptr);

  void setTitle(const std::string& title);
  void setProgress(std::optional<HeaderProgress> progress);
  // The room left below the grid's content (for the action bar over it).
  void setBottomInset(qreal inset);

  PhotosHeader* header() const { return header_; }
  PhotoGrid* grid() const { return grid_->widget(); }
  NoPhotosView* emptyView() const { return empty_; }
  FolderFilterMenu* filterMenu() const { return filter_; }
  SortMenu* sortMenu() const { return sort_; }
  ViewOptionsMenu* viewOptionsMenu() const { return options_; }
  bool showsGrid() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void display(const FolderGridFeature::State& state);
  void layoutHeader();

  FolderGridStore store_;
  QStackedWidget* content_;
  std::unique_ptr<PickerPhotoGrid<FolderPickerPhoto>> grid_;
  NoPhotosView* empty_;
  PhotosHeader* header_;
  FolderFilterMenu* filter_;
  SortMenu* sort_;
  ViewOptionsMenu* options_;
  qreal headerHeight_ = 0;
  qreal bottomInset_ = 0;
  WidgetBindings bindings_;
};

}  // namespace pelora

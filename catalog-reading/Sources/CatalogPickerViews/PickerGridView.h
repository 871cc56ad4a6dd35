// The content column of a picker source: the photo grid (or, without
// photos, the empty view) with the header lying over its top edge: the
// title, the progress the source gives it, and the filter, sort and
// view-options menus. The grid's content starts below the header and
// scrolls under it. Over a grid feature (PickerGridFeature.h) and the
// source's filter menu, which shows a filter (`setFilter`) and reports the
// user's choice (`filterChanged`); each source's unit instantiates it
// (PickerGridViewDefinitions.h).
#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "CatalogPickerViews/PickerComponents.h"
#include "CatalogPickerViews/ViewOptionsMenu.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"

class QStackedWidget;

namespace pelora {

template <class Grid, class SourceFilterMenu>
class PickerGridView : public QWidget {
 public:
  using State = typename Grid::State;
  using Action = typename Grid::Action;
  using Store = StoreView<State, Action>;

  explicit PickerGridView(Store store, QWidget* parent = nullptr);
  ~PickerGridView() override;

  void setTitle(const std::string& title);
  void setProgress(std::optional<HeaderProgress> progress);
  // The room left below the grid's content (for the action bar over it).
  void setBottomInset(qreal inset);

  PhotosHeader* header() const { return header_; }
  PhotoGrid* grid() const { return grid_->widget(); }
  NoPhotosView* emptyView() const { return empty_; }
  SourceFilterMenu* filterMenu() const { return filter_; }
  SortMenu* sortMenu() const { return sort_; }
  ViewOptionsMenu* viewOptionsMenu() const { return options_; }
  bool showsGrid() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void display(const State& state);
  void layoutHeader();

  Store store_;
  QStackedWidget* content_;
  std::unique_ptr<PickerPhotoGrid<typename Grid::Photo>> grid_;
  NoPhotosView* empty_;
  PhotosHeader* header_;
  SourceFilterMenu* filter_;
  SortMenu* sort_;
  ViewOptionsMenu* options_;
  qreal headerHeight_ = 0;
  qreal bottomInset_ = 0;
  WidgetBindings bindings_;
};

}  // namespace pelora

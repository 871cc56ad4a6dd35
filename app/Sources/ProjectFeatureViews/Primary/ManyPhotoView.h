// Grid mode's content: the working set's container fills the area, showing
// the photo grid or, for an empty working set, the empty-collection view,
// which reaches under the filter bar; the bar runs along the bottom edge and
// the grid ends above it.
#pragma once

#include <QWidget>

#include "EmptyStateFeature/EmptyStateFeature.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "ProjectFeature/Primary/ManyFeature.h"

namespace pelora {

class EmptyCollectionView;
class FiltersView;
class PhotoGridView;
class WorkingSetView;

class ManyPhotoView : public QWidget {
 public:
  using Store = StoreView<ManyFeature::State, ManyFeature::Action>;
  using EmptyStateStore = StoreView<EmptyStateFeature::State, EmptyStateFeature::Action>;

  ManyPhotoView(Store store, EmptyStateStore emptyState, QWidget* parent = nullptr);

  WorkingSetView* workingSetView() const { return workingSet_; }
  PhotoGridView* gridView() const { return grid_; }
  EmptyCollectionView* emptyView() const { return empty_; }
  FiltersView* filtersView() const { return filters_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // The filter bar coming or going changes its size hint, which asks this
  // view (it has no layout) to lay its children out again.
  bool event(QEvent* event) override;

 private:
  void layoutChildren();

  Store store_;
  PhotoGridView* grid_ = nullptr;
  EmptyCollectionView* empty_ = nullptr;
  WorkingSetView* workingSet_ = nullptr;
  FiltersView* filters_ = nullptr;
  WidgetBindings bindings_;
};

}  // namespace pelora

// The filter bar along the bottom of the grid, shown while filtering is on
// and the project has photos: the rating filter, a divider, the facet chips
// with their menu and the sort menu, in the filter container 10 points in
// from the sides and the bottom. Hidden, it asks for no height at all.
#pragma once

#include <QWidget>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "FiltersFeature/FiltersFeature.h"

namespace pelora {

class FiltersContainer;
class MetadataFilterView;
class RatingsView;
class SortView;

// The row inside the container.
class FilterBarView : public QWidget {
 public:
  using Store = StoreView<FiltersFeature::State, FiltersFeature::Action>;
  explicit FilterBarView(Store store, QWidget* parent = nullptr);

  RatingsView* ratingsView() const { return ratings_; }
  MetadataFilterView* metadataView() const { return metadata_; }
  SortView* sortView() const { return sort_; }

 private:
  RatingsView* ratings_;
  MetadataFilterView* metadata_;
  SortView* sort_;
  WidgetBindings bindings_;
};

class FiltersView : public QWidget {
 public:
  using Store = StoreView<FiltersFeature::State, FiltersFeature::Action>;
  explicit FiltersView(Store store, QWidget* parent = nullptr);

  bool isBarShown() const { return isBarShown_; }
  FiltersContainer* container() const { return container_; }
  FilterBarView* bar() const { return bar_; }
  QSize sizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showBar(bool shown);

  Store store_;
  FiltersContainer* container_;
  FilterBarView* bar_;
  bool isBarShown_ = true;
  WidgetBindings bindings_;
};

}  // namespace pelora

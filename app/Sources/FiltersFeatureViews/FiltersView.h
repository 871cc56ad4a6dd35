// The filter bar along the bottom of the grid. Until its chips exist it shows
// the photos shown and the photos of the sidebar item, as "3 of 5".
#pragma once

#include <QWidget>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "FiltersFeature/FiltersFeature.h"

class QLabel;

namespace pelora {

class FiltersView : public QWidget {
 public:
  using Store = StoreView<FiltersFeature::State, FiltersFeature::Action>;
  explicit FiltersView(Store store, QWidget* parent = nullptr);

  QLabel* countsLabel() const { return counts_; }

 private:
  Store store_;
  QLabel* counts_;
  WidgetBindings bindings_;
};

}  // namespace pelora

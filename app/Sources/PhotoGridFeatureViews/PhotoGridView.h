// The photo grid's view. Until its cells exist it is the grid's surface:
// it fills its place with the window's canvas colour.
#pragma once

#include <QWidget>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "PhotoGridFeature/PhotoGridFeature.h"

namespace pelora {

class PhotoGridView : public QWidget {
 public:
  using Store = StoreView<PhotoGridFeature::State, PhotoGridFeature::Action>;
  explicit PhotoGridView(Store store, QWidget* parent = nullptr);

 private:
  Store store_;
  WidgetBindings bindings_;
};

}  // namespace pelora

// Presents the empty state's catalog picker over a view. The empty state
// offers no picker yet, so for now this only holds the store beside the view
// it will present over.
#pragma once

#include <QObject>

#include "EmptyStateFeature/EmptyStateFeature.h"
#include "FeatureStore/Store.h"

class QWidget;

namespace pelora {

class EmptyStateCatalogPickerModifier : public QObject {
 public:
  using Store = StoreView<EmptyStateFeature::State, EmptyStateFeature::Action>;
  // Owned by `content`.
  EmptyStateCatalogPickerModifier(Store store, QWidget* content);

 private:
  Store store_;
};

}  // namespace pelora

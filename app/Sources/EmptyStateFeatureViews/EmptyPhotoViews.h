// What the single-photo modes show when there is no photo to show: a photo
// symbol above "No photo selected".
#pragma once

#include <QWidget>

#include "EmptyStateFeature/EmptyStateFeature.h"
#include "FeatureStore/Store.h"

namespace pelora {

// The photo editors' empty view; it holds the window's empty-state store.
class EmptySingleView : public QWidget {
 public:
  using Store = StoreView<EmptyStateFeature::State, EmptyStateFeature::Action>;
  explicit EmptySingleView(Store store, QWidget* parent = nullptr);

 private:
  Store store_;
};

// The empty lightbox.
class EmptyLightboxView : public QWidget {
 public:
  explicit EmptyLightboxView(QWidget* parent = nullptr);
};

}  // namespace pelora

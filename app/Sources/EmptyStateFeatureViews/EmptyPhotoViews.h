// What the single-photo modes show when there is no photo to show: a photo
// symbol above "No photo selected". The single view lies over the faint
// photograph; the lightbox cell takes all its room without one.
#pragma once

#include <QWidget>

#include "EmptyStateFeature/EmptyStateFeature.h"
#include "FeatureStore/Store.h"

namespace pelora {

class NoContentView;

// The photo editors' empty view; it holds the window's empty-state store.
class EmptySingleView : public QWidget {
 public:
  using Store = StoreView<EmptyStateFeature::State, EmptyStateFeature::Action>;
  explicit EmptySingleView(Store store, QWidget* parent = nullptr);
  NoContentView* content() const { return content_; }

 private:
  Store store_;
  NoContentView* content_;
};

// The empty lightbox cell.
class EmptyLightboxView : public QWidget {
 public:
  explicit EmptyLightboxView(QWidget* parent = nullptr);
  NoContentView* content() const { return content_; }

 private:
  NoContentView* content_;
};

}  // namespace pelora

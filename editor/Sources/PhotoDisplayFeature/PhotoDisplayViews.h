// The widgets of the photo displays. The active one is the interactive image
// view of its state's image model, observing the current photo while it is
// on screen. The passive one shows the state's display image through a
// static image view (no fade on first appearance) with the placeholder
// given at creation while the picture renders, and nothing while there is no
// display image; it follows the photo while it is on screen.
#pragma once

#include <functional>

#include <QMargins>
#include <QWidget>

#include "Concurrency/ObservationToken.h"
#include "FeatureStore/Store.h"
#include "PhotoDisplayFeature/ActivePhotoDisplayFeature.h"
#include "PhotoDisplayFeature/PassivePhotoDisplayFeature.h"
#include "StaticImageView/StaticImageView.h"

namespace pelora {

class InteractiveImageView;

class ActivePhotoDisplayView : public QWidget {
 public:
  using Store = StoreView<ActivePhotoDisplayFeature::State, ActivePhotoDisplayFeature::Action>;
  explicit ActivePhotoDisplayView(Store store, QWidget* parent = nullptr);

  InteractiveImageView* imageView() const { return imageView_; }
  // The photo keeps clear of these edges (an information bar, side panels)
  // while the display itself keeps its frame.
  void setSafeAreaInsets(const QMargins& insets);

 private:
  Store store_;
  InteractiveImageView* imageView_;
};

class PassivePhotoDisplayView : public QWidget {
 public:
  using Store = StoreView<PassivePhotoDisplayFeature::State, PassivePhotoDisplayFeature::Action>;
  // Builds the loading view shown while a picture renders; none gives the
  // small spinner of the static image views.
  using Placeholder = std::function<QWidget*()>;

  explicit PassivePhotoDisplayView(Store store, Placeholder placeholder = {}, QWidget* parent = nullptr);

  // The static image view while there is a display image, else null.
  StaticImageView<PassivePhotoGenerator>* imageView() const { return imageView_; }

 private:
  void show(const std::optional<PassiveDisplayImage<PassivePhotoGenerator>>& displayImage);

  Store store_;
  Placeholder placeholder_;
  StaticImageView<PassivePhotoGenerator>* imageView_ = nullptr;
  ObservationToken observation_;
};

}  // namespace pelora

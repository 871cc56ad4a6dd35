// The photo grid's view: it fills its place with the scrolling grid of the
// working set, passes down the safe-area insets of the space it lies in (the
// grid scrolls under bars while its content stays clear of them) and its
// enabled state, and while it is shown runs the grid's `task`, which loads
// the cell data of the photos around the viewport.
#pragma once

#include <QMarginsF>
#include <QWidget>

#include "FeatureStore/Store.h"
#include "PhotoGridFeature/PhotoGridFeature.h"

namespace pelora {

class CollectionViewController;
class ViewTask;

class PhotoGridView : public QWidget {
 public:
  using Store = StoreView<PhotoGridFeature::State, PhotoGridFeature::Action>;
  explicit PhotoGridView(Store store, QWidget* parent = nullptr);

  // The insets of the bars and overlays over the grid (top, leading,
  // bottom, trailing as left/top/right/bottom margins).
  QMarginsF safeAreaInsets() const { return insets_; }
  void setSafeAreaInsets(const QMarginsF& insets);

  CollectionViewController* controller() const { return controller_; }
  ViewTask* task() const { return task_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  Store store_;
  CollectionViewController* controller_;
  ViewTask* task_;
  QMarginsF insets_;
};

}  // namespace pelora

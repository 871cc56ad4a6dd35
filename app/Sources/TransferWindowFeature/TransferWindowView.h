// The whole content of the transfer window: the shown transfer's screen,
// filling the window from its top edge, or a busy indicator in the middle
// while none is shown.
#pragma once

#include <QWidget>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "TransferWindowFeature/TransferWindowFeature.h"

class QStackedLayout;

namespace pelora {

class ThumbnailLoader;
class TransferToProjectView;

using TransferWindowStore = StoreView<TransferWindowFeature::State, TransferWindowFeature::Action>;

class TransferWindowView final : public QWidget {
 public:
  explicit TransferWindowView(TransferWindowStore store, QWidget* parent = nullptr, ThumbnailLoader* loader = nullptr);

  // The shown transfer's screen; none while nothing is shown.
  TransferToProjectView* transferView() const { return transferView_; }
  QWidget* busyIndicator() const { return busy_; }

 private:
  void present(std::uint64_t identity);

  TransferWindowStore store_;
  ThumbnailLoader* loader_;
  QWidget* busyPage_;
  QWidget* busy_;
  QStackedLayout* pages_;
  TransferToProjectView* transferView_ = nullptr;
  WidgetBindings bindings_;
};

}  // namespace pelora

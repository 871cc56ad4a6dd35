// The lens correction data pane. Its form completes with the pane.
#pragma once

#include <QWidget>

#include "FeatureStore/Store.h"
#include "SettingsFeature/LensCorrectionsFeature.h"

namespace pelora {

class LensCorrectionsView final : public QWidget {
 public:
  using View = StoreView<LensCorrectionsFeature::State, LensCorrectionsFeature::Action>;
  explicit LensCorrectionsView(View store, QWidget* parent = nullptr);

 private:
  View store_;
};

}  // namespace pelora

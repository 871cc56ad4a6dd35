// The performance pane. Its form completes with the pane.
#pragma once

#include <QWidget>

#include "FeatureStore/Store.h"
#include "SettingsFeature/PerformanceSettingsFeature.h"

namespace pelora {

class PerformanceSettingsView final : public QWidget {
 public:
  using View = StoreView<PerformanceSettingsFeature::State, PerformanceSettingsFeature::Action>;
  explicit PerformanceSettingsView(View store, QWidget* parent = nullptr);

 private:
  View store_;
};

}  // namespace pelora

// The running transfer in the transfer form: its header in the bottom bar
// and its log of deliveries in the images area, over the runner's store.
#pragma once

#include <QWidget>

#include "FeatureStore/Store.h"
#include "TransferFeature/TransferRunnerFeature.h"

namespace pelora {

using RunnerStoreView = StoreView<TransferRunnerFeature::State, TransferRunnerFeature::Action>;

class TransferRunnerView final : public QWidget {
 public:
  explicit TransferRunnerView(RunnerStoreView view, QWidget* parent = nullptr);

 private:
  RunnerStoreView view_;
};

class TransferLogsView final : public QWidget {
 public:
  explicit TransferLogsView(RunnerStoreView view, QWidget* parent = nullptr);

 private:
  RunnerStoreView view_;
};

}  // namespace pelora

// The export preset selector at the bottom of the inspector. For now the
// place of its one row, over the selector's store.
#pragma once

#include <QWidget>

#include "ExportFeature/ExportSelectorFeature.h"
#include "FeatureStore/Store.h"

namespace pelora {

class ExportSelectorView : public QWidget {
 public:
  using Store = StoreView<ExportSelectorFeature::State, ExportSelectorFeature::Action>;
  explicit ExportSelectorView(Store store, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Store store_;
};

}  // namespace pelora

// The transfer presets pane: the list, or the page of the preset on top of
// its stack with a back control. The list and the pages complete with the pane.
#pragma once

#include <QWidget>

#include "FeatureStore/Store.h"
#include "SettingsFeature/TransferPresetListFeature.h"

namespace pelora {

class TransferPresetListView final : public QWidget {
 public:
  using View = StoreView<TransferPresetListFeature::State, TransferPresetListFeature::Action>;
  explicit TransferPresetListView(View store, QWidget* parent = nullptr);

  // The stack's host: the list page, or the top page.
  QWidget* stackHost() const { return host_; }

 private:
  View store_;
  QWidget* host_ = nullptr;
};

}  // namespace pelora

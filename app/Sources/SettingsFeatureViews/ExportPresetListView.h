// The export presets pane: the list, or the page of the preset on top of
// its stack with a back control. The list and the pages complete with the pane.
#pragma once

#include <QWidget>

#include "FeatureStore/Store.h"
#include "SettingsFeature/ExportPresetListFeature.h"

namespace pelora {

class ExportPresetListView final : public QWidget {
 public:
  using View = StoreView<ExportPresetListFeature::State, ExportPresetListFeature::Action>;
  explicit ExportPresetListView(View store, QWidget* parent = nullptr);

  // The stack's host: the list page, or the top page.
  QWidget* stackHost() const { return host_; }

 private:
  View store_;
  QWidget* host_ = nullptr;
};

}  // namespace pelora

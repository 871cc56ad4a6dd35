// The transfer presets pane: the presets under "Transfer Presets" with the
// camera-card switch below them, or the page of the preset on top of its
// stack.
#pragma once

#include "SettingsFeatureViews/PresetListView.h"
#include "SettingsFeatureViews/TransferPresetRowView.h"

class QAbstractButton;

namespace pelora {

extern template class PresetListView<TransferPresets>;

class TransferPresetListView final : public PresetListView<TransferPresets> {
 public:
  explicit TransferPresetListView(View store, QWidget* parent = nullptr);
  ~TransferPresetListView() override;

  // "Open Transfer when a camera or card is detected".
  QAbstractButton* cameraCardSwitch() const { return switch_; }

 private:
  QAbstractButton* switch_ = nullptr;
  ObservationToken token_;
};

}  // namespace pelora

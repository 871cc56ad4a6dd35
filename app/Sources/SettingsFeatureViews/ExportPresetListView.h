// The export presets pane: the presets under "Export Presets", each with
// its format's summary, or the page of the preset on top of its stack.
#pragma once

#include "SettingsFeatureViews/ExportPresetRowView.h"
#include "SettingsFeatureViews/PresetListView.h"

namespace pelora {

extern template class PresetListView<ExportPresets>;

class ExportPresetListView final : public PresetListView<ExportPresets> {
 public:
  using PresetListView::PresetListView;
};

}  // namespace pelora

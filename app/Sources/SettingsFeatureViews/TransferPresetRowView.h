// The transfer presets pane as a presets pane (PresetListView.h): what its
// list and pages show of a transfer preset, and the page of one preset.
#pragma once

#include <QIcon>
#include <QString>
#include <optional>

#include "SettingsFeature/TransferPresetListFeature.h"
#include "SettingsFeatureViews/PresetListView.h"

namespace pelora {

class TransferPresetRowView;
class TransferPresetView;

struct TransferPresets : PresetKind<TransferPresetListFeature, TransferPresetRowFeature, TransferPresetListPath,
                                    TransferPreset, TransferPresetRowView, TransferPresetView> {
  static constexpr const char* listName = "TransferPresetListView";
  static constexpr const char* pageName = "TransferPresetRowView";
  static PresetPaneTexts texts();
  static const TransferPreset& presetOf(const TransferPreset& preset) { return preset; }
  // "folder".
  static QIcon symbol();
  // None: a row shows the name alone.
  static std::optional<QString> summary(const TransferPreset&) { return std::nullopt; }
  static TransferPresetRowFeature::State page(const TransferPreset& preset);
};

extern template class PresetPageView<TransferPresets>;

class TransferPresetRowView final : public PresetPageView<TransferPresets> {
 public:
  using PresetPageView::PresetPageView;
};

}  // namespace pelora

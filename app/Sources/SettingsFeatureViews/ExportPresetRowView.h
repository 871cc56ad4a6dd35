// The export presets pane as a presets pane (PresetListView.h): what its
// list and pages show of an export preset, and the page of one preset, which
// also says when the preset's settings do not read (and then shows no
// editor).
#pragma once

#include <QIcon>
#include <QString>
#include <optional>

#include "SettingsFeature/ExportPresetListFeature.h"
#include "SettingsFeatureViews/PresetListView.h"

class QLabel;

namespace pelora {

class ExportPresetRowView;
class ExportPresetView;

struct ExportPresets : PresetKind<ExportPresetListFeature, ExportPresetRowFeature, ExportPresetListPath,
                                  ListedExportPreset, ExportPresetRowView, ExportPresetView> {
  static constexpr const char* listName = "ExportPresetListView";
  static constexpr const char* pageName = "ExportPresetRowView";
  static PresetPaneTexts texts();
  static const ExportPreset& presetOf(const ListedExportPreset& listed) { return listed.preset; }
  // "square.and.arrow.up".
  static QIcon symbol();
  // The format's summary, the default format's for a preset without one;
  // "Unreadable settings" for a preset whose settings do not read.
  static std::optional<QString> summary(const ListedExportPreset& listed);
  static ExportPresetRowFeature::State page(const ListedExportPreset& listed);
};

extern template class PresetPageView<ExportPresets>;

class ExportPresetRowView final : public PresetPageView<ExportPresets> {
 public:
  ExportPresetRowView(View store, ListView listStore, QWidget* parent = nullptr);
  // "This preset’s settings can’t be read.", for such a preset.
  QLabel* unreadableNote() const { return unreadable_; }

 private:
  QLabel* unreadable_;
};

}  // namespace pelora

/*
 * Supplies what the export presets pane shows of a preset: the pane's texts and symbol, a list
 * row's summary and the state a preset's page starts from. It also holds the code of the two
 * presets templates for this kind, and builds the page with its note for settings that do not
 * read.
 */
#include "SettingsFeatureViews/ExportPresetListView.h"

#include <QLabel>

#include "PeloraStyles/StyleEnvironment.h"
#include "SettingsFeatureViews/Export/ExportPresetView.h"
#include "SettingsFeatureViews/SettingsStyles.h"
#include "SettingsFeatureViews/detail/PresetListViewImpl.h"

namespace pelora {

PresetPaneTexts ExportPresets::texts() {
  return {QStringLiteral("Export Presets"),
          QStringLiteral("Create your preferred export formats, available from every project.")};
}

QIcon ExportPresets::symbol() { return settingsSymbolIcon("square.and.arrow.up", 14); }

std::optional<QString> ExportPresets::summary(const ListedExportPreset& listed) {
  // Tested before the format is looked at, so an unreadable preset never gets the default format's
  // summary.
  if (!listed.isReadable) return QStringLiteral("Unreadable settings");
  return QString::fromStdString(listed.preset.formatSettings.value_or(ExportFormat::defaultValue()).summary());
}

ExportPresetRowFeature::State ExportPresets::page(const ListedExportPreset& listed) {
  return ExportPresetRowFeature::State(listed, false);
}

// The headers declare these templates extern, so users of them link against the instantiations
// made here.
template class PresetListView<ExportPresets>;
template class PresetPageView<ExportPresets>;

ExportPresetRowView::ExportPresetRowView(View store, ListView listStore, QWidget* parent)
    : PresetPageView(std::move(store), std::move(listStore), parent) {
  unreadable_ = new QLabel(QStringLiteral("This preset\u2019s settings can\u2019t be read."), form());
  unreadable_->setTextFormat(Qt::PlainText);
  unreadable_->setWordWrap(true);
  hierarchicalForegroundStyle(unreadable_, HierarchicalLevel::secondary);
  addToForm(unreadable_);
  // Read from store_, because the store parameter has already been moved into the base.
  unreadable_->setVisible(!store_.state().isReadable);
}

}  // namespace pelora

/*
 * Binds the generic presets pane to transfer presets and adds one switch below its list. The small
 * functions supply the kind's texts, icon and page state, which the templates call while they
 * build rows and pages. The switch mirrors a stored setting: a click goes out as an action, and
 * the value shown is read back from the store.
 */
#include "SettingsFeatureViews/TransferPresetListView.h"

#include <QAbstractButton>
#include <QLabel>

#include "CatalogReadingStyles/CatalogPickerStyling.h"
#include "PeloraStyles/Palette.h"
#include "SettingsFeatureViews/ProjectTemplatesView.h"
#include "SettingsFeatureViews/SettingsStyles.h"
#include "SettingsFeatureViews/Transfer/TransferPresetView.h"
#include "SettingsFeatureViews/detail/PresetListViewImpl.h"

namespace pelora {

PresetPaneTexts TransferPresets::texts() {
  return {QStringLiteral("Transfer Presets"),
          QStringLiteral("Create a repeatable system to copy from SD cards with your preferred file structure.")};
}

QIcon TransferPresets::symbol() { return catalogPickerSymbolIcon("folder", Color::gray90(), 14); }

TransferPresetRowFeature::State TransferPresets::page(const TransferPreset& preset) {
  return TransferPresetRowFeature::State(preset);
}

// Both are declared extern in the headers, so other sources link to these instantiations instead
// of making their own.
template class PresetListView<TransferPresets>;
template class PresetPageView<TransferPresets>;

TransferPresetListView::TransferPresetListView(View store, QWidget* parent) : PresetListView(std::move(store), parent) {
  // After the section, not in it: the switch applies to the whole pane.
  const QString switchTitle = QStringLiteral("Open Transfer when a camera or card is detected");
  auto* cameraCard = new SettingsSwitch(switchTitle);
  switch_ = cameraCard;
  auto* title = new QLabel(switchTitle);
  title->setTextFormat(Qt::PlainText);
  addBelowList(labeledRow(title, cameraCard, false, listForm()), 14);
  // The switch writes nothing itself: the change is sent, the value comes back.
  connect(cameraCard, &QAbstractButton::clicked, this, [this](bool on) {
    // The button has already flipped itself when clicked arrives. If the store still holds false
    // after a click to on, the switch is set back to false here; setChecked does not emit clicked,
    // so nothing is sent again.
    store_.send(TransferPresetListFeature::openTransferWhenCameraCardDetectedChanged{on});
    if (store_.isAvailable()) {
      const bool stored = store_.state().openTransferWhenCameraCardDetected.get();
      if (switch_->isChecked() != stored) switch_->setChecked(stored);
    }
  });
  token_ = store_.observe(
      [](const TransferPresetListFeature::State& s) { return s.openTransferWhenCameraCardDetected.get(); },
      [this](bool on) {
        if (switch_->isChecked() != on) switch_->setChecked(on);
      });
}

// The observer uses the switch through this, so it ends before the widgets are destroyed.
TransferPresetListView::~TransferPresetListView() { token_.cancel(); }

}  // namespace pelora

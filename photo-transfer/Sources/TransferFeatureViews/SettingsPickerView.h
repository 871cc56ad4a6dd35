// The preset picker's section of the transfer form: the header "Preset"
// (with the warning icon while no preset is chosen), a full-width menu of
// the presets with "New Preset…", and the gear button that edits them. It
// follows the preset list while it is on screen.
#pragma once

#include <QWidget>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"
#include "TransferFeature/SettingsPickerFeature.h"

class QMenu;

namespace pelora {

class FullWidthMenuButton;
class SymbolButton;
class WarningIcon;

class SettingsPickerView final : public QWidget {
 public:
  using View = StoreView<SettingsPickerFeature::State, SettingsPickerFeature::Action>;
  explicit SettingsPickerView(View view, QWidget* parent = nullptr);

  FullWidthMenuButton* menuButton() const { return menuButton_; }
  SymbolButton* gearButton() const { return gearButton_; }
  WarningIcon* warningIcon() const { return warning_; }

 private:
  void rebuildMenu();
  View view_;
  FullWidthMenuButton* menuButton_;
  QMenu* menu_;
  SymbolButton* gearButton_;
  WarningIcon* warning_;
  WidgetBindings bindings_;
};

}  // namespace pelora

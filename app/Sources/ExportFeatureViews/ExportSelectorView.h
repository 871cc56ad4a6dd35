// The export preset selector at the bottom of the inspector, two rows: the
// preset menu with the gear that opens the export settings, then the export
// button with the button that reveals the preset's folder. The icon cells
// are as wide as each other, so the menu and the export button end at the
// same place. It loads the presets while it is shown.
#pragma once

#include <QWidget>

#include "ExportFeature/ExportSelectorFeature.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreQt/WidgetBindings.h"

class QMenu;
class QToolButton;

namespace pelora {

class PrimaryActionButton;

class ExportSelectorView : public QWidget {
 public:
  using Store = StoreView<ExportSelectorFeature::State, ExportSelectorFeature::Action>;
  explicit ExportSelectorView(Store store, QWidget* parent = nullptr);

  // The preset menu's button and its menu (filled when it opens).
  QToolButton* menuButton() const { return menuButton_; }
  QMenu* presetMenu() const { return menu_; }
  PrimaryActionButton* exportButton() const { return exportButton_; }
  QToolButton* settingsButton() const { return settingsButton_; }
  QToolButton* revealInFileManagerButton() const { return revealInFileManagerButton_; }
  // Rebuilds the menu's entries from the state, as opening it does.
  void fillMenu();

 private:
  Store store_;
  WidgetBindings bindings_;
  QToolButton* menuButton_ = nullptr;
  QMenu* menu_ = nullptr;
  PrimaryActionButton* exportButton_ = nullptr;
  QToolButton* settingsButton_ = nullptr;
  QToolButton* revealInFileManagerButton_ = nullptr;
};

}  // namespace pelora

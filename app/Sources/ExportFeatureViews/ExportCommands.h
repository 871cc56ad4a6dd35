// The export items of a project window's File menu: "Export Selected"
// (Ctrl+E), titled with the current preset ("Export Selected with “Web”"),
// and the "Change Export Preset" submenu, which checks the current preset,
// switches it, and offers "Manage Presets…". Without a project window both
// are there, disabled.
#pragma once

#include <optional>

#include "AppCommand/AppCommand.h"
#include "AppCommand/KeyboardLayoutModel.h"
#include "AppCommand/MenuCommandButton.h"
#include "ExportFeature/ExportFeature.h"
#include "FeatureStore/Store.h"

class QMenu;

namespace pelora {

using ExportStore = StoreView<ExportFeature::State, ExportFeature::Action>;

class ExportSelectedCommand : public AppCommand {
 public:
  explicit ExportSelectedCommand(std::optional<ExportStore> store)
      : store(std::move(store)), shortcut_(AppShortcut::character(KeyEquivalent{U'e'}, EventModifiers::command)) {}
  std::optional<ExportStore> store;

  // Read from the store's state each time the menu asks.
  QString title() const override;
  AppShortcut shortcut() const override { return shortcut_; }
  bool isEnabled() const override;
  void perform() override;

 private:
  AppShortcut shortcut_;
};

// The "Change Export Preset" submenu, appended to `parent`: one exclusive,
// checkable item per preset in the list's order (the current one checked;
// none when the current preset is gone), a separator, "Manage Presets…". It
// is disabled without a store or without presets; "Manage Presets…" without
// a store. Built again before it shows and after each change `changes`
// reports.
struct ExportSelectPresetMenu {
  std::optional<ExportStore> store;
  QMenu* addTo(QMenu* parent, const StoreChanges& changes = {}) const;
};

// "Export Selected" directly followed by the preset submenu.
void addFileMenuExportItems(QMenu* file, const std::optional<ExportStore>& store, const StoreChanges& changes = {},
                            KeyboardLayoutModel& keyboard = KeyboardLayoutModel::shared());

}  // namespace pelora

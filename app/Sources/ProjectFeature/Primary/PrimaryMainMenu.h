// The primary area's own block of menu entries, which the window's Edit
// menu ends with: copying, pasting, applying and resetting adjustments.
#pragma once

#include <optional>

#include "AppCommand/MenuCommandButton.h"
#include "ProjectFeature/Primary/PrimaryCommands.h"

namespace pelora {

struct PrimaryMainMenu {
  struct ApplyAdjustmentsButtons {
    std::optional<PrimaryStoreView> store;

    // Appends the block's ten entries, in order: "Copy Adjustments", "Paste
    // Adjustments", "Adjust From Previous Photo", "Select Adjustments…", a
    // separator, "Paste Balance", "Balance From Previous Photo", a separator,
    // "Reset Balance" (in crop "Reset Crop"), "Reset All Adjustments". The
    // block has no title or submenu of its own.
    void appendTo(MenuCommandButtonBuilder& menu) const;
  };
};

// Reports every change of the area's state that a primary-area command reads
// (titles, shortcuts, enabled and on states), for the menus holding them;
// nothing without a store.
StoreChanges primaryCommandChanges(const std::optional<PrimaryStoreView>& store);

}  // namespace pelora

// The View menu's block over a project window's shell state: hide or show
// the sidebar ("Organizer") and the inspector, open or close the lightbox,
// and the screen the lightbox shows on. Without a window every item is
// disabled and reads its closed form ("Show Organizer", "Open Lightbox").
#pragma once

#include <optional>

#include "AppCommand/AppCommand.h"
#include "AppCommand/MenuCommandButton.h"
#include "AppWindowFeature/AppWindowFeature.h"
#include "FeatureStore/Store.h"

class QMenu;

namespace pelora {

using AppWindowStore = StoreView<AppWindowFeature::State, AppWindowFeature::Action>;

// "Close Lightbox" while the window's lightbox shows, else "Open Lightbox";
// enabled with a window; toggles the lightbox.
class LightboxCommand : public AppCommand {
 public:
  LightboxCommand(std::optional<AppWindowStore> store, AppShortcut shortcut)
      : store(std::move(store)), shortcut_(std::move(shortcut)) {}
  std::optional<AppWindowStore> store;

  QString title() const override;
  AppShortcut shortcut() const override { return shortcut_; }
  bool isEnabled() const override { return store.has_value(); }
  void perform() override;

 private:
  AppShortcut shortcut_;
};

// The changes of the window's shell state, for menus that read it.
StoreChanges appWindowChanges(const std::optional<AppWindowStore>& store);

namespace AppWindowMainMenu {

struct UIStateButtons {
  std::optional<AppWindowStore> store;

  // Appends to `menu`: "Hide/Show Organizer" (Ctrl+Alt+O), "Hide/Show
  // Inspector" (Ctrl+Alt+Shift+I), a separator, the lightbox command on the key at the L
  // position, and the "Lightbox Screen" submenu (`LightboxPlacementMenu`).
  // The items are read again before `menu` shows and after each `changes`.
  void addTo(QMenu* menu, const StoreChanges& changes,
             KeyboardLayoutModel& keyboard = KeyboardLayoutModel::shared()) const;
};

// "Lightbox Screen": "Same as Project", a separator, then one entry per
// connected screen (its name as the system gives it), the window's
// placement marked; a placement naming a screen no longer connected marks
// none. The screens are read each time the submenu is about to show.
// Choosing an entry sets the placement and leaves the lightbox as it is.
// Disabled, marking "Same as Project", without a window.
QMenu* LightboxPlacementMenu(const std::optional<AppWindowStore>& store, const StoreChanges& changes,
                             QWidget* parent);

}  // namespace AppWindowMainMenu

}  // namespace pelora

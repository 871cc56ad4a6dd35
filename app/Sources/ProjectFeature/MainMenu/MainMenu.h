// The project window's own top-level menus: "Edit", "View", "Photo" and
// "Organize", in this order, always present, with or without an open
// project. Their items act on the project of the window the bar belongs to:
// every command item is there without a project too, disabled. Each item
// reads its title, enabled state and check again after every change of the
// project's state and before its menu shows, so a disabled command's
// shortcut never fires.
//
// Edit holds the standard items of the menu kit, "Select None" and the
// primary area's adjustments block; View the four sidebar jumps ("All",
// "Starred", "Rejected", "Group"), zoom and image size, "Before
// Edits", the surround colours and the grid's metadata, then the
// window-state block and full screen; Photo the mode keys, the "Stars" and
// "Looks" submenus, rotation and the commands on the selected photos;
// Organize the group menus ("Collect into", "Add to"), then the filters.
// Ratings and looks share the number row as the user's number-row mode
// says.
#pragma once

#include <optional>

#include "AppCommand/KeyboardLayoutModel.h"
#include "FeatureStore/Store.h"
#include "ProjectFeature/ProjectFeature.h"

class QMenu;
class QMenuBar;

namespace pelora {

struct ProjectFeatureMainMenu {
  using ProjectStoreView = StoreView<ProjectFeature::State, ProjectFeature::Action>;
  // The window's project while it is open; none otherwise.
  std::optional<ProjectStoreView> store;

  // Appends the four menus to `bar`; shortcuts follow `keyboard`'s layout.
  void addMenus(QMenuBar* bar, KeyboardLayoutModel& keyboard = KeyboardLayoutModel::shared()) const;
  // Appends the File menu's group that adds images to the project ("Add
  // Images…", "Add Images from Files…") to `file`, the application's own
  // File menu.
  void addImportPhotos(QMenu* file, KeyboardLayoutModel& keyboard = KeyboardLayoutModel::shared()) const;
  // Appends the File menu's export items ("Export Selected", then the
  // "Change Export Preset" submenu) to `file`.
  void addExportItems(QMenu* file, KeyboardLayoutModel& keyboard = KeyboardLayoutModel::shared()) const;
};

}  // namespace pelora

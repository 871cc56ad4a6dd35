// The primary area's entries of the project window's menus, for a menu bar
// that sees the area through its declarations alone: the blocks of the Edit,
// View, Photo and Organize menus that act on the area, each appended in the
// order the window's menus show them. The commands are built where the
// area's state is complete, so their titles, shortcuts and enabled states
// are those of the area's menu commands (PrimaryCommands.h).
#pragma once

#include <optional>

#include "AppCommand/KeyboardLayoutModel.h"
#include "AppCommand/MenuCommandButton.h"
#include "FeatureStore/Store.h"
#include "ProjectFeature/Primary/PrimaryFeatureFwd.h"

class QMenu;

namespace pelora {

using PrimaryStoreView = StoreView<PrimaryFeature::State, PrimaryFeature::Action>;

struct PrimaryMenuItems {
  // The window's primary area while a project is open; none otherwise.
  std::optional<PrimaryStoreView> store;

  // Edit: the adjustments block (PrimaryMainMenu::ApplyAdjustmentsButtons).
  void appendAdjustments(MenuCommandButtonBuilder& menu) const;
  // View: "Zoom In", "Zoom Out".
  void appendZoom(MenuCommandButtonBuilder& menu) const;
  // View's "Image Size": "1:1 Pixels", "Fit Window", "Fill Window".
  void appendImageSize(MenuCommandButtonBuilder& menu) const;
  // View: a separator, "Before Edits", a separator, the surround colour
  // steps, the grid's metadata, a separator.
  void appendDisplay(MenuCommandButtonBuilder& menu) const;
  // Photo: the mode keys ("Grid", "Develop", "Crop", "View"), a separator.
  void appendModes(MenuCommandButtonBuilder& menu) const;
  // Photo's "Stars": one to five stars, a separator, "No Stars".
  void appendStars(MenuCommandButtonBuilder& menu) const;
  // Photo's "Looks": the number row's looks (only with a window), a
  // separator, the base look and the steps.
  void addLooks(QMenu* menu, const StoreChanges& changes, KeyboardLayoutModel& keyboard) const;
  // Photo: a separator, "Rotate Right", "Rotate Left".
  void appendRotations(MenuCommandButtonBuilder& menu) const;
  // Organize: the "Filter" submenu `filter` (reset, a separator, the
  // ratings, no rating), then the filters' visibility in `organize`.
  void addFilters(QMenu* filter, QMenu* organize, const StoreChanges& changes, KeyboardLayoutModel& keyboard) const;
};

}  // namespace pelora

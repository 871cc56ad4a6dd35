// The project window's own top-level menus: "Edit", "View", "Photo" and
// "Organize", in this order, always present, with or without an open
// project. Their items act on the project of the window the bar belongs to
// and arrive with the commands they run.
#pragma once

#include <optional>

#include "FeatureStore/Store.h"
#include "ProjectFeature/ProjectFeature.h"

class QMenuBar;

namespace pelora {

struct ProjectFeatureMainMenu {
  using ProjectStoreView = StoreView<ProjectFeature::State, ProjectFeature::Action>;
  // The window's project while it is open; none otherwise.
  std::optional<ProjectStoreView> store;

  // Appends the four menus to `bar`.
  void addMenus(QMenuBar* bar) const;
};

}  // namespace pelora

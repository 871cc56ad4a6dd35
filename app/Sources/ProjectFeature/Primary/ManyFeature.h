// Grid mode of a project window: the photo grid over the working set, the
// filter bar under it and the empty state in its place when nothing is
// shown. It wires its three children to the window's shared values; its own
// one decision is to open a double-clicked photo in single mode.
#pragma once

#include <cstdint>
#include <variant>

#include "CanvasColor/CanvasColor.h"
#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "ProjectFeature/Primary/ManyFeatureFwd.h"
#include "FiltersFeature/FiltersFeature.h"
#include "PhotoGridFeature/PhotoGridFeature.h"
#include "ProjectFeature/Primary/WorkingSetFeature.h"
#include "ProjectModel/Browsing/NavConfig.h"
#include "ProjectModel/Browsing/ViewSettings.h"
#include "SettingsModel/BrowsingSettings.h"
#include "SharedState/Shared.h"

namespace pelora {

// The window's view settings held in shared values by many features are
// compiled once, in the modules that own them (ProjectModel, SettingsModel,
// AppWindowFeature).
PELORA_SHARED_EXTERN(NavSession)
PELORA_SHARED_EXTERN(CanvasColor)
PELORA_SHARED_EXTERN(PhotoGridMode)
PELORA_SHARED_EXTERN(PhotoGridColumns)

struct ManyFeature::State {
  std::int64_t projectId = 0;
  PhotoGridFeature::State grid;
  FiltersFeature::State filters;
  WorkingSetFeature::State items;
  Shared<CanvasColor> canvasColor{CanvasColor::middleGray};
  Shared<PhotoGridColumns> gridColumns{PhotoGridColumns()};
  Shared<PhotoGridMode> gridMode{PhotoGridMode::extended};
  Shared<NavSession> navSession{NavSession()};
  SharedReader<NavConfig> navConfig = SharedReader<NavConfig>::constant(NavConfig());
  SharedReader<std::int64_t> projectItemsCount = SharedReader<std::int64_t>::constant(0);

  State();
  // The children share these very values; the filter bar's two working-set
  // counts are computed from the working set's value (0 until it loads).
  State(std::int64_t projectId, SharedReader<NavConfig> navConfig, Shared<CanvasColor> canvasColor,
        Shared<PhotoGridColumns> gridColumns, Shared<PhotoGridMode> gridMode,
        SharedReader<std::int64_t> projectItemsCount, Shared<NavSession> navSession,
        Shared<bool> isLoadingWorkingSet);
  // Made, copied, moved and destroyed in ManyFeature.cpp: the grid's,
  // filters' and working set's subtrees compile there only.
  State(const State&);
  State(State&&) noexcept;
  State& operator=(const State&);
  State& operator=(State&&) noexcept;
  ~State();

  PELORA_STATE(State, projectId, grid, filters, items, canvasColor, gridColumns, gridMode, navSession, navConfig,
                projectItemsCount)
};

struct ManyFeature::grid {
  PhotoGridFeature::Action action;
  bool operator==(const grid&) const = default;
};

struct ManyFeature::filters {
  FiltersFeature::Action action;
  PELORA_UNLABELLED_CASE(filters, "filters", action)
};

struct ManyFeature::items {
  WorkingSetFeature::Action action;
  PELORA_UNLABELLED_CASE(items, "items", action)
};

struct ManyFeature::Action : std::variant<grid, filters, items> {
  PELORA_ACTION(Action)
};

}  // namespace pelora

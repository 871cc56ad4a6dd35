// The primary area's store of a project window's store, for units that see
// the window and its area through their declarations alone (the window's
// menu bar): the scoping needs both complete, so it is compiled once, with
// the window's state.
#pragma once

#include <optional>

#include "FeatureStore/Store.h"
#include "ProjectFeature/Primary/PrimaryFeatureFwd.h"
#include "ProjectFeature/ProjectFeatureFwd.h"

namespace pelora {

// The primary area of the window `window`; none without a window.
std::optional<StoreView<PrimaryFeature::State, PrimaryFeature::Action>> primaryStoreOf(
    const std::optional<StoreView<ProjectFeature::State, ProjectFeature::Action>>& window);

}  // namespace pelora

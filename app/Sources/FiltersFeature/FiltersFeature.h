// The filter bar under a project window's grid: it shares the window's
// navigation session and reads three counts its parent supplies (the photos
// shown, the photos of the sidebar item before filtering, the project's
// photos). The chips, the rating filter and the sort control are not built
// yet; its two own actions are taken and change nothing.
#pragma once

#include <cstdint>
#include <variant>

#include "Coding/Coding.h"
#include "FeatureStore/Effect.h"
#include "ProjectModel/Browsing/ViewSettings.h"
#include "SharedState/Shared.h"

namespace pelora {

struct FiltersFeature {
  struct State {
    Shared<NavSession> navSession{NavSession()};
    // The project's navigation settings; whether filtering is switched off.
    SharedReader<NavConfig> navConfig = SharedReader<NavConfig>::constant(NavConfig());
    SharedReader<std::int64_t> filteredCount = SharedReader<std::int64_t>::constant(0);
    SharedReader<std::int64_t> unfilteredCount = SharedReader<std::int64_t>::constant(0);
    SharedReader<std::int64_t> projectItemsCount = SharedReader<std::int64_t>::constant(0);

    State() = default;
    // The project id is for the children the bar does not have yet.
    State(std::int64_t /*projectId*/, Shared<NavSession> navSession, SharedReader<NavConfig> navConfig,
          SharedReader<std::int64_t> filteredCount, SharedReader<std::int64_t> unfilteredCount,
          SharedReader<std::int64_t> projectItemsCount)
        : navSession(std::move(navSession)),
          navConfig(std::move(navConfig)),
          filteredCount(std::move(filteredCount)),
          unfilteredCount(std::move(unfilteredCount)),
          projectItemsCount(std::move(projectItemsCount)) {}

    PELORA_RECORD(State, navSession, navConfig, filteredCount, unfilteredCount, projectItemsCount)
  };

  struct resetFiltersButtonTapped {
    PELORA_EMPTY_CASE(resetFiltersButtonTapped, "resetFiltersButtonTapped")
  };
  struct toggleVisibleCommand {
    PELORA_EMPTY_CASE(toggleVisibleCommand, "toggleVisibleCommand")
  };
  using Action = std::variant<resetFiltersButtonTapped, toggleVisibleCommand>;

  Effect<Action> reduce(State&, const Action&) const { return Effect<Action>::none(); }
};

}  // namespace pelora

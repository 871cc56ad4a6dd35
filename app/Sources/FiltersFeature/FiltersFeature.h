// The filter bar under a project window's grid: the five facet chips, the
// rating filter and the sort control, plus resetting the filters and
// showing or hiding them. It keeps no filter of its own: every setting is a
// column of the project's row, which the working set, the sidebar and the
// menus observe too, so a write here reaches them without being told.
#pragma once

#include <cstdint>
#include <variant>

#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "FiltersFeature/MetadataFilterFeature.h"
#include "FiltersFeature/RatingsFeature.h"
#include "FiltersFeature/SortFeature.h"
#include "ProjectModel/Browsing/NavConfig.h"
#include "ProjectModel/Browsing/ViewSettings.h"
#include "SharedFetch/SharedFetch.h"
#include "SharedState/Shared.h"

namespace pelora {

struct FiltersFeature {
  struct State {
    // The window's mode, shared with the window and the rating filter.
    Shared<NavSession> navSession{NavSession()};
    // The project's navigation settings (row id 1), followed by observation.
    SharedFetch<NavConfig> navConfig{NavConfig()};
    // From the parent: the photos shown, the photos of the sidebar item
    // before filtering, the project's photos. The bar itself reads only the
    // last (no photos, no bar).
    SharedReader<std::int64_t> filteredCount = SharedReader<std::int64_t>::constant(0);
    SharedReader<std::int64_t> unfilteredCount = SharedReader<std::int64_t>::constant(0);
    SharedReader<std::int64_t> projectItemsCount = SharedReader<std::int64_t>::constant(0);
    MetadataFilterFeature::State metadata;
    RatingsFeature::State ratings;
    SortFeature::State sort;

    // Made, copied and destroyed in FiltersFeature.cpp: left implicit, the
    // five chips' states, the rating filter's and the sort's would be
    // compiled again in every unit that makes or copies the bar's state (the
    // grid's, the menus', the bar's views and tests).
    State();
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();
    // Observes the project's settings and facet values on the default
    // database; the settings are read once now (the rating filter starts
    // from them), the values arrive later. The bar and all its children
    // follow the same two observations.
    State(std::int64_t projectId, Shared<NavSession> navSession, SharedReader<std::int64_t> filteredCount,
          SharedReader<std::int64_t> unfilteredCount, SharedReader<std::int64_t> projectItemsCount);

    // The project has photos: the bar may show and its commands act.
    bool hasPhotos() const { return projectItemsCount.get() > 0; }

    PELORA_STATE(State, navSession, navConfig, filteredCount, unfilteredCount, projectItemsCount, metadata, ratings,
                  sort)
  };

  struct metadata {
    MetadataFilterFeature::Action action;
    bool operator==(const metadata&) const = default;
  };
  struct ratings {
    RatingsFeature::Action action;
    PELORA_UNLABELLED_CASE(ratings, "ratings", action)
  };
  struct sort {
    SortFeature::Action action;
    PELORA_UNLABELLED_CASE(sort, "sort", action)
  };
  struct resetFiltersButtonTapped {
    PELORA_EMPTY_CASE(resetFiltersButtonTapped, "resetFiltersButtonTapped")
  };
  struct toggleVisibleCommand {
    PELORA_EMPTY_CASE(toggleVisibleCommand, "toggleVisibleCommand")
  };
  struct Action : std::variant<metadata, ratings, sort, resetFiltersButtonTapped, toggleVisibleCommand> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora

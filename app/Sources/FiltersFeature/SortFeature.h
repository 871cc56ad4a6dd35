// The sort menu of the filter bar: four sort orders and a reversal, stored
// as the project's `sortOrder` and `sortInvert`; each change is one named
// undoable write. Under Last Added the sort is fixed to import order, not
// reversed, and the stored values wait unchanged.
#pragma once

#include <string>
#include <variant>

#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "ProjectModel/Browsing/NavConfig.h"
#include "SettingsModel/BrowsingSettings.h"
#include "SharedFetch/SharedFetch.h"

namespace pelora {

struct SortFeature {
  struct State {
    SharedFetch<NavConfig> navConfig{NavConfig()};

    State() = default;
    explicit State(SharedFetch<NavConfig> navConfig) : navConfig(std::move(navConfig)) {}

    // The order in effect: import order under Last Added, else the stored
    // order, capture time when none.
    WorkingSetSort sortOrder() const { return navConfig.get().effectiveSortOrder(); }
    // The reversal in effect: the stored one, never under Last Added.
    bool sortInvert() const { return navConfig.get().effectiveSortInvert(); }
    // Last Added is selected.
    bool isFixed() const;
    // "Sort by is fixed on this view", or "Sort by: Rating (Reversed)".
    std::string helpText() const;

    PELORA_STATE(State, navConfig)
  };

  struct sortInvertChanged {
    bool invert = false;
    PELORA_UNLABELLED_CASE(sortInvertChanged, "sortInvertChanged", invert)
  };
  struct sortOrderChanged {
    WorkingSetSort order = WorkingSetSort::originalDateTime;
    PELORA_UNLABELLED_CASE(sortOrderChanged, "sortOrderChanged", order)
  };
  struct Action : std::variant<sortInvertChanged, sortOrderChanged> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora

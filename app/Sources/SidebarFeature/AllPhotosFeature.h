// The All Photos row: the number of the project's photos that are not
// rejected, and photos dropped on it taken out of the rejected state as one
// undo step "Keep".
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "SidebarFeature/LibraryRows.h"

namespace pelora {

struct AllPhotosFeature {
  // The photos of a project that are not rejected (unrated and starred ones
  // included).
  using Counts = RejectionCount<false>;

  struct State : LibraryRowState {
    SharedFetch<std::int64_t> count{0};

    State();
    // Observes the count and the project's navigation settings on the
    // default database; both arrive after the first fetch.
    State(std::int64_t projectId, Shared<std::optional<TargetedDropAction>> targetedDropAction);
    // Copied, moved and destroyed in the section's source, as made there:
    // the observed fields' boxes and observations compile once, not in each
    // unit of the sidebar, its views and tests that holds the state.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    PELORA_STATE(State, projectId, count, navConfig, targetedDropAction)
  };

  struct DropDestination {
    struct urls {
      URLsDropAction action;
      bool operator==(const urls&) const = default;
    };
    struct projectItems {
      ProjectItemsDropAction action;
      bool operator==(const projectItems&) const = default;
    };
    std::variant<urls, projectItems> value;
    bool operator==(const DropDestination&) const = default;
  };
  struct dropDestination {
    DropDestination destination;
    bool operator==(const dropDestination&) const = default;
  };
  struct Action : std::variant<dropDestination> {
    PELORA_ACTION(Action)
  };

  // A drop of photos keeps them (ratingDrops::keep); hovering announces
  // nothing, and files are not this row's.
  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora

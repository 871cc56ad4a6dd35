// The Rejected row: the number of the project's rejected photos, and photos
// dropped on the row rejected as one undo step "Add to Rejected".
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "ProjectModel/Project.h"
#include "SidebarFeature/LibraryRows.h"

namespace pelora {

struct RejectedFeature {
  // The project's rejected photos.
  using Counts = RejectionCount<true>;

  struct State : LibraryRowState {
    SharedFetch<std::int64_t> count{0};
    SharedFetch<std::optional<Project>> project{std::optional<Project>()};

    State();
    // Observes the count, the navigation and the project row on the default
    // database; the values arrive after the first fetch.
    State(std::int64_t projectId, Shared<std::optional<TargetedDropAction>> targetedDropAction);
    // Copied, moved and destroyed in the section's source, as made there:
    // the observed fields' boxes and observations compile once, not in each
    // unit of the sidebar, its views and tests that holds the state.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    PELORA_STATE(State, projectId, count, navConfig, project, targetedDropAction)
  };

  struct dropDestination {
    ProjectItemsDropDestination destination;
    bool operator==(const dropDestination&) const = default;
  };
  struct Action : std::variant<dropDestination> {
    PELORA_ACTION(Action)
  };

  // Hovering announces "set to rejected"; a drop rejects the photos as one
  // named step (ratingDrops::onRow).
  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora

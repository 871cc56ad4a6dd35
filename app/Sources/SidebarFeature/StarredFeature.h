// The Starred row and its five rating rows: the project's starred photos in
// total and per star rating, and photos dropped on the rows given a rating
// as one named undo step.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <variant>

#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "ProjectModel/Browsing/Ratings.h"
#include "ProjectModel/Project.h"
#include "SidebarFeature/LibraryRows.h"

namespace pelora {

class Connection;

// The starred photos and the photos of each star rating; a rating without
// photos has no entry.
struct RatingCounts {
  std::int64_t starred = 0;
  std::map<Rating, std::int64_t> byRating;
  bool operator==(const RatingCounts&) const = default;
};

struct StarredFeature {
  using RatingCounts = pelora::RatingCounts;

  // The project's photos rated one to five stars, in one grouped statement.
  struct Counts {
    using Value = RatingCounts;
    std::int64_t projectId = 0;
    RatingCounts fetch(Connection& connection) const;
    bool operator==(const Counts&) const = default;
    template <class Hasher>
    void hashInto(Hasher& hasher) const {
      hasher.combine(projectId);
    }
  };

  struct State : LibraryRowState {
    SharedFetch<RatingCounts> counts{RatingCounts()};
    SharedFetch<std::optional<Project>> project{std::optional<Project>()};

    State();
    // Observes the counts, the navigation and the project row on the default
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

    PELORA_STATE(State, projectId, counts, navConfig, project, targetedDropAction)
  };

  struct dropDestination {
    ProjectItemsDropDestination destination;
    bool operator==(const dropDestination&) const = default;
  };
  struct ratingDropDestination {
    Rating rating = Rating::one;
    ProjectItemsDropDestination destination;
    bool operator==(const ratingDropDestination&) const = default;
  };
  struct Action : std::variant<dropDestination, ratingDropDestination> {
    PELORA_ACTION(Action)
  };

  // Hovering any of the rows announces "set to starred"; a drop on Starred
  // is the step "Add to Starred", on a rating row "Set ★…"
  // (ratingDrops::onRow).
  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora

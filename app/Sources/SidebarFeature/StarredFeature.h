// The Starred row and its five rating rows: the project's starred photos in
// total and per star rating, and photos dropped on the rows given a rating
// as one named undo step.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "ProjectDragAndDrop/DropActions.h"
#include "ProjectDragAndDrop/ProjectDragAndDrop.h"
#include "ProjectModel/Browsing/NavConfig.h"
#include "ProjectModel/Browsing/Ratings.h"
#include "ProjectModel/Project.h"
#include "SharedFetch/SharedFetch.h"
#include "SharedState/Shared.h"

namespace pelora {

class Connection;

// Photos dropped on a library row (Starred, a rating, Rejected).
struct ProjectItemsDropDestination {
  struct projectItems {
    ProjectItemsDropAction action;
    bool operator==(const projectItems&) const = default;
  };
  std::variant<projectItems> value;
  bool operator==(const ProjectItemsDropDestination&) const = default;
};

// The starred photos and the photos of each star rating; a rating without
// photos has no entry.
struct RatingCounts {
  std::int64_t starred = 0;
  std::map<Rating, std::int64_t> byRating;
  bool operator==(const RatingCounts&) const = default;
};

namespace ratingDrops {

// The ids of every dropped payload, one after another, repeats kept.
std::vector<std::int64_t> itemIds(const std::vector<DraggedProjectItems>& dropped);

// One statement each, run inside the caller's write; the ids are bound as
// one JSON array, so the number of ids is not limited. Ids of no photo are
// skipped.
// Unrated and rejected photos become one-star photos; starred ones keep
// their rating.
void addToStarred(Connection& connection, const std::vector<std::int64_t>& itemIds);
// Every listed photo gets `rating`, whatever it had.
void setRating(Connection& connection, const std::vector<std::int64_t>& itemIds, Rating rating);
// Every listed photo becomes rejected.
void reject(Connection& connection, const std::vector<std::int64_t>& itemIds);

}  // namespace ratingDrops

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

  struct State {
    std::int64_t projectId = 0;
    SharedFetch<RatingCounts> counts{RatingCounts()};
    SharedFetch<NavConfig> navConfig{NavConfig()};
    SharedFetch<std::optional<Project>> project{std::optional<Project>()};
    // The window's announcement of what a hovering drop would do.
    Shared<std::optional<TargetedDropAction>> targetedDropAction{std::optional<TargetedDropAction>()};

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
  // is the step "Add to Starred", on a rating row "Set ★…". Writes
  // synchronously; a failed write is reported and changes nothing.
  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora

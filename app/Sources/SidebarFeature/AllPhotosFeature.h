// The All Photos row: the number of the project's photos that are not
// rejected, and photos dropped on it taken out of the rejected state as one
// undo step "Keep".
#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "ProjectDragAndDrop/DropActions.h"
#include "ProjectDragAndDrop/ProjectDragAndDrop.h"
#include "ProjectModel/Browsing/NavConfig.h"
#include "SharedFetch/SharedFetch.h"
#include "SharedState/Shared.h"

namespace pelora {

class Connection;

struct AllPhotosFeature {
  // The photos of a project that are not rejected (unrated and starred ones
  // included).
  struct Counts {
    using Value = std::int64_t;
    std::int64_t projectId = 0;
    std::int64_t fetch(Connection& connection) const;
    bool operator==(const Counts&) const = default;
    template <class Hasher>
    void hashInto(Hasher& hasher) const {
      hasher.combine(projectId);
    }
  };

  struct State {
    std::int64_t projectId = 0;
    SharedFetch<std::int64_t> count{0};
    SharedFetch<NavConfig> navConfig{NavConfig()};
    // The window's announcement of a hovering drop; read, never written here.
    Shared<std::optional<TargetedDropAction>> targetedDropAction{std::optional<TargetedDropAction>()};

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

  Effect<Action> reduce(State& state, const Action& action) const;
};

// Sets the rating of the listed photos that are rejected to unrated, in one
// statement; the others keep theirs. Runs inside the caller's write.
void keepRejectedPhotos(Connection& connection, const std::vector<std::int64_t>& itemIds);

}  // namespace pelora

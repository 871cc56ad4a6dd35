// The Last Added row: the number of photos of the project's newest import.
// Without such an import the count is absent and the row is not shown.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "SharedFetch/SharedFetch.h"
#include "SidebarFeature/NoSectionAction.h"

namespace pelora {

class Connection;

struct LastImportFeature {
  // The photos, not rejected, of the newest import batch that is not a
  // watched folder's; absent when the project has no such batch. Watched
  // folders are left out of both steps alike, so a project whose only
  // imports are watched folders shows no row rather than one that can never
  // hold a photo.
  struct Counts {
    using Value = std::optional<std::int64_t>;
    std::int64_t projectId = 0;
    std::optional<std::int64_t> fetch(Connection& connection) const;
    bool operator==(const Counts&) const = default;
    template <class Hasher>
    void hashInto(Hasher& hasher) const {
      hasher.combine(projectId);
    }
  };

  struct State {
    std::int64_t projectId = 0;
    // Photos of the last import; nothing while the project has no import
    // (and then there is no Last Added row).
    SharedFetch<std::optional<std::int64_t>> count{std::optional<std::int64_t>()};
    State();
    // Observes the count on the default database; it arrives after the
    // first fetch.
    explicit State(std::int64_t projectId);
    // Copied, moved and destroyed in the section's source, as made there:
    // the observed fields' boxes and observations compile once, not in each
    // unit of the sidebar, its views and tests that holds the state.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();
    PELORA_STATE(State, projectId, count)
  };
  struct Action : std::variant<NoSectionAction> {
    PELORA_ACTION(Action)
  };
  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora

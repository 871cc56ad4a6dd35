// One photo of the lightbox: its record as the database resolves it and its
// information read-out. Only the photo on show runs its task, which reports
// every later change of the record to the lightbox and loads a record the
// photo was made without.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "PhotoInfoFeature/PhotoInfoFeature.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "SharedFetch/SharedFetch.h"

namespace pelora {

// The fetched fields' observations are compiled once, in WindowFetches.cpp
// and WindowPhotoFetches.cpp.
extern template class SharedFetch<std::optional<ResolvedPhoto>>;

struct LightboxItemFeature {
  struct State {
    std::int64_t projectId = 0;
    std::int64_t projectItemId = 0;
    PhotoInfoFeature::State info;
    // Whether the item was made with the photo's record, which the lightbox
    // publishes. Made without one, the lightbox is told the first record
    // however it came (the first fetch may land before the task starts).
    // Not compared: it says how the state began, not what it holds.
    // Declared before `editableItem`, which takes the record over.
    bool madeWithRecord = false;
    // None while the row does not resolve (or before a record arrived).
    SharedFetch<std::optional<ResolvedPhoto>> editableItem{std::optional<ResolvedPhoto>()};

    State() = default;
    // Observes the photo on the default database, starting from `editableItem`.
    State(std::int64_t projectId, std::int64_t projectItemId, std::optional<ResolvedPhoto> editableItem);

    std::int64_t id() const { return projectItemId; }

    PELORA_STATE(State, projectId, projectItemId, info, editableItem)
  };

  struct info {
    PhotoInfoFeature::Action action;
    PELORA_UNLABELLED_CASE(info, "info", action)
  };
  // The record changed; the lightbox follows it for the photo on show.
  struct editableItemChanged {
    std::optional<ResolvedPhoto> item;
    PELORA_UNLABELLED_CASE(editableItemChanged, "editableItemChanged", item)
  };
  struct task {
    PELORA_EMPTY_CASE(task, "task")
  };
  struct Action : std::variant<info, editableItemChanged, task> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora

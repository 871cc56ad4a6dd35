// The configured import sources to choose from, shown as a list; the three
// things the user can do in it reach the parent as actions, which the
// parent handles. No action changes the state or starts an effect.
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "CatalogPickerModel/CatalogPickerSource.h"
#include "Coding/Coding.h"
#include "Coding/UUID.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "SharedState/Shared.h"

namespace pelora {

struct SourceListFeature {
  struct State {
    // In the order the parent's reader gives; follows its changes.
    SharedReader<std::vector<CatalogPickerSource>> sources;
    // Offers "Edit…" on folder and Lightroom Classic sources and "Manage Sources".
    bool canEditSources = false;

    State(SharedReader<std::vector<CatalogPickerSource>> sources, bool canEditSources);
    PELORA_RECORD(State, sources, canEditSources)
  };

  // Edit one source (its id), or manage the sources in general (none).
  struct editButtonTapped {
    std::optional<UUID> sourceId;
    PELORA_UNLABELLED_CASE(editButtonTapped, "editButtonTapped", sourceId)
  };
  struct sourceTapped {
    CatalogPickerSource source;
    PELORA_UNLABELLED_CASE(sourceTapped, "sourceTapped", source)
  };
  struct cancelButtonTapped {
    PELORA_EMPTY_CASE(cancelButtonTapped, "cancelButtonTapped")
  };
  // A class, copied, compared and dumped in SourceListFeature.cpp rather
  // than in every unit of its parents that holds one.
  struct Action : std::variant<editButtonTapped, sourceTapped, cancelButtonTapped> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora

// The lens correction data pane: the Lensfun data this machine has. Its
// state and actions complete with the pane.
#pragma once

#include <variant>

#include "Coding/Coding.h"
#include "FeatureStore/Reducer.h"

namespace pelora {

struct LensCorrectionsFeature {
  struct State {
    PELORA_EMPTY_RECORD(State)
  };
  struct task {
    PELORA_EMPTY_CASE(task, "task")
  };
  using Action = std::variant<task>;

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora

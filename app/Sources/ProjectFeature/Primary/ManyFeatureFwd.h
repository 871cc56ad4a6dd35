// The grid mode's name and its nested types, declared only: enough for the
// primary area to hold its state and actions in boxes (FeatureStore/Indirect.h)
// without compiling the grid, the filter bar and the working set behind them.
// ManyFeature.h defines them.
#pragma once

#include "FeatureStore/BoxedValue.h"
#include "FeatureStore/Effect.h"

namespace pelora {

struct ManyFeature {
  struct State;

  struct grid;
  struct filters;
  struct items;
  struct Action;

  Effect<Action> reduce(State& state, const Action& action) const;
};

// Its parents' boxes compare, dump and diff it through calls.
PELORA_BOXED_FEATURE(ManyFeature)

}  // namespace pelora

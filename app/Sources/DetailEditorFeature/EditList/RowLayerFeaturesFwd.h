// The input, balance and formation rows' names and their nested types,
// declared only: enough for a view to name a row's store without compiling
// the rows' pickers and layer states. RowLayerFeatures.h defines them.
#pragma once

#include "FeatureStore/Effect.h"

namespace pelora {

struct InputLayerFeature {
  struct State;

  struct isExpanded;
  struct inputPicker;
  struct Action;

  Effect<Action> reduce(State& state, const Action& action) const;
};

struct BalanceLayerFeature {
  struct State;

  struct isExpanded;
  struct Action;

  Effect<Action> reduce(State& state, const Action& action) const;
};

struct FormationLayerFeature {
  struct State;

  struct isExpanded;
  struct formationPicker;
  struct Action;

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora

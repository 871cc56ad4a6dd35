// The node row's name and its nested types, declared only: enough for a
// view to name the row's store without compiling its layer states.
// NodeLayerFeature.h defines them.
#pragma once

#include "FeatureStore/Effect.h"

namespace pelora {

struct NodeLayerFeature {
  struct State;
  struct Delegate;

  struct isExpanded;
  struct delegate;
  struct duplicateButtonTapped;
  struct removeButtonTapped;
  struct resetButtonTapped;
  struct Action;

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora

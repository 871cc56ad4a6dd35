// The edit list feature's name and its nested types, declared only: enough
// for a parent to hold its state and actions in boxes (FeatureStore/Indirect.h)
// without compiling the rows, the image stack and the layer editors behind
// them. EditListFeature.h defines them.
#pragma once

#include "FeatureStore/Effect.h"

namespace pelora {

struct EditListFeature {
  struct State;

  struct editors;
  struct imageStack;
  struct inputLayer;
  struct balanceLayer;
  struct collapseAllButtonTapped;
  struct expandAllButtonTapped;
  struct resetButtonTapped;
  struct _update;
  struct Action;

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora

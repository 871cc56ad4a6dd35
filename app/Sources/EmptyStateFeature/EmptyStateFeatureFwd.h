// The empty state's name and its nested types, declared only: enough for
// the primary area to hold its state and actions in boxes
// (FeatureStore/Indirect.h) without compiling the catalog picker and the
// source list behind it. EmptyStateFeature.h defines them.
#pragma once

#include "FeatureStore/BoxedValue.h"
#include "FeatureStore/Effect.h"

namespace pelora {

struct EmptyStateFeature {
  struct State;

  struct Delegate;
  struct catalogPicker;
  struct delegate;
  struct sourceList;
  struct importFilesButtonTapped;
  struct manageImportSourceButtonTapped;
  struct transferButtonTapped;
  struct Action;

  Effect<Action> reduce(State& state, const Action& action) const;
};

// Its parents' boxes compare, dump and diff it through calls.
PELORA_BOXED_FEATURE(EmptyStateFeature)

}  // namespace pelora

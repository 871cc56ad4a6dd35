// The exports' name and their nested types, declared only: enough for the
// project window to hold their state and actions in boxes
// (FeatureStore/Indirect.h) without compiling the export sessions behind them.
// ExportFeature.h defines them.
#pragma once

#include "FeatureStore/BoxedValue.h"
#include "FeatureStore/Effect.h"

namespace pelora {

struct ExportFeature {
  struct State;

  struct Delegate;
  struct addSession;
  struct exportPresetSelected;
  struct sessions;
  struct startExports;
  struct delegate;
  struct exportSelectedComand;
  struct exportSettingsButtonTapped;
  struct task;
  struct Action;

  Effect<Action> reduce(State& state, const Action& action) const;
};

// Its parents' boxes compare, dump and diff it through calls.
PELORA_BOXED_FEATURE(ExportFeature)

}  // namespace pelora

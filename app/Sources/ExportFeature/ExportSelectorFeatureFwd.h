// The export preset selector's name and its nested types, declared only: enough
// for the primary area to hold its state and actions in boxes
// (FeatureStore/Indirect.h) without compiling the export settings behind them.
// ExportSelectorFeature.h defines them.
#pragma once

#include "FeatureStore/BoxedValue.h"
#include "FeatureStore/Effect.h"

namespace pelora {

struct ExportSelectorFeature {
  struct State;

  struct Delegate;
  struct delegate;
  struct exportPresetSelected;
  struct exportButtonTapped;
  struct exportSettingsButtonTapped;
  struct newPresetButtonTapped;
  struct revealInFileManagerButtonTapped;
  struct task;
  struct Action;

  // The preset choice is written synchronously; a failed write is reported
  // and keeps the previous preset.
  Effect<Action> reduce(State& state, const Action& action) const;
};

// Its parents' boxes compare, dump and diff it through calls.
PELORA_BOXED_FEATURE(ExportSelectorFeature)

}  // namespace pelora

// The toolbar panel's name and its nested types, declared only: enough for the
// project window to hold its state and actions in boxes
// (FeatureStore/Indirect.h) without compiling its parts.
// ToolbarPanelFeature.h defines them.
#pragma once

#include "FeatureStore/BoxedValue.h"
#include "FeatureStore/Effect.h"

namespace pelora {

struct ToolbarPanelFeature {
  struct ProjectItemCount;

  struct State;

  struct Delegate;
  struct delegate;
  struct modeButtonTapped;
  struct cancelExportButtonTapped;
  struct cancelImportButtonTapped;
  struct retryImportButtonTapped;
  struct canvasColorChanged;
  struct gridColumnsChanged;
  struct zoomSettingsChanged;
  struct clearAuditioningButtonTapped;
  struct Action;

  Effect<Action> reduce(State& state, const Action& action) const;
};

// Its parents' boxes compare, dump and diff it through calls.
PELORA_BOXED_FEATURE(ToolbarPanelFeature)

}  // namespace pelora

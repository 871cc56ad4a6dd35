// The window frame's name and its nested types, declared only: enough for the
// project window to hold its state and actions in boxes
// (FeatureStore/Indirect.h) without compiling its parts.
// AppWindowFeature.h defines them.
#pragma once

#include "FeatureStore/BoxedValue.h"
#include "FeatureStore/Effect.h"

namespace pelora {

struct AppWindowFeature {
  struct State;

  struct setFocus;
  struct setFullScreen;
  struct setLightboxPlacement;
  struct toggleSidebarButtonTapped;
  struct toggleInspectorButtonTapped;
  struct task;
  struct toggleLightboxButtonTapped;

  struct Delegate;
  struct delegate;
  struct Action;

  // Each change of the window value is one locked write.
  Effect<Action> reduce(State& state, const Action& action) const;
};

// Its parents' boxes compare, dump and diff it through calls.
PELORA_BOXED_FEATURE(AppWindowFeature)

}  // namespace pelora

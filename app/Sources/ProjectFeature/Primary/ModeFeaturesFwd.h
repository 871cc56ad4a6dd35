// The lightbox and single-photo modes' names and their nested types, declared
// only: enough for the primary area to hold their states and actions in boxes
// (FeatureStore/Indirect.h) without compiling the photo editors behind them.
// ModeFeatures.h defines them.
#pragma once

#include "FeatureStore/BoxedValue.h"
#include "FeatureStore/Effect.h"

namespace pelora {

struct LightboxEditorsFeature {
  struct State;

  struct photoContextMenu;
  struct lightboxDisplay;
  struct current;
  struct next;
  struct currentItemIdChanged;
  struct nextItemChanged;
  struct task;
  struct Action;

  Effect<Action> reduce(State& state, const Action& action) const;
};

struct PhotoEditorsFeature {
  struct State;

  struct photoContextMenu;
  struct contentDisplay;
  struct stageDisplay;
  struct current;
  struct next;
  struct currentItemIdChanged;
  struct nextItemChanged;
  struct task;
  struct Action;

  Effect<Action> reduce(State& state, const Action& action) const;
};

// Its parents' boxes compare, dump and diff it through calls.
PELORA_BOXED_FEATURE(LightboxEditorsFeature)
PELORA_BOXED_FEATURE(PhotoEditorsFeature)

}  // namespace pelora

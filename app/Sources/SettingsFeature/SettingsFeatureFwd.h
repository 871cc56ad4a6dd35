// The settings window root's name and its nested types, declared only:
// enough for the application's root to hold its state and actions in boxes
// (FeatureStore/Indirect.h) without compiling the seven panes behind them.
// SettingsFeature.h defines them.
#pragma once

#include "FeatureStore/Effect.h"

namespace pelora {

struct SettingsFeature {
  enum class Section;

  struct DeepLink;
  struct State;

  struct binding;
  struct projects;
  struct exports;
  struct lensCorrections;
  struct keyboard;
  struct performance;
  struct transfer;
  struct imports;
  struct requestDeepLink;
  struct windowVisibilityChanged;
  struct Action;

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora

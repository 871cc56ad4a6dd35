// The editor panel's name and its nested types, declared only: enough for the
// primary area to hold its state and actions in boxes (FeatureStore/Indirect.h)
// without compiling the scopes and looks behind them.
// PhotoEditorPanelFeature.h defines them.
#pragma once

#include "FeatureStore/BoxedValue.h"
#include "FeatureStore/Effect.h"
#include "PhotoEditorFeature/BalanceKeyMap.h"

namespace pelora {

struct PhotoEditorPanelFeature {
  // The balance keys of the project window (key positions), in the table
  // order of `BalanceKeyMap`.
  static constexpr const auto& balanceKeys = BalanceKeyMap::entries;

  struct State;

  struct Delegate;

  struct resetBalance;
  struct scopes;
  struct scopeSelectionButtonTapped;
  struct setLookCommand;
  struct setLook;
  struct stepBalanceCommand;
  struct stepBalance;
  struct balanceStepStored;
  struct lookStored;
  struct delegate;
  struct developButtonTapped;
  struct keysButtonTapped;
  struct manageLooksButtonTapped;
  struct resetBalanceButtonTapped;
  struct scopesExpandedButtonTapped;
  struct setNextLookCommand;
  struct setPreviousLookCommand;
  struct looksShown;
  struct Action;

  Effect<Action> reduce(State& state, const Action& action) const;
};

// Its parents' boxes compare, dump and diff it through calls.
PELORA_BOXED_FEATURE(PhotoEditorPanelFeature)

}  // namespace pelora

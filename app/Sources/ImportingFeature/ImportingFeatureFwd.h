// The imports' name and their nested types, declared only: enough for the
// project window to hold their state and actions in boxes
// (FeatureStore/Indirect.h) without compiling the import dialog and the
// catalog pickers behind them.
// ImportingFeature.h defines them.
#pragma once

#include "FeatureStore/BoxedValue.h"
#include "FeatureStore/Effect.h"

namespace pelora {

struct ImportingFeature {
  struct State;

  struct Delegate;

  struct dialog;
  struct closeTransferWatch;
  struct failTransferCopy;
  struct reImport;
  struct processor;
  struct delegate;
  struct task;
  struct Action;

  // Re-imports run side by side under this id; none cancels another.
  enum class CancelID { reImport };

  // The dialog, then the processor, then this feature's own part: the
  // children's delegate messages go on to the window, batches the dialog
  // created are marked in flight for the processor, and the transfer hooks
  // and re-imports run as effects. Reads `database`, `importClient` and
  // `toastClient`.
  Effect<Action> reduce(State& state, const Action& action) const;
};

// Its parents' boxes compare, dump and diff it through calls.
PELORA_BOXED_FEATURE(ImportingFeature)

}  // namespace pelora

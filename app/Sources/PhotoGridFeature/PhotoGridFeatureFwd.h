// The photo grid's name and its nested types, declared only: enough for a
// view to name the grid's store (its state and actions) without compiling
// the cell data, the context menu and the queries behind them.
// PhotoGridFeature.h defines them.
#pragma once

#include <chrono>
#include <cstdint>
#include <stop_token>

#include "FeatureStore/Effect.h"

namespace pelora {

struct PhotoGridFeature {
  enum class CancelID { arrow };
  // Arrow-key writes: each starts at once and cancels an earlier one still
  // running; what they would send passes at most this often.
  static constexpr std::chrono::milliseconds arrowInterval{330};

  struct State;
  struct CellAction;
  struct DropDestination;
  struct CollectionAction;

  struct collection;
  struct columnsMinusButtonTapped;
  struct columnsPlusButtonTapped;
  struct task;
  struct toggleModeButtonTapped;
  struct Action;

  // A double-click on a cell.
  static Action doubleClick(std::int64_t id);

  Effect<Action> reduce(State& state, const Action& action) const;

  // The effect of `task`: one load of the cell data per distinct set of
  // visible ids, until cancelled. A load that fails has been reported by the
  // field and keeps the last data; the next set loads.
  static Effect<Action> followVisibleItems(const State& state);
};

}  // namespace pelora

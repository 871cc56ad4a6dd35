// Undo in a window's store: the action that hands the window's undo manager
// to its undo stack (`set`) and the one that brings every undo and redo event
// back (`event`), and the reducer that connects them.
//
// A feature's action type adopts UndoManageableAction with a case carrying an
// UndoManagingAction:
//
//   static Action undoManager(UndoManagingAction a) { return Action(undoManagerCase{std::move(a)}); }
//   static const UndoManagingAction* undoManagerAction(const Action& a) { ... or nullptr }
//
// and composes UndoManagingReducer<State, Action> beside its own reducers.
// `set` gives the stack the manager (synchronously) and starts one
// subscription to the stack's events, cancelling the one an earlier `set`
// started; each event comes back as `event`, which this reducer ignores.
#pragma once

#include <memory>
#include <stop_token>
#include <variant>

#include "FeatureStore/Effect.h"
#include "SQLiteUndo/UndoHistory.h"
#include "SQLiteUndo/UndoStack.h"

namespace pelora {

class UndoManager;

struct UndoManagingAction {
  struct set {
    std::shared_ptr<UndoManager> manager;
    friend bool operator==(const set&, const set&) = default;
  };
  struct event {
    UndoEvent value;
    friend bool operator==(const event&, const event&) = default;
  };
  std::variant<set, event> value;
  friend bool operator==(const UndoManagingAction&, const UndoManagingAction&) = default;
};

template <class A>
concept UndoManageableAction = requires(UndoManagingAction undo, const A& action) {
  { A::undoManager(undo) } -> std::same_as<A>;
  { A::undoManagerAction(action) } -> std::same_as<const UndoManagingAction*>;
};

template <class S, UndoManageableAction A>
struct UndoManagingReducer {
  using State = S;
  using Action = A;

  enum class CancelID { eventSubscription };

  Effect<A> reduce(S&, const A& action) const {
    const UndoManagingAction* undo = A::undoManagerAction(action);
    if (!undo) return Effect<A>::none();
    const auto* set = std::get_if<UndoManagingAction::set>(&undo->value);
    if (!set) return Effect<A>::none();
    UndoStack undoStack = dependency<UndoStack>();
    undoStack.setUndoManager(set->manager);
    return Effect<A>::run([undoStack](Send<A> send, std::stop_token) {
             auto events = undoStack.events();
             while (auto event = events.next()) {
               send(A::undoManager(UndoManagingAction{UndoManagingAction::event{std::move(*event)}}));
             }
           })
        .cancellable(CancelID::eventSubscription, /*cancelInFlight=*/true);
  }
};

}  // namespace pelora

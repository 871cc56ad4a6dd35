// Undo in a window's store: the action that hands the window's undo manager
// to its undo stack (`set`) and the one that brings every undo and redo event
// back (`event`), and the reducer that connects them.
//
// A feature's action type (a variant) has a case struct whose `action`
// member carries an UndoManagingAction:
//
//   struct undoManager { UndoManagingAction action; };
//
// and composes UndoManagingReducer<State, Action, undoManager> beside its own
// reducers. `set` gives the stack the manager (synchronously) and starts one
// subscription to the stack's events, cancelling the one an earlier `set`
// started; each event comes back as `event`, which this reducer ignores and
// the feature's own reducer handles.
#pragma once

#include <memory>
#include <string>
#include <stop_token>
#include <variant>

#include "Dumping/Dump.h"
#include "FeatureStore/EachValue.h"
#include "SQLiteUndo/UndoHistory.h"
#include "SQLiteUndo/UndoStack.h"

namespace pelora {

class UndoManager;

struct UndoManagingAction {
  struct set {
    std::shared_ptr<UndoManager> manager;
    bool operator==(const set&) const = default;
  };
  struct event {
    UndoEvent value;
    bool operator==(const event&) const = default;
  };
  std::variant<set, event> value;
  bool operator==(const UndoManagingAction&) const = default;
};

template <>
struct Dumper<UndoManagingAction> {
  static void dump(std::string& out, const UndoManagingAction& action) {
    if (const auto* event = std::get_if<UndoManagingAction::event>(&action.value)) {
      out += ".event(" + std::string(undoEventKindName(event->value.kind)) + " \"" + event->value.name + "\", " +
             std::to_string(event->value.affectedItems.size()) + " items)";
    } else {
      out += std::get<UndoManagingAction::set>(action.value).manager ? ".set(manager)" : ".set(nil)";
    }
  }
};

// Whether `A` has the case `Case` that carries an UndoManagingAction.
template <class A, class Case>
concept UndoManageableAction = requires(const Case& c) {
  { c.action } -> std::convertible_to<const UndoManagingAction&>;
  A(Case{});
};

template <class S, class A, class Case>
  requires UndoManageableAction<A, Case>
struct UndoManagingReducer {
  using State = S;
  using Action = A;

  enum class CancelID { eventSubscription };

  Effect<A> reduce(S&, const A& action) const {
    const Case* undoCase = std::get_if<Case>(&action);
    if (!undoCase) return Effect<A>::none();
    const UndoManagingAction* undo = &undoCase->action;
    const auto* set = std::get_if<UndoManagingAction::set>(&undo->value);
    if (!set) return Effect<A>::none();
    UndoStack undoStack = dependency<UndoStack>();
    undoStack.setUndoManager(set->manager);
    // Subscribed here rather than when the effect starts, so that every event
    // emitted after this `set` reaches the store.
    return eachValueEffect<A>(undoStack.events(),
                              [](UndoEvent event, const Send<A>& send) {
                                send(A(Case{UndoManagingAction{UndoManagingAction::event{std::move(event)}}}));
                              })
        .cancellable(CancelID::eventSubscription, /*cancelInFlight=*/true);
  }
};

}  // namespace pelora

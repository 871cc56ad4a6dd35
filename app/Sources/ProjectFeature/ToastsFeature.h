// The toast stack of a project window: the events of the window's toast bus,
// each shown until its display time runs out or it is clicked.
//
// An event becomes a toast identified by what it is about: every export,
// import (re-imports included) and relocation is a toast of its own, an
// event on the same set of photos replaces that set's toast where it stands,
// and undo and redo share one toast. Each event removes its toast when its
// own display time ends, even when a later event replaced the toast in the
// meantime. `lastID` names the toast that arrived last, and moves to the
// toast now last in the stack when that one leaves. Events arrive only
// while the stack's view runs `task`; the bus keeps none for later.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <variant>

#include "Coding/Coding.h"
#include "Coding/Frozen.h"
#include "Coding/IdentifiedArray.h"
#include "Coding/UUID.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "ToastClient/ToastEvent.h"

namespace pelora {

struct ToastItem {
  // A later toast of the same kind and subject replaces an earlier one.
  struct ID {
    struct Export {
      UUID id;
      PELORA_UNLABELLED_CASE(Export, "export", id)
    };
    struct Importing {
      UUID id;
      PELORA_UNLABELLED_CASE(Importing, "importing", id)
    };
    struct Locating {
      UUID id;
      PELORA_UNLABELLED_CASE(Locating, "locating", id)
    };
    // The event's own ids, shared with it.
    struct ProjectItems {
      Frozen<std::set<std::int64_t>> ids;
      PELORA_UNLABELLED_CASE(ProjectItems, "projectItems", ids)
    };
    struct UndoRedo {
      PELORA_EMPTY_CASE(UndoRedo, "undoredo")
    };
    std::variant<Export, Importing, Locating, ProjectItems, UndoRedo> value;
    PELORA_SINGLE_VALUE(ID, value)

    // The toast an event shows in: a fresh id for every export, import,
    // re-import and relocation.
    static ID of(const ToastEvent& event);
    // How long a toast of this kind stays: 2 s for an export, 3 s for an
    // import or a relocation, 1 s for photos and undo.
    std::chrono::milliseconds displayDuration() const;
  };

  ID id;
  ToastEvent event;
  PELORA_RECORD(ToastItem, id, event)
};

struct ToastsFeature {
  struct State {
    // In order of first arrival.
    IdentifiedArray<ToastItem> stack;
    std::optional<ToastItem::ID> lastID;

    // Defined in ToastsFeature.cpp: the stack's events are wide variants, and
    // the window's state, which holds this one, would compile their copies
    // wherever it is made or copied.
    State();
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    PELORA_STATE(State, stack, lastID)
  };

  struct toastEventReceived {
    ToastEvent event;
    PELORA_UNLABELLED_CASE(toastEventReceived, "toastEventReceived", event)
  };
  struct toastExpired {
    ToastItem::ID id;
    PELORA_UNLABELLED_CASE(toastExpired, "toastExpired", id)
  };
  struct toastTapped {
    ToastItem::ID id;
    PELORA_UNLABELLED_CASE(toastTapped, "toastTapped", id)
  };
  // Sent by the stack's view: follows the window's toast bus while the view
  // lives.
  struct task {
    PELORA_EMPTY_CASE(task, "task")
  };
  struct Action : std::variant<toastEventReceived, toastExpired, toastTapped, task> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora

// The toast stack of a project window: the events of the window's toast
// bus, shown one over the other until each times out.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <variant>

#include "Coding/Coding.h"
#include "Coding/IdentifiedArray.h"
#include "Coding/UUID.h"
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
    struct ProjectItems {
      std::set<std::int64_t> ids;
      PELORA_UNLABELLED_CASE(ProjectItems, "projectItems", ids)
    };
    struct UndoRedo {
      PELORA_EMPTY_CASE(UndoRedo, "undoredo")
    };
    std::variant<Export, Importing, Locating, ProjectItems, UndoRedo> value;
    PELORA_SINGLE_VALUE(ID, value)
  };

  ID id;
  ToastEvent event;
  PELORA_RECORD(ToastItem, id, event)
};

struct ToastsFeature {
  struct State {
    IdentifiedArray<ToastItem> stack;
    std::optional<ToastItem::ID> lastID;
    PELORA_RECORD(State, stack, lastID)
  };

  // Sent by the stack's view: follows the window's toast bus while the view
  // lives.
  struct task {
    PELORA_EMPTY_CASE(task, "task")
  };
  using Action = std::variant<task>;

  // Showing toasts is not built yet: every action is taken and changes
  // nothing.
  Effect<Action> reduce(State&, const Action&) const { return Effect<Action>::none(); }
};

}  // namespace pelora

// The context menu of the photos a view mode shows: which project and which
// photos of its working set it acts on, and the requests it hands to its
// parent. The menu's own items are not built yet.
#pragma once

#include <cstdint>
#include <set>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "FeatureStore/Effect.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"

namespace pelora {

struct PhotoContextMenuFeature {
  struct State {
    std::int64_t projectId = 0;
    WorkingSetScope scope = WorkingSetScope::primary;

    State() = default;
    State(std::int64_t projectId, WorkingSetScope scope) : projectId(projectId), scope(scope) {}
    PELORA_RECORD(State, projectId, scope)
  };

  // What the menu asks of its parent, in this order.
  struct Delegate {
    struct didRequestAddToGroup {
      std::int64_t groupId = 0;
      std::vector<std::int64_t> itemIds;
      PELORA_CASE(didRequestAddToGroup, "didRequestAddToGroup", groupId, itemIds)
    };
    struct didRequestAddToNewGroup {
      std::vector<std::int64_t> itemIds;
      PELORA_UNLABELLED_CASE(didRequestAddToNewGroup, "didRequestAddToNewGroup", itemIds)
    };
    struct didRequestMoveFileToTrash {
      std::set<std::int64_t> itemIds;
      PELORA_UNLABELLED_CASE(didRequestMoveFileToTrash, "didRequestMoveFileToTrash", itemIds)
    };
    struct didRequestReImport {
      std::set<std::int64_t> itemIds;
      PELORA_UNLABELLED_CASE(didRequestReImport, "didRequestReImport", itemIds)
    };
    struct didRequestRemoveFromProject {
      std::set<std::int64_t> itemIds;
      PELORA_UNLABELLED_CASE(didRequestRemoveFromProject, "didRequestRemoveFromProject", itemIds)
    };
    std::variant<didRequestAddToGroup, didRequestAddToNewGroup, didRequestMoveFileToTrash, didRequestReImport,
                 didRequestRemoveFromProject>
        value;
    PELORA_SINGLE_VALUE(Delegate, value)
  };

  struct delegate {
    Delegate message;
    PELORA_UNLABELLED_CASE(delegate, "delegate", message)
  };
  using Action = std::variant<delegate>;

  // The parent takes the delegate messages; the menu does nothing with them.
  Effect<Action> reduce(State&, const Action&) const { return Effect<Action>::none(); }
};

}  // namespace pelora

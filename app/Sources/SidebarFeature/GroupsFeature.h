// The sidebar's Groups section: the project's groups with their photo counts,
// and every change a user makes to groups.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "FeatureStore/Effect.h"
#include "ProjectDragAndDrop/DropActions.h"
#include "ProjectDragAndDrop/ProjectDragAndDrop.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"
#include "SharedFetch/SharedFetch.h"
#include "SharedState/Shared.h"

namespace pelora {

class Connection;

struct GroupsFeature {
  struct Row {
    std::int64_t id = 0;
    std::string name;
    std::int64_t position = 0;
    std::int64_t count = 0;
    bool isTarget = false;
    PELORA_RECORD(Row, id, name, position, count, isTarget)
  };

  struct State {
    std::int64_t projectId = 0;
    Shared<std::optional<TargetedDropAction>> targetedDropAction{std::optional<TargetedDropAction>()};
    // selected while the window shows the grid, primary in the other modes.
    SharedReader<WorkingSetScope> workingSetScope = SharedReader<WorkingSetScope>::constant(WorkingSetScope::selected);
    // The project's groups in display order: a group's index here is the
    // source index of a move.
    SharedFetch<std::vector<Row>> rows{std::vector<Row>()};
    // A group whose row should enter inline rename.
    std::optional<std::int64_t> pendingRenameGroupId;

    State() = default;
    State(std::int64_t projectId, Shared<std::optional<TargetedDropAction>> targetedDropAction,
          SharedReader<WorkingSetScope> workingSetScope)
        : projectId(projectId),
          targetedDropAction(std::move(targetedDropAction)),
          workingSetScope(std::move(workingSetScope)) {}

    PELORA_RECORD(State, projectId, targetedDropAction, workingSetScope, rows, pendingRenameGroupId)
  };

  // Photos or files dropped on a group row.
  struct RowDropDestination {
    struct projectItems {
      std::int64_t groupId = 0;
      ProjectItemsDropAction action;
      friend bool operator==(const projectItems&, const projectItems&) = default;
    };
    struct urls {
      std::int64_t groupId = 0;
      URLsDropAction action;
      friend bool operator==(const urls&, const urls&) = default;
    };
    std::variant<projectItems, urls> value;
    friend bool operator==(const RowDropDestination&, const RowDropDestination&) = default;
  };
  // Files dropped on the new-group target.
  struct NewGroupDropDestination {
    struct urls {
      URLsDropAction action;
      friend bool operator==(const urls&, const urls&) = default;
    };
    std::variant<urls> value;
    friend bool operator==(const NewGroupDropDestination&, const NewGroupDropDestination&) = default;
  };

  struct addToGroup {
    std::int64_t groupId = 0;
    std::set<std::int64_t> itemIds;
    PELORA_CASE(addToGroup, "addToGroup", groupId, itemIds)
  };
  struct addToNewGroup {
    std::set<std::int64_t> itemIds;
    PELORA_CASE(addToNewGroup, "addToNewGroup", itemIds)
  };
  struct onSubmitRename {
    std::int64_t groupId = 0;
    std::string title;
    PELORA_CASE(onSubmitRename, "onSubmitRename", groupId, title)
  };
  struct move {
    std::set<std::int64_t> source;
    std::int64_t destination = 0;
    PELORA_CASE(move, "move", source, destination)
  };
  struct groupDropDestination {
    RowDropDestination destination;
    friend bool operator==(const groupDropDestination&, const groupDropDestination&) = default;
  };
  struct newGroupDropDestination {
    NewGroupDropDestination destination;
    friend bool operator==(const newGroupDropDestination&, const newGroupDropDestination&) = default;
  };
  struct renameBegan {
    PELORA_EMPTY_CASE(renameBegan, "renameBegan")
  };
  struct newGroupButtonTapped {
    PELORA_EMPTY_CASE(newGroupButtonTapped, "newGroupButtonTapped")
  };
  struct renameGroupButtonTapped {
    std::int64_t groupId = 0;
    PELORA_UNLABELLED_CASE(renameGroupButtonTapped, "renameGroupButtonTapped", groupId)
  };
  struct setTargetGroupButtonTapped {
    std::int64_t groupId = 0;
    PELORA_UNLABELLED_CASE(setTargetGroupButtonTapped, "setTargetGroupButtonTapped", groupId)
  };
  struct removeGroupButtonTapped {
    std::int64_t groupId = 0;
    PELORA_UNLABELLED_CASE(removeGroupButtonTapped, "removeGroupButtonTapped", groupId)
  };
  using Action = std::variant<addToGroup, addToNewGroup, onSubmitRename, move, groupDropDestination,
                              newGroupDropDestination, renameBegan, newGroupButtonTapped, renameGroupButtonTapped,
                              setTargetGroupButtonTapped, removeGroupButtonTapped>;

  // Only the inline rename marker is kept so far.
  Effect<Action> reduce(State& state, const Action& action) const;
};

// The project's groups in position order, each with its count of photos
// that are not rejected.
std::vector<GroupsFeature::Row> fetchGroupRows(Connection& connection, std::int64_t projectId);

}  // namespace pelora

// The sidebar's Groups section: the project's groups with their photo counts,
// and every change a user makes to groups.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "ProjectDragAndDrop/DropActions.h"
#include "ProjectDragAndDrop/ProjectDragAndDrop.h"
#include "ProjectModel/Browsing/NavConfig.h"
#include "ProjectModel/Project.h"
#include "ProjectModel/WorkingSet/WorkingSet.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"
#include "SharedFetch/SharedFetch.h"
#include "SharedState/Shared.h"

namespace pelora {

// Compiled once, in ProjectModel's SharedViewSettings.cpp.
PELORA_SHARED_EXTERN(WorkingSetScope)

class Connection;

struct GroupsFeature {
  struct Row {
    std::int64_t id = 0;
    std::string name;
    std::int64_t position = 0;
    std::int64_t count = 0;  // members that are not rejected
    bool isTarget = false;
    PELORA_RECORD(Row, id, name, position, count, isTarget)
  };

  // A new group waiting for its name in the naming alert.
  struct NewGroupState {
    std::string name;                         // the proposal shown in the alert
    std::vector<std::int64_t> projectItemIds;  // the photos it will receive, in order
    bool setsTargetGroup = false;
    PELORA_RECORD(NewGroupState, name, projectItemIds, setsTargetGroup)
  };

  struct State {
    std::int64_t projectId = 0;
    // A group whose row should enter inline rename.
    std::optional<std::int64_t> pendingRenameGroupId;
    // Present while the naming alert is shown.
    std::optional<NewGroupState> newGroup;
    // The project's groups in display order: a group's index here is the
    // source index of a move.
    SharedFetch<std::vector<Row>> rows{std::vector<Row>()};
    // The photos of the project's target group.
    SharedFetch<std::vector<std::int64_t>> targetGroupMemberIds{std::vector<std::int64_t>()};
    SharedFetch<NavConfig> navConfig{NavConfig()};
    SharedFetch<std::optional<Project>> project{std::optional<Project>()};
    Shared<std::optional<TargetedDropAction>> targetedDropAction{std::optional<TargetedDropAction>()};
    // selected while the window shows the grid, primary in the other modes.
    SharedReader<WorkingSetScope> workingSetScope = SharedReader<WorkingSetScope>::constant(WorkingSetScope::selected);
    SharedFetch<WorkingSetSelectionValue> workingSetSelection{WorkingSetSelectionValue()};

    // Observes nothing.
    State();
    // Observes the groups, the target's members, the navigation settings,
    // the project row and the selection on the default database; the values
    // arrive after the first fetch.
    State(std::int64_t projectId, Shared<std::optional<TargetedDropAction>> targetedDropAction,
          SharedReader<WorkingSetScope> workingSetScope);
    // Copied, moved and destroyed in the section's source, as made there:
    // the observed fields' boxes and observations compile once, not in each
    // unit of the sidebar, its views and tests that holds the state.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    // The photos the section's buttons and commands apply to: none for the
    // scope `all`, the selection in its order, or the primary photo.
    std::vector<std::int64_t> scopeIds() const;
    // The first row marked as the collect target.
    std::optional<Row> targetRow() const;
    // Whether there are scope ids and all are members of the target group.
    bool allInTarget() const;

    PELORA_STATE(State, projectId, pendingRenameGroupId, newGroup, rows, targetGroupMemberIds, navConfig, project,
                  targetedDropAction, workingSetScope, workingSetSelection)
  };

  // Photos or files dropped on (or hovering over) a group row.
  struct RowDropDestination {
    struct projectItems {
      std::int64_t groupId = 0;
      ProjectItemsDropAction action;
      bool operator==(const projectItems&) const = default;
    };
    struct urls {
      std::int64_t groupId = 0;
      URLsDropAction action;
      bool operator==(const urls&) const = default;
    };
    std::variant<projectItems, urls> value;
    bool operator==(const RowDropDestination&) const = default;
  };
  // Photos or files dropped on (or hovering over) a new-group target.
  struct NewGroupDropDestination {
    struct projectItems {
      ProjectItemsDropAction action;
      bool operator==(const projectItems&) const = default;
    };
    struct urls {
      URLsDropAction action;
      bool operator==(const urls&) const = default;
    };
    std::variant<projectItems, urls> value;
    bool operator==(const NewGroupDropDestination&) const = default;
  };

  struct addToGroup {
    std::int64_t groupId = 0;
    std::vector<std::int64_t> itemIds;
    PELORA_CASE(addToGroup, "addToGroup", groupId, itemIds)
  };
  struct addToGroupButtonTapped {
    std::int64_t groupId = 0;
    PELORA_UNLABELLED_CASE(addToGroupButtonTapped, "addToGroupButtonTapped", groupId)
  };
  struct addToNewGroup {
    std::vector<std::int64_t> itemIds;
    PELORA_CASE(addToNewGroup, "addToNewGroup", itemIds)
  };
  struct setTargetGroupButtonTapped {
    std::int64_t groupId = 0;
    PELORA_UNLABELLED_CASE(setTargetGroupButtonTapped, "setTargetGroupButtonTapped", groupId)
  };
  struct collectIntoButtonTapped {
    std::optional<std::int64_t> groupId;
    PELORA_UNLABELLED_CASE(collectIntoButtonTapped, "collectIntoButtonTapped", groupId)
  };
  struct move {
    std::set<std::int64_t> source;  // offsets among the rows
    std::int64_t destination = 0;   // an offset before the move
    PELORA_CASE(move, "move", source, destination)
  };
  struct groupDropDestination {
    RowDropDestination destination;
    bool operator==(const groupDropDestination&) const = default;
  };
  struct newGroupDropDestination {
    NewGroupDropDestination destination;
    bool operator==(const newGroupDropDestination&) const = default;
  };
  struct newGroupConfirmationButtonTapped {
    std::string text;
    PELORA_UNLABELLED_CASE(newGroupConfirmationButtonTapped, "newGroupConfirmationButtonTapped", text)
  };
  struct newGroupChanged {
    std::optional<NewGroupState> value;
    PELORA_UNLABELLED_CASE(newGroupChanged, "newGroupChanged", value)
  };
  struct onSubmitRename {
    std::int64_t groupId = 0;
    std::string title;
    PELORA_CASE(onSubmitRename, "onSubmitRename", groupId, title)
  };
  struct removeGroupButtonTapped {
    std::int64_t groupId = 0;
    PELORA_UNLABELLED_CASE(removeGroupButtonTapped, "removeGroupButtonTapped", groupId)
  };
  struct renameGroupButtonTapped {
    std::int64_t groupId = 0;
    PELORA_UNLABELLED_CASE(renameGroupButtonTapped, "renameGroupButtonTapped", groupId)
  };
  struct collectCommand {
    PELORA_EMPTY_CASE(collectCommand, "collectCommand")
  };
  struct newGroupButtonTapped {
    PELORA_EMPTY_CASE(newGroupButtonTapped, "newGroupButtonTapped")
  };
  struct newTargetGroupButtonTapped {
    PELORA_EMPTY_CASE(newTargetGroupButtonTapped, "newTargetGroupButtonTapped")
  };
  struct renameBegan {
    PELORA_EMPTY_CASE(renameBegan, "renameBegan")
  };
  struct Action : std::variant<addToGroup, addToGroupButtonTapped, addToNewGroup, setTargetGroupButtonTapped,
                              collectIntoButtonTapped, move, groupDropDestination, newGroupDropDestination,
                              newGroupConfirmationButtonTapped, newGroupChanged, onSubmitRename,
                              removeGroupButtonTapped, renameGroupButtonTapped, collectCommand, newGroupButtonTapped,
                              newTargetGroupButtonTapped, renameBegan> {
    PELORA_ACTION(Action)
  };

  // Every change is one named undo step written synchronously on the default
  // database; views learn of it through the observed fields. No effect is
  // returned. A failed read or write is reported as a runtime issue and
  // nothing after it runs (no toast, no navigation).
  Effect<Action> reduce(State& state, const Action& action) const;
};

// The project's groups in position order, each with its count of photos
// that are not rejected (a group without members counts 0).
std::vector<GroupsFeature::Row> fetchGroupRows(Connection& connection, std::int64_t projectId);
// The photos of the project's target group, in no particular order.
std::vector<std::int64_t> fetchTargetGroupMemberIds(Connection& connection, std::int64_t projectId);
// "New Group", or "New Group <n>" for the first n from 2 not among `names`
// (compared exactly, letter case included).
std::string proposedGroupName(const std::set<std::string>& names);
// `text` without white space and line breaks (Unicode ones included) at
// either end.
std::string trimmedGroupName(std::string_view text);

}  // namespace pelora

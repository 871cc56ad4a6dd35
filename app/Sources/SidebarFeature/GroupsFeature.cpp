/*
 * Maintains a project's groups: their names, order, members and the one target group that photos
 * are collected into. `reduce` hands each action to a helper, which changes a little view state or
 * queues a titled database write; writes that add or remove photos share their result with a
 * closure that sends the toast. Rows and target members are observed from the database, but
 * commands on the current selection read it afresh through `storedScopeIds`. A new group takes two
 * actions: `propose` puts a suggested name and the photos into `state.newGroup`, and the
 * confirmation takes them out and creates the group.
 */
#include "SidebarFeature/GroupsFeature.h"

#include <algorithm>
#include <memory>
#include <exception>
#include <source_location>
#include <tuple>

#include "Concurrency/Cancellation.h"
#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "Database/JSONColumn.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "ProjectModel/ProjectGroup.h"
#include "SidebarFeature/ReducerWrites.h"
#include "SidebarFeature/SectionFetches.h"
#include "ToastClient/ToastClient.h"

namespace pelora {

using G = GroupsFeature;

// The left joins keep groups without photos, which count 0. Photos rated -1 are left out of the
// number: a group of three with one such photo shows 2.
std::vector<G::Row> fetchGroupRows(Connection& connection, std::int64_t projectId) {
  std::vector<G::Row> rows;
  connection.forEachRow(
      R"(SELECT "projectGroups"."id", "projectGroups"."name", "projectGroups"."position",
                count("projectItems"."id") FILTER (WHERE "projectItems"."rating" <> -1),
                "projectGroups"."isTargetGroup"
         FROM "projectGroups"
         LEFT JOIN "projectGroupsItems" ON "projectGroups"."id" = "projectGroupsItems"."projectGroupId"
         LEFT JOIN "projectItems" ON "projectGroupsItems"."projectItemId" = "projectItems"."id"
         WHERE "projectGroups"."projectId" = ?
         GROUP BY "projectGroups"."id" ORDER BY "projectGroups"."position")",
      [&](RowReader& row) {
        // Values are read by position, so these types must follow the order of the selected
        // columns.
        auto [id, name, position, count, isTarget] =
            row.read<std::int64_t, std::string, std::int64_t, std::int64_t, bool>();
        rows.push_back({id, std::move(name), position, count, isTarget});
      },
      projectId);
  return rows;
}

// Lists every member whatever its rating, so it can be longer than the count in the group's row.
// Empty when the project has no target group.
std::vector<std::int64_t> fetchTargetGroupMemberIds(Connection& connection, std::int64_t projectId) {
  return connection.fetchAll<std::int64_t>(
      R"(SELECT "projectGroupsItems"."projectItemId" FROM "projectGroupsItems"
         JOIN "projectGroups" ON "projectGroupsItems"."projectGroupId" = "projectGroups"."id"
         WHERE "projectGroups"."projectId" = ? AND "projectGroups"."isTargetGroup")",
      projectId);
}

std::string proposedGroupName(const std::set<std::string>& names) {
  const std::string base = "New Group";
  if (!names.contains(base)) return base;
  // The lowest free number from 2 on is taken: with "New Group" and "New Group 3" in use, the
  // answer is "New Group 2". The set is finite, so the loop ends.
  for (std::int64_t n = 2;; ++n) {
    auto name = base + " " + std::to_string(n);
    if (!names.contains(name)) return name;
  }
}

namespace {

// The length of the white space or line break that `text` starts with (or
// ends with, when `fromEnd`), 0 when none: ASCII and the Unicode spaces and
// separators a text field may carry (no-break, ideographic, line and
// paragraph separators…).
std::size_t whiteSpaceLength(std::string_view text, bool fromEnd) {
  static constexpr std::string_view spaces[] = {
      " ",  "\t", "\n", "\r", "\v", "\f", "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
      "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
      "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
  // The size is in bytes, so the caller removes a character of several bytes whole and never
  // leaves half of one.
  for (auto space : spaces)
    if (fromEnd ? text.ends_with(space) : text.starts_with(space)) return space.size();
  return 0;
}

}  // namespace

// Cuts one character at a time from each end until none matches. "  Summer trip " becomes "Summer
// trip", with its inner space kept, and text of white space alone becomes empty.
std::string trimmedGroupName(std::string_view text) {
  while (auto n = whiteSpaceLength(text, false)) text.remove_prefix(n);
  while (auto n = whiteSpaceLength(text, true)) text.remove_suffix(n);
  return std::string(text);
}

// The fetch closures capture `projectId` by value, as they are kept in the requests and can run
// after this constructor has returned.
G::State::State(std::int64_t projectId, Shared<std::optional<TargetedDropAction>> targetedDropAction,
                SharedReader<WorkingSetScope> workingSetScope)
    : projectId(projectId),
      rows(std::vector<Row>(), FetchRequest<std::vector<Row>>([projectId](Connection& c) {
             return fetchGroupRows(c, projectId);
           }),
           dependency<DefaultDatabaseKey>()),
      targetGroupMemberIds(std::vector<std::int64_t>(), FetchRequest<std::vector<std::int64_t>>([projectId](Connection& c) {
                             return fetchTargetGroupMemberIds(c, projectId);
                           }),
                           dependency<DefaultDatabaseKey>()),
      navConfig(sectionFetches::navConfig()),
      project(sectionFetches::project(projectId)),
      targetedDropAction(std::move(targetedDropAction)),
      workingSetScope(std::move(workingSetScope)),
      workingSetSelection(WorkingSetSelectionValue(), WorkingSetSelection{}, dependency<DefaultDatabaseKey>()) {}

// An empty list means that there are no particular photos to act on. The scope `all` gives it too,
// so callers must not read it as every photo.
std::vector<std::int64_t> G::State::scopeIds() const {
  const auto selection = workingSetSelection.get();
  switch (workingSetScope.get()) {
    case WorkingSetScope::all:
      return {};
    case WorkingSetScope::selected:
      return selection.selectedIds;
    case WorkingSetScope::primary:
      if (selection.primaryId) return {*selection.primaryId};
      return {};
  }
  // Reached only for a scope value outside the enumerators.
  return {};
}

// Copies the row out, so the result does not depend on the observed list after the read ends.
std::optional<G::Row> G::State::targetRow() const {
  return rows.read([](const std::vector<Row>& all) -> std::optional<Row> {
    auto found = std::find_if(all.begin(), all.end(), [](const Row& row) { return row.isTarget; });
    if (found == all.end()) return std::nullopt;
    return *found;
  });
}

bool G::State::allInTarget() const {
  const auto ids = scopeIds();
  // `all_of` is true for an empty range, so without this test an empty selection would count as
  // collected.
  if (ids.empty()) return false;
  return targetGroupMemberIds.read([&](const std::vector<std::int64_t>& members) {
    // The set makes each lookup logarithmic, which matters when both the selection and the group
    // are large.
    const std::set<std::int64_t> set(members.begin(), members.end());
    return std::all_of(ids.begin(), ids.end(), [&](std::int64_t id) { return set.contains(id); });
  });
}

namespace {

// A read of the default database; a cancellation gives nothing silently,
// any other failure is reported at the caller's position.
template <class F>
auto guardedRead(F&& body, std::source_location location = std::source_location::current())
    -> std::optional<std::invoke_result_t<F&, Connection&>> {
  // No value means that the read failed, which callers can tell from a read that found nothing.
  // The default `location` puts the report at the line that asked for the read.
  try {
    return dependency<DefaultDatabaseKey>().read([&](Connection& c) { return body(c); });
  } catch (const CancellationError&) {
  } catch (...) {
    reportIssue(describeError(std::current_exception()), location);
  }
  return std::nullopt;
}

// Matches the project as well as the id, so a group of another project gives the fallback name
// "Group", as a deleted one does.
std::string groupName(Connection& c, std::int64_t projectId, std::int64_t groupId) {
  return c.fetchOne<std::string>(R"(SELECT "name" FROM "projectGroups" WHERE "id" = ? AND "projectId" = ?)", groupId,
                                 projectId)
      .value_or("Group");
}

// An empty list sends nothing, so a write that changed no membership stays silent. The set drops
// repeated ids from the event.
void toast(const std::vector<std::int64_t>& ids, ToastEvent::ProjectItemEvent event) {
  if (ids.empty()) return;
  dependency<ToastClient>().send(ToastEvent::projectItem(std::set<std::int64_t>(ids.begin(), ids.end()), std::move(event)));
}
ToastEvent::ProjectItemEvent addedTo(std::string name) {
  return {ToastEvent::ProjectItemEvent::AddToGroup{std::move(name)}};
}
ToastEvent::ProjectItemEvent removedFrom(std::string name) {
  return {ToastEvent::ProjectItemEvent::RemoveFromGroup{std::move(name)}};
}

// The column holds JSON, so the item is encoded before it is bound. Callers run this inside a
// queued write, together with the change it belongs to.
void setSidebarItem(Connection& c, std::int64_t projectId, const SidebarItemID& item) {
  c.execute(R"(UPDATE "projects" SET "sidebarItemId" = ? WHERE "id" = ?)", encodeColumnJSON(item), projectId);
}

// The photos a command acts on, as the database holds the selection now:
// the observed selection can still be a click behind when a key follows the
// click at once.
std::vector<std::int64_t> storedScopeIds(const G::State& state) {
  // Only the scope comes from the observed state. The scope `all` returns before the database is
  // read, and a failed read ends like an empty selection.
  const WorkingSetScope scope = state.workingSetScope.get();
  if (scope == WorkingSetScope::all) return {};
  const auto selection = guardedRead([](Connection& c) { return WorkingSetSelection{}.fetch(c); });
  if (!selection) return {};
  if (scope == WorkingSetScope::selected) return selection->selectedIds;
  if (selection->primaryId) return {*selection->primaryId};
  return {};
}

// Writes nothing to the database; the group is created when the proposal is confirmed.
// `setsTargetGroup` travels with the proposal and decides then whether the group becomes the
// target.
void propose(G::State& state, std::vector<std::int64_t> itemIds, bool setsTargetGroup) {
  auto names = guardedRead([&](Connection& c) {
    auto all = c.fetchAll<std::string>(R"(SELECT "name" FROM "projectGroups" WHERE "projectId" = ?)", state.projectId);
    return std::set<std::string>(all.begin(), all.end());
  });
  // After a failed read, an earlier proposal stays as it was.
  if (!names) return;
  state.newGroup = G::NewGroupState{proposedGroupName(*names), std::move(itemIds), setsTargetGroup};
}

void addToGroup(const G::State& state, std::int64_t groupId, const std::vector<std::int64_t>& itemIds) {
  if (itemIds.empty()) return;
  // The name is needed for the step's title and for the toast, so it is read before the write is
  // queued.
  auto name = guardedRead([&](Connection& c) { return groupName(c, state.projectId, groupId); });
  if (!name) return;
  // The write and the toast closure are separate objects, so they share the result through this
  // pointer: the write fills it with the ids `insertItems` returns, and the toast reports those,
  // not the ids asked for.
  auto inserted = std::make_shared<std::vector<std::int64_t>>();
  sidebarWrites::queueWrite(
      "Add to " + *name,
      [inserted, groupId, itemIds](Connection& c) { *inserted = ProjectGroupItem::insertItems(c, groupId, itemIds); },
      [inserted, name = *name] { toast(*inserted, addedTo(name)); });
}

// Makes the group the target and adds the photos in one step, so both changes stay together.
void collectInto(const G::State& state, std::int64_t groupId, const std::vector<std::int64_t>& itemIds) {
  // One read supplies all three facts, so they describe the same state of the database.
  auto facts = guardedRead([&](Connection& c) {
    auto row = c.fetchOne<std::tuple<std::string, bool>>(
        R"(SELECT "name", "isTargetGroup" FROM "projectGroups" WHERE "id" = ? AND "projectId" = ?)", groupId,
        state.projectId);
    auto [name, isTarget] = row.value_or(std::tuple<std::string, bool>("Group", false));
    return std::tuple(name, isTarget, ProjectGroupItem::containsAll(c, groupId, itemIds));
  });
  if (!facts) return;
  const auto& [name, isTarget, allMembers] = *facts;
  // The group is the target and holds all the photos already, so no step is queued.
  if (isTarget && allMembers) return;
  auto inserted = std::make_shared<std::vector<std::int64_t>>();
  sidebarWrites::queueWrite(
      itemIds.empty() ? "Collect Here" : "Collect into " + name,
      [inserted, projectId = state.projectId, groupId, itemIds](Connection& c) {
        ProjectGroup::setTargetGroup(c, projectId, groupId);
        if (!itemIds.empty()) *inserted = ProjectGroupItem::insertItems(c, groupId, itemIds);
      },
      [inserted, name = name] { toast(*inserted, addedTo(name)); });
}

// Works as a toggle on the target group: photos that are all in it are removed, otherwise they are
// added.
void collectCommand(G::State& state) {
  const auto itemIds = storedScopeIds(state);
  const auto target = state.targetRow();
  // With no target group yet, the command proposes one, even when no photos are selected.
  if (!target) {
    propose(state, itemIds, true);
    return;
  }
  // Must follow the test for a target: an empty selection may still propose a group, but has
  // nothing to toggle.
  if (itemIds.empty()) return;
  auto allMembers = guardedRead([&](Connection& c) { return ProjectGroupItem::containsAll(c, target->id, itemIds); });
  if (!allMembers) return;
  auto changed = std::make_shared<std::vector<std::int64_t>>();
  const std::int64_t groupId = target->id;
  const std::string name = target->name;
  // One photo outside the group is enough to choose adding. With three of five selected photos in
  // the group, the first use adds and the next one removes all five.
  if (*allMembers) {
    sidebarWrites::queueWrite(
        "Remove from " + name,
        [changed, groupId, itemIds](Connection& c) { *changed = ProjectGroupItem::removeItems(c, groupId, itemIds); },
        [changed, name] { toast(*changed, removedFrom(name)); });
  } else {
    sidebarWrites::queueWrite(
        "Collect into " + name,
        [changed, groupId, itemIds](Connection& c) { *changed = ProjectGroupItem::insertItems(c, groupId, itemIds); },
        [changed, name] { toast(*changed, addedTo(name)); });
  }
}

// Inserts the group, its photos and either the target mark or the new sidebar item in a single
// step.
void createGroup(const G::State& state, const std::string& name, const std::vector<std::int64_t>& itemIds,
                 bool setsTargetGroup) {
  sidebarWrites::queueWrite(setsTargetGroup ? "Collect into Group" : "New Group", [projectId = state.projectId, name,
                                                                                  itemIds, setsTargetGroup](Connection& c) {
    c.execute(R"(INSERT INTO "projectGroups" ("projectId", "name", "position") VALUES (?, ?, 0))", projectId, name);
    // Must be read before `insertItems` runs, because a later insert on this connection would
    // replace the id.
    const auto groupId = c.lastInsertedRowID();
    if (!itemIds.empty()) ProjectGroupItem::insertItems(c, groupId, itemIds);
    if (setsTargetGroup) ProjectGroup::setTargetGroup(c, projectId, groupId);
    // Showing the new group is the step's last write, so undoing the step
    // returns to the item shown before and never leaves a deleted group
    // selected.
    else
      setSidebarItem(c, projectId, SidebarItemID::group(groupId));
  });
}

void removeGroup(const G::State& state, std::int64_t groupId) {
  const auto rows = state.rows.get();
  const auto stored = state.navConfig.get().effectiveSidebarItemId();
  std::optional<SidebarItemID> next;
  const auto* shown = stored.as<SidebarItemID::Group>();
  // The sidebar moves on only when the removed group is the one shown; otherwise `next` stays
  // empty and the stored item is left alone.
  if (shown && shown->id == groupId) {
    auto found = std::find_if(rows.begin(), rows.end(), [&](const G::Row& row) { return row.id == groupId; });
    if (found != rows.end()) {
      const auto i = found - rows.begin();
      // The row above is preferred. Of A, B and C, removing B shows A and removing A shows B;
      // removing the last group left shows all photos.
      if (i > 0) next = SidebarItemID::group(rows[i - 1].id);
      else if (rows.size() > 1) next = SidebarItemID::group(rows[1].id);
      else next = SidebarItemID::allPhotos();
    }
  }
  // The sidebar item, the navigation settings and the group's row change in the same step, with
  // the row deleted last, so that nothing in it still points to the group.
  sidebarWrites::queueWrite("Remove Group", [projectId = state.projectId, next, groupId](Connection& c) {
    if (next) setSidebarItem(c, projectId, *next);
    NavConfig::removeGroup(c, groupId);
    c.execute(R"(DELETE FROM "projectGroups" WHERE "id" = ?)", groupId);
  });
}

// `source` holds row offsets, and `destination` is the gap they go to, counted before the move, so
// it may equal the number of rows.
void move(const G::State& state, const std::set<std::int64_t>& source, std::int64_t destination) {
  const auto rows = state.rows.get();
  const auto count = static_cast<std::int64_t>(rows.size());
  // The outline may still show rows a refreshed query dropped: offsets past
  // the end move nothing.
  if (count == 0 || destination < 0 || destination > count || source.empty()) return;
  // The set is ordered, so checking its first and last offset covers all of them.
  if (*source.begin() < 0 || *source.rbegin() >= count) return;
  std::vector<std::int64_t> moved, rest;
  std::int64_t insertAt = destination;
  for (std::int64_t i = 0; i < count; ++i) {
    if (source.contains(i)) {
      moved.push_back(rows[i].id);
      // Each moved row that stood before the gap shifts it up by one. Moving offsets 0 and 2 of A
      // B C D to 3 leaves B D with the gap at 1, which gives B A C D.
      if (i < destination) --insertAt;
    } else {
      rest.push_back(rows[i].id);
    }
  }
  rest.insert(rest.begin() + insertAt, moved.begin(), moved.end());

  // One statement numbers all rows from 0 in their new order: the ids 7, 4 become "WHEN 7 THEN 0
  // WHEN 4 THEN 1", with the values bound as arguments.
  std::string sql = R"(UPDATE "projectGroups" SET "position" = CASE "id")";
  StatementArguments arguments;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    sql += " WHEN ? THEN ?";
    arguments.emplace_back(rest[i]);
    arguments.emplace_back(static_cast<std::int64_t>(i));
  }
  // The CASE has no ELSE and would give null for an id it does not list. The condition limits the
  // update to the listed ids, whose JSON array must be bound last, after the pairs.
  sql += R"( END WHERE "id" IN (SELECT value FROM json_each(?)))";
  arguments.emplace_back(encodeColumnJSON(rest));
  sidebarWrites::queueWrite("Reorder Groups", [sql, arguments](Connection& c) { c.execute(sql, arguments); });
}

// Joins the payloads in their order and keeps an id that occurs twice.
std::vector<std::int64_t> draggedIds(const std::vector<DraggedProjectItems>& payloads) {
  std::vector<std::int64_t> ids;
  for (const auto& payload : payloads) ids.insert(ids.end(), payload.projectItemIds.begin(), payload.projectItemIds.end());
  return ids;
}

// Hovering only updates the shared drop action with what a drop on this row would do; dropped
// photos are added to the group at once.
void rowDrop(G::State& state, const G::RowDropDestination& destination) {
  if (const auto* photos = std::get_if<G::RowDropDestination::projectItems>(&destination.value)) {
    if (const auto* hover = std::get_if<ProjectItemsDropAction::IsTargeted>(&photos->action.value))
      updateTargetedDropAction(state.targetedDropAction, hover->value,
                               TargetedDropAction::projectItems(ProjectItemDropAction::addToGroup(photos->groupId)));
    else
      addToGroup(state, photos->groupId, draggedIds(std::get<ProjectItemsDropAction::Drop>(photos->action.value).values));
  } else {
    const auto& files = std::get<G::RowDropDestination::urls>(destination.value);
    // A drop of files becomes an import, which the sidebar asks for.
    if (const auto* hover = std::get_if<URLsDropAction::IsTargeted>(&files.action.value))
      updateTargetedDropAction(state.targetedDropAction, hover->value,
                               TargetedDropAction::urls(URLDropAction::importToGroup(files.groupId)));
  }
}

void newGroupDrop(G::State& state, const G::NewGroupDropDestination& destination) {
  // Differs from a drop on a row in its last step: dropped photos wait in a proposal until the
  // user confirms a name, and the new group will not be the target.
  if (const auto* photos = std::get_if<G::NewGroupDropDestination::projectItems>(&destination.value)) {
    if (const auto* hover = std::get_if<ProjectItemsDropAction::IsTargeted>(&photos->action.value))
      updateTargetedDropAction(state.targetedDropAction, hover->value,
                               TargetedDropAction::projectItems(ProjectItemDropAction::addToNewGroup()));
    else
      propose(state, draggedIds(std::get<ProjectItemsDropAction::Drop>(photos->action.value).values), false);
  } else {
    const auto& files = std::get<G::NewGroupDropDestination::urls>(destination.value);
    if (const auto* hover = std::get_if<URLsDropAction::IsTargeted>(&files.action.value))
      updateTargetedDropAction(state.targetedDropAction, hover->value,
                               TargetedDropAction::urls(URLDropAction::importToNewGroup()));
  }
}

}  // namespace

Effect<G::Action> GroupsFeature::reduce(State& state, const Action& action) const {
  // A `return` inside the visitor leaves only the visitor, so the empty effect below is returned
  // for every action.
  std::visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, addToGroup>) {
          // The qualifier is needed because inside this member function the bare name finds the
          // action type, not the helper.
          pelora::addToGroup(state, a.groupId, a.itemIds);
        } else if constexpr (std::is_same_v<A, addToGroupButtonTapped>) {
          pelora::addToGroup(state, a.groupId, storedScopeIds(state));
        } else if constexpr (std::is_same_v<A, addToNewGroup>) {
          propose(state, a.itemIds, false);
        } else if constexpr (std::is_same_v<A, setTargetGroupButtonTapped>) {
          const auto target = state.targetRow();
          // The group is the target already, so no step is queued.
          if (target && target->id == a.groupId) return;
          sidebarWrites::queueWrite("Collect Here", [projectId = state.projectId, groupId = a.groupId](Connection& c) {
            ProjectGroup::setTargetGroup(c, projectId, groupId);
          });
        } else if constexpr (std::is_same_v<A, collectIntoButtonTapped>) {
          // An action without a group id does nothing.
          if (a.groupId) collectInto(state, *a.groupId, storedScopeIds(state));
        } else if constexpr (std::is_same_v<A, G::move>) {
          pelora::move(state, a.source, a.destination);
        } else if constexpr (std::is_same_v<A, groupDropDestination>) {
          rowDrop(state, a.destination);
        } else if constexpr (std::is_same_v<A, newGroupDropDestination>) {
          newGroupDrop(state, a.destination);
        } else if constexpr (std::is_same_v<A, newGroupConfirmationButtonTapped>) {
          if (!state.newGroup) return;
          // The proposal is taken out before the name is checked. A blank name therefore ends it
          // without creating a group, and a second confirmation finds nothing to create.
          const auto pending = std::exchange(state.newGroup, std::nullopt);
          const auto name = trimmedGroupName(a.text);
          if (name.empty()) return;
          createGroup(state, name, pending->projectItemIds, pending->setsTargetGroup);
        } else if constexpr (std::is_same_v<A, newGroupChanged>) {
          // A value equal to the current one is not assigned again.
          if (state.newGroup != a.value) state.newGroup = a.value;
        } else if constexpr (std::is_same_v<A, onSubmitRename>) {
          sidebarWrites::queueWrite("Rename Group", [title = a.title, groupId = a.groupId](Connection& c) {
            c.execute(R"(UPDATE "projectGroups" SET "name" = ? WHERE "id" = ?)", title, groupId);
          });
        } else if constexpr (std::is_same_v<A, removeGroupButtonTapped>) {
          removeGroup(state, a.groupId);
        } else if constexpr (std::is_same_v<A, renameGroupButtonTapped>) {
          // Holds the request until `renameBegan` arrives and clears it, so one tap starts one
          // rename.
          state.pendingRenameGroupId = a.groupId;
        } else if constexpr (std::is_same_v<A, G::collectCommand>) {
          pelora::collectCommand(state);
        } else if constexpr (std::is_same_v<A, newGroupButtonTapped>) {
          propose(state, storedScopeIds(state), false);
        } else if constexpr (std::is_same_v<A, newTargetGroupButtonTapped>) {
          propose(state, storedScopeIds(state), true);
        } else {
          // An action type added without a branch above fails to compile here and cannot pass as
          // `renameBegan`.
          static_assert(std::is_same_v<A, renameBegan>);
          state.pendingRenameGroupId.reset();
        }
      },
      action);
  return Effect<Action>::none();
}

GroupsFeature::State::State() = default;
GroupsFeature::State::State(const State&) = default;
GroupsFeature::State::State(State&&) noexcept = default;
GroupsFeature::State& GroupsFeature::State::operator=(const State&) = default;
GroupsFeature::State& GroupsFeature::State::operator=(State&&) noexcept = default;
GroupsFeature::State::~State() = default;

PELORA_ACTION_DEFINITION(GroupsFeature)
PELORA_STATE_DEFINITION(GroupsFeature)

}  // namespace pelora

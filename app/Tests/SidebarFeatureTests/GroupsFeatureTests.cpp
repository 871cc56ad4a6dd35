/*
 * Sends the actions of the groups section to a store and compares the group tables, the stored
 * sidebar item, the undo names and the toasts with what is expected. Groups and photos are put
 * into the database directly; an action then queues its write, and the observed rows, target group
 * and selection follow once the change is delivered. New groups take two actions, a proposal kept
 * in the state and a confirmation that writes it. Many tests rely on the first group of the
 * project becoming the target without being told to. Most use the send() helper, which waits for
 * the write, and call the store directly where the moment before delivery matters.
 */
#include <gtest/gtest.h>

#include "IssueReporting/IssueReporting.h"
#include "SidebarFixture.h"

namespace pelora {
namespace {

using F = SidebarFeature;
using G = GroupsFeature;
using I = SidebarItemID;
using Ids = std::vector<std::int64_t>;
using Names = std::vector<std::string>;
using PE = ToastEvent::ProjectItemEvent;

// Holds the builders and readers for groups on top of the sidebar fixture. The readers ask the
// database, not the store, so they show what was really written.
class GroupsTest : public testing::SidebarFixture {
 protected:
  // The counter gives each photo an asset name of its own, "asset-1", "asset-2" and so on. A
  // rating of -1 stands for a rejected photo.
  std::int64_t photo(std::int64_t rating = 0) {
    return project.photo({project.asset("asset-" + std::to_string(++assets))}, rating);
  }
  // Inserts past the feature, so the group leaves no undo step or toast behind. Its position and
  // the target flag are left to the schema.
  std::int64_t group(const std::string& name, const Ids& members = {}) {
    return project.database.write([&](Connection& c) {
      c.execute("INSERT INTO projectGroups (projectId, name) VALUES (1, ?)", name);
      // Must be read before the memberships are inserted, as each of those would replace the last
      // row id.
      const auto id = c.lastInsertedRowID();
      for (auto member : members)
        c.execute("INSERT INTO projectGroupsItems (projectGroupId, projectItemId) VALUES (?, ?)", id, member);
      return id;
    });
  }
  // Sorted by photo id, so the expected lists follow the order in which the photos were made and
  // not the order in which they joined.
  Ids members(std::int64_t groupId) {
    return project.ids("SELECT projectItemId FROM projectGroupsItems WHERE projectGroupId = " +
                       std::to_string(groupId) + " ORDER BY projectItemId");
  }
  // Answers 0 when no group is the target.
  std::int64_t target() { return project.count("SELECT coalesce(max(id), 0) FROM projectGroups WHERE isTargetGroup"); }
  // The id settles the order of groups that share a position.
  Names groupNames() { return names("SELECT name FROM projectGroups ORDER BY position, id"); }
  Names names(const std::string& sql) {
    return project.database.read([&](Connection& c) { return c.fetchAll<std::string>(sql); });
  }
  // The selection (in the grid the scope is the selection; elsewhere the
  // primary photo).
  void select(const Ids& ids, std::optional<std::int64_t> primary, ProjectMode mode = ProjectMode::grid) {
    // Shows the photos and selects all of them. A test that needs a selection smaller than the
    // shown photos calls project.show itself.
    project.show(ids, ids, primary);
    navSession.withLock([&](NavSession& s) { s.setMode(mode); });
    deliver();
  }
  // The group writes are queued: the helper waits for what the send
  // queued, as the window's next look at the database would.
  void send(TestStore<F>& store, G::Action action) {
    // The order matters: the send queues the write, the wait lets it reach the database, and
    // deliver() brings the result into the state. A check made earlier could still see the old
    // rows.
    store.send(F::groups{std::move(action)});
    project.database.queuedWrites().waitFor(std::chrono::seconds(30));
    deliver();
  }
  const G::State& groups(const TestStore<F>& store) { return store.state().groups; }
  static ToastEvent toast(Ids ids, PE event) { return ToastEvent::projectItem({ids.begin(), ids.end()}, event); }
  static PE added(std::string name) { return {PE::AddToGroup{std::move(name)}}; }
  static PE removed(std::string name) { return {PE::RemoveFromGroup{std::move(name)}}; }
  // Builds one drop from several dragged payloads, each under its own random id, as when more than
  // one item is dragged. The same photo may occur in two payloads.
  static G::Action photosDropped(std::int64_t groupId, std::vector<Ids> payloads) {
    std::vector<DraggedProjectItems> dropped;
    for (auto& ids : payloads) dropped.push_back({UUID::random(), std::move(ids)});
    return G::groupDropDestination{{G::RowDropDestination::projectItems{groupId, ProjectItemsDropAction::drop(dropped)}}};
  }
  // Starts at 0 for every test, since GoogleTest makes a new fixture object for each.
  int assets = 0;
};

TEST_F(GroupsTest, RowsCountMembersThatAreNotRejectedInPositionOrder) {
  // One unrated, one rated and one rejected photo; the count of a group should take the first two.
  const auto a = photo(), b = photo(3), rejected = photo(-1);
  const auto first = group("Picks", {a, b, rejected});
  const auto empty = group("Empty");
  const auto onlyRejected = group("Rejects", {rejected});
  // Display order is the stored position, not the id.
  project.sql("UPDATE projectGroups SET position = CASE name WHEN 'Picks' THEN 5 WHEN 'Empty' THEN 1 ELSE 2 END");
  const auto rows = project.database.read([](Connection& c) { return fetchGroupRows(c, 1); });
  // Each row holds id, name, position, count and target flag. The positions 1, 2 and 5 give the
  // order, and Picks has three members but counts two because one is rejected. It is the target as
  // the first group made.
  EXPECT_EQ(rows, (std::vector<G::Row>{{empty, "Empty", 1, 0, false},
                                       {onlyRejected, "Rejects", 2, 0, false},
                                       {first, "Picks", 5, 2, true}}));
  // The target's members are read with the rejected photo included, unlike the count, so three are
  // returned.
  EXPECT_EQ(project.database.read([](Connection& c) { return fetchTargetGroupMemberIds(c, 1); }).size(), 3u);
  // The comparison gives 1 for one group and 0 for the others, so a single update moves the flag.
  project.sql("UPDATE projectGroups SET isTargetGroup = (id = " + std::to_string(onlyRejected) + ") WHERE projectId = 1");
  EXPECT_EQ(project.database.read([](Connection& c) { return fetchTargetGroupMemberIds(c, 1); }), Ids{rejected});
  // A project without groups gives an empty list rather than an error.
  EXPECT_EQ(project.database.read([](Connection& c) { return fetchTargetGroupMemberIds(c, 3); }), Ids{});

  // The state follows the queries by observation.
  auto store = makeStore();
  EXPECT_EQ(groups(*store).rows.get(), project.database.read([](Connection& c) { return fetchGroupRows(c, 1); }));
  EXPECT_EQ(groups(*store).targetGroupMemberIds.get(), Ids{rejected});
  // Lifting the rejection changes no membership, yet the count has to follow. Picks is last in
  // position order and goes from 2 to 3.
  project.sql("UPDATE projectItems SET rating = 0 WHERE id = " + std::to_string(rejected));
  deliver();
  EXPECT_EQ(groups(*store).rows.get().back().count, 3);
  ASSERT_TRUE(groups(*store).targetRow());
  EXPECT_EQ(groups(*store).targetRow()->id, onlyRejected);
  store->finish();
}

TEST(GroupNames, AProposalTakesTheFirstFreeNumberComparingExactly) {
  // The bare name comes first and numbering starts at 2, taking the lowest gap: with "New Group"
  // and "New Group 3" in use the answer is "New Group 2". A different case or a trailing space
  // makes a different name, so neither blocks a proposal.
  const std::vector<std::pair<std::set<std::string>, std::string>> proposals = {
      {{}, "New Group"},
      {{"New Group", "New Group 2"}, "New Group 3"},
      {{"New Group 2"}, "New Group"},
      {{"new group"}, "New Group"},
      {{"New Group", "New Group 3"}, "New Group 2"},
      {{"New Group", "New Group 2 "}, "New Group 2"},
  };
  for (const auto& [names, expected] : proposals) EXPECT_EQ(proposedGroupName(names), expected);

  // Trimming covers Unicode spaces and separators as well as ASCII ones: U+3000, U+00A0, U+2028
  // and U+2029. Spaces inside the name stay. The last entry begins and ends with a letter of two
  // UTF-8 bytes, which must not be cut apart.
  const std::vector<std::pair<std::string, std::string>> trimmed = {
      {"  Trip ", "Trip"},
      {"\tTrip\n", "Trip"},
      {"   ", ""},
      {"", ""},
      {"\u3000Kyoto\u00A0", "Kyoto"},
      {"Day  One", "Day  One"},
      {"\u2028\xC3\xA9t\xC3\xA9\u2029", "\xC3\xA9t\xC3\xA9"},
  };
  for (const auto& [text, expected] : trimmed) EXPECT_EQ(trimmedGroupName(text), expected) << text;
}

TEST_F(GroupsTest, NewGroupProposesAFreeNameCarryingTheScopeAndCreatesItOnConfirmation) {
  const auto a = photo(), b = photo();
  auto store = makeStore();
  // The photos are given in reverse id order, so the next check shows that the proposal keeps the
  // order of the selection.
  select({b, a}, a);
  send(*store, G::newGroupButtonTapped{});
  // The last field says whether the new group is to become the target; a plain new group does not
  // ask for it.
  EXPECT_EQ(groups(*store).newGroup, (G::NewGroupState{"New Group", {b, a}, false}));

  // Padded names lose their spaces; the first group becomes the target and
  // is shown.
  project.sql(R"(UPDATE projects SET sidebarItemId = '{"starred":{}}')");
  // Trimmed before it is stored. Another item was put in the sidebar just before, so both the
  // navigation and its undo can be seen.
  send(*store, G::newGroupConfirmationButtonTapped{"  Trip "});
  EXPECT_EQ(groups(*store).newGroup, std::nullopt);
  EXPECT_EQ(groupNames(), Names{"Trip"});
  const auto trip = project.count("SELECT id FROM projectGroups");
  EXPECT_EQ(members(trip), (Ids{a, b}));
  // It becomes the target although the proposal did not ask for that, because no other group
  // exists.
  EXPECT_EQ(target(), trip);
  EXPECT_EQ(storedItem(), encodeColumnJSON(I::group(trip)));
  EXPECT_EQ(undoNames(), Names{"New Group"});
  // A new group is shown at once, and no toast is sent for the photos it starts with.
  EXPECT_EQ(project.takeToasts(), std::vector<ToastEvent>{});
  ASSERT_EQ(groups(*store).rows.get().size(), 1u);
  EXPECT_TRUE(groups(*store).rows.get()[0].isTarget);

  // Undo takes the group and the navigation back together; redo restores both.
  undo();
  EXPECT_EQ(groupNames(), Names{});
  EXPECT_EQ(storedItem(), R"({"starred":{}})");
  // Calls the undo manager directly, inside project.run, and then delivers, since the send()
  // helper is for actions only.
  project.run([&] { project.manager->redo(); });
  deliver();
  EXPECT_EQ(groupNames(), Names{"Trip"});
  EXPECT_EQ(storedItem(), encodeColumnJSON(I::group(trip)));

  // A name of spaces only creates nothing and closes the alert.
  send(*store, G::newGroupButtonTapped{});
  // "Trip" doesn't take the default name, so the proposal is again without a number.
  EXPECT_EQ(groups(*store).newGroup->name, "New Group");
  send(*store, G::newGroupConfirmationButtonTapped{"   "});
  EXPECT_EQ(groups(*store).newGroup, std::nullopt);
  EXPECT_EQ(groupNames(), Names{"Trip"});
  // Without a pending proposal a confirmation does nothing.
  send(*store, G::newGroupConfirmationButtonTapped{"Late"});
  EXPECT_EQ(groupNames(), Names{"Trip"});
  store->finish();
}

TEST_F(GroupsTest, ANewTargetGroupTakesTheTargetWithoutNavigating) {
  const auto a = photo(), b = photo();
  // Takes the target as the first group, so the new one has to win it from an existing group.
  const auto old = group("Old");
  auto store = makeStore();
  select({a, b}, b, ProjectMode::single);  // outside the grid the scope is the primary photo
  send(*store, G::newTargetGroupButtonTapped{});
  // Outside the grid only the primary photo b is carried, although two photos are selected. The
  // flag now asks for the target.
  EXPECT_EQ(groups(*store).newGroup, (G::NewGroupState{"New Group", {b}, true}));
  send(*store, G::newGroupConfirmationButtonTapped{"Keepers"});
  const auto keepers = project.count("SELECT id FROM projectGroups WHERE name = 'Keepers'");
  EXPECT_NE(keepers, old);
  EXPECT_EQ(target(), keepers);
  EXPECT_EQ(members(keepers), Ids{b});
  // No item was stored before and none is stored now: unlike a plain new group, this one leaves
  // the sidebar where it is.
  EXPECT_EQ(storedItem(), std::nullopt);
  EXPECT_EQ(undoNames(), Names{"Collect into Group"});
  // The schema appends the new group after the others.
  EXPECT_EQ(groupNames(), (Names{"Old", "Keepers"}));

  // Dismissing the alert clears the proposal.
  send(*store, G::addToNewGroup{{a, b}});
  // Here the photos come with the action and not from the selection, so a is included even in the
  // single mode.
  EXPECT_EQ(groups(*store).newGroup, (G::NewGroupState{"New Group", {a, b}, false}));
  send(*store, G::newGroupChanged{std::nullopt});
  EXPECT_EQ(groups(*store).newGroup, std::nullopt);
  store->finish();
}

TEST_F(GroupsTest, AddingToAGroupToastsOnlyThePhotosThatJoined) {
  const auto a = photo(), b = photo(), c = photo();
  // Two of the three photos are members already, so a drop can add none, some or all of its
  // photos.
  const auto trip = group("Trip", {a, b});
  auto store = makeStore();

  // All members already: the step changes nothing, so it leaves nothing to
  // undo, and there is no toast.
  send(*store, photosDropped(trip, {{a}, {b}}));
  EXPECT_EQ(undoNames(), Names{});
  EXPECT_EQ(project.takeToasts(), std::vector<ToastEvent>{});

  // The payloads hold b, c and c again. Merged, they leave c as the one new member, so it is added
  // once and is alone in the toast.
  send(*store, photosDropped(trip, {{b, c}, {c}}));
  EXPECT_EQ(members(trip), (Ids{a, b, c}));
  EXPECT_EQ(project.takeToasts(), std::vector<ToastEvent>{toast({c}, added("Trip"))});
  EXPECT_EQ(undoNames().front(), "Add to Trip");

  // An empty list writes nothing; a missing group is named "Group".
  send(*store, G::addToGroup{trip, {}});
  EXPECT_EQ(undoNames().size(), 1u);
  // An empty selection leaves the command without photos, which has to end without a step, as the
  // empty list did.
  select({}, std::nullopt);
  send(*store, G::addToGroupButtonTapped{trip});
  EXPECT_EQ(undoNames().size(), 1u);
  ExpectedIssues issues("FOREIGN KEY");
  // No group has this id, so the foreign key refuses the membership. The one issue replaces the
  // step and the toast.
  send(*store, G::addToGroup{4242, {a}});
  EXPECT_EQ(issues.matched(), 1);
  EXPECT_EQ(undoNames().size(), 1u);
  EXPECT_EQ(project.takeToasts(), std::vector<ToastEvent>{});
  store->finish();
}

TEST_F(GroupsTest, TheCollectCommandTogglesTheScopeInTheTargetGroup) {
  const auto a = photo(), b = photo();
  const auto picks = group("Picks", {a});
  // A second group that is not the target; the command must pass it by.
  group("Other");
  auto store = makeStore();
  select({a, b}, a);
  // One photo outside the target is enough to make this false, and it decides whether the command
  // adds or removes.
  EXPECT_FALSE(groups(*store).allInTarget());

  // A mix: only the missing photos are added.
  send(*store, G::collectCommand{});
  EXPECT_EQ(members(picks), (Ids{a, b}));
  // The step is named after the target, and the toast below it lists b alone, because a was a
  // member before.
  EXPECT_EQ(undoNames(), Names{"Collect into Picks"});
  EXPECT_EQ(project.takeToasts(), std::vector<ToastEvent>{toast({b}, added("Picks"))});
  EXPECT_TRUE(groups(*store).allInTarget());

  // All in the target: the same command takes them out.
  send(*store, G::collectCommand{});
  EXPECT_EQ(members(picks), Ids{});
  EXPECT_EQ(undoNames().front(), "Remove from Picks");
  // On removal the toast names both photos, as both were members and both left.
  EXPECT_EQ(project.takeToasts(), std::vector<ToastEvent>{toast({a, b}, removed("Picks"))});

  // Nothing in scope: nothing happens once there is a target.
  select({}, std::nullopt);
  send(*store, G::collectCommand{});
  // Still the two steps from above, one for adding and one for removing.
  EXPECT_EQ(undoNames().size(), 2u);
  store->finish();
}

TEST_F(GroupsTest, WithoutATargetTheCollectCommandProposesANewTargetGroup) {
  const auto a = photo();
  auto store = makeStore();
  select({a}, a);
  send(*store, G::collectCommand{});
  // The command turns into a proposal with the target flag set. Nothing is written until it is
  // confirmed, so the undo list stays empty.
  EXPECT_EQ(groups(*store).newGroup, (G::NewGroupState{"New Group", {a}, true}));
  EXPECT_EQ(undoNames(), Names{});
  store->finish();
}

// A key right after a click: the section has not yet heard of the click,
// and the command still takes the photos as the database holds them.
TEST_F(GroupsTest, CommandsTakeTheSelectionAsStoredNotAsLastObserved) {
  const auto a = photo(), b = photo(), c = photo();
  auto store = makeStore();
  select({a, b, c}, c);
  // Changes the selection from three photos to a and b in the database, while the state still
  // holds all three.
  project.show({a, b, c}, {a, b}, b);  // not delivered yet
  // Sent straight to the store, because the helper would deliver the change afterwards and blur
  // which selection was used.
  store->send(F::groups{G::collectCommand{}});
  EXPECT_EQ(groups(*store).newGroup, (G::NewGroupState{"New Group", {a, b}, true}));
  send(*store, G::newGroupConfirmationButtonTapped{"Keepers"});
  const auto keepers = project.count("SELECT id FROM projectGroups WHERE name = 'Keepers'");
  EXPECT_EQ(members(keepers), (Ids{a, b}));

  project.show({a, b, c}, {c}, c);
  // The same again for a command that writes at once: the stored selection is c alone, and c is
  // what joins.
  store->send(F::groups{G::addToGroupButtonTapped{keepers}});
  EXPECT_EQ(members(keepers), (Ids{a, b, c}));
  deliver();
  project.takeToasts();
  store->finish();
}

TEST_F(GroupsTest, TheScopeAllActsOnNoPhotos) {
  const auto a = photo();
  const auto picks = group("Picks");
  project.show({a}, {a}, a);
  // Makes a store for the groups section alone, since the scope has to be fixed to all, which the
  // sidebar's own store would not do. It is built inside project.run, so that the section uses the
  // test project's values.
  auto store = project.run([&] {
    auto made = std::make_unique<TestStore<G>>(
        G::State(1, targetedDropAction, SharedReader<WorkingSetScope>::constant(WorkingSetScope::all)));
    // With exhaustivity off, the test need not state every change and effect, just those it
    // checks.
    made->setExhaustivity(Exhaustivity::off);
    return made;
  });
  deliver();
  // Shows that a photo really is selected, so the empty scope below comes from the setting and not
  // from an empty selection.
  ASSERT_EQ(store->state().workingSetSelection.get().selectedIds, Ids{a});
  EXPECT_EQ(store->state().scopeIds(), Ids{});
  // Both entries are spelled out as G::Action because a braced list in a loop needs a single
  // element type.
  for (G::Action action : {G::Action{G::addToGroupButtonTapped{picks}}, G::Action{G::collectCommand{}}}) {
    project.run([&] { store->send(action); });
    deliver();
  }
  EXPECT_EQ(members(picks), Ids{});
  EXPECT_EQ(undoNames(), Names{});
  project.run([&] { store->send(G::newGroupButtonTapped{}); });
  // A new group can still be proposed in this scope; it just starts without photos.
  EXPECT_EQ(store->state().newGroup, (G::NewGroupState{"New Group", {}, false}));
  store->finish();
}

TEST_F(GroupsTest, CollectingIntoAGroupMakesItTheTargetAndAddsTheScope) {
  const auto a = photo(), b = photo();
  // The first group, hence the target. It already holds a, so later steps can offer it photos that
  // are all members.
  const auto first = group("First", {a});
  const auto second = group("Second");
  auto store = makeStore();
  select({}, std::nullopt);

  // The target itself with an empty scope still records "Collect Here".
  send(*store, G::collectIntoButtonTapped{first});
  EXPECT_EQ(undoNames(), Names{"Collect Here"});
  // The target with photos that are all members: nothing.
  select({a}, a);
  // Neither the target nor the memberships would change, so no step is added, in contrast to the
  // empty scope above.
  send(*store, G::collectIntoButtonTapped{first});
  EXPECT_EQ(undoNames().size(), 1u);
  send(*store, G::collectIntoButtonTapped{std::nullopt});
  EXPECT_EQ(undoNames().size(), 1u);

  select({a, b}, a);
  // Moves the target and adds the photos as one step, named after the group. The single undo below
  // has to take back both.
  send(*store, G::collectIntoButtonTapped{second});
  EXPECT_EQ(target(), second);
  EXPECT_EQ(members(second), (Ids{a, b}));
  EXPECT_EQ(undoNames().front(), "Collect into Second");
  EXPECT_EQ(project.takeToasts(), std::vector<ToastEvent>{toast({a, b}, added("Second"))});
  undo();
  EXPECT_EQ(target(), first);
  EXPECT_EQ(members(second), Ids{});

  // "Collect Here" on the target adds no step; on another group it moves
  // the target.
  const auto steps = undoNames().size();
  send(*store, G::setTargetGroupButtonTapped{first});
  EXPECT_EQ(undoNames().size(), steps);
  send(*store, G::setTargetGroupButtonTapped{second});
  EXPECT_EQ(target(), second);
  EXPECT_EQ(undoNames().front(), "Collect Here");
  store->finish();
}

// Removing a group must also clean up what refers to it: the sidebar item, the group filter, the
// memberships and the target.
TEST_F(GroupsTest, RemovingTheShownGroupShowsItsNeighbour) {
  struct Case {
    const char* name;
    int removed;                       // index among the three groups
    std::optional<int> shown;          // index shown before; none: Starred
    std::optional<std::string> after;  // "all", a group index, or unchanged
  };
  // A shown group gives way to the one before it, or, when it is the first, to the one after. If
  // another group or item is shown, the sidebar stays as it is.
  const std::vector<Case> cases = {
      {"the second shows the first", 1, 1, "0"},
      {"the first shows the next", 0, 0, "1"},
      {"another stays", 2, 0, "0"},
      {"nothing of it shown", 1, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    project.sql("DELETE FROM projectGroups");
    const auto a = photo();
    // A braced list is evaluated from left to right, so A is made first and becomes the target,
    // and B and C follow in order.
    const Ids ids = {group("A", {a}), group("B", {a}), group("C")};
    const std::string shown =
        c.shown ? encodeColumnJSON(I::group(ids[*c.shown])) : std::string(R"({"starred":{}})");
    project.database.write([&](Connection& conn) {
      // The filter names all three groups, so the removed id has to disappear from it while the
      // other two stay.
      conn.execute("UPDATE projects SET sidebarItemId = ?, groupFilter = ? WHERE id = 1", shown,
                   encodeColumnJSON(std::set<std::int64_t>{ids[0], ids[1], ids[2]}));
    });
    auto store = makeStore();
    send(*store, G::removeGroupButtonTapped{ids[c.removed]});
    EXPECT_EQ(storedItem(), c.after ? encodeColumnJSON(I::group(ids[std::stoi(*c.after)])) : shown);
    EXPECT_EQ(undoNames().front(), "Remove Group");
    // The memberships must go with the group, while the photo and its place in the other group
    // remain.
    EXPECT_EQ(members(ids[c.removed]), Ids{});
    std::set<std::int64_t> filter(ids.begin(), ids.end());
    filter.erase(ids[c.removed]);
    EXPECT_EQ(names("SELECT groupFilter FROM projects"), Names{encodeColumnJSON(filter)});
    // The first group is the target; removed, it passes to the one after it.
    EXPECT_EQ(target(), c.removed == 0 ? ids[1] : ids[0]);
    store->finish();
  }

  // The only group: All Photos.
  project.sql("DELETE FROM projectGroups");
  // With no neighbour left, the sidebar falls back to all photos.
  const auto only = group("Only");
  project.database.write([&](Connection& conn) {
    conn.execute("UPDATE projects SET sidebarItemId = ? WHERE id = 1", encodeColumnJSON(I::group(only)));
  });
  auto store = makeStore();
  send(*store, G::removeGroupButtonTapped{only});
  EXPECT_EQ(storedItem(), encodeColumnJSON(I::allPhotos()));
  // One undo restores both the group and the navigation that its removal caused.
  undo();
  EXPECT_EQ(storedItem(), encodeColumnJSON(I::group(only)));
  EXPECT_EQ(groupNames(), Names{"Only"});
  store->finish();
}

// The destination is an insertion point in the list as it was before the move, so four groups
// allow 0 to 4. Moving 0 and 2 to 1 leaves B and D; one moved group stood before the point, so A
// and C go in at 1 - 1 = 0, giving A, C, B, D. An index out of range refuses the whole move, even
// if another source is valid.
TEST_F(GroupsTest, AMoveRewritesEveryPositionInDisplayOrderOrNothing) {
  struct Case {
    const char* name;
    std::set<std::int64_t> source;
    std::int64_t destination;
    Names order;  // empty: nothing happens
  };
  const std::vector<Case> cases = {
      {"first to the end", {0}, 4, {"B", "C", "D", "A"}},
      {"last to the top", {3}, 0, {"D", "A", "B", "C"}},
      {"two apart before the second", {0, 2}, 1, {"A", "C", "B", "D"}},
      {"in place", {1}, 1, {"A", "B", "C", "D"}},
      {"destination past the end", {0}, 5, {}},
      {"source past the end", {1, 4}, 0, {}},
      {"no source", {}, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    project.sql("DELETE FROM projectGroups");
    // Makes the groups in id order, from which the update below derives the positions 0, 10, 20
    // and 30.
    for (auto name : {"A", "B", "C", "D"}) group(name);
    // Gaps in the stored positions are closed by the move.
    project.sql("UPDATE projectGroups SET position = (SELECT count(*) FROM projectGroups AS o "
                "WHERE o.id < projectGroups.id) * 10");
    auto store = makeStore();
    const auto steps = undoNames().size();
    send(*store, G::move{c.source, c.destination});
    // An empty order marks a refused move. The gaps must then still be there, which shows that no
    // position was written.
    if (c.order.empty()) {
      EXPECT_EQ(undoNames().size(), steps);
      EXPECT_EQ(project.ids("SELECT position FROM projectGroups ORDER BY position"), (Ids{0, 10, 20, 30}));
    } else {
      EXPECT_EQ(groupNames(), c.order);
      EXPECT_EQ(project.ids("SELECT position FROM projectGroups ORDER BY position"), (Ids{0, 1, 2, 3}));
      // The move "in place" is recorded too: the order stays, but the positions are rewritten and
      // one step is added.
      EXPECT_EQ(undoNames().front(), "Reorder Groups");
      EXPECT_EQ(undoNames().size(), steps + 1);
    }
    store->finish();
  }
}

TEST_F(GroupsTest, RenamingKeepsTheTextAsTypedAndTheMarkerFollowsTheOutline) {
  const auto g = group("Trip");
  auto store = makeStore();
  // Asks for the name to be edited by leaving the group's id as a marker in the state; nothing is
  // written yet.
  send(*store, G::renameGroupButtonTapped{g});
  EXPECT_EQ(groups(*store).pendingRenameGroupId, g);
  // The outline reports that editing has begun, and the marker is cleared so that it doesn't start
  // the editing a second time.
  send(*store, G::renameBegan{});
  EXPECT_EQ(groups(*store).pendingRenameGroupId, std::nullopt);
  // The spaces around the name are kept, in contrast to a new group's name, which is trimmed.
  send(*store, G::onSubmitRename{g, " Kyoto "});
  EXPECT_EQ(groupNames(), Names{" Kyoto "});
  EXPECT_EQ(undoNames(), Names{"Rename Group"});
  store->finish();
}

TEST_F(GroupsTest, HoveringAnnouncesTheDropUntilItLeaves) {
  struct Case {
    const char* name;
    G::Action hover;
    G::Action leave;
    TargetedDropAction announced;
  };
  using R = G::RowDropDestination;
  using N = G::NewGroupDropDestination;
  // Each case pairs a hover with the action that ends it. In "files on a group" the hover is over
  // group 3 but the leave comes from group 4, and the announcement is cleared all the same. The
  // ids need no real groups, as hovering reads and writes none.
  const std::vector<Case> cases = {
      {"photos on a group", G::groupDropDestination{{R::projectItems{3, ProjectItemsDropAction::isTargeted(true)}}},
       G::groupDropDestination{{R::projectItems{3, ProjectItemsDropAction::isTargeted(false)}}},
       TargetedDropAction::projectItems(ProjectItemDropAction::addToGroup(3))},
      {"files on a group", G::groupDropDestination{{R::urls{3, URLsDropAction::isTargeted(true)}}},
       G::groupDropDestination{{R::urls{4, URLsDropAction::isTargeted(false)}}},
       TargetedDropAction::urls(URLDropAction::importToGroup(3))},
      {"photos on a new group", G::newGroupDropDestination{{N::projectItems{ProjectItemsDropAction::isTargeted(true)}}},
       G::newGroupDropDestination{{N::projectItems{ProjectItemsDropAction::isTargeted(false)}}},
       TargetedDropAction::projectItems(ProjectItemDropAction::addToNewGroup())},
      {"files on a new group", G::newGroupDropDestination{{N::urls{URLsDropAction::isTargeted(true)}}},
       G::newGroupDropDestination{{N::urls{URLsDropAction::isTargeted(false)}}},
       TargetedDropAction::urls(URLDropAction::importToNewGroup())},
  };
  auto store = makeStore();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    send(*store, c.hover);
    // The announcement is a value shared with the fixture, not part of the section's own rows, so
    // it is read from there.
    EXPECT_EQ(targetedDropAction.get(), c.announced);
    send(*store, c.leave);
    EXPECT_EQ(targetedDropAction.get(), std::nullopt);
  }
  // Photos dropped on the new-group target are proposed for a new group.
  send(*store, G::newGroupDropDestination{{N::projectItems{ProjectItemsDropAction::drop(
                   {{UUID::random(), {5, 6}}, {UUID::random(), {7}}})}}});
  // The payloads {5, 6} and {7} are joined in their order into one proposal. It writes nothing
  // before it is confirmed, hence the empty undo list.
  EXPECT_EQ(groups(*store).newGroup, (G::NewGroupState{"New Group", {5, 6, 7}, false}));
  EXPECT_EQ(undoNames(), Names{});
  store->finish();
}

TEST_F(GroupsTest, AFailingWriteIsOneIssueWithoutStepToastOrNavigation) {
  const auto a = photo();
  // The first group and so the target, which lets the collect command below try a write of its
  // own.
  const auto trip = group("Trip");
  // Refuses every new membership but lets groups be inserted, so creating a group fails halfway
  // through its step.
  project.sql("CREATE TRIGGER refuse BEFORE INSERT ON projectGroupsItems "
              "BEGIN SELECT RAISE(ABORT, 'memberships refused'); END");
  auto store = makeStore();
  select({a}, a);
  {
    // Four actions are sent but three issues expected: adding, collecting and confirming each fail
    // to write, while the new-group button only proposes.
    ExpectedIssues issues("memberships refused");
    send(*store, G::addToGroupButtonTapped{trip});
    send(*store, G::collectCommand{});
    send(*store, G::newGroupButtonTapped{});
    send(*store, G::newGroupConfirmationButtonTapped{"Never"});
    EXPECT_EQ(issues.matched(), 3);
  }
  EXPECT_EQ(undoNames(), Names{});
  EXPECT_EQ(project.takeToasts(), std::vector<ToastEvent>{});
  EXPECT_EQ(storedItem(), std::nullopt);
  // "Never" is inserted before its membership is refused, so its absence shows that the whole step
  // was rolled back. The sidebar item above was not written either.
  EXPECT_EQ(groupNames(), Names{"Trip"});
  EXPECT_EQ(members(trip), Ids{});
  store->finish();
}

}  // namespace
}  // namespace pelora

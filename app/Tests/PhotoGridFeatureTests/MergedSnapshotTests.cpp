/*
 * Compares pairs of grid pictures (items, selection, primary) and checks the change flags that
 * MergedSnapshot derives from them. The helpers build working sets in memory, so no database is
 * involved. Each case makes a previous snapshot, either the shared initial one or one built on top
 * of it, and then the next one from that. The shortcut for selection changes is held to the same
 * result as the full constructor.
 */
#include <gtest/gtest.h>

#include "PhotoGridFeature/MergedSnapshot.h"

namespace pelora {
namespace {

using Group = WorkingSetItems::Group;
using Change = MergedSnapshot::ContentChange;

// The defaults are spelled out so that a case can vary the sidebar item, the sort order or the
// direction alone and keep the rest equal.
WorkingSetContext context(SidebarItemID sidebar = SidebarItemID::allPhotos(),
                          WorkingSetSort sort = WorkingSetSort::originalDateTime, bool invert = false) {
  WorkingSetContext c;
  c.sidebarItemId = std::move(sidebar);
  c.sortOrder = sort;
  c.sortInvert = invert;
  return c;
}

WorkingSetItems::Value items(std::vector<Group> groups, WorkingSetContext c = context()) {
  WorkingSetItems::Value value;
  // The flat list is the groups' ids joined in order. It has to be collected before the groups are
  // moved into the value on the next line.
  for (const auto& group : groups) value.allIds.insert(value.allIds.end(), group.ids.begin(), group.ids.end());
  value.groupedIds = std::move(groups);
  value.context = std::move(c);
  return value;
}

Group plain(WorkingSetIds ids) { return Group{std::nullopt, std::move(ids)}; }
Group rated(XMPRating rating, WorkingSetIds ids) { return Group{WorkingSetContext::GroupKey{rating}, std::move(ids)}; }

struct Picture {
  WorkingSetItems::Value items;
  WorkingSetIds selected;
  std::optional<std::int64_t> primary;
};

// The five change fields of a snapshot in one comparable value. The tables fill it by position, so
// the order of the members must stay the same as in flags().
struct Flags {
  bool items;
  bool selection;
  bool primary;
  Change content;
  bool grouping;
  bool operator==(const Flags&) const = default;
};

Flags flags(const MergedSnapshot& s) {
  return {s.itemsChanged, s.selectionChanged, s.primaryChanged, s.contentChange, s.groupingChanged};
}

TEST(MergedSnapshotTest, FlagsSayWhatChangedSinceThePreviousPicture) {
  const auto base = items({plain({1, 2, 3})});
  struct Case {
    const char* name;
    std::optional<Picture> before;  // none: the initial snapshot
    Picture after;
    Flags expected;
  };
  // A reset comes from a different sidebar item, sort order or sort direction, even when the
  // photos stay the same; other changes are incremental. Items count as changed when the groups
  // differ, so the same ids under another key do, while a new context alone does not. The order of
  // the selection matters: {1, 2} to {2, 1} is a change. Grouping changes when one keyless group
  // gives way to a keyed one or to two groups, but not when two keyed groups become three.
  const Case cases[] = {
      {"first items after the initial snapshot", std::nullopt, {base, {}, {}}, {true, false, false, Change::incremental, false}},
      {"first items of another sidebar item", std::nullopt,
       {items({plain({1})}, context(SidebarItemID::lastImport())), {}, {}}, {true, false, false, Change::reset, false}},
      {"an empty working set first", std::nullopt, {items({}), {}, {}}, {false, false, false, Change::incremental, false}},
      {"the same ids selected in another order", Picture{base, {1, 2}, 1}, {base, {2, 1}, 1},
       {false, true, false, Change::incremental, false}},
      {"another photo selected and primary", Picture{base, {1}, 1}, {base, {2}, 2},
       {false, true, true, Change::incremental, false}},
      {"the primary cleared", Picture{base, {1}, 1}, {base, {1}, std::nullopt},
       {false, false, true, Change::incremental, false}},
      {"the sort direction turned around", Picture{base, {}, {}},
       {items({plain({3, 2, 1})}, context(SidebarItemID::allPhotos(), WorkingSetSort::originalDateTime, true)), {}, {}},
       {true, false, false, Change::reset, false}},
      {"another sort order", Picture{base, {}, {}},
       {items({plain({1, 2, 3})}, context(SidebarItemID::allPhotos(), WorkingSetSort::rating)), {}, {}},
       {false, false, false, Change::reset, false}},
      {"photos changed within the same list", Picture{base, {}, {}}, {items({plain({1, 3, 4})}), {}, {}},
       {true, false, false, Change::incremental, false}},
      {"another sidebar item showing the same photos", Picture{base, {}, {}},
       {items({plain({1, 2, 3})}, context(SidebarItemID::group(7))), {}, {}},
       {false, false, false, Change::reset, false}},
      {"an ungrouped list becomes one rated group", Picture{base, {}, {}},
       {items({rated(XMPRating::two, {1, 2, 3})}), {}, {}}, {true, false, false, Change::incremental, true}},
      {"two rated groups become three", Picture{items({rated(XMPRating::one, {1}), rated(XMPRating::two, {2, 3})}), {}, {}},
       {items({rated(XMPRating::one, {1}), rated(XMPRating::two, {2}), rated(XMPRating::three, {3})}), {}, {}},
       {true, false, false, Change::incremental, false}},
      {"the same ids under another key", Picture{items({rated(XMPRating::one, {1, 2, 3})}), {}, {}},
       {items({rated(XMPRating::four, {1, 2, 3})}), {}, {}}, {true, false, false, Change::incremental, false}},
      {"a group split in two", Picture{base, {}, {}}, {items({plain({1, 2}), plain({3})}), {}, {}},
       {true, false, false, Change::incremental, true}},
      {"nothing changed", Picture{base, {2}, 2}, {base, {2}, 2}, {false, false, false, Change::incremental, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // This snapshot has flags of its own, such as changed items, because it follows the initial
    // one. They must not carry over: the row where nothing changed expects all of them cleared in
    // the next snapshot.
    const MergedSnapshot previous =
        c.before ? MergedSnapshot(MergedSnapshot::initial, c.before->items, c.before->selected, c.before->primary)
                 : MergedSnapshot::initial;
    const MergedSnapshot next(previous, c.after.items, c.after.selected, c.after.primary);
    EXPECT_EQ(flags(next), c.expected);
    // Besides the flags, the new picture must arrive as given, with the selection in its order.
    EXPECT_EQ(next.items, c.after.items);
    EXPECT_EQ(next.selectedIds, c.after.selected);
    EXPECT_EQ(next.primaryId, c.after.primary);
  }
}

TEST(MergedSnapshotTest, ASelectionChangeMovesTheItemsAlongAndSaysWhatTheConstructorSays) {
  // Groups with keys and a context other than the default, so that losing either on the way would
  // make the snapshots differ.
  const auto base = items({rated(XMPRating::one, {1}), rated(XMPRating::two, {2, 3})},
                          context(SidebarItemID::allPhotos(), WorkingSetSort::rating, true));
  struct Case {
    const char* name;
    Picture before;
    WorkingSetIds selected;
    std::optional<std::int64_t> primary;
  };
  // The last case selects id 4, which is in no group: both ways must agree even when the selection
  // lies outside the items.
  const Case cases[] = {
      {"a first selection", {base, {}, {}}, {2}, 2},
      {"the same ids in another order", {base, {1, 2}, 1}, {2, 1}, 1},
      {"the primary moving inside the selection", {base, {1, 2, 3}, 1}, {1, 2, 3}, 3},
      {"everything deselected", {base, {1, 2}, 2}, {}, std::nullopt},
      {"nothing changed", {base, {3}, 3}, {3}, 3},
      {"an empty working set", {items({}), {}, {}}, {4}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MergedSnapshot previous(MergedSnapshot::initial, c.before.items, c.before.selected, c.before.primary);
    // The reference: the full constructor given the previous items once more, so that only the
    // selection and the primary can differ.
    const MergedSnapshot expected(previous, c.before.items, c.selected, c.primary);
    const MergedSnapshot next = MergedSnapshot::selectionChange(previous, c.selected, c.primary);
    EXPECT_EQ(next, expected);
  }
}

TEST(MergedSnapshotTest, TheInitialSnapshotIsEmptyAndAsksForAReset) {
  const MergedSnapshot& s = MergedSnapshot::initial;
  EXPECT_EQ(s.items, WorkingSetItems::Value::empty);
  EXPECT_EQ(s.items.context, WorkingSetContext::defaultValue);
  EXPECT_TRUE(s.selectedIds.empty());
  EXPECT_EQ(s.primaryId, std::nullopt);
  // The initial snapshot asks for a reset although nothing is marked as changed. The one after it
  // is judged by its context: with the default sidebar item and sorting, as in the first row of
  // the flag table, it is incremental.
  EXPECT_EQ(flags(s), (Flags{false, false, false, Change::reset, false}));
}

}  // namespace
}  // namespace pelora

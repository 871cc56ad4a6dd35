/*
 * Checks how a selection with one primary id is built, stepped through and reduced, with plain
 * values and neither a database nor a store. MultiSelection comes first, since ItemSelectionWindow
 * pairs one with its list of items and tells where a step would lead without taking it. The last
 * two tests use a working set value instead: there a step back stops at the start of the list, and
 * a removal looks for the photo to land on. Most tests run a table of cases and print the case on
 * failure.
 */
#include <gtest/gtest.h>

#include <string>

#include "Coding/Hashing.h"
#include "ProjectFeature/PhotoSelection.h"

namespace pelora {
namespace {

using Ids = std::vector<std::int64_t>;
using Selection = MultiSelection<std::int64_t>;
using Id = std::optional<std::int64_t>;

std::string describe(const Selection& s) {
  std::string text = "primary " + (s.primaryId() ? std::to_string(*s.primaryId()) : std::string("none")) + " of [";
  for (auto id : s.selectedIds()) text += std::to_string(id) + " ";
  return text + "]";
}

TEST(MultiSelection, CreationKeepsAPrimaryOnlyWhenItIsSelected) {
  struct Case {
    Id primary;
    Ids selected;
    Id expectedPrimary;
    Ids expectedSelected;
  };
  // A primary outside the selection gives way to the first selected id: 8 with 3, 7, 9 becomes 3.
  // The ids keep the order given, so 5, 2 is not sorted and its primary is 5.
  const std::vector<Case> cases{
      {7, {3, 7, 9}, 7, {3, 7, 9}},
      {8, {3, 7, 9}, 3, {3, 7, 9}},
      {8, {}, std::nullopt, {}},
      {std::nullopt, {5, 2}, 5, {5, 2}},
      {2, {5, 2, 5}, 2, {5, 2}},  // a repeated id counts once
  };
  for (const auto& c : cases) {
    const Selection s(c.primary, c.selected);
    EXPECT_EQ(s.primaryId(), c.expectedPrimary) << describe(s);
    EXPECT_EQ(s.selectedIds(), c.expectedSelected) << describe(s);
  }

  Selection s(7, {3, 7});
  // select replaces the whole selection and takes the first new id as primary, even though 7 was
  // primary before.
  s.select({5, 2});
  EXPECT_EQ(s, Selection(5, {5, 2}));
  s.select({});
  EXPECT_EQ(s, Selection());
  EXPECT_NE(Selection(3, {3, 7}), Selection(7, {3, 7}));
  EXPECT_NE(Selection(3, {3, 7}), Selection(3, {7, 3}));
  EXPECT_EQ(hashValue(Selection(7, {3, 7})), hashValue(Selection(7, {3, 7})));
  // Unequal values may share a hash in general. This pair differs in the primary alone, so the
  // check shows that the primary goes into the hash.
  EXPECT_NE(hashValue(Selection(3, {3, 7})), hashValue(Selection(7, {3, 7})));
}

TEST(MultiSelection, StepsThroughTheItemsAndWithinASelectionOfSeveral) {
  struct Case {
    Selection from;
    Ids items;
    Selection next;
    Selection previous;
  };
  // With one id or none selected, a step replaces the selection by a neighbour from the items.
  // With several, the selection stays and the primary moves inside it: from 8 in 4, 6, 8 the next
  // is 4, and the listed item 1 is passed over.
  const std::vector<Case> cases{
      {Selection(3, {3}), {1, 2, 3}, Selection(1, {1}), Selection(2, {2})},          // wraps forward
      {Selection(1, {1}), {1, 2, 3}, Selection(2, {2}), Selection(3, {3})},          // wraps backward
      {Selection(9, {9}), {1, 2, 3}, Selection(1, {1}), Selection(1, {1})},          // not listed: the first
      {Selection(), {1, 2, 3}, Selection(1, {1}), Selection(3, {3})},                // nothing selected
      {Selection(), {}, Selection(), Selection()},                                   // nothing anywhere
      {Selection(8, {4, 6, 8}), {1, 4, 6, 8}, Selection(4, {4, 6, 8}), Selection(6, {4, 6, 8})},
      {Selection(4, {4, 6, 8}), {}, Selection(6, {4, 6, 8}), Selection(8, {4, 6, 8})},  // items play no part
      {Selection(5, {5}), {}, Selection(5, {5}), Selection(5, {5})},                 // one id, no items: stays
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    // Stepping changes the selection in place, so each direction starts from its own copy.
    auto next = c.from;
    next.selectNext(c.items);
    EXPECT_EQ(next, c.next) << "case " << i << ": " << describe(next);
    auto previous = c.from;
    previous.selectPrevious(c.items);
    EXPECT_EQ(previous, c.previous) << "case " << i << ": " << describe(previous);
  }
}

TEST(ItemSelectionWindow, TellsOnlyAPrimaryThatMoves) {
  struct Case {
    ItemSelectionWindow window;
    Id next;
    Id previous;
  };
  // A step that ends on the present primary counts as no move. With items 5 and 6 and the primary
  // on 5, both directions wrap to 6.
  const std::vector<Case> cases{
      {{Selection(5, {5}), {5}}, std::nullopt, std::nullopt},  // lands on itself
      {{Selection(5, {5}), {5, 6}}, 6, 6},
      {{Selection(), {}}, std::nullopt, std::nullopt},
      {{Selection(), {1, 2}}, 1, 2},
      {{Selection(2, {2}), {1, 2, 3}}, 3, 1},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto before = cases[i].window;
    EXPECT_EQ(before.nextPrimaryId(), cases[i].next) << "case " << i;
    EXPECT_EQ(before.previousPrimaryId(), cases[i].previous) << "case " << i;
    EXPECT_EQ(before, cases[i].window) << "the window itself is not moved";
  }
}

TEST(WorkingSetValueSelection, PreviousPhotoDoesNotWrap) {
  const Ids all{10, 11, 12};
  EXPECT_EQ(previousId(WorkingSet::Value(all, {10}, 10)), std::nullopt);
  EXPECT_EQ(previousId(WorkingSet::Value(all, {11}, 11)), 10);
  // The order of all photos decides, not the selection: before 12 comes 11, which is not selected,
  // although 10 is.
  EXPECT_EQ(previousId(WorkingSet::Value(all, {12, 10}, 12)), 11);
  EXPECT_EQ(previousId(WorkingSet::Value(all, {}, std::nullopt)), std::nullopt);
  EXPECT_EQ(previousId(WorkingSet::Value(all, {99}, 99)), std::nullopt);
}

TEST(WorkingSetValueSelection, PrimaryAfterRemovingLooksForwardThenBack) {
  struct Case {
    WorkingSet::Value value;
    std::set<std::int64_t> removed;
    Id expected;
  };
  // Removing 2 and 3 with primary 2 moves forward to 4. With 4 removed as well nothing is left
  // ahead, so the search turns back to 1. Where the primary is missing or not in the list, the
  // first removed photo serves as the starting point.
  const std::vector<Case> cases{
      {{{1, 2, 3, 4}, {2}, 2}, {2, 3}, 4},
      {{{1, 2, 3, 4}, {2}, 2}, {2, 3, 4}, 1},
      {{{1, 2, 3, 4}, {2}, 2}, {1, 2, 3, 4}, std::nullopt},
      {{{1, 2, 3, 4}, {2}, 2}, {}, 2},                    // nothing removed keeps the primary
      {{{1, 2, 3, 4}, {3, 4}, 3}, {3, 4}, 2},
      {{{1, 2, 3, 4}, {}, std::nullopt}, {3}, 4},         // no primary: the first removed photo
      {{{1, 2, 3, 4}, {}, std::nullopt}, {9}, std::nullopt},
      {{{1, 2, 3}, {9}, 9}, {2, 3}, 1},                   // a primary outside the working set
      {{{}, {5}, 5}, {5}, std::nullopt},
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(primaryIdAfterRemoving(cases[i].value, cases[i].removed), cases[i].expected) << "case " << i;
}

}  // namespace
}  // namespace pelora

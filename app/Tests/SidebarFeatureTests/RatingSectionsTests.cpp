/*
 * Tests the starred and rejected sections of the sidebar: their counts, and what dropping photos
 * on their rows does. Photos with chosen ratings are written first, then actions go through a
 * store, and the outcome is read from the state, the ratings in the table, the undo names and the
 * shared drop announcement. Counts come from observation and are current after a delivery, whereas
 * a drop is checked directly in the table. A drop writes ratings; hovering touches only the
 * announcement.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "IssueReporting/IssueReporting.h"
#include "SidebarFixture.h"

namespace pelora {
namespace {

using F = SidebarFeature;
using Stars = StarredFeature;
using R = RejectedFeature;
using Ids = std::vector<std::int64_t>;

// Wraps the item action in the destination type that the starred, rating and rejected rows have in
// common, so the three helpers below differ only in the row they address.
ProjectItemsDropDestination photos(ProjectItemsDropAction action) {
  return {ProjectItemsDropDestination::projectItems{std::move(action)}};
}
// Each inner list becomes a dragged payload with an identity of its own, so one drop can carry
// several payloads, even with photos in common.
ProjectItemsDropAction dropped(const std::vector<Ids>& payloads) {
  std::vector<DraggedProjectItems> items;
  for (const auto& ids : payloads) items.push_back({UUID::random(), ids});
  return ProjectItemsDropAction::drop(std::move(items));
}
F::Action onStarred(ProjectItemsDropAction action) { return F::starred{Stars::dropDestination{photos(std::move(action))}}; }
// The rating travels with the action, which is how one action case serves the rows for one to five
// stars.
F::Action onRating(Rating rating, ProjectItemsDropAction action) {
  return F::starred{Stars::ratingDropDestination{rating, photos(std::move(action))}};
}
F::Action onRejected(ProjectItemsDropAction action) {
  return F::rejected{R::dropDestination{photos(std::move(action))}};
}

class RatingSectionsTest : public testing::SidebarFixture {
 protected:
  std::int64_t photo(std::int64_t rating) {
    return project.photo({project.asset("asset-" + std::to_string(++assets))}, rating);
  }
  // Ordered by id, which is the order of insertion here, so the result lines up with the order in
  // which a test made its photos.
  Ids ratings() { return project.ids("SELECT rating FROM projectItems ORDER BY id"); }
  int assets = 0;
};

TEST_F(RatingSectionsTest, CountsLeaveOutUnratedAndRejectedPhotosAndFollowChanges) {
  // The store is made while the project has no photos, so the first counts are the empty ones and
  // later values can come only from observed changes.
  auto store = makeStore();
  EXPECT_EQ(store->state().starred.counts.get(), RatingCounts());
  EXPECT_EQ(store->state().rejected.count.get(), 0);

  photo(0);
  photo(-1);
  deliver();
  EXPECT_EQ(store->state().starred.counts.get(), RatingCounts()) << "no rated photo";
  EXPECT_EQ(store->state().rejected.count.get(), 1);

  photo(2);
  photo(2);
  const auto five = photo(5);
  deliver();
  // The total 3 is the sum of the listed ratings, two photos with two stars and one with five;
  // ratings without a photo have no entry rather than a zero.
  EXPECT_EQ(store->state().starred.counts.get(), (RatingCounts{3, {{Rating::two, 2}, {Rating::five, 1}}}));

  project.sql("UPDATE projectItems SET rating = -1 WHERE id = " + std::to_string(five));
  deliver();
  // Rejecting the five-star photo removes its entry, lowers the total from 3 to 2 and raises the
  // rejected count from 1 to 2.
  EXPECT_EQ(store->state().starred.counts.get(), (RatingCounts{2, {{Rating::two, 2}}}));
  EXPECT_EQ(store->state().rejected.count.get(), 2);
  // The sections keep the project's row and navigation as well.
  EXPECT_EQ(store->state().starred.project.get()->name, "Trip");
  EXPECT_EQ(store->state().rejected.project.get()->name, "Trip");

  // Another project's photos count for neither.
  project.database.read([](Connection& c) {
    // The photos above all belong to project 1, so the same requests for project 2 must come back
    // empty.
    EXPECT_EQ(Stars::Counts{2}.fetch(c), RatingCounts());
    EXPECT_EQ(R::Counts{2}.fetch(c), 0);
  });
  store->finish();
}

// Runs each drop through the store, then checks the ratings, the single new undo step with its
// name, and that one undo restores the ratings as they were.
TEST_F(RatingSectionsTest, ADropIsOneNamedStepThatOneUndoTakesBack) {
  struct Case {
    const char* name;
    Ids before;
    std::function<F::Action(const Ids&)> action;
    Ids after;
    std::string step;
  };
  // Starred lifts a rating below one star to one and leaves higher ones alone, so 0, -1, 3 becomes
  // 1, 1, 3, while a rating row overwrites whatever was there. In the last case the first photo is
  // in both payloads and the second in neither, so 0, 2, 0 becomes 1, 2, 1.
  const std::vector<Case> cases = {
      {"Starred stars the unrated and rejected ones", {0, -1, 3},
       [](const Ids& ids) { return onStarred(dropped({ids})); }, {1, 1, 3}, "Add to Starred"},
      {"a rating row sets its rating on all", {0, -1, 3},
       [](const Ids& ids) { return onRating(Rating::four, dropped({ids})); }, {4, 4, 4},
       "Set \u2605\u2605\u2605\u2605"},
      {"one star", {5, 0}, [](const Ids& ids) { return onRating(Rating::one, dropped({ids})); }, {1, 1},
       "Set \u2605"},
      {"Rejected rejects starred and unrated ones", {5, 0}, [](const Ids& ids) { return onRejected(dropped({ids})); },
       {-1, -1}, "Add to Rejected"},
      {"two payloads apply their union", {0, 2, 0},
       [](const Ids& ids) { return onStarred(dropped({{ids[0]}, {ids[2], ids[0]}})); }, {1, 2, 1},
       "Add to Starred"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one database and ratings() reads the whole table, so the photos of the case
    // before have to go.
    project.sql("DELETE FROM projectItems");
    Ids ids;
    for (auto rating : c.before) ids.push_back(photo(rating));
    // Made last and left out of the drop, so it is the final entry of ratings() and must stay 0;
    // the expected lists get a 0 appended for it.
    const std::int64_t bystander = photo(0);
    auto store = makeStore();
    // Taken after the photos are written, so the difference of one further down belongs to the
    // drop alone.
    const auto stepsBefore = undoNames();
    store->send(c.action(ids));
    Ids after = c.after;
    after.push_back(0);
    EXPECT_EQ(ratings(), after);
    auto steps = undoNames();
    ASSERT_EQ(steps.size(), stepsBefore.size() + 1);
    // The newest step comes first in the list.
    EXPECT_EQ(steps.front(), c.step);
    undo();
    Ids restored = c.before;
    restored.push_back(0);
    EXPECT_EQ(ratings(), restored);
    (void)bystander;
    store->finish();
  }
}

// The list is longer than SQLite's default limit on bound parameters, so binding the ids one by
// one would not fit in a single statement.
TEST_F(RatingSectionsTest, ADropOfAHundredThousandIdsIsOneStatement) {
  const auto first = photo(0), last = photo(-1);
  Ids ids(100'000);
  std::iota(ids.begin(), ids.end(), 1'000);
  // The two real photos sit at both ends of the list, so a drop that handled just a part of the
  // ids would miss one of them. The ids between belong to no photo and must neither fail the drop
  // nor add rows.
  ids.front() = first;
  ids.back() = last;
  auto store = makeStore();
  store->send(onRating(Rating::five, dropped({ids})));
  EXPECT_EQ(ratings(), (Ids{5, 5}));
  store->send(onRejected(dropped({ids})));
  EXPECT_EQ(ratings(), (Ids{-1, -1}));
  store->finish();
}

TEST_F(RatingSectionsTest, HoveringAnnouncesTheRowsActionAndLeavingClearsWhateverIsAnnounced) {
  const auto starred = TargetedDropAction::projectItems(ProjectItemDropAction::setToStarred());
  const auto rejected = TargetedDropAction::projectItems(ProjectItemDropAction::setToRejected());
  const auto group = TargetedDropAction::projectItems(ProjectItemDropAction::addToGroup(3));
  struct Case {
    const char* name;
    std::function<F::Action(bool)> hover;
    TargetedDropAction announced;
  };
  // A rating row announces the same action as Starred, whatever its number of stars.
  const std::vector<Case> cases = {
      {"Starred", [](bool on) { return onStarred(ProjectItemsDropAction::isTargeted(on)); }, starred},
      {"a rating row", [](bool on) { return onRating(Rating::two, ProjectItemsDropAction::isTargeted(on)); },
       starred},
      {"Rejected", [](bool on) { return onRejected(ProjectItemsDropAction::isTargeted(on)); }, rejected},
  };
  auto store = makeStore();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store->send(c.hover(true));
    EXPECT_EQ(targetedDropAction.get(), c.announced);
    store->send(c.hover(false));
    EXPECT_EQ(targetedDropAction.get(), std::nullopt);
    // A late exit clears what another row announced meanwhile.
    store->send(c.hover(true));
    // Stands in for another row that announced its action before this row's exit arrived. The exit
    // does not compare; it clears the value even though it is not its own.
    targetedDropAction.withLock([&](auto& value) { value = group; });
    store->send(c.hover(false));
    EXPECT_EQ(targetedDropAction.get(), std::nullopt);
  }
  // No photo was made and no step recorded, so both lists stay empty: hovering writes nothing.
  EXPECT_EQ(ratings(), Ids{});
  EXPECT_EQ(undoNames(), std::vector<std::string>{});
  store->finish();
}

TEST_F(RatingSectionsTest, AFailingDropWriteIsOneIssueAndChangesNothing) {
  const auto a = photo(0), b = photo(3);
  // The trigger refuses the first photo only. ABORT undoes what the running statement has changed,
  // so the other photo must keep its rating too.
  project.sql("CREATE TRIGGER refuse BEFORE UPDATE OF rating ON projectItems "
              "WHEN NEW.id = " + std::to_string(a) + " BEGIN SELECT RAISE(ABORT, 'rating refused'); END");
  auto store = makeStore();
  for (const auto& action : {onStarred(dropped({{a, b}})), onRating(Rating::two, dropped({{a, b}})),
                             onRejected(dropped({{a, b}}))}) {
    // Made anew for each action, so the count of 1 below is per drop and not for the three
    // together.
    ExpectedIssues issues("rating refused");
    store->send(action);
    // The drop is queued: its failure is told once it ran.
    project.waitForWrites();
    EXPECT_EQ(issues.matched(), 1);
  }
  // The drop on the two-star row would have taken the second photo from 3 to 2; that it still has
  // 3 shows the write is all or nothing.
  EXPECT_EQ(ratings(), (Ids{0, 3}));
  EXPECT_EQ(undoNames(), std::vector<std::string>{});
  store->finish();
}

}  // namespace
}  // namespace pelora

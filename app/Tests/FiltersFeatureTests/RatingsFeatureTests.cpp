/*
 * Tests the star filter from two sides: what a press stores, and what the buttons show for a given
 * configuration. Presses go through a store over the project row, and their effect is read from
 * the columns, the undo names and the mode of the shared session. The display rules are checked on
 * a bare state without a database. Both sides turn on an operator, exactly or atLeast, that the
 * state remembers for when the filter itself has none.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "FeatureStoreTesting/TestStore.h"
#include "FiltersFeature/RatingsFeature.h"
#include "FiltersFixture.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {
namespace {

using RatingsF = RatingsFeature;
using S = SidebarItemID;

class RatingsTest : public ::testing::Test {
 protected:
  // Tests of the switch to the grid must pass another mode, because with the default the switch
  // would not be visible.
  std::unique_ptr<TestStore<RatingsF>> makeStore(ProjectMode mode = ProjectMode::grid) {
    navSession = project.run([&] { return Shared<NavSession>(NavSession(mode)); });
    auto store = project.run([&] { return std::make_unique<TestStore<RatingsF>>(RatingsF::State(navSession)); });
    store->setExhaustivity(Exhaustivity::off);
    return store;
  }

  testing::FiltersFixture project;
  Shared<NavSession> navSession{NavSession()};
};

struct TapCase {
  const char* name;
  const char* stored;  // ratingFilter before, SQL
  // Sent in order to one store, so an operator changed by one tap is still remembered at the next.
  std::vector<RatingsF::Action> taps;
  std::optional<std::string> expected;  // ratingFilter after
  std::vector<std::string> steps;       // newest last
  // Placed last with a default so that cases without a sidebar item can leave it out.
  const char* sidebar = "NULL";         // sidebarItemId, SQL
};

TEST_F(RatingsTest, TapsStoreTheNextFilterAsNamedSteps) {
  const auto star = [](Rating r) { return RatingsF::Action(RatingsF::ratingButtonTapped{r}); };
  // A tap without a rating is the "no stars" button.
  const RatingsF::Action noStar = RatingsF::ratingButtonTapped{std::nullopt};
  const RatingsF::Action toggle = RatingsF::ratingOperatorButtonTapped{};
  // The remembered operator starts from the stored filter if that has one, otherwise as atLeast.
  // With "all" stored, the toggle changes only this memory: atLeast becomes exactly, no step is
  // recorded, and the next tap on one star stores exactly 1. A step is named after the button and
  // not the result, so clearing three stars is still "Filter to ★★★".
  const std::vector<TapCase> cases = {
      {"nothing stored: a star filters to it and up", "NULL", {star(Rating::two)}, R"({"atLeast":{"_0":2}})",
       {"Filter to ★★"}},
      {"the active star clears", R"('{"exactly":{"_0":3}}')", {star(Rating::three)}, R"({"all":{}})",
       {"Filter to ★★★"}},
      {"so does it under atLeast", R"('{"atLeast":{"_0":2}}')", {star(Rating::two)}, R"({"all":{}})",
       {"Filter to ★★"}},
      {"a stored exactly filter starts the operator at exactly", R"('{"exactly":{"_0":3}}')", {star(Rating::five)},
       R"({"exactly":{"_0":5}})", {"Filter to ★★★★★"}},
      {"no stars", R"('{"all":{}}')", {noStar}, R"({"unstarred":{}})", {"Filter to No Stars"}},
      {"no stars again shows all", R"('{"unstarred":{}}')", {noStar}, R"({"all":{}})", {"Filter to No Stars"}},
      {"a star after no stars uses the remembered operator", R"('{"unstarred":{}}')", {star(Rating::four)},
       R"({"atLeast":{"_0":4}})", {"Filter to ★★★★"}},
      {"the toggle on exactly", R"('{"exactly":{"_0":4}}')", {toggle}, R"({"atLeast":{"_0":4}})",
       {"Filter stars atLeast"}},
      {"the toggle on atLeast", R"('{"atLeast":{"_0":4}}')", {toggle}, R"({"exactly":{"_0":4}})",
       {"Filter stars exactly"}},
      {"the toggle on all only flips the remembered operator", R"('{"all":{}}')", {toggle, star(Rating::one)},
       R"({"exactly":{"_0":1}})", {"Filter to ★"}},
      {"twice flips it back", "NULL", {toggle, toggle, star(Rating::one)}, R"({"atLeast":{"_0":1}})",
       {"Filter to ★"}},
      {"under a star item the stored filter decides", R"('{"atLeast":{"_0":2}}')", {star(Rating::two)},
       R"({"all":{}})", {"Filter to ★★"}, R"('{"rating":{"_0":4}}')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    project.store(std::string("ratingFilter = ") + c.stored + ", isFilteringDisabled = 1, sidebarItemId = " +
                  c.sidebar);
    // Starting in single makes a switch to the grid visible, and equally its absence after a
    // toggle.
    auto store = makeStore(ProjectMode::single);
    const auto before = project.undoNames().size();
    for (const auto& tap : c.taps) store->send(tap);
    store->finish();
    EXPECT_EQ(project.column("ratingFilter"), c.expected);
    EXPECT_EQ(project.column("isFilteringDisabled"), "0");
    // A star or no-star tap switches to the grid; the operator toggle does not.
    const bool tapped = std::any_of(c.taps.begin(), c.taps.end(), [](const RatingsF::Action& a) {
      return std::holds_alternative<RatingsF::ratingButtonTapped>(a);
    });
    EXPECT_EQ(navSession.get().mode(), tapped ? ProjectMode::grid : ProjectMode::single);
    const auto names = project.undoNames();
    ASSERT_EQ(names.size(), before + c.steps.size());
    // The lists run in opposite directions, newest first in names and newest last in steps. With
    // two steps, names[1] would be compared with steps[0].
    for (std::size_t i = 0; i < c.steps.size(); ++i) EXPECT_EQ(names[c.steps.size() - 1 - i], c.steps[i]);
  }
}

TEST_F(RatingsTest, TheToggleOnAStarFilterLeavesTheModeAlone) {
  project.store(R"(ratingFilter = '{"exactly":{"_0":4}}')");
  auto store = makeStore(ProjectMode::develop);
  // The stored exactly 4 makes exactly the starting operator, so one toggle leads to atLeast.
  store->send(RatingsF::ratingOperatorButtonTapped{});
  store->finish();
  EXPECT_EQ(store->state().lastRatingOperator, RatingOperator::atLeast);
  EXPECT_EQ(navSession.get().mode(), ProjectMode::develop);
}

struct ShownCase {
  const char* name;
  std::optional<S> item;
  std::optional<RatingFilter> stored;
  // The remembered operator, which shows only if neither the sidebar item nor the stored filter
  // settles the matter.
  RatingOperator last;
  RatingFilter shown;
  RatingOperator shownOperator;
  bool fixed;
  bool noStarDisabled;
};

TEST(RatingsState, ASidebarItemThatFixesTheRatingShowsItsOwn) {
  // Rejected and a star item override the stored filter and show exactly, whatever is remembered.
  // Starred fixes nothing: the stored filter still shows, and only the "no stars" button is off.
  // With "unstarred" stored there is no operator in the filter, so the remembered one appears.
  const std::vector<ShownCase> cases = {
      {"nothing stored", std::nullopt, std::nullopt, RatingOperator::atLeast, RatingFilter::all(),
       RatingOperator::atLeast, false, false},
      {"stored atLeast", S::allPhotos(), RatingFilter::atLeast(Rating::two), RatingOperator::exactly,
       RatingFilter::atLeast(Rating::two), RatingOperator::atLeast, false, false},
      {"unstarred shows the remembered operator", std::nullopt, RatingFilter::unstarred(), RatingOperator::exactly,
       RatingFilter::unstarred(), RatingOperator::exactly, false, false},
      {"Rejected: all, equal, every button off", S{S::Rejected{}}, RatingFilter::atLeast(Rating::two),
       RatingOperator::atLeast, RatingFilter::all(), RatingOperator::exactly, true, true},
      {"rating three: exactly three", S::rating(Rating::three), RatingFilter::unstarred(), RatingOperator::atLeast,
       RatingFilter::exactly(Rating::three), RatingOperator::exactly, true, true},
      {"Starred: only no stars off", S{S::Starred{}}, RatingFilter::atLeast(Rating::one), RatingOperator::exactly,
       RatingFilter::atLeast(Rating::one), RatingOperator::atLeast, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NavConfig config;
    config.sidebarItemId = c.item;
    config.ratingFilter = c.stored;
    RatingsF::State state{Shared<NavSession>(NavSession()), SharedFetch<NavConfig>(config)};
    // Set after construction, because the state derives its first value from the stored filter. In
    // the second case this puts exactly in memory while the stored atLeast must still be the one
    // shown.
    state.lastRatingOperator = c.last;
    EXPECT_EQ(state.ratingFilter(), c.shown);
    EXPECT_EQ(state.ratingOperator(), c.shownOperator);
    EXPECT_EQ(state.isRatingFixed(), c.fixed);
    EXPECT_EQ(state.isNoStarDisabled(), c.noStarDisabled);
  }
}

TEST_F(RatingsTest, AFailingWriteKeepsTheFilterAndTheSwitchToTheGrid) {
  project.store(R"(ratingFilter = '{"exactly":{"_0":3}}')");
  // The trigger aborts any update that sets ratingFilter, so it has to be created after the
  // starting value is stored.
  project.sql("CREATE TRIGGER refuse BEFORE UPDATE OF ratingFilter ON projects BEGIN SELECT RAISE(ABORT, 'refused'); END");
  auto store = makeStore(ProjectMode::single);
  const auto before = project.undoNames();
  {
    // The failure is reported as an issue and not returned by send, so this object must be alive
    // until the report has arrived.
    ExpectedIssues issues("refused");
    store->send(RatingsF::ratingButtonTapped{Rating::one});
    store->finish();
    // Finishing the store does not cover writes still queued in the database; waiting for them
    // keeps a late report inside this scope and in the count.
    project.waitForWrites();
    EXPECT_EQ(issues.matched(), 1);
  }
  EXPECT_EQ(project.column("ratingFilter"), R"({"exactly":{"_0":3}})");
  // The mode lives in the session and not in the project row, so the refused write does not take
  // the switch back.
  EXPECT_EQ(navSession.get().mode(), ProjectMode::grid);
  // A write that failed must not leave a step behind, since there would be nothing for it to undo.
  EXPECT_EQ(project.undoNames(), before);
}

}  // namespace
}  // namespace pelora

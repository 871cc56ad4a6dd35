/*
 * Sends the photo grid's actions to a TestStore over a prepared project database and checks what
 * they leave there: selection, primary photo, ratings, primary images and the names of the undo
 * steps. Selection cases are table rows that run() plays one after another on a single database,
 * with a new store for each. The column and mode tests look at the shared settings instead, which
 * the fixture and the store's state hold in common. Row layout and vertical moves are tested as
 * plain functions, and the last test follows the long-running task that loads cell data for the
 * visible photos.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStoreTesting/TestStore.h"
#include "GridFixture.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "SQLiteUndo/UndoEngine.h"
#include "PhotoGridFeature/PhotoGridFeature.h"

namespace pelora {
namespace {

using F = PhotoGridFeature;
using C = F::CollectionAction;
using Ids = std::vector<std::int64_t>;

// These helpers wrap an action in the layers the feature expects, so the tables can name just the
// innermost one.
F::Action click(std::int64_t id, SelectionModifier modifier) { return F::collection{C{C::itemClicked{id, modifier}}}; }
F::Action arrow(ArrowDirection direction, bool extending = false) {
  return F::collection{C{C::arrowKeyPressed{direction, extending}}};
}
// One overload for each cell action used here; a cell action sits inside a collection action,
// which sits inside the feature's action.
F::Action cell(F::CellAction::cellDidDoubleClick action) { return F::collection{C{C::cell{F::CellAction{action}}}}; }
F::Action cell(F::CellAction::ratingButtonTapped action) { return F::collection{C{C::cell{F::CellAction{action}}}}; }
F::Action cell(F::CellAction::sourceFileSelected action) { return F::collection{C{C::cell{F::CellAction{action}}}}; }
F::Action collection(C action) { return F::collection{std::move(action)}; }

// One row for run(): the selection to start from, the action to send and what the database must
// hold afterwards. An empty list of steps means that the action must not record any undo step.
struct SelectionCase {
  const char* name;
  Ids selected;
  std::optional<std::int64_t> primary;
  F::Action action;
  Ids expectedSelected;  // selection order
  std::optional<std::int64_t> expectedPrimary;
  std::vector<std::string> steps;  // undo steps recorded, oldest first
};

// Eight photos (ids 1 to 8) in one ungrouped working set at four columns:
// rows 1–4 and 5–8.
class PhotoGridFeatureTest : public ::testing::Test {
 protected:
  // The tests write photo ids as plain numbers, which holds only if the inserts really yield 1 to
  // 8. It is an EXPECT because GoogleTest's fatal assertions cannot be used in a constructor.
  PhotoGridFeatureTest() { EXPECT_EQ(project.photos(8), (Ids{1, 2, 3, 4, 5, 6, 7, 8})); }

  // A store over the grid with its working set and selection read now. The
  // steps are checked against the database: the fields follow it by
  // themselves, so the store does not check them.
  std::unique_ptr<TestStore<F>> makeStore(const Ids& selected, std::optional<std::int64_t> primary,
                                          bool grouped = false) {
    // Replaces the working set and selection a former store left behind; ratings and undo steps in
    // the database stay.
    project.show({1, 2, 3, 4, 5, 6, 7, 8}, selected, primary, grouped);
    // State and store are both created under the fixture's dependencies, so their queries and
    // writes go to its database and undo stack.
    auto store = project.run([&] {
      F::State state(1, canvasColor, columns, gridMode);
      // Loaded before the store takes the state over, so the first action already finds the photos
      // and the selection.
      state.workingSetItems.load(WorkingSetItems{});
      state.workingSetSelection.load(WorkingSetSelection{});
      return std::make_unique<TestStore<F>>(std::move(state));
    });
    store->setExhaustivity(Exhaustivity::off);
    return store;
  }

  // Each case on a fresh store over the same database: the selection
  // written and the undo steps it recorded.
  void run(const std::vector<SelectionCase>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      auto store = makeStore(c.selected, c.primary);
      // The undo stack keeps growing from case to case, so only the steps added after this point
      // are compared.
      const auto before = project.undoNames();
      store->send(c.action);
      // Waits for the effects the action started; the database is read only after their writes.
      store->finish();
      const auto after = project.workingSet();
      EXPECT_EQ(after.selectedIds, c.expectedSelected);
      EXPECT_EQ(after.primaryId, c.expectedPrimary);
      const auto names = project.undoNames();
      // Fatal, because the loop below indexes by this count. A mismatch leaves run() at once, and
      // the remaining cases are not tried.
      ASSERT_EQ(names.size(), before.size() + c.steps.size());
      // The stack lists the newest step first and the table the oldest, so the index runs
      // backwards: with two steps, steps[0] is compared with names[1].
      for (std::size_t i = 0; i < c.steps.size(); ++i) EXPECT_EQ(names[c.steps.size() - 1 - i], c.steps[i]);
    }
  }

  // Must stay the first member: the shared settings below are initialised through project.run, and
  // members are constructed in the order of their declaration.
  testing::GridFixture project;
  Shared<CanvasColor> canvasColor = project.run([] { return Shared<CanvasColor>(CanvasColor::middleGray); });
  Shared<PhotoGridColumns> columns = project.run([] { return Shared<PhotoGridColumns>(PhotoGridColumns()); });
  Shared<PhotoGridMode> gridMode = project.run([] { return Shared<PhotoGridMode>(PhotoGridMode::extended); });
};


TEST_F(PhotoGridFeatureTest, ClicksDoubleClicksAndSelectAllWriteNamedSteps) {
  using enum SelectionModifier;
  // Expected ids stand in the order they were selected. Extending from 6 up to 2 keeps 6 in front
  // and appends 2, 3, 4, 5 in working-set order, with 6 still primary. Toggling and extending
  // leave an existing primary where it is unless that photo itself is toggled off.
  const std::vector<SelectionCase> cases = {
      {"a plain click inside a multiple selection moves only the primary", {2, 4, 6}, 2, click(6, select),
       {2, 4, 6}, 6, {"Select"}},
      {"a plain click elsewhere selects that photo alone", {2, 4}, 2, click(7, select), {7}, 7, {"Select"}},
      // The browsing model keeps a primary while anything is selected: it
      // passes to the selected photo first in the working set.
      {"toggling the primary off", {6, 2, 4}, 6, click(6, toggle), {2, 4}, 2, {"Select"}},
      {"toggling the only photo off leaves nothing selected", {3}, 3, click(3, toggle), {}, std::nullopt,
       {"Select"}},
      {"toggling adds without moving the primary", {2}, 2, click(5, toggle), {2, 5}, 2, {"Select"}},
      {"extending above the primary adds up to the one before it", {6}, 6, click(2, extend), {6, 2, 3, 4, 5}, 6,
       {"Select"}},
      {"extending below the primary adds from the one after it", {3}, 3, click(5, extend), {3, 4, 5}, 3,
       {"Select"}},
      {"a double click moves the primary", {2, 4}, 2, cell(F::CellAction::cellDidDoubleClick{4}), {2, 4}, 4,
       {"Select"}},
      {"a double click on the primary writes nothing", {2, 4}, 2, cell(F::CellAction::cellDidDoubleClick{2}),
       {2, 4}, 2, {}},
      {"Select All keeps the primary", {3}, 3, collection(C{C::selectAllItems{}}), {1, 2, 3, 4, 5, 6, 7, 8}, 3,
       {"Select All"}},
      {"Deselect All", {2, 3}, 2, collection(C{C::deselectAll{}}), {}, std::nullopt, {"Deselect All"}},
      {"Copy is for the parent", {2}, 2, collection(C{C::copyCommand{}}), {2}, 2, {}},
      {"so are drops", {2}, 2,
       collection(C{C::dropDestination{F::DropDestination{F::DropDestination::urls{URLsDropAction::isTargeted(true)}}}}),
       {2}, 2, {}},
  };
  run(cases);
}

TEST_F(PhotoGridFeatureTest, ArrowKeysMoveJumpAndExtendAlongRowsAndTheWorkingSet) {
  using enum ArrowDirection;
  // Vertical moves go by rows, so from photo 2 down is 2 + 4 = 6. Horizontal ones follow the
  // working set and pass the end of a row, as from 4 to 5. A plain vertical move adds to a
  // selection of two but replaces a single one. Without a primary only plain left and right have
  // somewhere to start, at the last and the first photo.
  const std::vector<SelectionCase> cases = {
      {"with two selected, down adds the photo below and moves the primary", {2, 3}, 2, arrow(down), {2, 3, 6}, 6,
       {"Select"}},
      {"with one selected, down replaces it", {2}, 2, arrow(down), {6}, 6, {"Select"}},
      {"up from the first row does nothing", {2}, 2, arrow(up), {2}, 2, {}},
      {"right selects the next photo", {2}, 2, arrow(right), {3}, 3, {"Select"}},
      {"extending right adds the next photo as primary", {3}, 3, arrow(right, true), {3, 4}, 4,
       {"Extend Selection"}},
      {"extending crosses the end of a row", {4}, 4, arrow(right, true), {4, 5}, 5, {"Extend Selection"}},
      {"extending down", {2}, 2, arrow(down, true), {2, 6}, 6, {"Extend Selection"}},
      {"extending right on the last photo does nothing", {8}, 8, arrow(right, true), {8}, 8, {}},
      {"extending left on the first photo does nothing", {1}, 1, arrow(left, true), {1}, 1, {}},
      {"without a primary, up does nothing", {}, std::nullopt, arrow(up), {}, std::nullopt, {}},
      {"without a primary, extending does nothing", {}, std::nullopt, arrow(right, true), {}, std::nullopt, {}},
      {"without a primary, left selects the last photo", {}, std::nullopt, arrow(left), {8}, 8, {"Select"}},
      {"without a primary, right selects the first photo", {}, std::nullopt, arrow(right), {1}, 1, {"Select"}},
  };
  run(cases);
}

TEST_F(PhotoGridFeatureTest, EachArrowPressWritesAtOnceAndTheLastOneWins) {
  auto store = makeStore({1}, 1);
  // No time passes between the presses: nothing waits for a quiet period.
  for (int press = 0; press < 3; ++press) store->send(arrow(ArrowDirection::right));
  // Read without finish() or a clock advance, so the writes must be done when send returns. Photo
  // 4 also shows that each press starts from the selection the one before it wrote: 1, 2, 3, 4.
  EXPECT_EQ(project.workingSet().selectedIds, (Ids{4}));
  EXPECT_EQ(project.undoNames(), (std::vector<std::string>{"Select", "Select", "Select"}));
}

// The first press's write is held back before it reaches the database (its
// undo step opens only when the test clock moves), so the second press comes
// while it is still pending: the pending write must then never run.
TEST_F(PhotoGridFeatureTest, AnArrowPressCancelsAnEarlierWriteThatHasNotRunYet) {
  const UndoEngine engine = project.values.get<UndoEngine>();
  UndoEngine heldOnce = engine;
  // The flag sits behind a shared pointer because an atomic cannot be copied while the engine and
  // its functions can; all copies thus agree on which call was the first.
  heldOnce.beginBarrier = [begin = engine.beginBarrier,
                           held = std::make_shared<std::atomic<bool>>(false)](const std::string& name) {
    // exchange returns the former value: false on the first call, which then sleeps, and true on
    // later ones, which go straight through. The clock is looked up at the time of the call, so
    // inside the store it is the test clock.
    if (!held->exchange(true)) dependency<ContinuousClockKey>()->sleep(std::chrono::seconds(1));
    return begin(name);
  };
  // Has to come before makeStore, which builds the store from these values.
  project.values.set<UndoEngine>(heldOnce);
  auto store = makeStore({2}, 2);
  store->send(arrow(ArrowDirection::down));   // a jump to 6, held back
  store->send(arrow(ArrowDirection::right));  // a move on from the selection it finds
  // Moves the clock to the end of the first write's sleep. Had that write not been cancelled, it
  // would go on now and select 6 after the second press selected 3.
  store->advance(std::chrono::seconds(1));
  store->finish();
  // Right from 2 gives 3, so the second press did not see the jump to 6. The single undo step
  // belongs to it.
  EXPECT_EQ(project.workingSet().selectedIds, (Ids{3}));
  EXPECT_EQ(project.undoNames(), (std::vector<std::string>{"Select"}));
}

TEST(PhotoGridRowsTest, RowsFollowGroupsAndVerticalMovesKeepTheColumn) {
  WorkingSetItems::Value items;
  items.allIds = {1, 2, 3, 4, 5, 6, 7, 8};
  items.groupedIds = {{WorkingSetContext::GroupKey{XMPRating::five}, {1, 2, 3, 4, 5}},
                      {WorkingSetContext::GroupKey{XMPRating::three}, {6, 7, 8}}};
  // A group always begins a new row: five photos at four columns fill one row and leave 5 alone in
  // the next, and 6 does not move up beside it.
  const auto rows = gridRows(items, 4);
  EXPECT_EQ(rows, (std::vector<Ids>{{1, 2, 3, 4}, {5}, {6, 7, 8}}));

  struct Case {
    std::int64_t from;
    ArrowDirection direction;
    std::optional<std::int64_t> to;
  };
  using enum ArrowDirection;
  // A vertical move keeps the column and falls back to the last photo of a shorter row. Photo 8 is
  // third in its row, and the row above holds only 5, so up gives 5. There is no result beyond the
  // first or last row, nor for an id such as 42 that is in no row.
  for (const auto& c : std::initializer_list<Case>{{2, down, 5},
                                                   {5, down, 6},
                                                   {5, up, 1},
                                                   {4, down, 5},  // a shorter row: its last photo
                                                   {8, up, 5},
                                                   {3, up, std::nullopt},
                                                   {7, down, std::nullopt},
                                                   {42, down, std::nullopt}}) {
    EXPECT_EQ(verticalNeighbour(rows, c.from, c.direction), c.to) << c.from;
  }
  // A column count of 0 is treated as 1, which gives one row for each photo.
  EXPECT_EQ(gridRows(items, 0), (std::vector<Ids>{{1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}}));
}

TEST_F(PhotoGridFeatureTest, ColumnButtonsStayWithinTheColumnRange) {
  struct Case {
    std::int64_t count;
    std::optional<std::int64_t> maximum;
    bool minus;
    std::int64_t expected;
  };
  // Minus shows more columns and plus fewer. Minus takes the count plus one, capped at the
  // maximum, or at 12 without one: 8 with a maximum of 6 gives 6. Plus takes the count minus one,
  // but at least 2, and is not held to the maximum: 8 with a maximum of 6 gives 7.
  for (const auto& c : std::initializer_list<Case>{{12, std::nullopt, true, 12},
                                                   {2, std::nullopt, false, 2},
                                                   {4, std::nullopt, true, 5},
                                                   {8, 6, true, 6},
                                                   {8, 6, false, 7},
                                                   {4, 2, true, 2},
                                                   {1, std::nullopt, false, 2}}) {
    SCOPED_TRACE(::testing::Message() << c.count << (c.minus ? " minus" : " plus"));
    // Set before the store is made, whose state shares this value; the button's effect is read
    // back through the same member.
    columns.set(PhotoGridColumns(c.count, c.maximum));
    auto store = makeStore({}, std::nullopt);
    const F::Action action = c.minus ? F::Action{F::columnsMinusButtonTapped{}} : F::Action{F::columnsPlusButtonTapped{}};
    if (c.expected == c.count) {
      store->send(action);
    } else {
      store->send(action, [&](F::State& s) { s.gridColumns.set(PhotoGridColumns(c.expected, c.maximum)); });
    }
    EXPECT_EQ(columns.get().count(), c.expected);
  }
}

TEST_F(PhotoGridFeatureTest, TheModeToggleFlipsAndFlipsBack) {
  auto store = makeStore({}, std::nullopt);
  // The fixture starts in the extended mode, so the first press leads to the regular one.
  store->send(F::toggleModeButtonTapped{}, [](F::State& s) { s.gridMode.set(PhotoGridMode::regular); });
  store->send(F::toggleModeButtonTapped{}, [](F::State& s) { s.gridMode.set(PhotoGridMode::extended); });
  EXPECT_EQ(gridMode.get(), PhotoGridMode::extended);
}

TEST_F(PhotoGridFeatureTest, RatingACellIsOneStepAndMovesOnOnlyInAGroupedGrid) {
  auto rating = [&](std::int64_t id) { return project.ids("SELECT rating FROM projectItems WHERE id = " + std::to_string(id)); };
  {
    auto store = makeStore({2}, 2);
    store->send(cell(F::CellAction::ratingButtonTapped{2, Rating::three}));
    EXPECT_EQ(rating(2), (Ids{3}));
    EXPECT_EQ(project.workingSet().selectedIds, (Ids{2}));
    // A tap without a rating removes the stars, which is stored as 0 and not as a null.
    store->send(cell(F::CellAction::ratingButtonTapped{2, std::nullopt}));
    EXPECT_EQ(rating(2), (Ids{0}));
    EXPECT_EQ(project.undoNames(), (std::vector<std::string>{"Set No Stars", "Set \u2605\u2605\u2605"}));
  }
  // The same photo again, now in a grouped working set. Rating it moves both selection and primary
  // on to 3, the next photo, where the ungrouped grid above left them alone.
  auto store = makeStore({2}, 2, /*grouped=*/true);
  store->send(cell(F::CellAction::ratingButtonTapped{2, Rating::five}));
  EXPECT_EQ(rating(2), (Ids{5}));
  EXPECT_EQ(project.workingSet().selectedIds, (Ids{3}));
  EXPECT_EQ(project.workingSet().primaryId, 3);
}

TEST_F(PhotoGridFeatureTest, ASourceFileChoiceUsesTheLoadedCellData) {
  const auto raw = project.file("c.dng");
  const auto jpeg = project.file("c.jpg");
  // The RAW file comes first and so becomes the primary image. This photo is not in the working
  // set that makeStore shows; the choice depends on its cell data alone.
  const auto photo = project.photo({raw, jpeg}, 0, {"raw", "sooc"});
  const auto jpegImage = project.ids("SELECT id FROM projectImages WHERE importItemId = " + std::to_string(jpeg));
  auto primaryImage = [&] { return project.ids("SELECT primaryImageId FROM projectItems WHERE id = " + std::to_string(photo)); };
  const auto rawImage = primaryImage();

  auto store = makeStore({}, std::nullopt);
  // Not loaded: an empty list of images, so nothing to write.
  store->send(cell(F::CellAction::sourceFileSelected{photo, SourceFileSelection{SourceFileSelection::image{jpegImage[0]}}}));
  EXPECT_EQ(primaryImage(), rawImage);
  EXPECT_TRUE(project.undoNames().empty());

  // Loads the cell data by hand, as no task is running in this test. The same action as before now
  // finds the JPEG among the photo's images.
  project.run([&] { store->state().itemsData.load(CollectionItemsDataRequest{{photo}}); });
  store->send(cell(F::CellAction::sourceFileSelected{photo, SourceFileSelection{SourceFileSelection::image{jpegImage[0]}}}));
  EXPECT_EQ(primaryImage(), jpegImage);
  EXPECT_EQ(project.undoNames(), (std::vector<std::string>{"Set Source File to c.jpg"}));
}

TEST_F(PhotoGridFeatureTest, TheTaskLoadsEachNewVisibleSetOnceAndGoesOnAfterAFailure) {
  LogCapture log;
  // The feature logs one message for each load that succeeds, so the number of messages stands for
  // the number of loads.
  auto loads = [&] { return log.messages("PhotoEditor", "PhotoGridFeature").size(); };
  auto store = makeStore({}, std::nullopt);
  // These copies share their values with the store's state: setting the visible ids here reaches
  // the running task, and what it loads can be read from the other.
  const auto visible = store->state().visibleItemIds;
  const auto data = store->state().itemsData;
  store->send(F::task{});
  EXPECT_EQ(loads(), 1u);  // the empty set it starts with

  visible.set({1, 2});
  store->skipReceivedActions();
  EXPECT_EQ(loads(), 2u);
  EXPECT_EQ(data.get().items.size(), 2u);
  EXPECT_TRUE(log.messages("PhotoEditor", "PhotoGridFeature").back().starts_with("Collection data request "));
  // The message is compared at both ends only, because the time it reports in between varies.
  EXPECT_TRUE(log.messages("PhotoEditor", "PhotoGridFeature").back().ends_with("s for 2 items"));

  // The same photos in another order are no new visible set, so nothing is loaded.
  visible.set({2, 1});
  store->skipReceivedActions();
  EXPECT_EQ(loads(), 2u);

  {
    ExpectedIssues failure("it keeps its last value");
    // Import item 3 is the file of photo 3, since photos() adds one file for each photo in turn.
    // Its status is now a text that cannot be read, which makes the whole request fail.
    project.sql("UPDATE importItems SET status = 'unheard-of' WHERE id = 3");
    visible.set({1, 2, 3});
    store->skipReceivedActions();
    EXPECT_EQ(failure.matched(), 1);
  }
  // Still the two entries loaded for photos 1 and 2, not a partial result for three.
  EXPECT_EQ(data.get().items.size(), 2u);

  visible.set({1, 4});
  store->skipReceivedActions();
  EXPECT_EQ(data.get().items.size(), 2u);
  // The size is 2 both before and after this load, so the presence of photo 4 is what proves that
  // the task went on after the failure.
  EXPECT_TRUE(data.get().items.at(4).metadataItem);
  // The task keeps watching the visible ids and does not end by itself, so the test drops it here
  // instead of waiting with finish().
  store->skipInFlightEffects();
}

}  // namespace
}  // namespace pelora

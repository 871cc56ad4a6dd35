/*
 * Drives a real CollectionViewController and its view over a store whose reducer records each
 * action and changes no state. Most tests build the grid through the fixture, hand items and a
 * selection straight to the controller, then scroll, click, type or drag, and read back geometry,
 * store state or the recorded actions. Recorded actions are taken through the fixture's `sent()`,
 * which runs the main queue first, and throttled work moves on when a test advances the scheduler.
 * Building a grid again replaces the store, host, controller and view, so pointers taken from the
 * earlier one must not be kept. A derived fixture adds a seeded database for the drag tests, and a
 * few tests work on snapshots, models and headers directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <numeric>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QUrl>

#include "Clocks/Scheduler.h"
#include "Concurrency/TaskLocal.h"
#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreQt/ViewTask.h"
#include "PhotoGridFeatureViews/Internal/CollectionViewController.h"
#include "PhotoGridFeatureViews/Internal/PhotoGridSectionHeaderView.h"
#include "PhotoGridFeatureViews/PhotoGridView.h"
#include "ProjectDragAndDrop/ProjectDragAndDrop.h"
#include "ProjectModel/Samples/SampleProjects.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;
using Collection = PhotoGridFeature::CollectionAction;

// A grid feature that only records what it is sent.
struct RecordingGrid {
  using State = PhotoGridFeature::State;
  using Action = PhotoGridFeature::Action;
  // Held through a shared pointer because the store gets its own copy of this reducer. The copy
  // and the fixture's `grid` then append to and read from the same vector, and the const `reduce`
  // can still push into it.
  std::shared_ptr<std::vector<Action>> sent = std::make_shared<std::vector<Action>>();
  Effect<Action> reduce(State&, const Action& action) const {
    sent->push_back(action);
    return Effect<Action>::none();
  }
};

PhotoGridFeature::Action collection(Collection::arrowKeyPressed a) { return PhotoGridFeature::collection{{a}}; }
PhotoGridFeature::Action collection(Collection::itemClicked a) { return PhotoGridFeature::collection{{a}}; }
PhotoGridFeature::Action collection(Collection::deselectAll a) { return PhotoGridFeature::collection{{a}}; }
PhotoGridFeature::Action collection(Collection::selectAllItems a) { return PhotoGridFeature::collection{{a}}; }
PhotoGridFeature::Action collection(Collection::copyCommand a) { return PhotoGridFeature::collection{{a}}; }
// Wraps the drop action in the same nesting of collection, destination and URLs that the view
// sends, so that expected lists can be compared with recorded ones by equality.
PhotoGridFeature::Action drop(URLsDropAction a) {
  return PhotoGridFeature::collection{
      {Collection::dropDestination{PhotoGridFeature::DropDestination{PhotoGridFeature::DropDestination::urls{a}}}}};
}

// Both ends are included: range(8, 11) gives 8, 9, 10, 11. `last` must not be below `first - 1`,
// since the size would turn negative and become a huge unsigned number in the cast.
std::vector<std::int64_t> range(std::int64_t first, std::int64_t last) {
  std::vector<std::int64_t> ids(static_cast<std::size_t>(last - first + 1));
  std::iota(ids.begin(), ids.end(), first);
  return ids;
}

// Groups of (rating or none, ids); `inverted` stands for another sort order.
WorkingSetItems::Value items(std::vector<std::pair<std::optional<XMPRating>, std::vector<std::int64_t>>> groups,
                             bool inverted = false) {
  WorkingSetItems::Value value;
  for (auto& [rating, ids] : groups) {
    WorkingSetItems::Group group;
    // A group without a rating leaves its key unset, which a snapshot turns into the single
    // section instead of a rating section.
    if (rating) group.key = WorkingSetContext::GroupKey{*rating};
    group.ids = ids;
    // The flat list is the groups joined in order, so `allIds` and `groupedIds` agree. This copy
    // uses `ids`, which stays intact because the group got a copy of it, not the vector itself.
    value.allIds.insert(value.allIds.end(), ids.begin(), ids.end());
    value.groupedIds.push_back(std::move(group));
  }
  // Changes the context without touching the ids. The controller tests lean on this: the same
  // context makes new items an incremental change, while a different one makes them a reset.
  value.context.sortInvert = inverted;
  return value;
}

class PhotoGridCollectionTests : public ::testing::Test {
 protected:
  // Qt needs an application object before any widget exists. The base constructor runs ahead of
  // derived fixtures and test bodies, so this is early enough for all of them.
  PhotoGridCollectionTests() { testing::application(); }

  std::shared_ptr<TestScheduler> mainQueue() const {
    return std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>());
  }

  // A controller over a recording store, its view 900 × 600 on screen.
  void makeGrid(PhotoGridFeature::State state = PhotoGridFeature::State(), QSize size = {900, 600}) {
    // Stores the dependencies in force at this moment, replacing whatever the caller's state
    // carried. In the drag tests that includes the seeded database, which is why a drag can find
    // it later even when other dependencies are current.
    state.dependencies = DependenciesBox{DependencyValues::current()};
    store = std::make_unique<Store<RecordingGrid>>(state, grid);
    controller = new CollectionViewController(store->view());
    host.reset(controller->view());
    host->resize(size);
    host->show();
    // Lets the pending show, resize and layout events through, so that the view has its real size
    // before a test shows items or reads frames.
    QCoreApplication::processEvents();
    view = controller->collectionView();
  }
  // Items go first so that the selection arrives when its ids are already in the snapshot. Leaving
  // the selection out does not keep the earlier one: an empty selection is delivered.
  void show(const WorkingSetItems::Value& value, WorkingSetSelectionValue selection = {}) {
    controller->receiveItems(value);
    controller->receiveSelection(selection);
  }
  // Runs queued work before copying the list, then empties it, so each call returns what was
  // recorded since the previous call. Calling it between two gestures keeps their actions apart.
  std::vector<PhotoGridFeature::Action> sent() {
    mainQueue()->run();
    auto result = *grid.sent;
    grid.sent->clear();
    return result;
  }
  QPoint centre(std::int64_t id) const {
    // Frames are in content coordinates and mouse events in viewport coordinates, so the scroll
    // offset is taken off y: a centre at 700 with the top at 500 is clicked at 200. The id must be
    // in the snapshot, because the optional frame is dereferenced unchecked.
    const Rect r = *view->frame(id);
    return QPoint(int(r.midX()), int(r.midY() - view->visibleTop()));
  }

  RecordingGrid grid;
  std::unique_ptr<Store<RecordingGrid>> store;
  std::unique_ptr<QWidget> host;
  CollectionViewController* controller = nullptr;
  CustomCollectionView* view = nullptr;
};

// --- Snapshot and models

TEST_F(PhotoGridCollectionTests, ASnapshotHoldsOneSectionPerGroupAndFindsEveryId) {
  const auto snapshot =
      CollectionSnapshot::make(items({{XMPRating::five, {4, 2}}, {XMPRating::rejected, {9}}, {std::nullopt, {7}}}));
  ASSERT_EQ(snapshot.sectionCount(), 3);
  EXPECT_EQ(snapshot.sections()[0], CollectionSection::ratingGroup(XMPRating::five));
  EXPECT_EQ(snapshot.sections()[2], CollectionSection::single());
  // Indexes count from zero as section, then item: id 2 is the second entry of the first group,
  // hence {0, 1}. Asking for {1, 1} goes one past the end of the group that holds only 9 and gives
  // nothing.
  EXPECT_EQ(snapshot.indexOf(2), (GridIndex{0, 1}));
  EXPECT_EQ(snapshot.id({1, 0}), 9);
  EXPECT_EQ(snapshot.id({1, 1}), std::nullopt);
  EXPECT_EQ(snapshot.indexOf(5), std::nullopt);
  EXPECT_EQ(snapshot.itemCount(), 4);
  // The order within a group is part of equality: {4, 2} and {2, 4} hold the same ids but make
  // different snapshots.
  EXPECT_NE(snapshot, CollectionSnapshot::make(items({{XMPRating::five, {2, 4}}, {XMPRating::rejected, {9}},
                                                      {std::nullopt, {7}}})));
}

TEST_F(PhotoGridCollectionTests, ASnapshotGrownSectionBySectionFindsEachOfAHundredThousandIds) {
  // Sections appended one by one make the table grow several times; ids far
  // apart and an empty section in the middle must not confuse positions.
  CollectionSnapshot snapshot;
  const std::vector<std::int64_t> sizes = {1, 999, 0, 30000, 69000};
  std::int64_t next = 0;
  for (const std::int64_t size : sizes) {
    std::vector<std::int64_t> ids;
    // The multiplier shares no factor with the modulus, so the ids stay distinct for all 100,000
    // values of `next`. They start at -500000, -492081 and so on, and wrap at `next` = 127 to
    // -494290. All lie between -500000 and 500002, which is why 600000 and -600000 below must be
    // missing.
    for (std::int64_t i = 0; i < size; ++i) ids.push_back((next++) * 7919 % 1000003 - 500000);
    snapshot.appendSection(CollectionSection::single(), std::move(ids));
  }
  ASSERT_EQ(snapshot.itemCount(), 100000);
  for (std::int64_t section = 0; section < snapshot.sectionCount(); ++section) {
    const auto& ids = snapshot.ids(section);
    for (std::size_t item = 0; item < ids.size(); ++item)
      ASSERT_EQ(snapshot.indexOf(ids[item]), (GridIndex{section, static_cast<std::int64_t>(item)})) << ids[item];
  }
  EXPECT_EQ(snapshot.indexOf(600000), std::nullopt);
  EXPECT_FALSE(snapshot.contains(-600000));
  EXPECT_FALSE(CollectionSnapshot().contains(0));
  // A repeated id keeps its first place and counts once.
  snapshot.appendSection(CollectionSection::single(), {snapshot.ids(0).front(), 2000000});
  EXPECT_EQ(snapshot.indexOf(snapshot.ids(0).front()), (GridIndex{0, 0}));
  // The repeated id still takes up slot 0 of the new section, so 2000000 is found at item 1, not
  // 0. Only the new id raises the count, from 100,000 to 100,001.
  EXPECT_EQ(snapshot.indexOf(2000000), (GridIndex{5, 1}));
  EXPECT_EQ(snapshot.itemCount(), 100001);
}

TEST_F(PhotoGridCollectionTests, ASnapshotOfADenseRangeOfIdsFindsEachAndStillDoesOnceAFarIdJoins) {
  // Ids -10 to 100,000 in reverse, cut into three groups; the second group
  // repeats the first group's first id.
  std::vector<std::int64_t> all;
  for (std::int64_t id = 100000; id >= -10; --id) all.push_back(id);
  // The cut gives 100000 down to 60001, then 60000 down to 30001 plus the repeated 100000, then
  // 30000 down to -10. That is 40,000 + 30,000 + 30,011 = 100,011 different ids, the count
  // expected below.
  std::vector<std::int64_t> first(all.begin(), all.begin() + 40000);
  std::vector<std::int64_t> second(all.begin() + 40000, all.begin() + 70000);
  second.push_back(100000);
  std::vector<std::int64_t> third(all.begin() + 70000, all.end());
  CollectionSnapshot snapshot =
      CollectionSnapshot::make(items({{XMPRating::five, first}, {XMPRating::three, second}, {std::nullopt, third}}));
  // Captures the snapshot by reference, so the second call checks the same object after it has
  // grown. The ids -11 and 100001 lie just outside the dense range, where an off-by-one in the
  // lookup would show.
  const auto expectEveryIdFound = [&](const char* when) {
    for (std::int64_t section = 0; section < 3; ++section) {
      const auto& ids = snapshot.ids(section);
      const std::size_t count = section == 1 ? ids.size() - 1 : ids.size();  // the repeated id is not its own
      for (std::size_t item = 0; item < count; ++item)
        ASSERT_EQ(snapshot.indexOf(ids[item]), (GridIndex{section, static_cast<std::int64_t>(item)}))
            << when << ": " << ids[item];
    }
    EXPECT_EQ(snapshot.indexOf(100000), (GridIndex{0, 0})) << when;
    EXPECT_EQ(snapshot.indexOf(-11), std::nullopt) << when;
    EXPECT_EQ(snapshot.indexOf(100001), std::nullopt) << when;
  };
  EXPECT_EQ(snapshot.itemCount(), 100011);
  expectEveryIdFound("made");
  snapshot.appendSection(CollectionSection::single(), {-7, std::int64_t{1} << 40, 5});
  expectEveryIdFound("after a far id");
  EXPECT_EQ(snapshot.indexOf(std::int64_t{1} << 40), (GridIndex{3, 1}));
  // The third group ends in -7, -8, -9, -10, so -7 is fourth from its end. The appended -7 and 5
  // are repeats and keep their first places; only the far id is new, which makes 100,012.
  EXPECT_EQ(snapshot.indexOf(-7), (GridIndex{2, static_cast<std::int64_t>(snapshot.ids(2).size()) - 4}));
  EXPECT_EQ(snapshot.itemCount(), 100012);
}

TEST_F(PhotoGridCollectionTests, ModelsAreOnePerIdAndTheLongestOutOfViewGoFirstNeverOneOnScreen) {
  makeGrid();
  // The limit is 3 models. After {1, 2} and {3} there are exactly three, and {4} would make a
  // fourth, so one has to go. Photo 1 is spared because `isOnScreen` says so, which leaves 2.
  CellModelManager manager(store->view(), std::make_shared<ResolvedGridLayout>(), 3);
  std::set<std::int64_t> onScreen = {1};
  manager.isOnScreen = [&](std::int64_t id) { return onScreen.contains(id); };
  const auto first = manager.model(1);
  EXPECT_EQ(manager.model(1), first);

  manager.ensureModels({1, 2});
  manager.ensureModels({3});
  manager.ensureModels({4});  // 2 left the band before 3: it goes
  EXPECT_TRUE(manager.hasModel(1));
  EXPECT_FALSE(manager.hasModel(2));
  EXPECT_TRUE(manager.hasModel(3) && manager.hasModel(4));
  EXPECT_EQ(manager.model(1), first);  // on screen, though out of the band longest

  // Removing an explicit id ignores the on-screen rule, and an id without a model, such as 42, has
  // no effect. Of 1, 3 and 4 two remain, and asking for 1 again makes a new model.
  manager.removeModels({1, 42});
  EXPECT_EQ(manager.count(), 2u);
  EXPECT_NE(manager.model(1), first);
}

// --- Applying snapshots

TEST_F(PhotoGridCollectionTests, APhotoChangingGroupSlidesAloneAboveTheRestAndTheOrderComesBackWhenCut) {
  makeGrid();
  show(items({{XMPRating::five, {1, 2, 3}}, {XMPRating::three, {4, 5}}}));
  ASSERT_TRUE(view->isOnScreen(2));
  // Photo 2 is rated three: the same list, an incremental change.
  show(items({{XMPRating::five, {1, 3}}, {XMPRating::three, {2, 4, 5}}}));
  // Photos 3, 4 and 5 also change index here, but they are not counted as moving: the photo that
  // changed group is the one item that slides, and it is raised so that it passes above the
  // others.
  EXPECT_EQ(view->raisedItems(), std::set<std::int64_t>{2});
  EXPECT_EQ(view->movingItems().size(), 1u);
  ASSERT_TRUE(view->moveAnimation());
  EXPECT_EQ(view->moveAnimation()->duration(), 250);
  EXPECT_EQ(view->moveAnimation()->easingCurve().type(), QEasingCurve::BezierSpline);
  // Stopping early must clean up just as finishing would. If the raised set or the moving set
  // outlived the animation, the stacking order would stay changed.
  view->moveAnimation()->stop();
  EXPECT_TRUE(view->raisedItems().empty());
  EXPECT_TRUE(view->movingItems().empty());

  // Under reduced motion nothing slides.
  controller->setReducedMotion(true);
  show(items({{XMPRating::five, {1, 3, 2}}, {XMPRating::three, {4, 5}}}));
  EXPECT_TRUE(view->raisedItems().empty());
}

TEST_F(PhotoGridCollectionTests, AResetKeepingThePrimaryOrChangingGroupingDoesNotAnimate) {
  struct Case {
    const char* name;
    WorkingSetItems::Value next;
    WorkingSetSelectionValue selection;
  };
  // Both cases pass `true` for `inverted`, which makes them resets, and both keep the same four
  // photos on screen. So the kept primary or the new grouping is what holds the animation back.
  // The last part of the test has neither and does slide.
  const Case cases[] = {
      {"keeps the primary", items({{std::nullopt, {3, 2, 1, 4}}}, true), WorkingSetSelectionValue({2}, 2)},
      {"grouping changes", items({{XMPRating::one, {4, 3}}, {XMPRating::two, {2, 1}}}, true), {}},
  };
  for (const Case& c : cases) {
    makeGrid();
    show(items({{std::nullopt, {1, 2, 3, 4}}}), c.selection);
    show(c.next, c.selection);
    EXPECT_TRUE(view->movingItems().empty()) << c.name;
    EXPECT_EQ(view->snapshot(), CollectionSnapshot::make(c.next)) << c.name;
  }
  // A reset sharing photos with the screen slides them.
  makeGrid();
  show(items({{std::nullopt, {1, 2, 3, 4}}}));
  show(items({{std::nullopt, {4, 3, 2, 1}}}, true));
  EXPECT_FALSE(view->movingItems().empty());
  // A reset moves its items together, so none is raised, unlike the photo above that changed group
  // alone.
  EXPECT_TRUE(view->raisedItems().empty());
}

TEST_F(PhotoGridCollectionTests, AnEqualSnapshotOnlyRestoresTheAnchor) {
  makeGrid();
  show(items({{std::nullopt, range(1, 400)}}));
  view->scrollTo(1000);
  const double top = view->visibleTop();
  // Compared as published, not worked out afresh: the scheduler is not advanced after the scroll,
  // so this set need not match the current offset. What matters is that the reset leaves it
  // unchanged.
  auto before = store->state().visibleItemIds.get();
  // Same groups under another context: a reset with nothing to change.
  auto same = items({{std::nullopt, range(1, 400)}}, true);
  controller->receiveItems(same);
  // The reset has no primary: no anchor, yet the equal snapshot keeps the place.
  EXPECT_EQ(view->visibleTop(), top);
  EXPECT_EQ(store->state().visibleItemIds.get(), before);
}

TEST_F(PhotoGridCollectionTests, ArrowsInsideALargeSelectionBringThePrimaryIntoView) {
  makeGrid();
  show(items({{std::nullopt, range(1, 400)}}), WorkingSetSelectionValue(range(1, 50), 1));
  EXPECT_TRUE(view->isOnScreen(1));
  // The primary moves to photo 50, several rows below; the selection stays.
  controller->receiveSelection(WorkingSetSelectionValue(range(1, 50), 50));
  EXPECT_TRUE(view->isOnScreen(50));
  const Rect r = *view->frame(50);
  // At four columns photo 50 is in the thirteenth row. The view reaches it from above, so its
  // bottom edge is the one that could be cut off.
  EXPECT_LE(r.maxY(), view->visibleTop() + view->viewportHeight());
}

// --- Anchors

TEST_F(PhotoGridCollectionTests, AGridAtItsEndStaysThereAndOneThatFitsNeverAnchorsAtTheBottom) {
  makeGrid();
  show(items({{std::nullopt, range(1, 200)}}));
  view->scrollTo(view->maxOffset());
  EXPECT_EQ(controller->viewportAnchor(), ScrollAnchor::bottom());
  show(items({{std::nullopt, range(1, 230)}}));
  // The list grows from 50 rows to 58 at four columns, so `maxOffset` grows as well. The view must
  // follow to the new end instead of keeping its old offset.
  EXPECT_NEAR(view->visibleTop(), view->maxOffset(), 1);

  makeGrid();
  show(items({{std::nullopt, {1, 2}}}));
  // When everything fits, the one possible offset is both the top and the bottom. The item anchor
  // shows that this does not count as being at the end; otherwise a list that grew later would
  // jump to its bottom.
  EXPECT_EQ(view->maxOffset(), view->minOffset());
  EXPECT_EQ(controller->viewportAnchor().kind, ScrollAnchor::Kind::item);
  show(items({}));
  EXPECT_EQ(controller->viewportAnchor(), ScrollAnchor::top());
}

TEST_F(PhotoGridCollectionTests, TheFirstItemHiddenUnderTheTopInsetIsSkipped) {
  makeGrid();
  controller->setContentInsets(QMarginsF(0, 52, 0, 0));
  show(items({{std::nullopt, range(1, 200)}}));
  const Rect first = *view->frame(1);
  // The first row's bottom just under the inset: the second row anchors.
  view->scrollTo(first.maxY() - 52 + 1);
  const ScrollAnchor anchor = controller->viewportAnchor();
  ASSERT_EQ(anchor.kind, ScrollAnchor::Kind::item);
  EXPECT_EQ(view->snapshot().indexOf(anchor.id)->item, 4);  // four columns
}

TEST_F(PhotoGridCollectionTests, AResetWithoutPrimaryStartsAtTheTopAndRevealsComeFromEitherSide) {
  makeGrid();
  show(items({{std::nullopt, range(1, 400)}}));
  view->scrollTo(3000);
  // After the reversal photo n sits at index 400 - n. Photo 200 is at index 200, the 51st row at
  // four columns, and photo 390 at index 10, the third row. From the top the first reveal
  // therefore scrolls down and the second scrolls back up.
  auto reversed = range(1, 400);
  std::reverse(reversed.begin(), reversed.end());
  show(items({{std::nullopt, reversed}}, true));
  EXPECT_EQ(view->visibleTop(), view->minOffset());

  // From below: the item's bottom ends at the band's bottom.
  controller->revealItem(200);
  EXPECT_NEAR(view->frame(200)->maxY(), view->visibleTop() + view->viewportHeight(), 1);
  // From above: its top at the band's top.
  controller->revealItem(390);
  EXPECT_NEAR(view->frame(390)->y, view->visibleTop(), 1);
  const double top = view->visibleTop();
  // Revealing a photo that is already fully in view must not scroll at all, hence the exact
  // comparison.
  controller->revealItem(390);
  EXPECT_EQ(view->visibleTop(), top);
}

TEST_F(PhotoGridCollectionTests, ThePrimaryIsCentredOnceAfterTheGridHasAWidthAndItems) {
  makeGrid();
  const WorkingSetSelectionValue selection({300}, 300);
  show(items({}), selection);
  // With no items photo 300 has no frame to centre on. The one-time reveal must stay unspent here,
  // or the photos arriving next would not be scrolled to.
  EXPECT_FALSE(controller->hasRevealedPrimary());
  show(items({{std::nullopt, range(1, 400)}}), selection);
  EXPECT_TRUE(controller->hasRevealedPrimary());
  const Rect r = *view->frame(300);
  EXPECT_NEAR(r.midY(), view->visibleTop() + view->viewportHeight() / 2, 1);
  // Not again: a resize keeps whatever the user scrolled to.
  view->scrollTo(0);
  host->resize(900, 700);
  QCoreApplication::processEvents();
  EXPECT_EQ(view->visibleTop(), 0);
}

// --- Visible ids

TEST_F(PhotoGridCollectionTests, VisibleIdsCoverOneViewportAroundTheScreenAndFollowScrollingAtMostEveryFifthOfASecond) {
  makeGrid();
  show(items({{std::nullopt, range(1, 2000)}}));
  const auto published = [&] { return store->state().visibleItemIds.get(); };
  // Works out the band by testing every frame, independently of how the controller finds it. For a
  // view at 5000 that is 600 high, the band runs from 4400 to 6200, and a photo that merely
  // touches an edge is left out.
  const auto expected = [&] {
    std::set<std::int64_t> ids;
    const Rect visible = view->visibleRect();
    for (std::int64_t id = 1; id <= 2000; ++id) {
      const Rect r = *view->frame(id);
      if (r.maxY() > visible.y - visible.height && r.y < visible.maxY() + visible.height) ids.insert(id);
    }
    return ids;
  };
  EXPECT_EQ(published(), expected());

  // Lets any hold started by building and filling the grid run out, so that the next scroll counts
  // as the first after a quiet time.
  mainQueue()->advance(1s);
  view->scrollTo(5000);  // the first scroll after a quiet time counts at once
  EXPECT_EQ(published(), expected());
  view->scrollTo(9000);  // within 0.2 s: held
  const auto held = published();
  EXPECT_NE(held, expected());
  // Scheduler time stands still between the two scrolls, so the wait is measured from one instant.
  // Stopping at 199 ms and then adding 1 ms pins the release to exactly 200 ms, and what is
  // published then is the latest position, 9000.
  mainQueue()->advance(199ms);
  EXPECT_EQ(published(), held);
  mainQueue()->advance(1ms);
  EXPECT_EQ(published(), expected());
  // Every id near the screen has its model.
  for (const std::int64_t id : published()) EXPECT_TRUE(controller->cellModelManager().hasModel(id));
  // A resize and a change of columns publish at once.
  host->resize(900, 900);
  QCoreApplication::processEvents();
  EXPECT_EQ(published(), expected());
  // The column count comes from the store, and the change reaches the controller through the main
  // queue, so the queue must run before the layout is read.
  store->state().gridColumns.set(PhotoGridColumns(3));
  mainQueue()->run();
  EXPECT_EQ(controller->lastLayoutInputs()->columns, 3);
  EXPECT_EQ(published(), expected());
}

TEST_F(PhotoGridCollectionTests, ScrollingThroughAHundredThousandPhotosKeepsAtMostTwoThousandModels) {
  makeGrid();
  show(items({{std::nullopt, range(1, 100000)}}));
  for (double y = 0; y < view->maxOffset(); y += view->viewportHeight()) {
    view->scrollTo(y);
    // Waits out the hold after each screenful, so that every stop publishes its band and asks for
    // models. Without it many stops would be skipped and the limit hardly tested.
    mainQueue()->advance(200ms);
  }
  EXPECT_LE(controller->cellModelManager().count(), 2000u);
  ASSERT_GT(view->shownItemCount(), 0u);
  for (const std::int64_t id : view->visibleItemIdsOnScreen()) {
    ASSERT_NE(view->item(id), nullptr);
    // Each cell must show the very model the manager holds. If the manager had dropped one still
    // on screen, this call would create a different model and the comparison would fail.
    EXPECT_EQ(view->item(id)->model(), controller->cellModelManager().model(id));
  }
}

// --- Input

TEST_F(PhotoGridCollectionTests, ClicksChooseTheirModifierAndSpaceBetweenItemsDeselects) {
  makeGrid();
  show(items({{std::nullopt, range(1, 40)}}));
  struct Case {
    Qt::KeyboardModifiers modifiers;
    SelectionModifier expected;
  };
  // The last row fixes the precedence: with Shift and Control together, extending wins over
  // toggling.
  const Case cases[] = {{Qt::NoModifier, SelectionModifier::select},
                        {Qt::ControlModifier, SelectionModifier::toggle},
                        {Qt::ShiftModifier, SelectionModifier::extend},
                        {Qt::ShiftModifier | Qt::ControlModifier, SelectionModifier::extend}};
  for (const Case& c : cases) {
    QTest::mouseClick(view->viewport(), Qt::LeftButton, c.modifiers, centre(6));
    EXPECT_EQ(sent(), std::vector{collection(Collection::itemClicked{6, c.expected})});
  }
  // Between two cells of the first row.
  const Rect a = *view->frame(1);
  // Five pixels right of the first cell lies in the gap before the second. The frame's y is used
  // unconverted because the grid is neither scrolled nor inset, so content and viewport
  // coordinates coincide.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(int(a.maxX() + 5), int(a.midY())));
  EXPECT_EQ(sent(), std::vector{collection(Collection::deselectAll{})});
  // A double click is a click, then the cell's double click.
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centre(3));
  const auto actions = sent();
  ASSERT_FALSE(actions.empty());
  EXPECT_EQ(actions.back(), PhotoGridFeature::doubleClick(3));
}

TEST_F(PhotoGridCollectionTests, TheContextMenuSelectsAnotherPhotoFirstAndKeepsTheSelectionOfItsPrimary) {
  makeGrid();
  PhotoGridFeature::State state;
  // Set in the store as well as through `show`, because `receiveSelection` does not write to the
  // store's state. Both must name the same selection for the grid to be consistent.
  state.workingSetSelection = SharedFetch<WorkingSetSelectionValue>(WorkingSetSelectionValue({1, 2, 3, 4, 5}, 3));
  makeGrid(state);
  show(items({{std::nullopt, range(1, 40)}}), WorkingSetSelectionValue({1, 2, 3, 4, 5}, 3));

  QTest::mouseClick(view->viewport(), Qt::RightButton, {}, centre(3));
  EXPECT_TRUE(sent().empty());
  EXPECT_NE(view->contextMenu(), nullptr);

  QTest::mouseClick(view->viewport(), Qt::RightButton, {}, centre(8));
  EXPECT_EQ(sent(), std::vector{collection(Collection::itemClicked{8, SelectionModifier::select})});
  // Meta-click plays the Control-click.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::MetaModifier, centre(9));
  EXPECT_EQ(sent(), std::vector{collection(Collection::itemClicked{9, SelectionModifier::select})});

  if (view->contextMenu()) view->contextMenu()->close();
  QCoreApplication::processEvents();
  const Rect last = *view->frame(40);
  // The point is 30 below the last row, converted to viewport coordinates. No photo lies there, so
  // no menu is made and the selection is left alone.
  EXPECT_EQ(view->makeContextMenu(QPoint(10, int(last.maxY() + 30 - view->visibleTop()))), nullptr);
  EXPECT_TRUE(sent().empty());
}

// Records the keys that reach it.
class KeyRecorder : public QWidget {
 public:
  std::vector<int> keys;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // QTest sends separate presses for the Shift and Control keys that go with a key click. The
    // grid does not use them, so they bubble up here and would clutter the expected list.
    if (event->key() != Qt::Key_Shift && event->key() != Qt::Key_Control) keys.push_back(event->key());
  }
};

TEST_F(PhotoGridCollectionTests, ArrowsSelectAllAndCopyBecomeActionsAndOtherKeysReachTheParent) {
  KeyRecorder parent;
  makeGrid();
  // From here both the parent and `host` would delete the widget, until `host` lets go at the end.
  // Nothing in between may return early, so the checks are EXPECTs and not ASSERTs.
  host->setParent(&parent);
  parent.resize(900, 600);
  parent.show();
  show(items({{std::nullopt, range(1, 10)}}));
  QTest::keyClick(view, Qt::Key_Right);
  QTest::keyClick(view, Qt::Key_Up, Qt::ShiftModifier);
  QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(sent(), (std::vector{collection(Collection::arrowKeyPressed{ArrowDirection::right, false}),
                                 collection(Collection::arrowKeyPressed{ArrowDirection::up, true}),
                                 collection(Collection::selectAllItems{})}));
  // Copy waits for a selection.
  EXPECT_FALSE(view->canCopy());
  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_TRUE(sent().empty());
  QTest::keyClick(view, Qt::Key_3);
  QTest::keyClick(view, Qt::Key_Escape);
  EXPECT_EQ(parent.keys, (std::vector<int>{Qt::Key_3, Qt::Key_Escape}));
  host.release();  // the parent owns it now
}

TEST_F(PhotoGridCollectionTests, CopyWithASelectionSendsTheCopyCommand) {
  PhotoGridFeature::State state;
  state.workingSetSelection = SharedFetch<WorkingSetSelectionValue>(WorkingSetSelectionValue({2, 3}, 2));
  makeGrid(state);
  show(items({{std::nullopt, range(1, 10)}}), WorkingSetSelectionValue({2, 3}, 2));
  EXPECT_TRUE(view->canCopy());
  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(sent(), std::vector{collection(Collection::copyCommand{})});
  // The menus reach it by name, through the focus chain.
  ASSERT_TRUE(QMetaObject::invokeMethod(view, "copy"));
  EXPECT_EQ(sent(), std::vector{collection(Collection::copyCommand{})});
}

TEST_F(PhotoGridCollectionTests, ADisabledGridRefusesFocusAndInsetsReachTheLayoutAtItsNextChange) {
  makeGrid();
  show(items({{std::nullopt, range(1, 10)}}));
  controller->setEnabled(false);
  view->setFocus();
  EXPECT_FALSE(view->hasFocus());
  EXPECT_EQ(view->focusPolicy(), Qt::NoFocus);
  controller->setEnabled(true);
  EXPECT_EQ(view->focusPolicy(), Qt::StrongFocus);

  const double firstTop = view->frame(1)->y;
  controller->setContentInsets(QMarginsF(0, 40, 0, 30));
  EXPECT_EQ(view->contentInsets(), QMarginsF(0, 40, 0, 30));
  // Content starts at 0, so the top of the scroll range is minus the top inset: at -40 the first
  // row sits just below the covered strip.
  EXPECT_EQ(view->minOffset(), -40);
  EXPECT_EQ(view->frame(1)->y, firstTop);  // same layout until an input changes
  store->state().gridColumns.set(PhotoGridColumns(5));
  mainQueue()->run();
  EXPECT_EQ(controller->lastLayoutInputs()->columns, 5);
  EXPECT_EQ(controller->resolvedGridLayout()->columns.get(), 5);
}

// --- Drag and drop

class PhotoGridDragTests : public PhotoGridCollectionTests {
 protected:
  // The first lambda fills the database while the new dependency values are being prepared; the
  // second returns the context that carries them. `scope_` then keeps that context current for the
  // whole test, so `makeGrid` picks the database up.
  PhotoGridDragTests()
      : context_(withDependencies(
            [this](DependencyValues& values) {
              database.emplace(preparePreviewDatabase(values, [](Connection& c) {
                seedProjectWithJPGFiles(c, 500);
                // Photo 250 lives in the photo library: it has no file.
                c.execute("UPDATE importItems SET importFolderId = NULL, relativeUrl = NULL, "
                          "assetLocalIdentifier = 'A1B2/L0/001' WHERE id = 250");
              }));
            },
            [] { return TaskLocalContext::current(); })),
        scope_(context_) {}
  // The drag record is shared beyond the fixture, so it is cleared here; otherwise one test's drag
  // would still be on record when the next one starts.
  ~PhotoGridDragTests() override { draggedProjectItems().set(std::nullopt); }

  // Must stay declared before `context_`, and `context_` before `scope_`. Members are initialised
  // in declaration order, and building the context fills this optional, which has to exist by
  // then.
  std::optional<Database> database;
  TaskLocalContext context_;
  TaskLocalContext::Scope scope_;
};

TEST_F(PhotoGridDragTests, DraggingFiveHundredSelectedPhotosCarriesOnePayloadAndEveryFile) {
  Project project;
  PhotoGridFeature::State state;
  state.project = SharedFetch<std::optional<Project>>(std::optional(project));
  std::vector<std::int64_t> selection = range(1, 500);
  // Reversed so that the selection's order differs from the grid's. The payload must list 500
  // first and 1 last, following the selection, although the drag starts at photo 2.
  std::reverse(selection.begin(), selection.end());
  state.workingSetSelection = SharedFetch<WorkingSetSelectionValue>(WorkingSetSelectionValue(selection, 500));
  makeGrid(state);
  show(items({{std::nullopt, range(1, 500)}}), WorkingSetSelectionValue(selection, 500));

  auto data = view->beginDrag(2);
  ASSERT_TRUE(data);
  const DraggedProjectItems expected{project.uuid, selection};
  EXPECT_EQ(draggedProjectItems().get(), expected);
  EXPECT_EQ(readFileURLs(*data).size(), 499u);  // far photos too; not the library's
  EXPECT_EQ(fileURLsOfProjectItems({250}).size(), 0u);
  EXPECT_EQ(view->draggingIds(), selection);
  view->endDrag();
  EXPECT_EQ(draggedProjectItems().get(), std::nullopt);
  EXPECT_TRUE(view->draggingIds().empty());

  // An unselected photo travels alone.
  controller->receiveSelection(WorkingSetSelectionValue({}, std::nullopt));
  // The store was built from a copy of `state`, so this assignment does not reach it, nor does the
  // empty selection given to the controller. The store still selects all 500 photos, 7 among them,
  // and they travel together.
  state.workingSetSelection = SharedFetch<WorkingSetSelectionValue>(WorkingSetSelectionValue());
  auto single = view->beginDrag(7);
  ASSERT_TRUE(single);
  EXPECT_EQ(draggedProjectItems().get()->projectItemIds.size(), 500u);  // the store's selection decides
  view->endDrag();
  // With the store's selection not holding it, the photo travels alone.
  state.workingSetSelection = SharedFetch<WorkingSetSelectionValue>(WorkingSetSelectionValue({1, 2}, 1));
  makeGrid(state);
  show(items({{std::nullopt, range(1, 500)}}), WorkingSetSelectionValue({1, 2}, 1));
  auto alone = view->beginDrag(7);
  ASSERT_TRUE(alone);
  EXPECT_EQ(draggedProjectItems().get(), (DraggedProjectItems{project.uuid, {7}}));
  EXPECT_EQ(readFileURLs(*alone).size(), 1u);
  view->endDrag();
}

TEST_F(PhotoGridDragTests, ADragReadsTheFilesOfTheGridsProjectWhateverDatabaseTheEventLoopHasInForce) {
  Project project;
  PhotoGridFeature::State state;
  state.project = SharedFetch<std::optional<Project>>(std::optional(project));
  const WorkingSetSelectionValue selection(range(1, 500), 1);
  state.workingSetSelection = SharedFetch<WorkingSetSelectionValue>(selection);
  makeGrid(state);  // the state keeps the project's dependencies
  show(items({{std::nullopt, range(1, 500)}}), selection);

  // Mouse events arrive outside the project's scope, where the default
  // database is the application's own, which has no photos.
  const std::size_t fileCount = withDependencies(
      [](DependencyValues& values) { values.set<DefaultDatabaseKey>(Database::inMemory()); },
      [&] {
        auto data = view->beginDrag(1);
        // The mime data belongs to this scope, so its URLs can still be read after the drag has
        // ended. Had the lookup used the database now in force, the count would be 0 instead of
        // 499.
        view->endDrag();
        return data ? readFileURLs(*data).size() : 0u;
      });
  EXPECT_EQ(fileCount, 499u);
}

TEST_F(PhotoGridDragTests, DropsTakeFilesAndPhotosOfOtherProjectsOnly) {
  Project project;
  PhotoGridFeature::State state;
  state.project = SharedFetch<std::optional<Project>>(std::optional(project));
  makeGrid(state);
  show(items({{std::nullopt, range(1, 10)}}));

  const URL file = URL::fileURL("/photos/a.jpg", false);
  // Marked as a photo drag but with an empty payload, so the project it comes from is known from
  // the drag record alone. That is why the same data is taken or refused in the cases below,
  // depending on `recorded`.
  const auto files = [&] { return makePhotoDragMimeData(DraggedProjectItems{}, {file}); };
  const auto plainFiles = [&] {
    auto data = std::make_unique<QMimeData>();
    data->setUrls({QUrl::fromLocalFile("/photos/a.jpg")});
    return data;
  };
  struct Case {
    const char* name;
    std::function<std::unique_ptr<QMimeData>()> data;
    std::optional<UUID> recorded;
    bool accepted;
  };
  const Case cases[] = {
      {"files from outside", plainFiles, std::nullopt, true},
      {"this project's photos", files, project.uuid, false},
      {"another project's photos", files, UUID::random(), true},
      {"photos without a record", files, std::nullopt, false},
      {"a web address", [] {
         auto data = std::make_unique<QMimeData>();
         data->setUrls({QUrl("http://example.com/a.jpg")});
         return data;
       }, std::nullopt, false},
  };
  for (const Case& c : cases) {
    if (c.recorded) draggedProjectItems().set(DraggedProjectItems{*c.recorded, {1}});
    else draggedProjectItems().set(std::nullopt);
    auto data = c.data();
    const QPoint at = centre(1);
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(view->viewport(), &enter);
    EXPECT_EQ(enter.isAccepted(), c.accepted) << c.name;
    // The drop is sent even when the enter was refused, to show that a refused drag produces no
    // action at that stage either.
    QDropEvent dropEvent(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(view->viewport(), &dropEvent);
    if (c.accepted) {
      // The order matters: the highlight is switched off before the files are handed over, so the
      // grid does not stay marked as a target.
      EXPECT_EQ(sent(), (std::vector{drop(URLsDropAction::isTargeted(true)), drop(URLsDropAction::isTargeted(false)),
                                     drop(URLsDropAction::drop({file}))}))
          << c.name;
    } else {
      EXPECT_TRUE(sent().empty()) << c.name;
    }
  }
  // Leaving sends false, from what the enter found.
  draggedProjectItems().set(std::nullopt);
  auto data = plainFiles();
  QDragEnterEvent enter(centre(1), Qt::CopyAction, data.get(), Qt::LeftButton, {});
  QCoreApplication::sendEvent(view->viewport(), &enter);
  QDragLeaveEvent leave;
  QCoreApplication::sendEvent(view->viewport(), &leave);
  EXPECT_EQ(sent(), (std::vector{drop(URLsDropAction::isTargeted(true)), drop(URLsDropAction::isTargeted(false))}));
}

// --- Headers and the hosting view

TEST_F(PhotoGridCollectionTests, HeadersShowTheGroupsStarsUnderAFullWidthLine) {
  struct Case {
    std::optional<XMPRating> rating;
    std::size_t icons;
    std::optional<Rating> stars;
  };
  const Case cases[] = {{XMPRating::five, 5, Rating::five},
                        {XMPRating::one, 1, Rating::one},
                        {XMPRating::zero, 1, std::nullopt},
                        {XMPRating::rejected, 1, std::nullopt},
                        {std::nullopt, 1, std::nullopt}};
  // Placed away from the origin so that geometry ignoring the bounds would fail: with the left
  // edge at 20 the first icon must start at 30, and its top 15 below the line.
  const QRectF bounds(20, 100, 800, 44);
  for (const Case& c : cases) {
    EXPECT_EQ(sectionHeaderRating(c.rating), c.stars);
    const auto geometry = sectionHeaderGeometry(bounds, c.rating);
    EXPECT_EQ(geometry.stars.size(), c.icons);
    EXPECT_EQ(geometry.separator.left(), bounds.left());
    EXPECT_EQ(geometry.separator.width(), bounds.width());
    EXPECT_EQ(geometry.stars.front().left(), bounds.left() + 10);
    EXPECT_EQ(geometry.stars.front().top(), geometry.separator.bottom() + 15);
  }
  PhotoGridSectionHeaderView header;
  header.setRating(XMPRating::four);
  // Headers are recycled, so the old rating has to go; a header reused for a group without one
  // would otherwise still show four stars.
  header.prepareForReuse();
  EXPECT_EQ(header.rating(), std::nullopt);
}

TEST_F(PhotoGridCollectionTests, TheGridViewRunsItsTaskWhileShownAndPassesItsStateDown) {
  PhotoGridFeature::State state;
  state.dependencies = DependenciesBox{DependencyValues::current()};
  state.workingSetItems = SharedFetch<WorkingSetItems::Value>(
      items({{XMPRating::five, range(1, 7)}, {XMPRating::two, range(8, 11)}, {XMPRating::rejected, {12}}}));
  // Built by hand because PhotoGridView makes its own controller. The fixture's controller and
  // view stay null here, but `sent()` works since this store also gets a copy of `grid`. The store
  // belongs to the fixture and so outlives the local view.
  store = std::make_unique<Store<RecordingGrid>>(state, grid);
  PhotoGridView gridView(store->view());
  gridView.resize(900, 700);
  gridView.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(sent(), std::vector<PhotoGridFeature::Action>{PhotoGridFeature::task{}});
  auto* collectionView = gridView.controller()->collectionView();
  EXPECT_EQ(collectionView->objectName(), "PhotoGridCollection");
  EXPECT_EQ(collectionView->accessibleName(), "Photo Grid");
  EXPECT_EQ(collectionView->snapshot().sectionCount(), 3);
  ASSERT_TRUE(collectionView->gridGeometry().headerFrame(0));
  EXPECT_EQ(collectionView->gridGeometry().headerFrame(0)->height, 44);

  gridView.setSafeAreaInsets(QMarginsF(0, 52, 0, 0));
  EXPECT_EQ(collectionView->minOffset(), -52);
  gridView.setEnabled(false);
  EXPECT_EQ(collectionView->focusPolicy(), Qt::NoFocus);
  gridView.setEnabled(true);

  // The cells on screen are the viewport's accessible children.
  QAccessibleInterface* cells = QAccessible::queryAccessibleInterface(collectionView->viewport());
  ASSERT_NE(cells, nullptr);
  // Section headers are not among the children: three groups are shown, yet the count equals the
  // number of photo cells.
  ASSERT_EQ(cells->childCount(), static_cast<int>(collectionView->shownItemCount()));
  ASSERT_GT(cells->childCount(), 0);
  EXPECT_EQ(cells->child(0)->text(QAccessible::Name), "Photo 1");
  EXPECT_EQ(cells->child(0)->role(), QAccessible::Grouping);
  EXPECT_EQ(cells->indexOfChild(cells->child(1)), 1);

  const QImage image = gridView.grab().toImage();
  EXPECT_FALSE(image.isNull());
  // Writes the rendered grid to the path in this environment variable, for looking at by eye. When
  // it is unset nothing is written, and the test's result does not depend on the saving.
  if (const char* out = std::getenv("PELORA_GRID_PNG")) image.save(out);
  gridView.hide();
  // The counterpart of the single `task` action expected after showing: hiding the view must end
  // that task.
  EXPECT_FALSE(gridView.task()->isRunning());
}

}  // namespace
}  // namespace pelora

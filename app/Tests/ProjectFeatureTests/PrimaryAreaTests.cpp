// The primary area of a project window on a test store, in the cases that
// need none of its children's features: the queries and the values windows
// share, the current photo with its debounce and prefetch, zoom and the mode
// keys, ratings, rotation, pasting files, the source file, and the
// adjustment commands as undo steps of the project database. The cases that
// look into the children are PrimaryFeatureTests.cpp's; the fixture both use
// is PrimaryAreaFixture.h.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>

#include "IssueReporting/IssueReporting.h"
#include "PrimaryAreaFixture.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;
using F = PrimaryFeature;
using Event = ToastEvent::ProjectItemEvent;
using testing::PrimaryArea;

// The two placements differ in what the keys do: Escape and Return close a lightbox in the window
// and leave one on a display open. For following the primary photo at once, either will do.
const LightboxState::Placement inWindow{LightboxState::ProjectWindow{}};
const LightboxState::Placement onDisplay{LightboxState::Display{2}};

// --- State

TEST_F(PrimaryArea, TheQueriesFollowTheDatabaseAndTheCountLeavesRejectedPhotosOut) {
  auto root = project.folder("file:///media/Disk/");
  auto a = project.photo({project.file(root, "a.jpg")}, 3);
  project.photo({project.file(root, "b.jpg")}, -1);
  project.photo({project.file(root, "c.jpg")}, 0);
  project.show({a}, {a}, a);
  auto state = makeState();
  // Three photos were made with ratings 3, -1 and 0. The one at -1 is left out, and the unrated
  // one still counts, which gives 2.
  EXPECT_EQ(state.projectItemsCount.get(), 2);
  EXPECT_EQ(state.workingSet.get().primaryId, a);
  // An ASSERT is used because the next line dereferences the optional.
  ASSERT_TRUE(state.primaryPhoto.get());
  EXPECT_EQ(state.primaryPhoto.get()->projectItemId, a);
  // No row at all counts 0, and no primary gives no photo.
  project.sql("DELETE FROM itemSelection; DELETE FROM projectItems");
  // The write reaches the state's queries when the background queue has run and the main scheduler
  // has advanced. Without this call the state would still hold the photos from before the delete.
  deliver();
  EXPECT_EQ(state.projectItemsCount.get(), 0);
  EXPECT_EQ(state.primaryPhoto.get(), std::nullopt);
}

TEST_F(PrimaryArea, WindowsShareTheKeyedValuesButNoWindowBox) {
  auto first = makeState();
  auto second = makeState();
  // This area has the window id 2 and new boxes for everything passed in, apart from the navConfig
  // reader. What it still shares with the first area must therefore come from somewhere other than
  // the constructor's arguments.
  auto other = project.run([&] {
    return F::State(2, SharedReader<std::optional<ProjectLocation>>::constant(std::nullopt),
                    Shared<AppWindow>(AppWindow::newWindow()), Shared<NavSession>(NavSession()), navConfig.reader(),
                    Shared<ZoomSettings>(ZoomSettings()), Shared<CanvasColor>(CanvasColor::middleGray),
                    Shared<PhotoGridColumns>(PhotoGridColumns()), Shared<PhotoGridMode>(PhotoGridMode::extended),
                    Shared<std::optional<std::int64_t>>(std::nullopt),
                    Shared<std::optional<ResolvedPhoto>>(std::nullopt),
                    Shared<std::optional<TargetedDropAction>>(std::nullopt),
                    SharedReader<std::vector<CatalogPickerSource>>::constant({}));
  });
  // These four values are not among the constructor's arguments, yet a write through one area is
  // read through the other at once, with no delivery in between.
  first.pasteConfig.withLock([](PasteConfig& c) { c.scope = {EditingScope::crop()}; });
  first.numberRowMode.withLock([](NumberRowMode& m) { m = NumberRowMode::split; });
  first.toggleRatingOnRepeat.withLock([](bool& on) { on = true; });
  first.audition.withLock([](auto& a) { a = Audition{AuditionTrigger::hold}; });
  EXPECT_EQ(other.pasteConfig.get().scope, EditingScopes{EditingScope::crop()});
  EXPECT_EQ(other.numberRowMode.get(), NumberRowMode::split);
  EXPECT_TRUE(other.toggleRatingOnRepeat.get());
  EXPECT_EQ(other.audition.get(), Audition{AuditionTrigger::hold});
  first.currentItemId.withLock([](auto& id) { id = 4; });
  first.navSession.withLock([](NavSession& s) { s.setMode(ProjectMode::single); });
  // This flag is not passed in either, but each state has its own. Even the second area, built
  // from the same window boxes, still reads true.
  first.isLoadingWorkingSet.withLock([](bool& loading) { loading = false; });
  EXPECT_EQ(other.currentItemId.get(), std::nullopt);
  EXPECT_EQ(other.navSession.get().mode(), ProjectMode::grid);
  EXPECT_TRUE(other.isLoadingWorkingSet.get());
  EXPECT_TRUE(second.isLoadingWorkingSet.get());

  // Two areas of one window differ by their scopes models alone.
  EXPECT_NE(first, second);
  auto copy = first;
  EXPECT_EQ(copy, first);
  // The copy was equal a line earlier and this is the one member replaced, so the inequality that
  // follows comes from it.
  copy.scopesModel = second.scopesModel;
  EXPECT_NE(copy, first);
}

// --- Current photo

TEST_F(PrimaryArea, ABurstOfPrimaryChangesInTheGridLandsOnceWithTheLastPhoto) {
  auto ids = photos(3);
  project.show(ids, {ids[2]}, ids[2]);
  // makeStore turns exhaustivity off by default, so a test checks what it names and the store does
  // not demand an account of each change or action.
  auto store = makeStore();
  store->send(F::primarySelectionChanged{ids[0]});
  store->advance(200ms);
  store->send(F::primarySelectionChanged{ids[1]});
  store->advance(200ms);
  store->send(F::primarySelectionChanged{ids[2]});
  // Each change restarts the wait of 500 ms. The third was sent at 400 ms, so at 899 ms nothing
  // may have landed, and the single millisecond below completes the wait.
  store->advance(499ms);
  store->skipReceivedActions();
  EXPECT_EQ(currentItemId.get(), std::nullopt);
  store->advance(1ms);
  std::vector<std::int64_t> landed;
  // The predicate also records: it notes the id of the debounce action it matches, which lets the
  // end of the test compare the photo that landed.
  auto recordDebounces = [&](const F::Action& a) {
    if (const auto* d = std::get_if<F::primarySelectionChangedDebounce>(&a)) landed.push_back(d->id);
    return std::holds_alternative<F::primarySelectionChangedDebounce>(a);
  };
  store->receive(recordDebounces);
  EXPECT_EQ(currentItemId.get(), ids[2]);
  // One photo selected: the next is the photo after it, the first after
  // the last.
  store->advance(200ms);
  // The next photo is prepared 200 ms after the current one lands, so the clock had to move on
  // before this action could arrive.
  store->receive<F::prefetchNext>();
  ASSERT_TRUE(nextItem.get());
  EXPECT_EQ(nextItem.get()->projectItemId, ids[0]);
  // A further second leaves room for a stray debounce of the first two photos, which would change
  // the current photo checked below.
  store->advance(1s);
  store->skipReceivedActions();
  EXPECT_EQ(landed, std::vector<std::int64_t>{ids[2]});
  EXPECT_EQ(currentItemId.get(), ids[2]);
}

TEST_F(PrimaryArea, WithTheLightboxShownOrOutsideTheGridThePhotoFollowsAtOnce) {
  auto ids = photos(2);
  project.show(ids, {ids[0], ids[1]}, ids[0]);
  auto store = makeStore();
  // The mode is still the grid here, so the lightbox alone makes the photo follow without the
  // clock being advanced. Being on another display makes no difference.
  showLightbox(onDisplay);
  store->send(F::primarySelectionChanged{ids[1]});
  EXPECT_EQ(currentItemId.get(), ids[1]);
  // The lightbox is hidden again so that the mode is the one reason left for the photo to follow
  // at once.
  appWindow.withLock([](AppWindow& w) { w.lightbox.isVisible = false; });
  setMode(ProjectMode::single);
  store->send(F::primarySelectionChanged{ids[0]});
  EXPECT_EQ(currentItemId.get(), ids[0]);
  // Two selected: the next is the other selected photo.
  store->advance(200ms);
  store->receive<F::prefetchNext>();
  ASSERT_TRUE(nextItem.get());
  EXPECT_EQ(nextItem.get()->projectItemId, ids[1]);
}

TEST_F(PrimaryArea, ModeChangesShowThePrimaryPhotoOnlyOutsideTheGridAndWithAPrimary) {
  auto ids = photos(1);
  auto store = makeStore();
  store->send(F::modeChanged{ProjectMode::grid});
  store->send(F::modeChanged{ProjectMode::single});  // no primary yet
  EXPECT_EQ(currentItemId.get(), std::nullopt);
  project.show(ids, {ids[0]}, ids[0]);
  // show writes to the database. The area reads the primary from its queries, which must be
  // delivered before the mode change can find it.
  deliver();
  store->send(F::modeChanged{ProjectMode::single});
  EXPECT_EQ(currentItemId.get(), ids[0]);
  // A single photo selected in a working set of one: its next is itself, so
  // nothing is prepared.
  nextItem.withLock([&](auto& next) { next = ResolvedPhoto{}; });
  store->advance(200ms);
  store->receive(F::prefetchNext{std::nullopt});
  EXPECT_EQ(nextItem.get(), std::nullopt);
}

// A working set loaded before the task starts, as a project opened again in
// its stored mode has it: the task shows that primary as a change of it is
// shown (at once outside the grid, after the debounce in it), then follows
// the later changes.
TEST_F(PrimaryArea, TheTaskShowsThePrimaryTheWorkingSetHoldsAtItsStart) {
  auto ids = photos(2);
  for (ProjectMode mode : {ProjectMode::develop, ProjectMode::single, ProjectMode::grid}) {
    SCOPED_TRACE(encodeJSON(mode));
    project.show(ids, {ids[1]}, ids[1]);
    // The box belongs to the fixture and outlives each round's store. Without the reset, the
    // second and third mode would begin with the photo the round before ended on.
    currentItemId.set(std::nullopt);
    setMode(mode);
    // The store is built after show, so its queries already hold the primary and no change of it
    // is left to announce it. The task has to look at the present value by itself.
    auto store = makeStore();
    ASSERT_EQ(store->state().workingSet.get().primaryId, ids[1]);
    // The task keeps following the working set, so its handle is kept and cancelled at the end of
    // the round.
    StoreTask task = store->send(F::task{});
    if (mode == ProjectMode::grid) {
      EXPECT_EQ(currentItemId.get(), std::nullopt);
      store->advance(500ms);
      store->receive<F::primarySelectionChangedDebounce>();
    }
    EXPECT_EQ(currentItemId.get(), ids[1]);

    project.show(ids, {ids[0]}, ids[0]);
    deliver();
    // Nothing sends this action in the test. It arrives because the running task saw the delivered
    // change of the working set.
    store->receive(F::primarySelectionChanged{ids[0]});
    // In the grid this completes the debounce. In the other two modes the photo is already shown,
    // and the wait checks that it stays.
    store->advance(500ms);
    store->skipReceivedActions();
    EXPECT_EQ(currentItemId.get(), ids[0]);
    task.cancel();
    // Effects still under way are dropped here, as the store ends with this round.
    store->skipInFlightEffects();
  }
}

TEST_F(PrimaryArea, ClearingThePrimaryCancelsADebounceStillPending) {
  auto ids = photos(2);
  project.show(ids, {}, std::nullopt);
  auto store = makeStore();
  store->send(F::primarySelectionChanged{ids[0]});
  store->advance(100ms);
  // The first photo has waited 100 of its 500 ms. If clearing the primary did not cancel that
  // wait, the photo would land during the second that follows.
  store->send(F::primarySelectionChanged{std::nullopt});
  store->advance(1s);
  store->skipReceivedActions();
  EXPECT_EQ(currentItemId.get(), std::nullopt);
  // The same holds when the lightbox shows the photo at once: the older
  // debounce never lands over it.
  store->send(F::primarySelectionChanged{ids[0]});
  showLightbox(inWindow);
  store->send(F::primarySelectionChanged{ids[1]});
  EXPECT_EQ(currentItemId.get(), ids[1]);
  store->advance(1s);
  store->skipReceivedActions();
  EXPECT_EQ(currentItemId.get(), ids[1]);
}

// --- Zoom and mode keys

TEST_F(PrimaryArea, TheSurroundPickerStepsTheWindowsCanvasColour) {
  auto store = makeStore();
  // A Shared is a handle on a box, so this copy sees what the picker writes later and can itself
  // write what the picker reads.
  const Shared<CanvasColor> window = store->state().canvasColor;
  EXPECT_EQ(store->state().canvasColorPicker.currentColor.get(), CanvasColor::middleGray);
  store->send(F::canvasColorPicker{CanvasColorPickerFeature::nextColorCommand{}});
  // White lies one step after middle gray and is the last colour, so no next one is left. Black,
  // set below, is the other end.
  EXPECT_EQ(window.get(), CanvasColor::white) << "the picker writes the area's own colour";
  EXPECT_FALSE(store->state().canvasColorPicker.hasNextColor());
  window.set(CanvasColor::black);
  EXPECT_FALSE(store->state().canvasColorPicker.hasPreviousColor()) << "and reads it back";
  // The picker's threshold is still middle gray after the colour went to white and then black, so
  // it does not follow the current colour.
  EXPECT_EQ(store->state().canvasColorPicker.colorSchemeThreshold.get(), CanvasColor::middleGray);
}

TEST_F(PrimaryArea, ZoomStepsStopAtTheirEndsAndFillStepsOutOfItself) {
  auto store = makeStore();
  // In the grid these commands would change the number of columns instead, so the test has to
  // leave it first.
  setMode(ProjectMode::single);
  struct Case {
    ZoomSettings before;
    bool in;
    ZoomSettings after;
  };
  ZoomSettings pct400{ZoomSettings::Mode::pixels, ZoomSettings::Inset::small, ZoomSettings::Pixels::pct400};
  ZoomSettings pct25{ZoomSettings::Mode::pixels, ZoomSettings::Inset::small, ZoomSettings::Pixels::pct25};
  ZoomSettings large{ZoomSettings::Mode::inset, ZoomSettings::Inset::large, ZoomSettings::Pixels::pct50};
  ZoomSettings fill{ZoomSettings::Mode::fill, ZoomSettings::Inset::medium, ZoomSettings::Pixels::pct50};
  // At an end the value stays as it is: 400 percent going in, 25 percent or the large inset going
  // out. Fill has a way out on both sides, in to actual pixels and out to the small inset. Each
  // way sets the field it moves to and keeps the other, so the medium inset survives zooming in
  // and the 50 percent survives zooming out.
  for (const Case& c : std::initializer_list<Case>{
           {pct400, true, pct400},
           {pct25, false, pct25},
           {large, false, large},
           {fill, true, {ZoomSettings::Mode::pixels, ZoomSettings::Inset::medium, ZoomSettings::Pixels::actual}},
           {fill, false, {ZoomSettings::Mode::inset, ZoomSettings::Inset::small, ZoomSettings::Pixels::pct50}},
       }) {
    zoomSettings.withLock([&](ZoomSettings& z) { z = c.before; });
    if (c.in)
      store->send(F::zoomInCommand{});
    else
      store->send(F::zoomOutCommand{});
    EXPECT_EQ(zoomSettings.get(), c.after) << (c.in ? "in from " : "out from ") << dumpValue(c.before);
  }
}

TEST_F(PrimaryArea, GridZoomKeepsTheColumnsWithinTheirRange) {
  auto store = makeStore();
  struct Case {
    PhotoGridColumns before;
    bool in;
    std::int64_t after;
  };
  // Zooming in means fewer columns, down to 2, and zooming out means more, up to 12. The second
  // case stays at 5 because its value is built with a limit of 5, where 11 without one goes on to
  // 12.
  for (const Case& c : std::initializer_list<Case>{{PhotoGridColumns(2), true, 2},
                                                   {PhotoGridColumns(5, 5), false, 5},
                                                   {PhotoGridColumns(11), false, 12},
                                                   {PhotoGridColumns(12), false, 12},
                                                   {PhotoGridColumns(4), true, 3}}) {
    gridColumns.withLock([&](PhotoGridColumns& g) { g = c.before; });
    if (c.in)
      store->send(F::zoomInCommand{});
    else
      store->send(F::zoomOutCommand{});
    EXPECT_EQ(gridColumns.get().count(), c.after) << c.before.count() << (c.in ? " in" : " out");
  }
}

TEST_F(PrimaryArea, TheModeKeysMoveBetweenModesAndRememberWhereCropCameFrom) {
  auto ids = photos(2);
  // The working set starts with photos but no primary, so that the last check can show the keys
  // choosing one.
  project.show(ids, {}, std::nullopt);
  auto store = makeStore();
  struct Case {
    ProjectMode start;
    std::vector<F::Action> keys;
    ProjectMode expected;
  };
  // Crop entered from develop returns to develop, while crop entered from the grid ends in the
  // single view and not back in the grid. Return and a second press of the crop key leave it in
  // the same way. The last case starts in crop directly, with no mode remembered, and also ends in
  // the single view.
  for (const Case& c : std::vector<Case>{
           {ProjectMode::develop, {F::cropModeCommand{}, F::returnKeyCommand{}}, ProjectMode::develop},
           {ProjectMode::grid, {F::cropModeCommand{}, F::returnKeyCommand{}}, ProjectMode::single},
           {ProjectMode::develop, {F::cropModeCommand{}, F::cropModeCommand{}}, ProjectMode::develop},
           {ProjectMode::grid, {F::cropModeCommand{}, F::cropModeCommand{}}, ProjectMode::single},
           {ProjectMode::grid, {F::returnKeyCommand{}}, ProjectMode::develop},
           {ProjectMode::develop, {F::returnKeyCommand{}}, ProjectMode::single},
           {ProjectMode::single, {F::escapeKeyCommand{}}, ProjectMode::grid},
           {ProjectMode::crop, {F::spacebarCommand{}}, ProjectMode::single},
       }) {
    setMode(c.start);
    for (const auto& key : c.keys) store->send(key);
    EXPECT_EQ(navSession.get().mode(), c.expected) << enumText(c.start) << ", " << c.keys.size() << " keys";
    // Each case ends outside crop, where no remembered mode may be left behind.
    EXPECT_EQ(navSession.get().previousModeForCrop(), std::nullopt);
  }
  // The keys first made sure of a primary photo.
  EXPECT_EQ(project.workingSet().primaryId, ids[0]);
}

TEST_F(PrimaryArea, EscapeAndReturnActOnALightboxInTheWindowOnly) {
  photos(1);
  auto store = makeStore();
  showLightbox(inWindow);
  store->send(F::escapeKeyCommand{});
  EXPECT_FALSE(appWindow.get().lightbox.isVisible);
  EXPECT_EQ(navSession.get().mode(), ProjectMode::grid);
  showLightbox(inWindow);
  store->send(F::returnKeyCommand{});
  // Return does two things at once: it closes the lightbox and moves from the grid to develop, as
  // it does with no lightbox shown.
  EXPECT_FALSE(appWindow.get().lightbox.isVisible);
  EXPECT_EQ(navSession.get().mode(), ProjectMode::develop);
  // On another display the keys act on the window.
  showLightbox(onDisplay);
  store->send(F::escapeKeyCommand{});
  // The window was in develop from the step before. Escape takes it back to the grid and leaves
  // the lightbox on the other display visible.
  EXPECT_TRUE(appWindow.get().lightbox.isVisible);
  EXPECT_EQ(navSession.get().mode(), ProjectMode::grid);
}

TEST_F(PrimaryArea, AuditionsHoldAndToggle) {
  auto store = makeStore();
  // The shared value is read through this handle, so it follows the commands without asking the
  // store's state again.
  auto audition = store->state().audition;
  store->send(F::auditionToggleCommand{});
  EXPECT_EQ(audition.get(), Audition{AuditionTrigger::toggle});
  // Releasing the hold key ends any audition.
  store->send(F::auditionHoldCommand{false});
  EXPECT_EQ(audition.get(), std::nullopt);
  store->send(F::auditionHoldCommand{true});
  EXPECT_EQ(audition.get(), Audition{AuditionTrigger::hold});
  // A toggle during a hold ends the audition. It does not turn the hold into a toggled one.
  store->send(F::auditionToggleCommand{});
  EXPECT_EQ(audition.get(), std::nullopt);
}
// --- Ratings and rotation

TEST_F(PrimaryArea, RatingsAreUndoStepsNamedByTheirStars) {
  auto ids = photos(1);
  project.show(ids, ids, ids[0]);
  auto store = makeStore();
  // No rating is a case of its own: it is stored as 0, named "No Stars" for undo, and sent in the
  // toast as an empty optional.
  for (auto [rating, name] : {std::pair{std::optional<Rating>(Rating::one), "★"},
                              {std::optional<Rating>(Rating::five), "★★★★★"},
                              {std::optional<Rating>(), "No Stars"}}) {
    store->send(F::setRatingCommand{rating});
    EXPECT_EQ(project.manager->undoActionName(), name);
    EXPECT_EQ(project.count("SELECT rating FROM projectItems"), rating ? rawValue(*rating) : 0);
    // Taking the toasts in each round empties the list, so the size of one below is counted for a
    // single command.
    auto toasts = project.takeToasts();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0], ToastEvent::projectItem({ids[0]}, Event{Event::SetRating{rating}}));
  }
}

TEST_F(PrimaryArea, RatingAgainWithTheTogglePreferenceClearsEveryTargetedPhoto) {
  auto root = project.folder("file:///media/Disk/");
  auto a = project.photo({project.file(root, "a.jpg")}, 0);
  auto b = project.photo({project.file(root, "b.jpg")}, 2);
  auto c = project.photo({project.file(root, "c.jpg")}, 5);
  project.show({a, b, c}, {a, b, c}, a);
  auto store = makeStore();
  store->state().toggleRatingOnRepeat.withLock([](bool& on) { on = true; });
  // The ratings are 0, 2 and 5. The second photo already has two stars, but the others do not, so
  // this is no repeat and all three get 2.
  store->send(F::setRatingCommand{Rating::two});
  EXPECT_EQ(project.ids("SELECT rating FROM projectItems ORDER BY id"), (std::vector<std::int64_t>{2, 2, 2}));
  // The first command's toast is dropped here so that the count below covers the repeat alone.
  project.takeToasts();
  // Now every targeted photo has two stars, so the same command clears them all to 0 and the toast
  // carries no rating.
  store->send(F::setRatingCommand{Rating::two});
  EXPECT_EQ(project.ids("SELECT rating FROM projectItems ORDER BY id"), (std::vector<std::int64_t>{0, 0, 0}));
  auto toasts = project.takeToasts();
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0], ToastEvent::projectItem({a, b, c}, Event{Event::SetRating{std::nullopt}}));
}

TEST_F(PrimaryArea, RatingAGroupedWorkingSetMovesTheSelectionOn) {
  auto ids = photos(3);
  project.database.write([&](Connection& c) {
    WorkingSetContext context;
    // The fixture's show takes no grouping, so the rows are written by hand: first the items with
    // their context, then the selection among them.
    context.grouping = WorkingSetGrouping::byRating;
    WorkingSetItem::populateFromIds(c, ids, context);
    WorkingSetSelectedItem::replaceAll(c, {ids[0]}, ids[0]);
  });
  auto store = makeStore();
  store->send(F::setRatingCommand{Rating::three});
  // Just the first photo was selected and rated. The primary is now the second, the one that
  // followed it in the working set.
  EXPECT_EQ(project.workingSet().primaryId, ids[1]);
}

TEST_F(PrimaryArea, ARatingWithNothingTargetedWritesNothing) {
  auto ids = photos(2);
  project.show(ids, {}, std::nullopt);
  auto store = makeStore();
  // Outside the grid the target is the primary photo, and there is none. Unlike the mode keys, a
  // rating does not choose one: the selection is still empty at the end.
  setMode(ProjectMode::single);
  store->send(F::setRatingCommand{Rating::four});
  EXPECT_EQ(project.count("SELECT count(*) FROM projectItems WHERE rating <> 0"), 0);
  EXPECT_TRUE(project.takeToasts().empty());
  EXPECT_EQ(project.workingSet().selectedIds, WorkingSetIds{});
}

TEST_F(PrimaryArea, RotationTurnsTheCurrentEditsOfTheTargetedPhotos) {
  auto ids = photos(3);
  project.show(ids, {ids[0], ids[1]}, ids[0]);
  auto store = makeStore();
  // The argument true turns right and false turns left. In the grid both selected photos are
  // turned, and the third keeps an empty column.
  store->send(F::cropOrientationCommand{true});
  EXPECT_EQ(project.manager->undoActionName(), "Rotate Right");
  EXPECT_EQ(column(ids[0], "cropOrientation"), "right");
  EXPECT_EQ(column(ids[1], "cropOrientation"), "right");
  EXPECT_EQ(column(ids[2], "cropOrientation"), "NULL");
  setMode(ProjectMode::single);
  // In the single view the primary photo alone is turned. It stands at right, so the first turn
  // brings it upright and the second takes it to left, while the other selected photo stays at
  // right.
  store->send(F::cropOrientationCommand{false});
  store->send(F::cropOrientationCommand{false});
  EXPECT_EQ(project.manager->undoActionName(), "Rotate Left");
  EXPECT_EQ(column(ids[0], "cropOrientation"), "left");
  EXPECT_EQ(column(ids[1], "cropOrientation"), "right");
  EXPECT_TRUE(project.takeToasts().empty());
}

// --- Pasting files

TEST_F(PrimaryArea, PastedFilesGoToTheGroupTheSidebarShows) {
  auto store = makeStore();
  struct Case {
    std::optional<SidebarItemID> item;
    URLDropAction expected;
  };
  // No group 7 is created in this test: the target is made from the sidebar's id alone. Without a
  // sidebar item the files go to the project, as they do for all photos.
  for (const Case& c : std::vector<Case>{{SidebarItemID::group(7), URLDropAction::importToGroup(7)},
                                         {SidebarItemID::allPhotos(), URLDropAction::importToProject()},
                                         {std::nullopt, URLDropAction::importToProject()}}) {
    navConfig.withLock([&](NavConfig& config) { config.sidebarItemId = c.item; });
    store->send(F::pasteCommand{});
    // The area does not import anything itself here. It passes the request on as a delegate action
    // for its parent.
    store->receive(F::delegate{{F::Delegate::didRequestPastePhotos{c.expected}}});
  }
}

// The Photo menu's source-file choice, over the images of the selected
// photos: a RAW with its camera JPEG each, the JPEG shown first.
TEST_F(PrimaryArea, ChoosingTheSourceFileRewritesTheSelectedPhotosInOneUndoStep) {
  auto root = project.folder("file:///media/Disk/");
  std::vector<std::int64_t> ids;
  for (const std::string name : {"a", "b", "c"})
    ids.push_back(project.photo({project.file(root, name + ".jpg"), project.file(root, name + ".dng")}));
  project.database.write([](Connection& c) {
    // The roles are set from which image is primary at this point, so this must run before any
    // source file is chosen. The JPEG was passed first for each photo and becomes the camera
    // image, its DNG the raw one.
    c.execute("UPDATE projectImages SET role = CASE WHEN id IN (SELECT primaryImageId FROM projectItems) "
              "THEN 'sooc' ELSE 'raw' END");
  });
  // Both lists are ordered by photo and taken before the first change, so the same index in each
  // means the same photo. The expected vectors below mix them by position.
  const auto jpegs = project.ids("SELECT primaryImageId FROM projectItems ORDER BY id");
  const auto raws = project.ids("SELECT id FROM projectImages WHERE role = 'raw' ORDER BY projectItemId");
  // Two of three selected; the third is left as it is.
  project.show(ids, {ids[0], ids[1]}, ids[0]);
  auto store = makeStore();
  // Two selected photos with two images each make four. The images of the third photo are not part
  // of the choice.
  ASSERT_EQ(store->state().sourceImages.get().size(), 4u);

  store->send(F::setSourceFile{SourceFileSelection{SourceFileSelection::role{ProjectImageRole::raw}}});
  EXPECT_EQ(project.ids("SELECT primaryImageId FROM projectItems ORDER BY id"),
            (std::vector<std::int64_t>{raws[0], raws[1], jpegs[2]}));
  EXPECT_EQ(project.manager->undoActionName(), "Set Source File to RAW");
  // One image by id changes its photo only (once the images show the write).
  deliver();
  // Both photos are still selected, but the image belongs to the second one, so the first keeps
  // its RAW.
  store->send(F::setSourceFile{SourceFileSelection{SourceFileSelection::image{jpegs[1]}}});
  EXPECT_EQ(project.ids("SELECT primaryImageId FROM projectItems ORDER BY id"),
            (std::vector<std::int64_t>{raws[0], jpegs[1], jpegs[2]}));
  // Each choice was its own step. The first undo takes back the single image and the second the
  // change to RAW, after which all three show their JPEG again.
  project.run([&] { project.manager->undo(); });
  project.run([&] { project.manager->undo(); });
  EXPECT_EQ(project.ids("SELECT primaryImageId FROM projectItems ORDER BY id"), jpegs);
  EXPECT_TRUE(project.takeToasts().empty());
}

TEST(PrimaryDelegate, SetsOfPhotosCompareByContentListsByOrder) {
  using D = F::Delegate;
  // The trash request compares as a set. The two group requests keep the order of their photos, so
  // a reversed list is a different request.
  EXPECT_EQ((D{D::didRequestMoveFileToTrash{{1, 2}}}), (D{D::didRequestMoveFileToTrash{{2, 1}}}));
  EXPECT_NE((D{D::didRequestAddToNewGroup{{1, 2}}}), (D{D::didRequestAddToNewGroup{{2, 1}}}));
  EXPECT_NE((D{D::didRequestAddToGroup{3, {1, 2}}}), (D{D::didRequestAddToGroup{3, {2, 1}}}));
}

// --- Adjustments

class Adjustments : public PrimaryArea {
 protected:
  // Five photos in the display balance context: the first with its own
  // exposure, contrast, crop and RAW input; the others plain, with the
  // display input.
  void SetUp() override {
    // photos gives each photo a current edit with its adjustments left empty, so what the tests
    // read in the other four later was written by a command.
    ids = photos(5);
    project.database.write([&](Connection& c) {
      c.execute("UPDATE projectEdits SET balanceContextType = 'display', defaultTemperature = 0, defaultTint = 0, "
                "balanceEnabled = 1, editsInputType = ?",
                displayInput);
      // This must follow the update of all rows, which also writes editsInputType and would
      // replace the RAW input of the first photo.
      c.execute("UPDATE projectEdits SET balanceExposure = 0.5, balanceContrast = 0.25, cropRotation = 0.1, "
                "cropOrientation = 'down', editsInputType = ? WHERE projectImageId = "
                "(SELECT primaryImageId FROM projectItems WHERE id = ?)",
                rawInput, ids[0]);
    });
  }
  void copyFromFirst(TestStore<F>& store) {
    project.show(ids, {ids[0]}, ids[0]);
    // The copy command takes its photo from the delivered queries, so they have to show the new
    // primary before it is sent. The toasts are emptied afterwards, which lets a test count those
    // of its own command.
    deliver();
    store.send(F::copyAdjustmentsCommand{});
    project.takeToasts();
  }
  void selectOthers() {
    project.show(ids, {ids[1], ids[2], ids[3], ids[4]}, ids[1]);
    deliver();
  }

  std::vector<std::int64_t> ids;
  // Both strings are built when the fixture is constructed, so they are ready when SetUp writes
  // them. They use the same JSON encoding as the column they are compared with.
  const std::string rawInput = encodeJSON(PipelineInputType::usingLibRAW());
  const std::string displayInput = encodeJSON(PipelineInputType::displayDomainInput());
};

TEST_F(Adjustments, CopyingWithoutAPrimaryKeepsTheEarlierCopy) {
  auto store = makeStore();
  copyFromFirst(*store);
  // This is a copy of the stored components and no reference, so it can be compared after the
  // second command has run.
  auto copied = store->state().copiedEditingComponents;
  ASSERT_TRUE(copied);
  ASSERT_TRUE(copied->balance.values);
  EXPECT_EQ(copied->balance.values->exposure.value, 0.5);
  project.show(ids, {}, std::nullopt);
  store->send(F::copyAdjustmentsCommand{});
  EXPECT_EQ(store->state().copiedEditingComponents, copied);
  EXPECT_TRUE(project.takeToasts().empty());
}

TEST_F(Adjustments, PasteCarriesTheConfiguredPartsOnly) {
  auto store = makeStore();
  copyFromFirst(*store);
  selectOthers();
  // The crop alone is to be pasted. The first photo also has exposure and contrast, so an empty
  // exposure in the target shows that the rest was held back.
  store->state().pasteConfig.withLock([](PasteConfig& c) { c.scope = {EditingScope::crop()}; });
  store->send(F::pasteSelectedAdjustmentsCommand{});
  EXPECT_EQ(project.manager->undoActionName(), "Paste Adjustments");
  EXPECT_EQ(column(ids[1], "cropOrientation"), "down");
  EXPECT_EQ(column(ids[1], "cropRotation"), "0.1");
  EXPECT_EQ(column(ids[1], "balanceExposure"), "NULL");
  // The source has the RAW input and the target the display one. The input type describes the
  // target's own file and is left alone by the paste.
  EXPECT_EQ(column(ids[1], "editsInputType"), displayInput);
  auto toasts = project.takeToasts();
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0], ToastEvent::projectItem({ids[1], ids[2], ids[3], ids[4]},
                                               Event{Event::PasteAdjustments{{EditingScope::crop()}}}));

  // Balance whatever the configuration.
  store->send(F::pasteBalanceCommand{});
  // The configuration still names the crop alone, yet exposure and contrast arrive, because this
  // command does not consult it.
  EXPECT_EQ(column(ids[2], "balanceExposure"), "0.5");
  EXPECT_EQ(column(ids[2], "balanceContrast"), "0.25");
  EXPECT_EQ(column(ids[2], "editsInputType"), displayInput);
  EXPECT_EQ(column(ids[2], "cropRotation"), "0.1");  // from the first paste
}

TEST_F(Adjustments, TheGridPastesIntoTheSelectionOtherModesIntoThePrimaryPhoto) {
  auto store = makeStore();
  copyFromFirst(*store);
  selectOthers();
  setMode(ProjectMode::single);
  store->send(F::pasteBalanceCommand{});
  // The two are the source photo and the primary one. The other three selected photos are not
  // touched outside the grid.
  EXPECT_EQ(project.count("SELECT count(*) FROM projectEdits WHERE balanceExposure = 0.5"), 2);
  EXPECT_EQ(column(ids[1], "balanceExposure"), "0.5");
  setMode(ProjectMode::grid);
  store->send(F::pasteBalanceCommand{});
  // The source and all four selected photos make five.
  EXPECT_EQ(project.count("SELECT count(*) FROM projectEdits WHERE balanceExposure = 0.5"), 5);
  // One undo puts all four pasted edits back.
  project.run([&] { project.manager->undo(); });
  // The undo returns to the state before the grid's paste. The second photo had its 0.5 from the
  // paste before that one, so two are left and not one.
  EXPECT_EQ(project.count("SELECT count(*) FROM projectEdits WHERE balanceExposure = 0.5"), 2);
}

TEST_F(Adjustments, AdjustFromPreviousTakesThePhotoBeforeThePrimaryOne) {
  auto store = makeStore();
  // A copy is neither used nor needed.
  store->state().pasteConfig.withLock([](PasteConfig& c) { c.scope = {EditingScope::balance(BalanceID::exposure)}; });
  project.show(ids, {ids[0]}, ids[0]);
  deliver();
  // The primary photo is the first and has none before it. The step does not wrap to the last, so
  // nothing is written: the one match is the photo's own value, and no toast is sent.
  store->send(F::applySelectedAdjustmentsFromPreviousPhotoCommand{});
  EXPECT_EQ(project.count("SELECT count(*) FROM projectEdits WHERE balanceExposure = 0.5"), 1);
  EXPECT_TRUE(project.takeToasts().empty());
  // Several selected: still the primary photo alone.
  project.show(ids, {ids[1], ids[2]}, ids[1]);
  deliver();
  store->send(F::applySelectedAdjustmentsFromPreviousPhotoCommand{});
  EXPECT_EQ(project.manager->undoActionName(), "Apply from Previous");
  // The photo before the second is the first, with an exposure of 0.5 and a contrast of 0.25. The
  // configuration names exposure alone, so contrast stays empty. The third photo is selected but
  // not primary and gets neither.
  EXPECT_EQ(column(ids[1], "balanceExposure"), "0.5");
  EXPECT_EQ(column(ids[1], "balanceContrast"), "NULL");
  EXPECT_EQ(column(ids[2], "balanceExposure"), "NULL");
  auto toasts = project.takeToasts();
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0], ToastEvent::projectItem(
                           {ids[1]}, Event{Event::PasteAdjustmentsFromPrevious{
                                         {EditingScope::balance(BalanceID::exposure)}}}));
  // The values went straight from one photo to the other, without being kept as a copy for a later
  // paste.
  EXPECT_FALSE(store->state().copiedEditingComponents);
}

TEST_F(Adjustments, ResetsClearTheirPartsAndNeverTheInputType) {
  project.show(ids, {ids[0]}, ids[0]);
  auto store = makeStore();
  setMode(ProjectMode::crop);
  // What the contextual reset clears depends on the mode. In crop it is the crop, and the exposure
  // stays at 0.5.
  store->send(F::resetContextualEditsCommand{});
  EXPECT_EQ(column(ids[0], "cropRotation"), "NULL");
  EXPECT_EQ(column(ids[0], "balanceExposure"), "0.5");
  EXPECT_EQ(project.manager->undoActionName(), "Reset Adjustments");
  // The crop is put back so that the reset in develop can be seen to leave it alone.
  project.run([&] { project.manager->undo(); });
  setMode(ProjectMode::develop);
  store->send(F::resetContextualEditsCommand{});
  EXPECT_EQ(column(ids[0], "cropRotation"), "0.1");
  EXPECT_EQ(column(ids[0], "balanceExposure"), "NULL");
  // This clears the crop that the develop reset left. The RAW input was set in SetUp and is still
  // there afterwards.
  store->send(F::resetAllEditsCommand{});
  EXPECT_EQ(column(ids[0], "cropOrientation"), "NULL");
  EXPECT_EQ(column(ids[0], "editsInputType"), rawInput);
  auto toasts = project.takeToasts();
  // Three resets were sent and one was undone. The undo adds no toast of its own, so three remain
  // and the last, at index 2, is that of the full reset.
  ASSERT_EQ(toasts.size(), 3u);
  EXPECT_EQ(toasts[0], ToastEvent::projectItem({ids[0]}, Event{Event::ResetAdjustments{{EditingScope::crop()}}}));
  EXPECT_EQ(toasts[2], ToastEvent::projectItem({ids[0]}, Event{Event::ResetAdjustments{EditingScope::defaultScopes()}}));
}

TEST_F(Adjustments, AFailingWriteIsReportedOnceAndChangesNothing) {
  auto store = makeStore();
  copyFromFirst(*store);
  auto copied = store->state().copiedEditingComponents;
  selectOthers();
  // The trigger is made after the copy and the selection, so the paste is the first command to
  // meet it. It aborts each update of projectEdits.
  project.sql("CREATE TRIGGER refuse BEFORE UPDATE ON projectEdits BEGIN SELECT RAISE(ABORT, 'refused'); END");
  {
    // The expected issue is declared before the command, and its scope stays open until the count
    // has been read.
    ExpectedIssues issues("Paste Adjustments failed");
    store->send(F::pasteSelectedAdjustmentsCommand{});
    // The paste is queued: a read behind it on the writer sees it ended.
    project.count("SELECT 1");
    EXPECT_EQ(issues.matched(), 1);
  }
  EXPECT_TRUE(project.takeToasts().empty());
  EXPECT_EQ(store->state().copiedEditingComponents, copied);
  // The one match is the source photo's own exposure. None of the four selected photos kept a part
  // of the paste.
  EXPECT_EQ(project.count("SELECT count(*) FROM projectEdits WHERE balanceExposure = 0.5"), 1);
}

// More photos than the database takes bound variables in one statement
// (lowered here from SQLite's 32766 so the fixture stays small): "Reset All
// Adjustments" on every photo of such a project still changes them all, in
// one step.
TEST_F(PrimaryArea, AResetReachesMorePhotosThanOneStatementTakesVariables) {
  constexpr int count = 700;
  // The rows are made in bulk by one script, since making 700 photos one by one would be slow. One
  // id is used for the import item, the photo and the image alike, so each row finds its partners
  // without a lookup. Every edit starts with a rotation of 0.1.
  project.sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
              ") INSERT INTO importItems (importBatchId, contentType) SELECT 1, 'public.jpeg' FROM n;"
              "INSERT INTO projectItems (id, projectId) SELECT id, 1 FROM importItems;"
              "INSERT INTO projectImages (id, importItemId, projectItemId) SELECT id, id, id FROM importItems;"
              "UPDATE projectItems SET primaryImageId = id;"
              "INSERT INTO projectEdits (dataVersion, projectImageId, status, cropRotation) "
              "SELECT 4, id, 'current', 0.1 FROM projectImages;");
  const auto ids = project.ids("SELECT id FROM projectItems ORDER BY id");
  ASSERT_EQ(ids.size(), static_cast<std::size_t>(count));
  project.show(WorkingSetIds(ids.begin(), ids.end()), WorkingSetIds(ids.begin(), ids.end()), ids.front());
  // The limit applies to this one connection, the one that writes. It is lowered after the photos
  // are shown, so it bears on the reset. With 600 allowed, a statement that binds one variable for
  // each of the 700 photos would be refused.
  project.database.write([](Connection& c) { sqlite3_limit(c.handle(), SQLITE_LIMIT_VARIABLE_NUMBER, 600); });
  auto store = makeStore();
  store->send(F::resetAllEditsCommand{});
  // No rotation was empty at the start, so this counts the photos the reset reached.
  EXPECT_EQ(project.count("SELECT count(*) FROM projectEdits WHERE cropRotation IS NULL"), count);
  auto toasts = project.takeToasts();
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0], ToastEvent::projectItem(std::set<std::int64_t>(ids.begin(), ids.end()),
                                               Event{Event::ResetAdjustments{EditingScope::defaultScopes()}}));
  project.run([&] { project.manager->undo(); });
  // One undo brings back all 700 rotations, so the reset was recorded as a single step however
  // many statements it took.
  EXPECT_EQ(project.count("SELECT count(*) FROM projectEdits WHERE cropRotation IS NULL"), 0);
}

// The sheet edits the one shared configuration: its choices reach every
// window at once, Cancel puts back what it opened with, Save keeps them.
TEST_F(Adjustments, ThePastedPartsSheetWritesTheSharedValueAndCancelRestoresIt) {
  auto store = makeStore();
  auto otherWindow = makeState();
  // Cancel goes first because it restores the value. The second round then opens with the full set
  // of parts again, where a save in the first round would have left it without those switched off.
  for (bool cancels : {true, false}) {
    SCOPED_TRACE(cancels ? "cancel" : "save");
    store->send(F::selectAdjustmentsCommand{});
    // This is a copy of the value and not the shared handle, so it still holds what the sheet
    // opened with after the rows are changed.
    const PasteConfig opened = store->state().pasteConfig.get();
    ASSERT_TRUE(store->state().destination);
    auto rows = std::get<PasteConfigEditorFeature::State>(*store->state().destination).editsToggles();
    for (auto& row : rows) row.isOn = false;
    // The sheet lives in the area's destination, so its action is wrapped twice: as an action of
    // the editor, then as one for the presented destination. All rows are sent back at once, as a
    // binding would do it.
    store->send(F::destination{PresentationAction<F::Destination::Action>::presented(F::Destination::pasteConfigEditor{
        PasteConfigEditorFeature::binding{
            BindingAction<PasteConfigEditorFeature::State>::set(PasteConfigEditorFeature::editsTogglesBinding(), rows)}})});
    // Switching off every row takes out the image stack and the crop. Any other part of the
    // configuration stays in it, so the expected value is built by erasing these two.
    EditingScopes chosen = opened.scope;
    chosen.erase(EditingScope::imageStack());
    chosen.erase(EditingScope::crop());
    // The sheet is still open here, which the next line checks. The other area reads the choice
    // before anything was saved.
    EXPECT_EQ(otherWindow.pasteConfig.get().scope, chosen);
    ASSERT_TRUE(store->state().destination);
    const PasteConfigEditorFeature::Action close =
        cancels ? PasteConfigEditorFeature::Action(PasteConfigEditorFeature::cancelButtonTapped{})
                : PasteConfigEditorFeature::Action(PasteConfigEditorFeature::saveButtonTapped{});
    store->send(F::destination{
        PresentationAction<F::Destination::Action>::presented(F::Destination::pasteConfigEditor{close})});
    store->skipReceivedActions();
    EXPECT_FALSE(store->state().destination);
    EXPECT_EQ(otherWindow.pasteConfig.get().scope, cancels ? opened.scope : chosen);
  }
}

TEST_F(Adjustments, ChoosingThePastedPartsPresentsAFreshEditor) {
  auto store = makeStore();
  store->send(F::selectAdjustmentsCommand{});
  auto first = store->state().destination;
  ASSERT_TRUE(first);
  // The shared value changes while the first sheet is open. An editor that was merely kept would
  // still hold the older value as its initial one.
  store->state().pasteConfig.withLock([](PasteConfig& c) { c.scope = {EditingScope::crop()}; });
  store->send(F::selectAdjustmentsCommand{});
  const auto& editor = std::get<PasteConfigEditorFeature::State>(*store->state().destination);
  EXPECT_EQ(editor.initialValue.scope, EditingScopes{EditingScope::crop()});
}

}  // namespace
}  // namespace pelora

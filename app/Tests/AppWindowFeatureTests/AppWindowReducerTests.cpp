// The shell state of a project window and the feature that changes it.
#include <gtest/gtest.h>

#include <chrono>

#include "AppWindowFeature/AppWindowFeature.h"
#include "FeatureStoreTesting/TestStore.h"

namespace pelora {
namespace {

using F = AppWindowFeature;
using Placement = LightboxState::Placement;

const Placement inWindow{LightboxState::ProjectWindow{}};
// Any number will do, because these tests compare placements as values and look up no screen.
Placement onDisplay(std::uint32_t number) { return Placement{LightboxState::Display{number}}; }

// Runs the work that is due now, such as delivering a shared write to the watching task, without
// moving the clock.
void advance(TestStore<F>& store) { store.advance(std::chrono::milliseconds(0)); }

TEST(AppWindowReducer, ANewWindowFocusesTheSidebarWithEverythingShownAndTheLightboxHiddenInTheWindow) {
  // The starting point for the tests below: their expected changes are written as differences from
  // this state.
  const AppWindow window = F::State{}.window.get();
  EXPECT_EQ(window.focus, AppWindowFocus::sidebar);
  EXPECT_FALSE(window.isSidebarCollapsed);
  EXPECT_FALSE(window.isInspectorCollapsed);
  EXPECT_FALSE(window.isFullScreen);
  EXPECT_FALSE(window.lightbox.isVisible);
  EXPECT_EQ(window.lightbox.placement, inWindow);
}

TEST(AppWindowReducer, TogglingTheLightboxTellsTheParentOnlyWhenItOpens) {
  TestStore<F> store(F::State{});
  // The closure applies the expected change to the state before the action, and the store compares
  // the outcome with what the reducer made of it.
  store.send(F::toggleLightboxButtonTapped{}, [](F::State& s) { s.window.withLock([](AppWindow& w) { w.lightbox.isVisible = true; }); });
  // Opening sends this action back into the store, and it has to be taken here before the test
  // goes on. Closing below has no such line because it must send none.
  store.receive(F::delegate{F::Delegate{F::Delegate::didEnterLightbox{}}});
  store.send(F::toggleLightboxButtonTapped{}, [](F::State& s) { s.window.withLock([](AppWindow& w) { w.lightbox.isVisible = false; }); });
  store.finish();  // fails on a second didEnterLightbox
}

TEST(AppWindowReducer, PanesFocusFullScreenAndPlacementEachChangeOnlyTheirOwnField) {
  // The store checks the whole state, so each closure that names one field also proves that the
  // action left the others alone.
  TestStore<F> store(F::State{});
  store.send(F::toggleSidebarButtonTapped{}, [](F::State& s) { s.window.withLock([](AppWindow& w) { w.isSidebarCollapsed = true; }); });
  store.send(F::toggleInspectorButtonTapped{}, [](F::State& s) { s.window.withLock([](AppWindow& w) { w.isInspectorCollapsed = true; }); });
  store.send(F::toggleSidebarButtonTapped{}, [](F::State& s) { s.window.withLock([](AppWindow& w) { w.isSidebarCollapsed = false; }); });
  // Having no focused pane is a valid value, distinct from any of the panes.
  store.send(F::setFocus{std::nullopt}, [](F::State& s) { s.window.withLock([](AppWindow& w) { w.focus.reset(); }); });
  store.send(F::setFocus{AppWindowFocus::stage}, [](F::State& s) { s.window.withLock([](AppWindow& w) { w.focus = AppWindowFocus::stage; }); });
  store.send(F::setFullScreen{true}, [](F::State& s) { s.window.withLock([](AppWindow& w) { w.isFullScreen = true; }); });

  // A placement chosen while shown keeps the lightbox shown; the same one again changes nothing.
  store.send(F::toggleLightboxButtonTapped{}, [](F::State& s) { s.window.withLock([](AppWindow& w) { w.lightbox.isVisible = true; }); });
  store.receive(F::delegate{F::Delegate{F::Delegate::didEnterLightbox{}}});
  store.send(F::setLightboxPlacement{onDisplay(7)}, [](F::State& s) { s.window.withLock([](AppWindow& w) { w.lightbox.placement = onDisplay(7); }); });
  // Sent without a closure, which expects an unchanged state.
  store.send(F::setLightboxPlacement{onDisplay(7)});
  // The message is meant for the parent; the feature itself does nothing on receiving it.
  store.send(F::delegate{F::Delegate{F::Delegate::didEnterLightbox{}}});
  EXPECT_TRUE(store.state().window.get().lightbox.isVisible);
  store.finish();
}

// `enterCrop` remembers the mode it was opened from, and the layout depends on that memory:
// develop then crop counts, grid or single then crop does not. Crop as the starting mode remembers
// nothing and so does not count either.
TEST(AppWindowReducer, DevelopLayoutIsDevelopOrCropOpenedOverDevelop) {
  struct Case {
    ProjectMode from;
    bool enterCrop;
    bool expected;
  };
  const Case cases[] = {
      {ProjectMode::develop, false, true}, {ProjectMode::develop, true, true}, {ProjectMode::grid, true, false},
      {ProjectMode::single, true, false},  {ProjectMode::grid, false, false},  {ProjectMode::crop, false, false},
  };
  for (const Case& c : cases) {
    NavSession session(c.from);
    if (c.enterCrop) session.enterCrop();
    F::State state;
    // The layout is worked out from the session, so setting that one value is enough.
    state.navSession.set(session);
    EXPECT_EQ(state.isInDevelopLayout(), c.expected) << enumText(c.from) << (c.enterCrop ? " then crop" : "");
  }
}

// The task watches the view mode: only a real change of the mode closes a
// lightbox, and only one shown inside the window.
TEST(AppWindowReducer, AModeChangeClosesOnlyALightboxShownInTheWindow) {
  TestStore<F> store(F::State{});
  store.setExhaustivity(Exhaustivity::off);  // the test writes the shared values itself
  // These handles share their storage with the store's state, so writes through them are seen by
  // the running task.
  Shared<AppWindow> window = store.state().window;
  Shared<NavSession> navSession = store.state().navSession;
  window.withLock([](AppWindow& w) { w.lightbox.isVisible = true; });
  // The task keeps watching until it is cancelled, so its handle is kept for the end of the test.
  StoreTask task = store.send(F::task{});
  // Lets the watcher take in the current mode first. Changes are judged against that value, so
  // without this step the first real change could pass for the start.
  advance(store);
  EXPECT_TRUE(window.get().lightbox.isVisible);  // the mode at the start is no change

  navSession.withLock([](NavSession& s) { s.setMode(ProjectMode::develop); });
  advance(store);
  EXPECT_FALSE(window.get().lightbox.isVisible);
  // Closing clears the visibility and leaves the placement, so the lightbox opens in the same
  // place next time.
  EXPECT_EQ(window.get().lightbox.placement, inWindow);

  window.withLock([](AppWindow& w) { w.lightbox.isVisible = true; });
  // Develop to crop keeps the develop layout but is still a change of mode, so the lightbox
  // closes.
  navSession.withLock([](NavSession& s) { s.enterCrop(); });  // crop remembering develop
  advance(store);
  EXPECT_FALSE(window.get().lightbox.isVisible);
  window.withLock([](AppWindow& w) { w.lightbox.isVisible = true; });
  navSession.withLock([](NavSession& s) {
    // The session value changes and the watcher may hear of it, but the mode is crop before and
    // after. Comparing whole sessions instead of modes would close the lightbox here.
    s.setMode(ProjectMode::crop);  // still crop, only the remembered mode is gone
  });
  advance(store);
  EXPECT_TRUE(window.get().lightbox.isVisible);

  // On a display the lightbox stays through a mode change.
  window.withLock([](AppWindow& w) { w.lightbox.placement = onDisplay(2); });
  // Crop to single is a real change of mode, so it is the placement alone that keeps the lightbox
  // open.
  navSession.withLock([](NavSession& s) { s.setMode(ProjectMode::single); });
  advance(store);
  EXPECT_TRUE(window.get().lightbox.isVisible);

  task.cancel();
  // Gives the cancelled task a turn to end before `finish` looks for unfinished work.
  advance(store);
  store.finish();
}

}  // namespace
}  // namespace pelora

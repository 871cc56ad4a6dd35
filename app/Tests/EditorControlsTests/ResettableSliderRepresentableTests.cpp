/*
 * Drives the plain and the throttled slider bridge with synthetic pointer events and checks what
 * arrives at the bound value. In the plain bridge a coordinator turns slider actions into writes
 * and editing reports, and the notice that tracking has ended closes the edit. In the throttled
 * bridge movements go to a model's publisher first, reach the outer value at intervals, and the
 * release writes the last one directly. Between the two groups, one table runs the same checks
 * over bindings to a store, a shared value and an observable. Time and the main queue are test
 * doubles, so a test has to advance them before delayed deliveries show.
 */
#include "EditorControls/ResettableSliderRepresentable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EditorControls/ControlBinding.h"
#include "EditorControls/HorizontalSlider.h"
#include "EditorControls/ResettableSliderRepresentableThrottled.h"
#include "EditorControlsTesting.h"
#include "FeatureStore/Store.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;
using testing::Pointer;

// A 216-point hosted slider over 0…1 (default 0.5), in a window that may
// set a slider colour scheme; it logs its editing reports.
struct BridgeFixture : testing::WithApplication {
  // Declared before the window so that they outlive it: the window deletes the view as its child,
  // and the view's binding and editing callback refer to these two members.
  ObservableValue<double> value{0.2};
  std::vector<bool> editing;
  QWidget window;
  ResettableSliderRepresentable<ResettableSliderWidget>* view;

  explicit BridgeFixture(std::optional<SliderColorScheme> scheme = std::nullopt) {
    testing::application();
    // The scheme has to be on the window before the show, because the cell is chosen when the
    // slider is made and is kept from then on.
    if (scheme) sliderColorScheme(&window, *scheme);
    view = new ResettableSliderRepresentable<ResettableSliderWidget>(
        ControlBinding<double>::observable(value), 0.5, {0, 1}, {}, [this](bool e) { editing.push_back(e); }, &window);
    window.resize(216, 16);
    view->resize(216, 16);
    window.show();
    // The slider exists from the show onwards, so it can be sized here but not earlier. The
    // pointer positions in the tests rely on its being exactly 216 points wide.
    view->slider()->resize(216, 16);
  }
  ResettableSliderWidget& slider() const { return *view->slider(); }
};

// The first block has no scheme set and the second sets one beforehand. The second then changes
// the scheme and forces an update: comparing the cell's address, not just its type, shows that the
// cell was not rebuilt.
TEST(ResettableSliderRepresentable, MakesItsSliderWhenShownWithTheSchemeCellChosenOnce) {
  {
    BridgeFixture f;
    auto* delta = dynamic_cast<HorizontalSliderDeltaCell*>(&f.slider().cell());
    ASSERT_TRUE(delta) << "no scheme set: the default delta scheme";
    EXPECT_TRUE(delta->colors().overlayBar.empty());
    EXPECT_EQ(delta->knobSize(), 16);
    EXPECT_EQ(delta->defaultValue(), 0.5) << "the first update brought the default";
    EXPECT_EQ(f.slider().doubleValue(), 0.2);
    EXPECT_EQ(f.slider().focusPolicy(), Qt::NoFocus);
  }
  {
    BridgeFixture f(SliderColorScheme::dot());
    SliderCell* cell = &f.slider().cell();
    ASSERT_TRUE(dynamic_cast<HorizontalSliderCell*>(cell));
    sliderColorScheme(&f.window, SliderColorScheme::gradient({}));
    f.view->updateSlider();
    EXPECT_EQ(&f.slider().cell(), cell) << "a later scheme change keeps the cell";
  }
}

TEST(ResettableSliderRepresentable, UpdatesFollowTheInputsAndTheBinding) {
  BridgeFixture f;
  std::vector<double> configured;
  // The callback records the slider's value at the moment it is called, so the last entry tells
  // whether the new value was already in place by then.
  f.view->setConfigure([&](ResettableSliderWidget& s) { configured.push_back(s.doubleValue()); });
  f.view->setRange({-1, 3});
  f.view->setDefaultValue(2);
  EXPECT_EQ(f.slider().minValue(), -1);
  EXPECT_EQ(f.slider().maxValue(), 3);
  EXPECT_EQ(f.slider().defaultValue(), 2);
  // The change goes in through the observable itself, and the slider follows within the call,
  // without a turn of the main queue.
  f.value.set(2.5);  // from outside
  EXPECT_EQ(f.slider().doubleValue(), 2.5);
  EXPECT_EQ(configured.back(), 2.5) << "configure runs last, after the value";
}

TEST(ResettableSliderRepresentable, ADragBeginsTheEditOnceAndItsReleaseEndsIt) {
  BridgeFixture f;
  // The position adds the bar's inset of 2, half the 16-point knob and half the 196-point track:
  // 108, or value 0.5. The knob is centred at 49.2 for 0.2, so this press lands on the bar and
  // already changes the value, which opens the edit.
  testing::pointer(f.slider(), Pointer::press, QPointF(2 + 8 + 98, 8));
  testing::pointer(f.slider(), Pointer::move, QPointF(150, 8));
  testing::pointer(f.slider(), Pointer::move, QPointF(170, 8));
  // A press and two moves, yet a single true: movements inside an open edit write the value
  // without reporting again.
  EXPECT_EQ(f.editing, std::vector<bool>{true});
  EXPECT_EQ(f.value.get(), f.slider().doubleValue()) << "every movement is written";
  testing::pointer(f.slider(), Pointer::release, QPointF(170, 8));
  EXPECT_EQ(f.editing, (std::vector<bool>{true, false}));
}

// Calls the coordinator directly to walk its states: idle, editing after an action, ended after
// the end of tracking. The action following an end returns it to idle without a report, and the
// one after that opens a new edit.
TEST(ResettableSliderRepresentable, CoordinatorFollowsItsEditTrackingTable) {
  BridgeFixture f;
  auto& coordinator = f.view->coordinator();
  ResettableSliderWidget& slider = f.slider();

  coordinator.changed(nullptr);
  EXPECT_TRUE(f.editing.empty()) << "an action without a sender is ignored";
  postDidEndContinuousTracking(slider);
  EXPECT_TRUE(f.editing.empty()) << "an end while idle is ignored";

  coordinator.changed(&slider);  // a drag
  coordinator.changed(&slider);
  // A reset: one action, then the end of tracking.
  slider.setDoubleValue(0.5);
  // The action carries no value of its own: the coordinator reads 0.5 from the slider and writes
  // it, while the edit stays the one that is already open.
  coordinator.changed(&slider);
  postDidEndContinuousTracking(slider);
  EXPECT_EQ(f.editing, (std::vector<bool>{true, false}));
  EXPECT_EQ(f.value.get(), 0.5);
  EXPECT_TRUE(coordinator.isEndingEditing);

  coordinator.changed(&slider);
  EXPECT_EQ(f.editing.size(), 2u) << "the next action only leaves the ended state";
  EXPECT_FALSE(coordinator.isEndingEditing);
  coordinator.changed(&slider);
  EXPECT_EQ(f.editing, (std::vector<bool>{true, false, true}));
}

// The end of tracking is a broadcast that coordinators do not filter by sender. A slider belonging
// to none of the three views closes both open edits, while the idle coordinator reports nothing.
TEST(ResettableSliderRepresentable, AnEndFromAnySliderEndsEveryEditingCoordinator) {
  BridgeFixture a, b, idle;
  a.view->coordinator().changed(&a.slider());
  b.view->coordinator().changed(&b.slider());
  HorizontalSlider other(0);
  postDidEndContinuousTracking(other);
  EXPECT_EQ(a.editing, (std::vector<bool>{true, false}));
  EXPECT_EQ(b.editing, (std::vector<bool>{true, false}));
  EXPECT_TRUE(idle.editing.empty());
}

// MARK: - Bindings

struct Counter {
  // A minimal feature for the store binding: one number and one action that replaces it, so a
  // write through the binding can be read straight back from the state.
  struct State {
    double amount = 0;
    bool operator==(const State&) const = default;
  };
  struct setAmount {
    double value = 0;
    bool operator==(const setAmount&) const = default;
  };
  using Action = std::variant<setAmount>;
  Effect<Action> reduce(State& state, const Action& action) const {
    state.amount = std::get<setAmount>(action).value;
    return Effect<Action>::none();
  }
};

// Runs one script over three kinds of source. The sources are declared before the cases because
// the bindings and the outside-change callbacks refer to them.
TEST(ControlBinding, EachSourceReadsWritesAndReportsLaterChangesOnly) {
  Store<Counter> store(Counter::State{});
  Shared<double> shared(0.0);
  ObservableValue<double> observable(0.0);
  struct Case {
    std::string name;
    ControlBinding<double> binding;
    std::function<void(double)> changeOutside;
  };
  std::vector<Case> cases;
  cases.push_back({"store",
                   ControlBinding<double>::store(
                       store.view(), [](const Counter::State& s) { return s.amount; },
                       [](double v) { return Counter::Action{Counter::setAmount{v}}; }),
                   [&](double v) { store.send(Counter::setAmount{v}); }});
  cases.push_back({"shared", ControlBinding<double>::shared(shared), [&](double v) { shared.set(v); }});
  cases.push_back({"observable", ControlBinding<double>::observable(observable), [&](double v) { observable.set(v); }});

  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    int changes = 0;
    auto token = c.binding.observeChanges([&] { ++changes; });
    // The queue is advanced after each step, so a source that delivers through it has done so
    // before the count is read.
    testing::testMainQueue()->advance();
    EXPECT_EQ(changes, 0) << "no report for the value current at the start";
    c.binding.set(0.25);
    testing::testMainQueue()->advance();
    EXPECT_EQ(c.binding.get(), 0.25);
    c.changeOutside(0.75);
    testing::testMainQueue()->advance();
    EXPECT_EQ(c.binding.get(), 0.75);
    // Two reports: one for the binding's own write of 0.25 and one for the outside change to 0.75.
    // An observer therefore hears its own writes as well.
    EXPECT_EQ(changes, 2);
    token.cancel();
    // The source still changes after the cancel, so an unchanged count shows that the token ended
    // the observation.
    c.changeOutside(0.5);
    testing::testMainQueue()->advance();
    EXPECT_EQ(changes, 2);
  }
}

// MARK: - Throttled

// A throttled slider over an outer value that logs every write through its
// binding with the clock's time, and the shared interaction tracker.
struct ThrottleFixture : testing::WithApplication {
  std::shared_ptr<TestClock> clock = testing::testClock();
  std::shared_ptr<TestScheduler> mainQueue = testing::testMainQueue();
  std::shared_ptr<ActivityTracker> tasks = ActivityTracker::make();
  ObservableValue<double> outer{0.2};
  // One write by the view, with the time it was made and the publisher's value then; a differing
  // pair would mean that a stale value was delivered.
  struct Write {
    double value;
    Clock::Instant at;
    double latestAtThatMoment;
  };
  std::vector<Write> writes;
  QWidget window;
  ResettableSliderRepresentableThrottled<ResettableSliderWidget>* view = nullptr;
  const InteractionID sliderInteraction = InteractionID::slider("resettableSlider");

  ThrottleFixture() {
    testing::application();
    ControlBinding<double> binding = ControlBinding<double>::observable(outer);
    // Replaces the binding's write with one that logs before passing the value on. Changes made
    // directly on the outer value bypass the log, so it holds the view's writes alone. The view
    // pointer is null until the constructor call below returns, hence the fallback to the written
    // value.
    binding.write = [this](double v) {
      writes.push_back({v, clock->now(), view ? view->model()->publisher.get() : v});
      outer.set(v);
    };
    view = new ResettableSliderRepresentableThrottled<ResettableSliderWidget>(
        binding, ResettableSliderThrottledModel::make(outer.get()), 0.5, {0, 1}, {}, &window);
    window.resize(216, 16);
    view->resize(216, 16);
    window.show();
    slider().resize(216, 16);
  }
  ResettableSliderWidget& slider() const { return *view->slider(); }
  // Sends a pointer event with the timers it starts watched, then runs the
  // main queue.
  void send(Pointer kind, double x) {
    tasks->run([&] { testing::pointer(slider(), kind, QPointF(x, 8)); });
    mainQueue->advance();
  }
  // Moves time on, lets woken timers finish, then runs the main queue.
  void advance(Clock::Duration duration) {
    // The order matters: the clock wakes the timers, the wait lets them put their deliveries on
    // the main queue, and the queue then runs them. Advancing the queue earlier would leave those
    // deliveries for the next call.
    clock->advance(duration);
    tasks->waitUntilIdle();
    mainQueue->advance();
  }
  bool isTracked() const { return interactionTracker().get().isActive(sliderInteraction); }
};

TEST(ResettableSliderRepresentableThrottled, DragReachesTheOuterValueAtMostOncePerIntervalWithTheLatest) {
  ThrottleFixture f;
  f.advance(100ms);  // the starting value's slot is long past
  EXPECT_FALSE(f.isTracked());
  f.send(Pointer::press, 2 + 8 + 20);
  EXPECT_TRUE(f.isTracked()) << "the tracker holds the slider during the edit";
  // Forty steps of 5 ms make 200 ms, about six intervals of 33 ms, so four writes is a loose lower
  // bound. The positions run 30, 30, 42, 42, 42, 54 and so on, giving the stream repeated values
  // that must not be written twice in a row.
  for (int step = 1; step <= 40; ++step) {
    // Some steps repeat the position before them.
    const double x = 30 + 4 * (step - step % 3);
    f.send(Pointer::move, x);
    // The main queue runs every millisecond, so a write is seen when it is made.
    for (int ms = 0; ms < 5; ++ms) f.advance(1ms);
  }
  ASSERT_GE(f.writes.size(), 4u);
  for (std::size_t i = 0; i < f.writes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(f.writes[i].value, f.writes[i].latestAtThatMoment) << "each the latest of its interval";
    if (i == 0) continue;
    EXPECT_GE(f.writes[i].at - f.writes[i - 1].at, 33ms);
    EXPECT_NE(f.writes[i].value, f.writes[i - 1].value);
  }

  // Position 186.4 stands for 0.9, just past the 186 where the loop stopped, so the release has a
  // fresh value to deliver.
  const double last = 2 + 8 + 196 * 0.9;
  f.send(Pointer::move, last);
  const std::size_t before = f.writes.size();
  f.send(Pointer::release, last);
  ASSERT_EQ(f.writes.size(), before + 1) << "the release writes the last value at once";
  EXPECT_EQ(f.writes.back().value, f.slider().doubleValue());
  EXPECT_FALSE(f.isTracked());
  f.advance(100ms);
  EXPECT_EQ(f.writes.size(), before + 1) << "the throttled copy of that value is not written again";
  EXPECT_EQ(f.outer.get(), f.slider().doubleValue());
}

TEST(ResettableSliderRepresentableThrottled, AnOutsideChangeMovesTheSliderWithoutBeingWrittenBack) {
  ThrottleFixture f;
  f.outer.set(0.7);  // an undo
  // The slider and the model's delivered value both follow at once. The 100 ms after that give a
  // throttled echo time to appear in the log, which must stay empty.
  EXPECT_EQ(f.slider().doubleValue(), 0.7);
  EXPECT_EQ(f.view->model()->value.get(), 0.7);
  f.advance(100ms);
  EXPECT_TRUE(f.writes.empty());
  EXPECT_EQ(f.outer.get(), 0.7);
}

// A busy main queue: the drag's events come and go before it runs once, so
// the drag's throttled values are still on their way at the release.
TEST(ResettableSliderRepresentableThrottled, ADragWhoseValuesAreLateIsWrittenOnceWithItsLastValue) {
  ThrottleFixture f;
  f.advance(100ms);
  // Unlike the fixture's send, this leaves the main queue alone, so throttled values pile up
  // undelivered until the test advances it.
  auto pointer = [&](Pointer kind, double x) { f.tasks->run([&] { testing::pointer(f.slider(), kind, QPointF(x, 8)); }); };
  pointer(Pointer::press, 2 + 8 + 98);
  for (double x = 110; x <= 160; x += 5) pointer(Pointer::move, x);
  pointer(Pointer::release, 160);
  const double last = f.slider().doubleValue();
  // The count is one before the queue has run at all, so the release's write does not depend on
  // the queue.
  ASSERT_EQ(f.writes.size(), 1u) << "the release writes the last value at once";
  EXPECT_EQ(f.writes[0].value, last);
  EXPECT_FALSE(f.isTracked());
  // Now the late values get their chance to arrive, and each must be dropped.
  f.mainQueue->advance();
  f.advance(100ms);
  EXPECT_EQ(f.writes.size(), 1u) << "no value of the drag follows its last one";
  EXPECT_EQ(f.outer.get(), last);
  EXPECT_EQ(f.slider().doubleValue(), last);
}

// An undo right after a drag, while the drag's values are still on their way:
// the undone value stays, nothing of the drag is written over it.
TEST(ResettableSliderRepresentableThrottled, AnOutsideChangeAfterADragIsNotOverwrittenByTheDragsLateValues) {
  ThrottleFixture f;
  f.advance(100ms);
  auto pointer = [&](Pointer kind, double x) { f.tasks->run([&] { testing::pointer(f.slider(), kind, QPointF(x, 8)); }); };
  pointer(Pointer::press, 2 + 8 + 98);
  for (double x = 110; x <= 160; x += 5) pointer(Pointer::move, x);
  pointer(Pointer::release, 160);
  ASSERT_EQ(f.writes.size(), 1u);
  const std::size_t written = f.writes.size();
  // Sets the value from before the drag while older drag values still wait. If one of those were
  // delivered later, it would bring the drag back over the undo.
  f.outer.set(0.2);  // the undo of the drag
  EXPECT_EQ(f.slider().doubleValue(), 0.2);
  f.mainQueue->advance();
  f.advance(100ms);
  EXPECT_EQ(f.writes.size(), written) << "nothing is written back after the undo";
  EXPECT_EQ(f.outer.get(), 0.2);
  EXPECT_EQ(f.slider().doubleValue(), 0.2);
  EXPECT_FALSE(f.isTracked());
}

// Enabled, the slider shows the publisher's latest value; disabled, it shows the value the
// throttle has let through. Holding 0.75 back behind a delivered 0.5 makes the two
// distinguishable.
TEST(ResettableSliderRepresentableThrottled, ADisabledSliderShowsTheThrottledValue) {
  ThrottleFixture f;
  f.advance(100ms);
  f.send(Pointer::press, 2 + 8 + 98);  // 0.5, delivered at once
  f.send(Pointer::move, 2 + 8 + 147);  // 0.75, held for the interval
  const auto& model = *f.view->model();
  ASSERT_EQ(model.value.get(), 0.5);
  ASSERT_EQ(model.publisher.get(), 0.75);
  EXPECT_EQ(f.slider().doubleValue(), 0.75);
  f.view->setEnabled(false);
  EXPECT_EQ(f.slider().doubleValue(), 0.5);
  f.view->setEnabled(true);
  EXPECT_EQ(f.slider().doubleValue(), 0.75);
}

TEST(ResettableSliderRepresentableThrottled, AViewClosedDuringADragLeavesTheTrackerIdle) {
  ThrottleFixture f;
  f.send(Pointer::press, 2 + 8 + 98);
  ASSERT_TRUE(f.isTracked());
  // Deleting a child takes it off its parent's list, so the window does not delete it again. The
  // pointer is cleared because the logging write tests it.
  delete f.view;
  f.view = nullptr;
  EXPECT_FALSE(f.isTracked());
}

TEST(ResettableSliderRepresentableThrottled, ASliderDisabledDuringADragEndsTheEditWithItsLastValue) {
  ThrottleFixture f;
  f.advance(100ms);
  f.send(Pointer::press, 2 + 8 + 98);  // 0.5, delivered at once
  f.send(Pointer::move, 2 + 8 + 147);  // 0.75, held for the interval
  ASSERT_TRUE(f.isTracked());
  // Disabling the window disables the slider inside it, and the button is never released. The edit
  // has to close all the same, delivering the held 0.75 without waiting out the interval.
  f.window.setEnabled(false);
  QApplication::processEvents();
  EXPECT_FALSE(f.isTracked());
  EXPECT_EQ(f.outer.get(), 0.75) << "the last value is written at once, as at a release";
}

}  // namespace
}  // namespace pelora

/*
 * Runs the slider reducer through a store whose clock moves when a test advances it, and checks
 * when a reported number reaches the control. Each test keeps its own handle to the Shared control
 * that the slider state also holds, so it can read writes, or make one behind the slider's back,
 * without an action. A debounced slider parks the number in debouncingValue and writes it when
 * currentValueChangedDebounced arrives 500ms after the last report; a slider that is not debounced
 * writes during the send. Small parent reducers further down wrap one or two sliders to test
 * replaced state and waits that run side by side.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "EditorPanelsFeature/Controls/SliderControlFeature.h"
#include "EditorPanelsTesting.h"
#include "EditsModel/InputUsingLibRAW.h"
#include "FeatureStoreTesting/TestStore.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;
using testing::Balance;
using testing::Radius;
using BalanceControl = Control<Balance>;
using F = SliderControlFeature<BalanceControl>;

constexpr ClosedRange kTintRange{-1, 1};

// The explicit range selects the initialiser without a mapping, and the literal true stands for an
// enabled parent. Copies of the state made from one handle go on sharing that control.
F::State tintSlider(const Shared<BalanceControl>& control, bool isDebounced) {
  return F::State(control, true, keyPath(&Balance::tint), kTintRange, isDebounced);
}

// Changes tint inside the shared value and leaves temperature and the flag as they are, so an
// expectation built with it also states that the rest of the control stays put.
void setTint(F::State& state, double tint) {
  state.control.withLock([&](BalanceControl& c) { c.value.tint = tint; });
}

TEST(SliderControlFeatureTests, ADebouncedSliderWritesItsLastNumberOnceAfterResting) {
  Shared<BalanceControl> control(BalanceControl{{6000, 0.1}, true});
  TestStore<F> store(tintSlider(control, true));
  // The reports come at 0, 100 and 200ms. Were the wait not restarted by each one, 0.2 would land
  // at 500ms, inside the 499ms advance below, which runs from 200 to 699ms.
  for (double v : {0.2, 0.3, 0.4}) {
    store.send(F::currentValueChanged{v}, [&](F::State& s) { s.debouncingValue = v; });
    EXPECT_EQ(store.state().currentValue(), v);
    // The slider already shows the new number while the control still holds the old one; other
    // holders see nothing of the drag yet.
    EXPECT_EQ(control.get().value.tint, 0.1);
    // No time passes after the last report, so the 499ms and 1ms below add up to exactly 500ms
    // from it.
    if (v != 0.4) store.advance(100ms);
  }
  store.advance(499ms);
  EXPECT_EQ(control.get().value.tint, 0.1);
  store.advance(1ms);
  store.receive(F::currentValueChangedDebounced{0.4}, [](F::State& s) {
    s.debouncingValue.reset();
    setTint(s, 0.4);
  });
  EXPECT_EQ(control.get(), (BalanceControl{{6000, 0.4}, true}));
  // Leaves room for a second delivery to turn up, should a wait from 0.2 or 0.3 still be running.
  store.advance(1s);
}

TEST(SliderControlFeatureTests, ASliderThatIsNotDebouncedWritesEachReportAtOnce) {
  Shared<BalanceControl> control;
  TestStore<F> store(tintSlider(control, false));
  for (double v : {0.2, 0.3, -3.0}) {  // nothing clamps to the range
    store.send(F::currentValueChanged{v}, [&](F::State& s) { setTint(s, v); });
    EXPECT_FALSE(store.state().debouncingValue);
  }
  // 5000 is the default temperature: the writes went through the tint key path and did not touch
  // the other member.
  EXPECT_EQ(control.get().value.temperature, 5000);
}

// Starts switched off and away from the default, so the reset has a value and a flag to restore as
// well as a held-back number to drop.
TEST(SliderControlFeatureTests, ResetDuringARestResetsAtOnceAndNothingLandsLater) {
  Shared<BalanceControl> control(BalanceControl{{6000, 0.1}, false});
  TestStore<F> store(tintSlider(control, true));
  store.send(F::currentValueChanged{0.4}, [](F::State& s) { s.debouncingValue = 0.4; });
  store.advance(200ms);
  // Both changes belong to the one send: clearing debouncingValue lets currentValue() read the
  // control again, and the control is already at its default.
  store.send(F::resetButtonTapped{}, [](F::State& s) {
    s.debouncingValue.reset();
    s.control.set(BalanceControl::defaultValue());
  });
  EXPECT_EQ(store.state().currentValue(), 0);
  // 300ms of the wait were left at the reset, so one second is well past the moment 0.4 would have
  // landed.
  store.advance(1s);
  store.finish();
  EXPECT_EQ(control.get(), BalanceControl::defaultValue());
}

// The control is changed through the test's handle 200ms into the rest. The delivery still comes
// at 500ms and clears debouncingValue, but 0.4 is not written, since it would undo the newer
// value.
TEST(SliderControlFeatureTests, AHeldBackNumberYieldsToAnotherHoldersWrite) {
  Shared<BalanceControl> control(BalanceControl{{6000, 0.1}, true});
  TestStore<F> store(tintSlider(control, true));
  store.send(F::currentValueChanged{0.4}, [](F::State& s) { s.debouncingValue = 0.4; });
  store.advance(200ms);
  control.set(BalanceControl::defaultValue());  // a header reset, say
  store.advance(300ms);
  store.receive(F::currentValueChangedDebounced{0.4}, [](F::State& s) {
    s.debouncingValue.reset();
    s.control.set(BalanceControl::defaultValue());  // the header's write, not the slider's
  });
  EXPECT_EQ(control.get(), BalanceControl::defaultValue());
}

// Unlike the test before, the outside write is taken back before the rest ends. What matters is
// that the control again holds the value the number was dragged on, not that it was written to in
// between.
TEST(SliderControlFeatureTests, AHeldBackNumberLandsAfterAWriteAndItsWriteBack) {
  const BalanceControl kept{{6000, 0.1}, true};
  Shared<BalanceControl> control(kept);
  TestStore<F> store(tintSlider(control, true));
  store.send(F::currentValueChanged{0.4}, [](F::State& s) { s.debouncingValue = 0.4; });
  store.advance(100ms);
  control.set(BalanceControl::defaultValue());  // an audition shows the default…
  store.advance(100ms);
  control.set(kept);  // …and puts the control back
  store.advance(300ms);
  store.receive(F::currentValueChangedDebounced{0.4}, [](F::State& s) {
    s.debouncingValue.reset();
    setTint(s, 0.4);
  });
}

TEST(SliderControlFeatureTests, SwitchingTheControlDuringARestKeepsTheHeldBackNumber) {
  Shared<BalanceControl> control(BalanceControl{{6000, 0.1}, true});
  TestStore<F> store(tintSlider(control, true));
  store.send(F::currentValueChanged{0.4}, [](F::State& s) { s.debouncingValue = 0.4; });
  // This change to the control comes through the slider's own action, so it does not count as
  // another holder's write. Number and flag both survive, which gives tint 0.4 with the control
  // off.
  store.send(F::isEnabledChanged{false}, [](F::State& s) {
    s.control.withLock([](BalanceControl& c) { c.isEnabled = false; });
  });
  store.advance(500ms);
  store.receive(F::currentValueChangedDebounced{0.4}, [](F::State& s) {
    s.debouncingValue.reset();
    setTint(s, 0.4);
  });
  EXPECT_EQ(control.get(), (BalanceControl{{6000, 0.4}, false}));
}

// A parent that shows the next photo's control in place of the slider's,
// as a panel does when the user moves on while a held-back number waits.
struct PhotoPanel {
  struct State {
    F::State slider;
    // Kept beside the slider so that the switch can build a new slider state from it without the
    // action carrying a control.
    Shared<BalanceControl> nextPhoto;
    PELORA_RECORD(State, slider, nextPhoto)
  };
  // Wraps the child's actions. The scope below uses the pointer to this member to reach the child
  // action inside the parent's.
  struct slider {
    F::Action action;
    PELORA_CASE(slider, "slider", action)
  };
  struct showNextPhoto {
    PELORA_EMPTY_CASE(showNextPhoto, "showNextPhoto")
  };
  using Action = std::variant<slider, showNextPhoto>;
  Effect<Action> reduce(State& state, const Action& action) const {
    // Built on the first call and reused after that; it can be shared because the state to work on
    // is passed in with each call.
    static const auto body = combine(scope<PhotoPanel>(&State::slider, &slider::action, F{}),
                                     reducer<PhotoPanel>([](State& s, const Action& a) -> Effect<Action> {
                                       // Replaces the whole slider state, held-back number
                                       // included. The empty effect returned next cancels nothing,
                                       // so a wait begun by the old slider runs on and delivers to
                                       // the new one.
                                       if (std::holds_alternative<showNextPhoto>(a)) s.slider = tintSlider(s.nextPhoto, true);
                                       return {};
                                     }));
    return body.reduce(state, action);
  }
};

// The held-back number belongs to the control it was dragged on: a slider
// state built afterwards over another control never receives it.
TEST(SliderControlFeatureTests, AHeldBackNumberNeverLandsOnAControlBuiltAfterIt) {
  const BalanceControl firstValue{{6000, 0.1}, true};
  const BalanceControl nextValue{{5500, -0.2}, true};
  Shared<BalanceControl> first(firstValue);
  Shared<BalanceControl> next(nextValue);
  TestStore<PhotoPanel> store(PhotoPanel::State{tintSlider(first, true), next});
  store.send(PhotoPanel::slider{F::currentValueChanged{0.4}}, [](auto& s) { s.slider.debouncingValue = 0.4; });
  store.advance(200ms);
  store.send(PhotoPanel::showNextPhoto{}, [](auto& s) { s.slider = tintSlider(s.nextPhoto, true); });
  store.advance(300ms);
  // 200ms and 300ms complete the wait, and the action reaches the slider that now covers the
  // second photo. A receive without an expectation says that the state does not change.
  store.receive(PhotoPanel::slider{F::currentValueChangedDebounced{0.4}});
  EXPECT_EQ(next.get(), nextValue);
  // The number is dropped altogether: it does not go back to the first control either.
  EXPECT_EQ(first.get(), firstValue);
}

// Two debounced sliders of one control type in one parent.
struct TwoSliders {
  struct State {
    F::State first;
    F::State second;
    PELORA_RECORD(State, first, second)
  };
  struct first {
    F::Action action;
    PELORA_CASE(first, "first", action)
  };
  struct second {
    F::Action action;
    PELORA_CASE(second, "second", action)
  };
  using Action = std::variant<first, second>;
  Effect<Action> reduce(State& state, const Action& action) const {
    // Runs the same feature twice on separate members. The two differ by state and action member
    // alone, so their waits must be told apart by more than the feature's type.
    static const auto body = combine(scope<TwoSliders>(&State::first, &first::action, F{}),
                                     scope<TwoSliders>(&State::second, &second::action, F{}));
    return body.reduce(state, action);
  }
};

TEST(SliderControlFeatureTests, TwoDebouncedSlidersOfOneControlTypeBothLand) {
  Shared<BalanceControl> a;
  Shared<BalanceControl> b;
  TestStore<TwoSliders> store(TwoSliders::State{tintSlider(a, true), tintSlider(b, true)});
  store.send(TwoSliders::first{F::currentValueChanged{0.3}}, [](auto& s) { s.first.debouncingValue = 0.3; });
  store.advance(100ms);
  store.send(TwoSliders::second{F::currentValueChanged{-0.6}}, [](auto& s) { s.second.debouncingValue = -0.6; });
  // The second wait starts at 100ms, while the first is running. The first is due at 100 + 400 =
  // 500ms and the second at 600ms; a wait shared by type would have lost 0.3.
  store.advance(400ms);
  store.receive(TwoSliders::first{F::currentValueChangedDebounced{0.3}}, [](auto& s) {
    s.first.debouncingValue.reset();
    setTint(s.first, 0.3);
  });
  store.advance(100ms);
  store.receive(TwoSliders::second{F::currentValueChangedDebounced{-0.6}}, [](auto& s) {
    s.second.debouncingValue.reset();
    setTint(s.second, -0.6);
  });
}

TEST(SliderControlFeatureTests, SlidersOverOneControlShareItsResetAndItsModifiedState) {
  Shared<BalanceControl> control;
  // One control, two members: the first slider edits temperature and the second tint.
  TwoSliders::State state{F::State(control, true, keyPath(&Balance::temperature), Balance::range, false),
                          tintSlider(control, false)};
  EXPECT_FALSE(state.first.isModified());
  TestStore<TwoSliders> store(state);
  store.send(TwoSliders::second{F::currentValueChanged{0.5}}, [](auto& s) { setTint(s.second, 0.5); });
  // Modified is judged on the whole control, so the temperature slider reports it although its own
  // number is still 5000.
  EXPECT_TRUE(store.state().first.isModified());
  EXPECT_TRUE(store.state().second.isModified());
  EXPECT_EQ(store.state().first.currentValue(), 5000);
  store.send(TwoSliders::first{F::currentValueChanged{7000}},
             [](auto& s) { s.first.control.withLock([](BalanceControl& c) { c.value.temperature = 7000; }); });
  // Sent through the temperature slider, yet it also returns tint from 0.5 to 0, because a reset
  // puts the whole control back.
  store.send(TwoSliders::first{F::resetButtonTapped{}},
             [](auto& s) { s.first.control.set(BalanceControl::defaultValue()); });
  EXPECT_FALSE(store.state().second.isModified());
  EXPECT_EQ(store.state().second.currentValue(), 0);
}

TEST(SliderControlFeatureTests, TheSwitchesAndTheValueAreIndependent) {
  // An ancestor off, the control's own flag on.
  Shared<bool> ancestor(false);
  Shared<BalanceControl> control(BalanceControl{{6000, 0.25}, true});
  TestStore<F> store(F::State(control, EnabledContext(ancestor), keyPath(&Balance::tint), kTintRange, false));
  // The control's own flag is on, but one ancestor that is off is enough to make the slider
  // disabled.
  EXPECT_FALSE(store.state().isEnabled());
  EXPECT_EQ(store.state().currentValue(), 0.25);  // the stored number, whatever the switches say
  store.send(F::isEnabledChanged{true});          // already on: nothing changes
  EXPECT_FALSE(store.state().isEnabled());
  store.send(F::isEnabledChanged{false},
             [](F::State& s) { s.control.withLock([](BalanceControl& c) { c.isEnabled = false; }); });
  // Sent without an expectation: copying leaves the state alone.
  store.send(F::copyButtonTapped{});
  EXPECT_EQ(control.get(), (BalanceControl{{6000, 0.25}, false}));
}

TEST(SliderControlFeatureTests, AControlSwitchedOffAtItsDefaultIsNotModified) {
  Shared<BalanceControl> control(BalanceControl{Balance::defaultValue(), false});
  const F::State state = tintSlider(control, false);
  // The flag does not enter the comparison with the default; the value alone decides.
  EXPECT_FALSE(state.isModified());
  EXPECT_FALSE(state.isEnabled());
  control.withLock([](BalanceControl& c) { c.value.temperature = 7000; });  // not the slider's member
  EXPECT_TRUE(state.isModified());
}

TEST(SliderControlFeatureTests, TheDefaultIsTheControlsDefault) {
  using WithDefault = ControlWithDefault<Balance>;
  using G = SliderControlFeature<WithDefault>;
  // The second braces are this control's own default, 6500 and 0.2, which takes the place of the
  // value type's.
  Shared<WithDefault> control(WithDefault{{6000, 0.1}, {6500, 0.2}, false});
  TestStore<G> store(G::State(control, true, keyPath(&Balance::temperature), Balance::range, false));
  EXPECT_EQ(store.state().defaultValue(), 6500);
  EXPECT_TRUE(store.state().isModified());
  store.send(G::resetButtonTapped{}, [](G::State& s) {
    s.control.withLock([](WithDefault& c) {
      // Tint goes to 0.2 along with temperature, and the control is switched on again.
      c.value = {6500, 0.2};
      c.isEnabled = true;
    });
  });
  using Plain = SliderControlFeature<Control<Radius>>;
  Plain::State plain(Shared<Control<Radius>>(), true, keyPath(&Radius::amount), true, false);
  EXPECT_EQ(plain.defaultValue(), 0.25);
}

TEST(SliderControlFeatureTests, TheInitialisersTakeRangeAndMappingFromTheValueType) {
  using RangedSlider = SliderControlFeature<Control<InputUsingLibRAW::HighlightsTint>>;
  Shared<Control<InputUsingLibRAW::HighlightsTint>> tint;
  // With a plain range the last argument is the debounce flag. A mapped value type takes two
  // flags, first whether the view value is displayed and then the debounce.
  const RangedSlider::State ranged(tint, false, keyPath(&InputUsingLibRAW::HighlightsTint::amount), true);
  EXPECT_EQ(ranged.range, (ClosedRange{-1, 1}));
  EXPECT_FALSE(ranged.rangeMappedConfiguration);
  EXPECT_TRUE(ranged.isDebounced);
  EXPECT_FALSE(ranged.debouncingValue);
  EXPECT_EQ(ranged.context.chain().size(), 2u);  // the parent's flag, then the control's own

  using Mapped = SliderControlFeature<Control<Radius>>;
  Shared<Control<Radius>> radius;
  const Mapped::State mapped(radius, true, keyPath(&Radius::amount), true, false);
  EXPECT_EQ(mapped.range, (ClosedRange{0, 1}));
  ASSERT_TRUE(mapped.rangeMappedConfiguration);
  EXPECT_TRUE(mapped.rangeMappedConfiguration->isDisplayViewValue);
  // The scale is not linear: the middle of the shown range, 0.5, stands for 0.25 stored, and the
  // two functions undo each other there.
  EXPECT_EQ(mapped.rangeMappedConfiguration->realToView(0.25), 0.5);
  EXPECT_EQ(mapped.rangeMappedConfiguration->viewToReal(0.5), 0.25);
  EXPECT_FALSE(mapped.isDebounced);
}

TEST(SliderControlFeatureTests, OfTheMappingOnlyItsPresenceCounts) {
  using M = SliderControlFeature<Control<Radius>>;
  Shared<Control<Radius>> radius;
  const auto kp = keyPath(&Radius::amount);
  // C++ closures have no equality, so two states with different mappings compare equal. This one
  // differs from the next in its flag and both functions; control, key path, range and debounce
  // are the same in all three.
  const M::State square(radius, true, kp, {0, 1}, RangeMappedConfiguration{false, [](double x) { return x * x; }, {}},
                        false);
  const M::State identity(radius, true, kp, {0, 1},
                          RangeMappedConfiguration{true, [](double x) { return x; }, [](double x) { return x; }}, false);
  const M::State none(radius, true, kp, {0, 1}, false);
  EXPECT_EQ(square, identity);
  EXPECT_NE(square, none);
}

}  // namespace
}  // namespace pelora

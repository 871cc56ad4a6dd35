/*
 * Checks the pair of temperature and tint sliders that edits one stored white balance preference.
 * A test starts from a preference, sends slider or reset actions and compares what is written
 * back. A component still as shot takes its number from the context handed to the state, a moved
 * one is stored as custom, and one whose number equals the context's again goes back to as shot.
 * Most of the tests cover the K pair over kShot; the last one covers the F pair, which edits
 * display amounts on a linear track.
 */
#include <gtest/gtest.h>

#include <limits>

#include "BalanceModel/BalanceContext.h"
#include "EditorPanelsFeature/Controls/WhiteBalanceSlidersFeature.h"
#include "FeatureStoreTesting/TestStore.h"
#include "ImageRenderingModel/ImageRenderingConfig.h"

namespace pelora {
namespace {

// These are checked while compiling, so a context that stops fitting its family breaks the build
// and not a test run.
static_assert(KWhiteBalanceDefaultValues<CIRAWBalanceContext> && KWhiteBalanceDefaultValues<LibRAWBalanceContext> &&
              KWhiteBalanceDefaultValues<CIRAWRenderingConfig> && KWhiteBalanceDefaultValues<LibRAWRenderingConfig>);
static_assert(FWhiteBalanceDefaultValues<DisplayBalanceContext>);
// The reverse check: a context of one family must not pass for the other.
static_assert(!FWhiteBalanceDefaultValues<LibRAWBalanceContext> && !KWhiteBalanceDefaultValues<DisplayBalanceContext>);

using K = KWhiteBalanceSlidersFeature<LibRAWBalanceContext>;
using KSlider = K::Slider;
using Pref = KWhiteBalancePreference;

// The as-shot values behind the K tests: temperature 5600 and tint 10. Numbers such as 7000 and 30
// stand for custom values because they differ from these, and 5600 is used where equality matters.
constexpr LibRAWBalanceContext kShot{5600, 10};
constexpr ClosedRange kKelvin{2000, 20000};

KWhiteBalance balance(Pref preference, bool isEnabled = true) { return {preference, isEnabled}; }
// The flag is the component's own switch, not the one of the white balance that balance() sets.
// The range can be replaced so that a case can start from a stored range other than the slider's.
KTemperature kelvin(double k, bool on = true, ClosedRange range = kKelvin) { return {k, on, range}; }
KTint tint(double t, bool on = true) { return {t, on, KTint::typeRange}; }

struct KPair {
  // Declared before the store, since members are initialised in this order and the store's state
  // is built from the control.
  Shared<KWhiteBalance> control;
  TestStore<K> store;
  explicit KPair(KWhiteBalance initial, EnabledContext context = true)
      : control(initial), store(K::State(control, kShot, context)) {}
  // Sends `action` and expects it to leave `stored` in the white balance.
  void expect(const K::Action& action, Pref stored) {
    // Only the preference is set in the expectation, so the switch of the white balance is
    // expected to stay as it was.
    store.send(action, [&](auto&) { control.withLock([&](KWhiteBalance& wb) { wb.preference = stored; }); });
  }
};

TEST(KWhiteBalanceSliders, AsShotResolvesToTheProvidersValuesOnAMappedTemperatureTrack) {
  KPair pair(balance(Pref::asShot(true, true)));
  const K::State& s = pair.store.state();
  EXPECT_EQ(s.temp.currentValue(), 5600);
  EXPECT_EQ(s.tint.currentValue(), 10);
  EXPECT_EQ(s.temp.defaultValue(), 5600);
  EXPECT_EQ(s.tint.defaultValue(), 10);
  const auto resolved = s.temp.control.get();
  EXPECT_TRUE(resolved.value.temperature.isEnabled && resolved.value.tint.isEnabled);
  EXPECT_EQ(s.temp.range, kKelvin);
  EXPECT_EQ(s.tint.range, KTint::typeRange);
  ASSERT_TRUE(s.temp.rangeMappedConfiguration.has_value());
  // The track uses a scale of its own, but the number shown is the temperature itself.
  EXPECT_FALSE(s.temp.rangeMappedConfiguration->isDisplayViewValue);
  // A straight line from 2000..20000 to 0..1 would put 5600 at 3600 / 18000 = 0.2, so 1/9 tells
  // the mapped scale from a linear one.
  EXPECT_NEAR(s.temp.rangeMappedConfiguration->realToView(5600), 1.0 / 9, 1e-12);
  EXPECT_FALSE(s.tint.rangeMappedConfiguration.has_value());
  EXPECT_FALSE(s.temp.isDebounced || s.tint.isDebounced);
}

TEST(KWhiteBalanceSliders, MovingTheTemperatureStoresItCustomUntilItIsBackOnTheAsShotValue) {
  KPair pair(balance(Pref::asShot(true, true)));
  // Pref::temperature holds a custom temperature and, for the tint left as shot, only its switch.
  // Pref::tint is the mirror image, with the temperature's switch first.
  pair.expect(K::temp{KSlider::currentValueChanged{6500}}, Pref::temperature(kelvin(6500), true));
  // 5600 is the temperature of kShot, so no custom value is kept for it.
  pair.expect(K::temp{KSlider::currentValueChanged{5600}}, Pref::asShot(true, true));
  pair.expect(K::tint{KSlider::currentValueChanged{-20}}, Pref::tint(true, tint(-20)));
}

TEST(KWhiteBalanceSliders, ResetsPutOneOrBothComponentsBackAsShotAndSwitchedOn) {
  struct Case {
    const char* name;
    Pref before;
    K::Action action;
    Pref after;
  };
  // The reset actions of the pair put back one component, while a slider's own reset puts back
  // both. The copy action moves no number, so its two cases show what a write alone does: the
  // range 0..1 becomes 2000..20000, and 5600 turns into as shot while its switch stays off.
  const Case cases[] = {
      {"temperature reset keeps a custom tint", Pref::custom(kelvin(7000), tint(30)), K::resetTempButtonTapped{},
       Pref::tint(true, tint(30))},
      {"tint reset after it", Pref::tint(true, tint(30)), K::resetTintButtonTapped{}, Pref::asShot(true, true)},
      {"a disabled custom temperature is enabled by its reset", Pref::temperature(kelvin(7000, false), true),
       K::resetTempButtonTapped{}, Pref::asShot(true, true)},
      {"a tint move keeps a disabled custom temperature disabled", Pref::temperature(kelvin(7000, false), true),
       K::tint{KSlider::currentValueChanged{40}}, Pref::custom(kelvin(7000, false), tint(40))},
      {"the temperature slider's own reset resets the tint too", Pref::custom(kelvin(7000), tint(30)),
       K::temp{KSlider::resetButtonTapped{}}, Pref::asShot(true, true)},
      {"the tint slider's own reset likewise", Pref::custom(kelvin(7000), tint(30)), K::tint{KSlider::resetButtonTapped{}},
       Pref::asShot(true, true)},
      {"a stored range is replaced by the family's", Pref::temperature(kelvin(7000, true, {0, 1}), true),
       K::temp{KSlider::copyButtonTapped{}}, Pref::temperature(kelvin(7000), true)},
      {"a custom number equal to the as-shot one becomes as shot", Pref::custom(kelvin(5600, false), tint(30)),
       K::tint{KSlider::copyButtonTapped{}}, Pref::tint(false, tint(30))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own control and store, so no case depends on the one before it.
    KPair pair(balance(c.before));
    pair.expect(c.action, c.after);
  }
}

TEST(KWhiteBalanceSliders, TheSwitchesOfTheWhiteBalanceAreNotTheSliders) {
  Shared<bool> creator(true);
  KPair pair(balance(Pref::custom(kelvin(7000, false), tint(30, false)), true), EnabledContext(creator));
  // The same value the pair starts with: the action below is expected to change nothing.
  const Pref stored = Pref::custom(kelvin(7000, false), tint(30, false));
  // The records' own switches do not turn the sliders off.
  EXPECT_TRUE(pair.store.state().temp.isEnabled());
  pair.expect(K::temp{KSlider::isEnabledChanged{false}}, stored);
  EXPECT_TRUE(pair.control.get().isEnabled);
  // The switch of the white balance, unlike those of its components, does turn a slider off.
  pair.control.withLock([](KWhiteBalance& wb) { wb.isEnabled = false; });
  EXPECT_FALSE(pair.store.state().tint.isEnabled());
  pair.control.withLock([](KWhiteBalance& wb) { wb.isEnabled = true; });
  // The pair's own copy changes nothing and starts nothing.
  pair.store.send(K::copyButtonTapped{});
  // The outer context counts as well: the white balance is on again here, yet the slider goes off.
  creator.set(false);
  EXPECT_FALSE(pair.store.state().temp.isEnabled());
}

TEST(KWhiteBalanceSliders, ANumberThatIsNotFiniteLeavesTheWhiteBalanceAsItWas) {
  KPair pair(balance(Pref::temperature(kelvin(7000), true)));
  // Collects the reports that contain this text, so the two expected ones can be counted below.
  // Both sends come without an expected change, as the value must be refused and not clamped.
  ExpectedIssues issues("not finite");
  // NaN needs a case besides infinity, because every ordered comparison with it is false and a
  // range check can let it through.
  pair.store.send(K::temp{KSlider::currentValueChanged{std::numeric_limits<double>::quiet_NaN()}});
  pair.store.send(K::tint{KSlider::currentValueChanged{std::numeric_limits<double>::infinity()}});
  EXPECT_EQ(issues.matched(), 2);
  EXPECT_EQ(pair.control.get(), balance(Pref::temperature(kelvin(7000), true)));
}

TEST(FWhiteBalanceSliders, EditsDisplayAmountsLinearly) {
  using FPair = FWhiteBalanceSlidersFeature<DisplayBalanceContext>;
  Shared<FWhiteBalance> control;
  // Neither value is 0, so reading 0.1 back shows that it came from the context and not from a
  // default.
  TestStore<FPair> store(FPair::State(control, DisplayBalanceContext{0.1, -0.2}, true));
  EXPECT_EQ(store.state().temp.range, (ClosedRange{-2.5, 2.0}));
  EXPECT_EQ(store.state().tint.range, (ClosedRange{-2.0, 2.0}));
  EXPECT_FALSE(store.state().temp.rangeMappedConfiguration.has_value());
  EXPECT_EQ(store.state().temp.currentValue(), 0.1);
  // -2.5 is the lower end of the range and is stored exactly.
  store.send(FPair::temp{FPair::Slider::currentValueChanged{-2.5}}, [&](auto&) {
    control.withLock([](FWhiteBalance& wb) { wb.preference = FWhiteBalancePreference::temperature({-2.5}, true); });
  });
  store.send(FPair::resetTempButtonTapped{}, [&](auto&) {
    control.withLock([](FWhiteBalance& wb) { wb.preference = FWhiteBalancePreference::asShot(true, true); });
  });
}

}  // namespace
}  // namespace pelora

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "EditorPanelsFeature/Editors/BalanceEditorFeature.h"
#include "FeatureStoreTesting/TestStore.h"

namespace pelora {
namespace {

using F = BalanceEditorFeature;
using ID = WhiteBalancePreset::ID;

double& number(BalanceValues& values, BalanceID id) {
  switch (id) {
    case BalanceID::contrast: return values.contrast.value;
    case BalanceID::exposure: return values.exposure.value;
    case BalanceID::highlights: return values.highlights.value;
    case BalanceID::saturation: return values.saturation.value;
    case BalanceID::shadows: return values.shadows.value;
    case BalanceID::temperature: return values.temperature.value;
    case BalanceID::tint: return values.tint.value;
  }
  std::abort();
}

struct StepCase {
  BalanceContext context;
  BalanceID id;
  BalanceDirection direction;
  double from;
  // None: the number stays (the step is clamped back to where it was).
  std::optional<double> to;
};

TEST(BalanceEditorTests, AStepChangesOnlyItsAdjustmentByItsConfiguredSizeWithinItsRange) {
  const auto raw = BalanceContext::libRAW(5000, 3);
  const auto display = BalanceContext::display();
  const std::vector<StepCase> cases = {
      {raw, BalanceID::exposure, BalanceDirection::up, 0, 1.0 / 3},
      {raw, BalanceID::exposure, BalanceDirection::down, -6, std::nullopt},
      {raw, BalanceID::temperature, BalanceDirection::up, 5000, 5200},
      {raw, BalanceID::temperature, BalanceDirection::down, 2000, std::nullopt},
      {display, BalanceID::tint, BalanceDirection::up, 0, 0.05},
      {display, BalanceID::tint, BalanceDirection::up, 0.6, std::nullopt},
      {display, BalanceID::saturation, BalanceDirection::down, 0.02, 0},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(std::string(enumText(c.id)) + " " + std::string(enumText(c.direction)) + " from " +
                 std::to_string(c.from) + " in " + std::string(enumText(c.context.type())));
    BalanceValues initial = BalanceValues::defaultValue(c.context);
    number(initial, c.id) = c.from;
    Shared<BalanceValues> values(initial);
    TestStore<F> store(F::State(values, Shared<BalanceContext>(c.context).reader(), true));
    if (c.to)
      store.send(F::stepButtonTapped{c.id, c.direction}, [&](F::State& s) {
        s.balanceValues.withLock([&](BalanceValues& v) { number(v, c.id) = *c.to; });
      });
    else
      store.send(F::stepButtonTapped{c.id, c.direction});
    // Nothing else changes, the step is exact and the flag stays.
    BalanceValues expected = initial;
    number(expected, c.id) = c.to.value_or(c.from);
    EXPECT_EQ(values.get(), expected);
  }
}

TEST(BalanceEditorTests, PresetsWriteTheirNumbersAndAsShotReadsTheContextWhenTapped) {
  Shared<BalanceContext> context(BalanceContext::libRAW(5000, 3));
  BalanceValues initial = BalanceValues::make(false, context.get(), 1.2, 0.5, -0.3, 1.4, 0.02, 4000, -20);
  Shared<BalanceValues> values(initial);
  TestStore<F> store(F::State(values, context.reader(), true));

  auto withWhiteBalance = [&](double temperature, double tint) {
    BalanceValues out = initial;
    out.temperature.value = temperature;
    out.tint.value = tint;
    return out;
  };
  // The photo's context as the layer editors change it; the store asserts it
  // with the step that follows.
  BalanceContext changed = context.get();
  auto expect = [&](double temperature, double tint) {
    return [&, temperature, tint](F::State& s) {
      s.balanceValues.set(withWhiteBalance(temperature, tint));
      context.set(changed);
    };
  };
  store.send(F::whiteBalanceButtonTapped{ID::daylight}, expect(5500, 10));
  // A zero tint is a number of the preset, not a missing one.
  store.send(F::whiteBalanceButtonTapped{ID::tungsten}, expect(2856, 0));
  // As shot, and no preset at all, take the context as it reads then.
  context.set(changed = BalanceContext::libRAW(5400, 8));
  store.send(F::whiteBalanceButtonTapped{ID::asShot}, expect(5400, 8));
  store.send(F::whiteBalanceButtonTapped{ID::flash}, expect(5500, 0));
  context.set(changed = BalanceContext::libRAW(6100, -4));
  store.send(F::whiteBalanceButtonTapped{std::nullopt}, expect(6100, -4));
  EXPECT_FALSE(values.get().isEnabled);
}

TEST(BalanceEditorTests, TheSwitchWritesOnlyTheOwnFlagAndAResetEnablesTheDefaults) {
  Shared<bool> layer(false);
  Shared<BalanceContext> context(BalanceContext::ciRAW(5000, 0));
  Shared<BalanceValues> values(BalanceValues::make(false, context.get(), std::nullopt, 1.0));
  TestStore<F> store(F::State(values, context.reader(), EnabledContext(layer)));

  store.send(F::isEnabled{true}, [](F::State& s) { s.setEnabled(true); });
  EXPECT_TRUE(values.get().isEnabled);
  EXPECT_FALSE(store.state().isEnabled());
  EXPECT_FALSE(layer.get());

  layer.set(true);
  store.send(F::isEnabled{false}, [&](F::State& s) {
    s.setEnabled(false);
    layer.set(true);
  });
  EXPECT_TRUE(store.state().isModified());
  store.send(F::resetButtonTapped{}, [&](F::State& s) { s.balanceValues.set(BalanceValues::defaultValue(context.get())); });
  EXPECT_TRUE(values.get().isEnabled);
  EXPECT_TRUE(store.state().isEnabled());
  EXPECT_FALSE(store.state().isModified());
}

TEST(BalanceEditorTests, SetValueStoresTheWholeValueUnclamped) {
  Shared<BalanceValues> values;
  TestStore<F> store(F::State(values, Shared<BalanceContext>(BalanceContext::display()).reader(), true));
  BalanceValues outside;
  outside.exposure.value = 9;
  outside.temperature.value = 7000;
  outside.saturation.value = -1;
  outside.isEnabled = false;
  store.send(F::setValue{outside}, [&](F::State& s) { s.balanceValues.set(outside); });
  EXPECT_EQ(values.get(), outside);
}

}  // namespace
}  // namespace pelora

// A debounced slider over a shared control, as the editor panels use it: the
// control changes only once the slider has rested for half a second.
#include <gtest/gtest.h>

#include "FeatureStoreTesting/TestStore.h"
#include "SharedState/Shared.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;

struct Grain {
  double amount = 0;
  double size = 0.5;
  PELORA_RECORD(Grain, amount, size)
};

struct GrainControl {
  Grain value;
  bool isEnabled = true;
  PELORA_RECORD(GrainControl, value, isEnabled)
};

struct SliderFeature {
  struct State {
    Shared<GrainControl> control;
    bool isDebounced = true;
    std::optional<double> debouncingValue;
    PELORA_RECORD(State, control, isDebounced, debouncingValue)
  };
  struct currentValueChanged {
    double value = 0;
    PELORA_CASE(currentValueChanged, "currentValueChanged", value)
  };
  struct currentValueChangedDebounced {
    double value = 0;
    PELORA_CASE(currentValueChangedDebounced, "currentValueChangedDebounced", value)
  };
  struct resetButtonTapped {
    PELORA_EMPTY_CASE(resetButtonTapped, "resetButtonTapped")
  };
  using Action = std::variant<currentValueChanged, currentValueChangedDebounced, resetButtonTapped>;
  enum class CancelID { debounce };

  Effect<Action> reduce(State& state, const Action& action) const {
    if (const auto* changed = std::get_if<currentValueChanged>(&action)) {
      if (!state.isDebounced) {
        state.control.withLock([&](GrainControl& c) { c.value.amount = changed->value; });
        return Effect<Action>::none();
      }
      state.debouncingValue = changed->value;
      return Effect<Action>::send(currentValueChangedDebounced{changed->value}).debounce(CancelID::debounce, 500ms);
    }
    if (const auto* debounced = std::get_if<currentValueChangedDebounced>(&action)) {
      state.debouncingValue.reset();
      state.control.withLock([&](GrainControl& c) { c.value.amount = debounced->value; });
      return Effect<Action>::none();
    }
    state.control.withLock([](GrainControl& c) { c = GrainControl{}; });
    return Effect<Action>::none();
  }
};

TEST(SliderTests, DebouncedReportsWriteOnlyTheLastValueHalfASecondAfterTheLastReport) {
  Shared<GrainControl> control(GrainControl{});
  TestStore<SliderFeature> store(SliderFeature::State{control, true, std::nullopt});

  store.send(SliderFeature::currentValueChanged{0.2}, [](auto& s) { s.debouncingValue = 0.2; });
  store.advance(100ms);
  store.send(SliderFeature::currentValueChanged{0.3}, [](auto& s) { s.debouncingValue = 0.3; });
  store.advance(100ms);
  store.send(SliderFeature::currentValueChanged{0.4}, [](auto& s) { s.debouncingValue = 0.4; });
  store.advance(499ms);
  EXPECT_EQ(control.get().value.amount, 0.0);
  store.advance(1ms);
  store.receive(SliderFeature::currentValueChangedDebounced{0.4}, [](auto& s) {
    s.debouncingValue.reset();
    s.control.withLock([](GrainControl& c) { c.value.amount = 0.4; });
  });
  store.finish();
  EXPECT_EQ(control.get().value.amount, 0.4);
}

}  // namespace
}  // namespace pelora

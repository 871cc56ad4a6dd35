// A debounced slider over a shared control, as the editor panels use it: the
// control changes only once the slider has rested for half a second.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "FeatureStoreTesting/TestStore.h"
#include "SharedState/Shared.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;

// These defaults matter beyond construction: a reset assigns a fresh GrainControl, which brings
// back amount 0, size 0.5 and the enabled flag.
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
    // The latest reported value while it waits to be written. It is set at each report and emptied
    // when the debounced action arrives, so in between it runs ahead of the control.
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
  // Each report debounces under this one ID, which is what lets a newer report replace the one
  // still waiting.
  enum class CancelID { debounce };

  Effect<Action> reduce(State& state, const Action& action) const {
    if (const auto* changed = std::get_if<currentValueChanged>(&action)) {
      // Without debouncing the value is written at once, and neither debouncingValue nor an effect
      // is involved.
      if (!state.isDebounced) {
        state.control.withLock([&](GrainControl& c) { c.value.amount = changed->value; });
        return Effect<Action>::none();
      }
      state.debouncingValue = changed->value;
      // The write is not done here but comes back as a second action, so the control changes in
      // the reducer like any other state. Each new report starts the 500 ms again.
      return Effect<Action>::send(currentValueChangedDebounced{changed->value}).debounce(CancelID::debounce, 500ms);
    }
    if (const auto* debounced = std::get_if<currentValueChangedDebounced>(&action)) {
      state.debouncingValue.reset();
      state.control.withLock([&](GrainControl& c) { c.value.amount = debounced->value; });
      return Effect<Action>::none();
    }
    // Reached only by resetButtonTapped, as both other cases have returned.
    state.control.withLock([](GrainControl& c) { c = GrainControl{}; });
    return Effect<Action>::none();
  }
};

// Reports come at 0, 100 and 200 ms, so the write is due at 700 ms. At 699 ms the control still
// holds 0; one millisecond later only 0.4 arrives, and the values 0.2 and 0.3 never do.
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

// Sliders dragged on many windows at once, each window with a store, a
// test clock and shared values of its own, as busy as the machine they
// make: every one writes only its last value, exactly at the end of its
// quiet time, and again for a drag that starts after the write.
TEST(SliderTests, ManyDebouncedSlidersAtOnceEachWriteTheirLastValueOnTime) {
  // hardware_concurrency() may return 0 when the number is unknown, and the lower bound then still
  // gives 8 threads. With 16 hardware threads it gives 32.
  const int threads = std::max(8, 2 * static_cast<int>(std::thread::hardware_concurrency()));
  constexpr int dragsPerThread = 20;
  std::atomic<int> written{0};
  std::vector<std::thread> sliders;
  // Run for each drag, so advancing the clock in one drag cannot end the quiet time of another.
  auto window = [](DependencyValues& v) {
    v.set<ContinuousClockKey>(TestClock::make());
    v.set<SharedReferencesKey>(SharedReferencesKey::testValue());
  };
  for (int t = 0; t < threads; ++t)
    sliders.emplace_back([&] {
      for (int drag = 0; drag < dragsPerThread; ++drag) {
        withDependencies(window, [&] {
          Shared<GrainControl> control(GrainControl{});
          TestStore<SliderFeature> store(SliderFeature::State{control, true, std::nullopt});
          // The first round reports 0.2 and then 0.4, the second 0.5 and then 0.7, on the same
          // store. In each round the last report comes 100 ms after the first, so its write is due
          // 600 ms after the round began.
          for (const double last : {0.4, 0.7}) {
            store.send(SliderFeature::currentValueChanged{last - 0.2}, [&](auto& s) { s.debouncingValue = last - 0.2; });
            store.advance(100ms);
            store.send(SliderFeature::currentValueChanged{last}, [&](auto& s) { s.debouncingValue = last; });
            store.advance(499ms);
            // One millisecond early the control must still hold the older value: 0 in the first
            // round, 0.4 in the second.
            EXPECT_NE(control.get().value.amount, last);
            store.advance(1ms);
            store.receive(SliderFeature::currentValueChangedDebounced{last}, [&](auto& s) {
              s.debouncingValue.reset();
              s.control.withLock([&](GrainControl& c) { c.value.amount = last; });
            });
            // Exact comparison is fine here: the same double is passed along and stored, with no
            // arithmetic on the way.
            if (control.get().value.amount == last) ++written;
          }
          store.finish();
        });
      }
    });
  // The threads use locals of this test by reference, so all must be joined before the total is
  // read and before the test returns.
  for (auto& slider : sliders) slider.join();
  // Two writes for each drag: with 8 threads that makes 8 * 20 * 2 = 320.
  EXPECT_EQ(written.load(), threads * dragsPerThread * 2);
}

}  // namespace
}  // namespace pelora

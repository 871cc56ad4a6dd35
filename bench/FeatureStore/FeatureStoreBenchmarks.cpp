// The cost of one user action: reducing through composed features, starting
// no effect, and one notification pass over a window's worth of observers;
// and of one locked write of a shared value.
#include <benchmark/benchmark.h>

#include "FeatureStore/Store.h"
#include "SharedState/Shared.h"

namespace pelora {
namespace {

struct Control {
  struct State {
    int id = 0;
    double value = 0;
    PELORA_RECORD(State, id, value)
  };
  struct changed {
    double value = 0;
    PELORA_CASE(changed, "changed", value)
  };
  using Action = std::variant<changed>;
  Effect<Action> reduce(State& state, const Action& action) const {
    state.value = std::get<changed>(action).value;
    return Effect<Action>::none();
  }
};

struct Panel {
  struct State {
    IdentifiedArray<Control::State> controls;
    PELORA_RECORD(State, controls)
  };
  struct controls {
    IdentifiedAction<int, Control::Action> action;
    PELORA_CASE(controls, "controls", action)
  };
  using Action = std::variant<controls>;
  Effect<Action> reduce(State& state, const Action& action) const {
    static const auto body = reducer<Panel>([](State&, const Action&) { return Effect<Action>::none(); })
                                 .forEach(&State::controls, &controls::action, Control{});
    return body.reduce(state, action);
  }
};

void sendThroughComposedFeatures(benchmark::State& run) {
  const int observerCount = static_cast<int>(run.range(0));
  Panel::State initial;
  for (int i = 0; i < observerCount; ++i) initial.controls.append(Control::State{i, 0});
  Store<Panel> store(initial);
  std::vector<ObservationToken> tokens;
  double seen = 0;
  for (int i = 0; i < observerCount; ++i) {
    tokens.push_back(store.observe([i](const Panel::State& s) { return s.controls[static_cast<std::size_t>(i)].value; },
                                   [&](double v) { seen += v; }));
  }
  double value = 0;
  for (auto _ : run) {
    value += 1;
    store.send(Panel::controls{{0, Control::changed{value}}});
  }
  benchmark::DoNotOptimize(seen);
}
BENCHMARK(sendThroughComposedFeatures)->Arg(1)->Arg(50);

void lockedSharedWrite(benchmark::State& run) {
  Shared<double> shared(0.0);
  double value = 0;
  for (auto _ : run) shared.set(value += 1);
}
BENCHMARK(lockedSharedWrite);

}  // namespace
}  // namespace pelora

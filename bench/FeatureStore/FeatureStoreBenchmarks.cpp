// The cost of one user action: reducing through composed features, starting
// no effect, and one notification pass over a window's worth of observers;
// of one locked write of a shared value; and of cancelling effects by id
// among many live ones.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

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

// Effects with ids 0..n-1 that stay live until the store's main queue runs
// (their bodies end at once, so no thread waits meanwhile).
struct Effects {
  struct State {
    int generation = 0;
    PELORA_RECORD(State, generation)
  };
  struct start {
    int count = 0;
    PELORA_CASE(start, "start", count)
  };
  struct cancel {
    int count = 0;
    PELORA_CASE(cancel, "cancel", count)
  };
  using Action = std::variant<start, cancel>;
  static std::atomic<int>& bodiesRun() {
    static std::atomic<int> count{0};
    return count;
  }
  Effect<Action> reduce(State& state, const Action& action) const {
    ++state.generation;
    std::vector<Effect<Action>> effects;
    if (const auto* begin = std::get_if<start>(&action)) {
      for (int id = 0; id < begin->count; ++id)
        effects.push_back(Effect<Action>::run([](Send<Action>) { bodiesRun().fetch_add(1); }).cancellable(id));
    } else {
      for (int id = 0; id < std::get<cancel>(action).count; ++id) effects.push_back(Effect<Action>::cancel(id));
    }
    return Effect<Action>::merge(std::move(effects));
  }
};

double& cancelAnchorSeconds() {
  static double seconds = 0;
  return seconds;
}

// Cancels 500 ids among `live` running effects. The first line (500 among
// 500) is the anchor; "xAnchor" is each line's time as a multiple of it,
// which stays near 1 when cancelling costs in proportion to what it cancels.
void cancelIDsAmongLiveEffects(benchmark::State& run) {
  constexpr int cancelled = 500;
  const int live = static_cast<int>(run.range(0));
  double total = 0;
  for (auto _ : run) {
    run.PauseTiming();
    auto queue = TestScheduler::make();
    {
      Store<Effects> store(Effects::State{}, Effects{}, {}, queue);
      Effects::bodiesRun().store(0);
      store.send(Effects::start{live});
      while (Effects::bodiesRun().load() < live) std::this_thread::yield();
      run.ResumeTiming();
      const auto begin = std::chrono::steady_clock::now();
      store.send(Effects::cancel{cancelled});
      total += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
      run.PauseTiming();
    }
    queue->run();
    run.ResumeTiming();
  }
  const double perRun = total / static_cast<double>(run.iterations());
  if (live == cancelled) cancelAnchorSeconds() = perRun;
  if (cancelAnchorSeconds() > 0) run.counters["xAnchor"] = perRun / cancelAnchorSeconds();
}
BENCHMARK(cancelIDsAmongLiveEffects)->Arg(500)->Arg(1000)->Arg(10000)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelora

// What a project window's menus add to one change of its state: the whole
// menu bar (every command item read again: title, enabled state, check,
// shortcut) refreshed after one action, against the same store's
// notification pass for the same action without menus, measured in the same
// run. Prints both times and their ratio (with menus over without).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMenuBar>

#include <chrono>
#include <memory>

#include "FeatureStore/Store.h"
#include "ProjectFeature/MainMenu/MainMenu.h"
#include "ProjectFeature/ProjectFeature.h"

namespace {

using namespace pelora;
using F = ProjectFeature;

// One state change per action: the debug overlay flips.
struct Flipper {
  using State = F::State;
  using Action = F::Action;
  Effect<Action> reduce(State& state, const Action&) const {
    state.isDebugHUDVisible = !state.isDebugHUDVisible;
    return {};
  }
};

QApplication& application() {
  static int argc = 1;
  static char name[] = "ProjectMenusBenchmarks";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

template <class Body>
double timed(Body&& body) {
  auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void RefreshAProjectWindowsMenuBarAfterOneChange(benchmark::State& state) {
  application();
  Store<Flipper> bare(F::State(), Flipper{});
  Store<Flipper> withMenus(F::State(), Flipper{});
  QMenuBar bar;
  ProjectFeatureMainMenu{withMenus.view()}.addMenus(&bar);

  double menusSeconds = 0, bareSeconds = 0;
  for (auto _ : state) {
    menusSeconds += timed([&] { withMenus.send(F::pasteCommand{}); });
    bareSeconds += timed([&] { bare.send(F::pasteCommand{}); });
  }
  state.counters["with_menus_us"] = 1e6 * menusSeconds / double(state.iterations());
  state.counters["store_pass_us"] = 1e6 * bareSeconds / double(state.iterations());
  state.counters["ratio"] = bareSeconds > 0 ? menusSeconds / bareSeconds : 0;
}
BENCHMARK(RefreshAProjectWindowsMenuBarAfterOneChange);

}  // namespace

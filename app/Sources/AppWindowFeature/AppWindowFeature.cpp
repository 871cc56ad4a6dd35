/*
 * Turns the window's actions into writes on the shared window value, so whoever holds that value
 * sees the change without going through this store. Most actions end with their write. Two go on
 * to return an effect: `task` starts watching the view mode, and a lightbox toggle that ends in
 * the open state reports to the parent.
 */
#include "AppWindowFeature/AppWindowFeature.h"

#include <utility>

#include "FeatureStore/EachValue.h"

namespace pelora {

namespace {

using Action = AppWindowFeature::Action;

// While the window view is on screen: a lightbox shown inside the window
// would cover the mode just chosen, so each change of the mode closes it. One
// on another display stays, as does everything when only the mode remembered
// for crop changes.
Effect<Action> closeInWindowLightboxOnModeChange(const AppWindowFeature::State& state) {
  auto modes = state.navSession.map([](const NavSession& session) { return session.mode(); });
  // The effect outlives this call, so it captures shared handles by value and never the `state`
  // reference.
  Shared<AppWindow> window = state.window;
  return eachChangeEffect<Action>([modes] { return modes.changes(); }, [window](ProjectMode, const Send<Action>&) {
    // Test and write share one lock, so the placement cannot move to another display between them.
    window.withLock([](AppWindow& w) {
      if (w.lightbox.isVisible && std::holds_alternative<LightboxState::ProjectWindow>(w.lightbox.placement.value))
        w.lightbox.isVisible = false;
    });
  });
}

}  // namespace

Effect<Action> AppWindowFeature::reduce(State& state, const Action& action) const {
  return std::visit(
      [&state](const auto& a) -> Effect<Action> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, setFocus>) {
          state.window.withLock([&](AppWindow& w) { w.focus = a.focus; });
        } else if constexpr (std::is_same_v<A, setFullScreen>) {
          state.window.withLock([&](AppWindow& w) { w.isFullScreen = a.isFullScreen; });
        } else if constexpr (std::is_same_v<A, setLightboxPlacement>) {
          state.window.withLock([&](AppWindow& w) { w.lightbox.placement = a.placement; });
        } else if constexpr (std::is_same_v<A, toggleSidebarButtonTapped>) {
          state.window.withLock([](AppWindow& w) { w.isSidebarCollapsed = !w.isSidebarCollapsed; });
        } else if constexpr (std::is_same_v<A, toggleInspectorButtonTapped>) {
          state.window.withLock([](AppWindow& w) { w.isInspectorCollapsed = !w.isInspectorCollapsed; });
        } else if constexpr (std::is_same_v<A, task>) {
          return closeInWindowLightboxOnModeChange(state);
        } else if constexpr (std::is_same_v<A, toggleLightboxButtonTapped>) {
          state.window.withLock([](AppWindow& w) { w.lightbox.isVisible = !w.lightbox.isVisible; });
          // Only opening reports: false to true sends `didEnterLightbox`, true to false falls
          // through to no effect.
          if (state.window.get().lightbox.isVisible)
            return Effect<Action>::send(delegate{Delegate{Delegate::didEnterLightbox{}}});
        }
        // `delegate` matches no branch above and lands here, changing nothing: it is a message for
        // the parent.
        return Effect<Action>::none();
      },
      action);
}

PELORA_ACTION_DEFINITION(AppWindowFeature)
PELORA_STATE_DEFINITION(AppWindowFeature)
PELORA_BOXED_FEATURE_DEFINITION(AppWindowFeature)

}  // namespace pelora

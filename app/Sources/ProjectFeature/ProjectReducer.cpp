// The reduce of a project window: composition of its children with its own
// handling (Internal/ProjectReduce.h), and the actions of its mapped keys.
#include <chrono>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "AppWindowFeature/AppWindowFeature.h"
#include "ExportFeature/ExportFeature.h"
#include "FeatureStore/Reducer.h"
#include "ImportingFeature/ImportingFeature.h"
#include "ProjectFeature/Internal/ProjectReduce.h"
#include "ProjectFeature/Primary/PrimaryFeature.h"
#include "ProjectFeature/ProjectFeature.h"
#include "ProjectFeature/RemovalFlows.h"
#include "ProjectFeature/TrashedItemLedger.h"
#include "SidebarFeature/SidebarFeature.h"
#include "ToolbarPanelFeature/ToolbarPanelFeature.h"

namespace pelora {

namespace {

using Action = ProjectFeature::Action;
using State = ProjectFeature::State;
using projectReduce::send;

// The export child, watched: a change of its sessions rebuilds the
// toolbar's list, whatever action caused it.
Effect<Action> reduceExport(State& state, const Action& action) {
  // Built on the first call and then shared by every later one; it keeps no window's data itself,
  // since the state to change comes in as an argument.
  static const auto child =
      scope<ProjectFeature>(&State::export_, &ProjectFeature::export_::action, IndirectFeature<ExportFeature>{});
  // Leaving here for other actions also spares them the copy of the session list below.
  if (!std::holds_alternative<ProjectFeature::export_>(action)) return {};
  // This has to be a copy taken before the child runs: the child changes the state in place, so a
  // reference would compare the new list with itself.
  const auto before = state.export_->sessions.sessions;
  auto effect = child.reduce(state, action);
  // The lists are compared by value, so an export action that leaves the sessions equal does not
  // rebuild the toolbar.
  if (!(before == state.export_->sessions.sessions)) state.updateToolbarExporting();
  return effect;
}

}  // namespace

// Only translates a key into an action that is sent back in; no state is read or changed here.
Effect<ProjectFeature::Action> effect(FixedKeyAction key) {
  using K = FixedKeyAction;
  using Cancel = ProjectFeature::State::KeyPressCancel;
  // The wrapping in ProjectFeature::primary is what lets the scope for the primary child in reduce
  // pick the command up.
  auto primary = [](PrimaryFeature::Action a) { return send(ProjectFeature::primary{std::move(a)}); };
  constexpr auto window = std::chrono::milliseconds(50);
  switch (key) {
    case K::escapePressed: return primary(PrimaryFeature::escapeKeyCommand{});
    case K::returnPressed: return primary(PrimaryFeature::returnKeyCommand{});
    case K::auditionHoldPressed: return primary(PrimaryFeature::auditionHoldCommand{true});
    case K::auditionHoldReleased: return primary(PrimaryFeature::auditionHoldCommand{false});
    case K::graveKeyPressed: return primary(PrimaryFeature::setRatingCommand{std::nullopt});
    case K::spacePressed: return primary(PrimaryFeature::spacebarCommand{});
    case K::primarySingleLeftArrowPressed:
      // Left and right throttle under separate ids, so a move one way does not use up the 50 ms
      // window of the other. The sidebar's arrows send the same commands without a throttle.
      return send(ProjectFeature::selectPreviousCommand{}).throttle(Cancel::left, window, /*latest=*/true);
    case K::primarySingleRightArrowPressed:
      return send(ProjectFeature::selectNextCommand{}).throttle(Cancel::right, window, /*latest=*/true);
    case K::sidebarLeftArrowPressed: return send(ProjectFeature::selectPreviousCommand{});
    case K::sidebarRightArrowPressed: return send(ProjectFeature::selectNextCommand{});
  }
  // The switch has no default label, so a compiler that checks enum switches can point out a new
  // key; a value not listed ends here with an empty effect.
  return {};
}


Effect<ProjectFeature::Action> ProjectFeature::reduce(State& state, const Action& action) const {
  // Built once for all windows, like the export child. reduceOwn is listed after the children, so
  // it works on state they have already updated; moving it up would show it the state from before
  // their changes.
  static const auto body = combine(
      bindingReducer<ProjectFeature>(&binding::action), UndoManagingReducer<State, Action, undoManager>{},
      scope<ProjectFeature>(&State::appWindowFeature, &appWindowFeature::action, IndirectFeature<AppWindowFeature>{}),
      reducer<ProjectFeature>(reduceExport),
      scope<ProjectFeature>(&State::primary, &primary::action, IndirectFeature<PrimaryFeature>{}),
      scope<ProjectFeature>(&State::sidebar, &sidebar::action, IndirectFeature<SidebarFeature>{}),
      scope<ProjectFeature>(&State::projects, &projects::action, ProjectsSidebarFeature{}),
      scope<ProjectFeature>(&State::importing, &importing::action, IndirectFeature<ImportingFeature>{}),
      scope<ProjectFeature>(&State::toasts, &toasts::action, ToastsFeature{}),
      scope<ProjectFeature>(&State::toolbarPanel, &toolbarPanel::action, IndirectFeature<ToolbarPanelFeature>{}),
      reducer<ProjectFeature>(projectReduce::reduceOwn).ifLet(&State::alert, &alert::action));
  return body.reduce(state, action);
}

}  // namespace pelora

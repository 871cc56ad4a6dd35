/*
 * Builds the grid mode's state from the window's shared values and runs its three child features
 * along with one rule of its own. The grid and the working set are made first; the filter bar is
 * then made from readers derived from the working set's value, so its counts follow that value
 * without any action being sent. Actions pass through the children and then through reduceOwn,
 * which writes the mode into the shared session.
 */
#include "ProjectFeature/Primary/ManyFeature.h"

#include "FeatureStore/Reducer.h"

namespace pelora {

// The shared handles are copied here because the children and this state both hold them.
// `navSession` and `projectItemsCount` must not be moved from in this list, since the body still
// uses the parameters.
ManyFeature::State::State(std::int64_t projectId, SharedReader<NavConfig> navConfig, Shared<CanvasColor> canvasColor,
                          Shared<PhotoGridColumns> gridColumns, Shared<PhotoGridMode> gridMode,
                          SharedReader<std::int64_t> projectItemsCount, Shared<NavSession> navSession,
                          Shared<bool> isLoadingWorkingSet)
    : projectId(projectId),
      grid(projectId, canvasColor, gridColumns, gridMode),
      items(projectId, std::move(isLoadingWorkingSet),
            navSession.map([](const NavSession& session) { return session.mode(); })),
      canvasColor(canvasColor),
      gridColumns(gridColumns),
      gridMode(gridMode),
      navSession(navSession),
      navConfig(std::move(navConfig)),
      projectItemsCount(projectItemsCount) {
  const SharedReader<WorkingSetRequest::Value> value = items.items.reader();
  // `filters` is declared before `items` and so is initialised before it. It therefore starts out
  // default-made and gets its real value here, once the working set it counts exists.
  filters = FiltersFeature::State(
      projectId, navSession, value.map([](const WorkingSetRequest::Value& v) { return v.filteredCount(); }),
      value.map([](const WorkingSetRequest::Value& v) { return v.unfilteredCount; }), projectItemsCount);
}

namespace {

// A double-click on a photo opens it in single mode; the photo itself is the
// grid's selection, which the grid has already made.
Effect<ManyFeature::Action> reduceOwn(ManyFeature::State& state, const ManyFeature::Action& action) {
  const auto* gridAction = std::get_if<ManyFeature::grid>(&action);
  if (!gridAction) return {};
  const auto* collection = std::get_if<PhotoGridFeature::collection>(&gridAction->action);
  if (!collection) return {};
  const auto* cell = std::get_if<PhotoGridFeature::CollectionAction::cell>(&collection->action.value);
  // The action is unwrapped one level at a time, from grid to collection to cell, and any other
  // action leaves the state untouched.
  if (!cell || !std::holds_alternative<PhotoGridFeature::CellAction::cellDidDoubleClick>(cell->action.value)) return {};
  state.navSession.withLock([](NavSession& session) { session.setMode(ProjectMode::single); });
  return {};
}

}  // namespace

Effect<ManyFeature::Action> ManyFeature::reduce(State& state, const Action& action) const {
  // Built once, on the first call, and shared by every instance, so the reducers must keep their
  // data in the state. reduceOwn stands last because it relies on the grid having dealt with the
  // click.
  static const auto body = combine(scope<ManyFeature>(&State::grid, &grid::action, PhotoGridFeature{}),
                                   scope<ManyFeature>(&State::filters, &filters::action, FiltersFeature{}),
                                   scope<ManyFeature>(&State::items, &items::action, WorkingSetFeature{}),
                                   reducer<ManyFeature>(&reduceOwn));
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(ManyFeature)
PELORA_STATE_DEFINITION(ManyFeature)
PELORA_BOXED_FEATURE_DEFINITION(ManyFeature)
ManyFeature::State::State() = default;
ManyFeature::State::State(const State&) = default;
ManyFeature::State::State(State&&) noexcept = default;
ManyFeature::State& ManyFeature::State::operator=(const State&) = default;
ManyFeature::State& ManyFeature::State::operator=(State&&) noexcept = default;
ManyFeature::State::~State() = default;

}  // namespace pelora

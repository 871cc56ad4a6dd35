/*
 * Handles the filter bar's actions: those of the chips, ratings and sort go to their own reducers,
 * while resetting and showing or hiding go to reduceOwn. reduceOwn leaves the settings held in the
 * state alone and writes the `projects` row; the new values come back through the navConfig
 * observation. The window's mode is the exception, changed directly in the shared navSession.
 */
#include "FiltersFeature/FiltersFeature.h"

#include "Database/Connection.h"
#include "Database/JSONColumn.h"
#include "FeatureStore/Reducer.h"
#include "FiltersFeature/ProjectRowWrite.h"

namespace pelora {

// Members initialise in declaration order, so navSession and navConfig have to stay declared ahead
// of the children that copy them. `this->navSession` is needed because the plain name means the
// parameter, which has already been moved from.
FiltersFeature::State::State(std::int64_t projectId, Shared<NavSession> navSession,
                             SharedReader<std::int64_t> filteredCount, SharedReader<std::int64_t> unfilteredCount,
                             SharedReader<std::int64_t> projectItemsCount)
    : navSession(std::move(navSession)),
      navConfig(filterChip::navConfigFetch(filterChip::FetchTiming::readNow)),
      filteredCount(std::move(filteredCount)),
      unfilteredCount(std::move(unfilteredCount)),
      projectItemsCount(std::move(projectItemsCount)),
      metadata(projectId, navConfig, filterChip::projectValuesFetch(projectId)),
      ratings(this->navSession, navConfig),
      sort(navConfig) {}

namespace {

using F = FiltersFeature;

void showGrid(const Shared<NavSession>& navSession) {
  // The session is shared with the window, so the mode is changed under its lock.
  navSession.withLock([](NavSession& session) { session.setMode(ProjectMode::grid); });
}

// An action belonging to a child matches neither test and falls through to the empty effect.
Effect<F::Action> reduceOwn(F::State& state, const F::Action& action) {
  if (std::holds_alternative<F::resetFiltersButtonTapped>(action)) {
    // The mode change lies outside the write below, so the undo step covers only the row.
    showGrid(state.navSession);
    // From the last observed value: a chip on the bar stays on it, emptied.
    const NavConfig config = state.navConfig.get();
    // Generic because each facet's set has its own element type. A camera selection of two cameras
    // becomes "[]", while an absent lens selection binds NULL and its chip stays off the bar.
    auto emptiedIfShown = [](const auto& selection) -> std::optional<std::string> {
      if (!selection) return std::nullopt;
      return std::string("[]");
    };
    // The arguments bind to the question marks by position, so a column added to the statement
    // needs its argument at the same place. The rating has no absent form here: it is reset to
    // RatingFilter::all() rather than to NULL.
    filterWrites::undoableWrite("Reset Filters", [config, emptiedIfShown](Connection& c) {
      c.execute(R"(UPDATE "projects" SET "isFilteringDisabled" = 0, "cameraFilter" = ?, "captureDateFilter" = ?,
                   "fileTypeFilter" = ?, "groupFilter" = ?, "lensFilter" = ?, "ratingFilter" = ? WHERE "id" = 1)",
                emptiedIfShown(config.cameraFilter), emptiedIfShown(config.captureDateFilter),
                emptiedIfShown(config.fileTypeFilter), emptiedIfShown(config.groupFilter),
                emptiedIfShown(config.lensFilter), encodeColumnJSON(RatingFilter::all()));
    });
    return {};
  }

  if (std::holds_alternative<F::toggleVisibleCommand>(action)) {
    // One observed value decides both the undo name and the number stored: hidden filters give
    // "Show Filters" and 0, visible ones "Hide Filters" and 1.
    const bool hidden = state.navConfig.get().isFilteringDisabled;
    if (state.navSession.get().mode() == ProjectMode::grid) {
      filterWrites::undoableWrite(hidden ? "Show Filters" : "Hide Filters", [hidden](Connection& c) {
        c.execute(R"(UPDATE "projects" SET "isFilteringDisabled" = ? WHERE "id" = 1)", hidden ? 0 : 1);
      });
      return {};
    }
    // From another mode the command brings the grid back with its filters;
    // that is navigation, not an edit, so it makes no undo step.
    showGrid(state.navSession);
    // Filters that are already on need no write, and from another mode the command never hides
    // them.
    if (hidden) {
      filterWrites::plainWrite(
          [](Connection& c) { c.execute(R"(UPDATE "projects" SET "isFilteringDisabled" = 0 WHERE "id" = 1)"); });
    }
  }
  return {};
}

}  // namespace

Effect<FiltersFeature::Action> FiltersFeature::reduce(State& state, const Action& action) const {
  // Built on the first call and reused afterwards; the state to change is passed in each time.
  static const auto body = combine(scope<F>(&State::metadata, &metadata::action, MetadataFilterFeature{}),
                                   scope<F>(&State::ratings, &ratings::action, RatingsFeature{}),
                                   scope<F>(&State::sort, &sort::action, SortFeature{}), reducer<F>(&reduceOwn));
  return body.reduce(state, action);
}

FiltersFeature::State::State() = default;
FiltersFeature::State::State(const State&) = default;
// Being noexcept, a move during which a member throws would end the program through
// std::terminate.
FiltersFeature::State::State(State&&) noexcept = default;
FiltersFeature::State& FiltersFeature::State::operator=(const State&) = default;
FiltersFeature::State& FiltersFeature::State::operator=(State&&) noexcept = default;
FiltersFeature::State::~State() = default;

PELORA_ACTION_DEFINITION(FiltersFeature)
PELORA_STATE_DEFINITION(FiltersFeature)

}  // namespace pelora

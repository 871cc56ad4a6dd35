/*
 * Keeps the photo count of the All Photos row for one project and handles drops on that row. The
 * count is a fetch keyed by the project id that starts at 0, while a drop passes through the
 * reducer to the shared rating-drop helper.
 */
#include "SidebarFeature/AllPhotosFeature.h"

#include "Database/DefaultDatabase.h"

namespace pelora {

AllPhotosFeature::State::State(std::int64_t projectId, Shared<std::optional<TargetedDropAction>> targetedDropAction)
    : LibraryRowState(projectId, std::move(targetedDropAction)),
      count(0, Counts{projectId}, dependency<DefaultDatabaseKey>()) {}

Effect<AllPhotosFeature::Action> AllPhotosFeature::reduce(State& state, const Action& action) const {
  // Action has a single alternative, so the get needs no check; a drop of urls fails the test
  // below and changes nothing.
  const auto& destination = std::get<dropDestination>(action).destination;
  if (const auto* photos = std::get_if<DropDestination::projectItems>(&destination.value))
    ratingDrops::onRow(photos->action, state.targetedDropAction, std::nullopt, "Keep", &ratingDrops::keep);
  return Effect<Action>::none();
}

AllPhotosFeature::State::State() = default;
AllPhotosFeature::State::State(const State&) = default;
AllPhotosFeature::State::State(State&&) noexcept = default;
AllPhotosFeature::State& AllPhotosFeature::State::operator=(const State&) = default;
AllPhotosFeature::State& AllPhotosFeature::State::operator=(State&&) noexcept = default;
AllPhotosFeature::State::~State() = default;

PELORA_ACTION_DEFINITION(AllPhotosFeature)
PELORA_STATE_DEFINITION(AllPhotosFeature)

}  // namespace pelora

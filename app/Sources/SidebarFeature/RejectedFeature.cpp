/*
 * Builds the Rejected row's state and passes its drops to the shared rating-drop handling. The
 * base state takes the project id and the shared hover target, while the count and project row are
 * observed on the default database.
 */
#include "SidebarFeature/RejectedFeature.h"

#include "Database/DefaultDatabase.h"
#include "SidebarFeature/SectionFetches.h"

namespace pelora {

RejectedFeature::State::State(std::int64_t projectId, Shared<std::optional<TargetedDropAction>> targetedDropAction)
    : LibraryRowState(projectId, std::move(targetedDropAction)),
      count(0, Counts{projectId}, dependency<DefaultDatabaseKey>()),
      project(sectionFetches::project(projectId)) {}

Effect<RejectedFeature::Action> RejectedFeature::reduce(State& state, const Action& action) const {
  // The action has a single alternative, so this `std::get` cannot fail; a second alternative
  // would need a check here.
  const auto& destination = std::get<dropDestination>(action).destination;
  // The shared `targetedDropAction` goes in by reference, so the handling can announce the hover
  // in it; no effect is needed afterwards.
  ratingDrops::onRow(std::get<ProjectItemsDropDestination::projectItems>(destination.value).action,
                     state.targetedDropAction, TargetedDropAction::projectItems(ProjectItemDropAction::setToRejected()),
                     "Add to Rejected", &ratingDrops::reject);
  return Effect<Action>::none();
}

RejectedFeature::State::State() = default;
RejectedFeature::State::State(const State&) = default;
RejectedFeature::State::State(State&&) noexcept = default;
RejectedFeature::State& RejectedFeature::State::operator=(const State&) = default;
RejectedFeature::State& RejectedFeature::State::operator=(State&&) noexcept = default;
RejectedFeature::State::~State() = default;

PELORA_ACTION_DEFINITION(RejectedFeature)
PELORA_STATE_DEFINITION(RejectedFeature)

}  // namespace pelora

#include "SidebarFeature/RejectedFeature.h"

#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "SidebarFeature/ReducerWrites.h"
#include "SidebarFeature/SectionFetches.h"

namespace pelora {

std::int64_t RejectedFeature::Counts::fetch(Connection& connection) const {
  return connection
      .fetchOne<std::optional<std::int64_t>>(
          R"(SELECT count(*) FROM "projectItems" WHERE "projectId" = ? AND "rating" = -1)", projectId)
      .value_or(std::nullopt)
      .value_or(0);
}

RejectedFeature::State::State(std::int64_t projectId, Shared<std::optional<TargetedDropAction>> targetedDropAction)
    : projectId(projectId),
      count(0, Counts{projectId}, dependency<DefaultDatabaseKey>()),
      navConfig(sectionFetches::navConfig()),
      project(sectionFetches::project(projectId)),
      targetedDropAction(std::move(targetedDropAction)) {}

Effect<RejectedFeature::Action> RejectedFeature::reduce(State& state, const Action& action) const {
  const auto& destination = std::get<dropDestination>(action).destination;
  const auto& drop = std::get<ProjectItemsDropDestination::projectItems>(destination.value).action;
  if (const auto* hover = std::get_if<ProjectItemsDropAction::IsTargeted>(&drop.value)) {
    updateTargetedDropAction(state.targetedDropAction, hover->value,
                             TargetedDropAction::projectItems(ProjectItemDropAction::setToRejected()));
    return Effect<Action>::none();
  }
  const auto ids = ratingDrops::itemIds(std::get<ProjectItemsDropAction::Drop>(drop.value).values);
  sidebarWrites::undoableWrite("Add to Rejected",
                               [&](Connection& connection) { ratingDrops::reject(connection, ids); });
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

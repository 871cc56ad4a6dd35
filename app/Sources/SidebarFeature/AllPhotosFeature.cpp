#include "SidebarFeature/AllPhotosFeature.h"

#include "Coding/Coding.h"
#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "ProjectModel/Project.h"
#include "SidebarFeature/ReducerWrites.h"
#include "SidebarFeature/SectionFetches.h"

namespace pelora {

std::int64_t AllPhotosFeature::Counts::fetch(Connection& connection) const {
  return connection
      .fetchOne<std::optional<std::int64_t>>(
          R"(SELECT count(*) FROM "projectItems" WHERE "projectId" = ? AND "rating" <> -1)", projectId)
      .value_or(std::nullopt)
      .value_or(0);
}

AllPhotosFeature::State::State(std::int64_t projectId, Shared<std::optional<TargetedDropAction>> targetedDropAction)
    : projectId(projectId),
      count(0, Counts{projectId}, dependency<DefaultDatabaseKey>()),
      navConfig(sectionFetches::navConfig()),
      targetedDropAction(std::move(targetedDropAction)) {}

void keepRejectedPhotos(Connection& connection, const std::vector<std::int64_t>& itemIds) {
  connection.execute(R"(UPDATE "projectItems" SET "rating" = 0
                        WHERE "rating" = -1 AND "id" IN (SELECT value FROM json_each(?)))",
                     encodeJSON(itemIds));
}

Effect<AllPhotosFeature::Action> AllPhotosFeature::reduce(State&, const Action& action) const {
  const auto& destination = std::get<dropDestination>(action).destination;
  const auto* photos = std::get_if<DropDestination::projectItems>(&destination.value);
  if (!photos) return Effect<Action>::none();
  const auto* dropped = std::get_if<ProjectItemsDropAction::Drop>(&photos->action.value);
  if (!dropped) return Effect<Action>::none();

  std::vector<std::int64_t> itemIds;
  for (const auto& payload : dropped->values)
    itemIds.insert(itemIds.end(), payload.projectItemIds.begin(), payload.projectItemIds.end());
  sidebarWrites::undoableWrite("Keep", [&](Connection& connection) { keepRejectedPhotos(connection, itemIds); });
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

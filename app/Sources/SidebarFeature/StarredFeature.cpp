#include "SidebarFeature/StarredFeature.h"

#include <string>

#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "ProjectModel/WorkingSet/JSONIdArray.h"
#include "SidebarFeature/ReducerWrites.h"
#include "SidebarFeature/SectionFetches.h"

namespace pelora {

namespace ratingDrops {

std::vector<std::int64_t> itemIds(const std::vector<DraggedProjectItems>& dropped) {
  std::vector<std::int64_t> ids;
  for (const auto& payload : dropped) ids.insert(ids.end(), payload.projectItemIds.begin(), payload.projectItemIds.end());
  return ids;
}

void addToStarred(Connection& connection, const std::vector<std::int64_t>& itemIds) {
  connection.execute(R"(UPDATE "projectItems" SET "rating" = 1
                        WHERE "rating" <= 0 AND "id" IN (SELECT value FROM json_each(?)))",
                     jsonIdArray(itemIds));
}

void setRating(Connection& connection, const std::vector<std::int64_t>& itemIds, Rating rating) {
  connection.execute(R"(UPDATE "projectItems" SET "rating" = ?
                        WHERE "id" IN (SELECT value FROM json_each(?)))",
                     rawValue(rating), jsonIdArray(itemIds));
}

void reject(Connection& connection, const std::vector<std::int64_t>& itemIds) {
  connection.execute(R"(UPDATE "projectItems" SET "rating" = -1
                        WHERE "id" IN (SELECT value FROM json_each(?)))",
                     jsonIdArray(itemIds));
}

}  // namespace ratingDrops

RatingCounts StarredFeature::Counts::fetch(Connection& connection) const {
  RatingCounts counts;
  connection.forEachRow(
      R"(SELECT "rating", count("id") FROM "projectItems"
         WHERE "projectId" = ? AND "rating" > 0 GROUP BY "rating")",
      [&](RowReader& row) {
        const auto [stored, count] = row.read<std::int64_t, std::int64_t>();
        const auto rating = ratingFromRawValue(stored);
        if (!rating) return;  // a stored value above five ratingStarsText
        counts.byRating[*rating] = count;
        counts.starred += count;
      },
      projectId);
  return counts;
}

StarredFeature::State::State(std::int64_t projectId, Shared<std::optional<TargetedDropAction>> targetedDropAction)
    : projectId(projectId),
      counts(RatingCounts(), Counts{projectId}, dependency<DefaultDatabaseKey>()),
      navConfig(sectionFetches::navConfig()),
      project(sectionFetches::project(projectId)),
      targetedDropAction(std::move(targetedDropAction)) {}

namespace {

std::string ratingStarsText(Rating rating) {
  std::string text;
  for (int i = 0; i < static_cast<int>(rating); ++i) text += "\u2605";
  return text;
}

}  // namespace

Effect<StarredFeature::Action> StarredFeature::reduce(State& state, const Action& action) const {
  const auto& destination = std::visit([](const auto& c) -> const ProjectItemsDropDestination& { return c.destination; },
                                       action);
  const auto& drop = std::get<ProjectItemsDropDestination::projectItems>(destination.value).action;
  if (const auto* hover = std::get_if<ProjectItemsDropAction::IsTargeted>(&drop.value)) {
    // The rating of the row plays no part: every row announces starring.
    updateTargetedDropAction(state.targetedDropAction, hover->value,
                             TargetedDropAction::projectItems(ProjectItemDropAction::setToStarred()));
    return Effect<Action>::none();
  }
  const auto ids = ratingDrops::itemIds(std::get<ProjectItemsDropAction::Drop>(drop.value).values);
  if (const auto* row = std::get_if<ratingDropDestination>(&action)) {
    sidebarWrites::undoableWrite("Set " + ratingStarsText(row->rating),
                                 [&](Connection& connection) { ratingDrops::setRating(connection, ids, row->rating); });
  } else {
    sidebarWrites::undoableWrite("Add to Starred",
                                 [&](Connection& connection) { ratingDrops::addToStarred(connection, ids); });
  }
  return Effect<Action>::none();
}

StarredFeature::State::State() = default;
StarredFeature::State::State(const State&) = default;
StarredFeature::State::State(State&&) noexcept = default;
StarredFeature::State& StarredFeature::State::operator=(const State&) = default;
StarredFeature::State& StarredFeature::State::operator=(State&&) noexcept = default;
StarredFeature::State::~State() = default;

PELORA_ACTION_DEFINITION(StarredFeature)
PELORA_STATE_DEFINITION(StarredFeature)

}  // namespace pelora

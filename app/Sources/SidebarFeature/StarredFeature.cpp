/*
 * Counts a project's photos per star rating and turns drops on the Starred row and its rating rows
 * into rating changes. The state hands its project id to both fetches, the counts and the project.
 * `reduce` only picks the step name and the write that fit the row, and leaves the rest of the
 * drop to `ratingDrops::onRow`.
 */
#include "SidebarFeature/StarredFeature.h"

#include <string>

#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "SidebarFeature/SectionFetches.h"

namespace pelora {

RatingCounts StarredFeature::Counts::fetch(Connection& connection) const {
  RatingCounts counts;
  // Unrated photos are excluded by the query, so a project without stars yields no rows and the
  // result stays at zero with an empty map.
  connection.forEachRow(
      R"(SELECT "rating", count("id") FROM "projectItems"
         WHERE "projectId" = ? AND "rating" > 0 GROUP BY "rating")",
      [&](RowReader& row) {
        const auto [stored, count] = row.read<std::int64_t, std::int64_t>();
        const auto rating = ratingFromRawValue(stored);
        if (!rating) return;  // a stored value above five ratingStarsText
        // Grouping gives one row per rating, so a plain assignment is enough. The total grows only
        // for ratings that enter the map: rows (5, 2) and (3, 1) give a total of 3.
        counts.byRating[*rating] = count;
        counts.starred += count;
      },
      projectId);
  return counts;
}

StarredFeature::State::State(std::int64_t projectId, Shared<std::optional<TargetedDropAction>> targetedDropAction)
    : LibraryRowState(projectId, std::move(targetedDropAction)),
      counts(RatingCounts(), Counts{projectId}, dependency<DefaultDatabaseKey>()),
      project(sectionFetches::project(projectId)) {}

namespace {

std::string ratingStarsText(Rating rating) {
  std::string text;
  for (int i = 0; i < static_cast<int>(rating); ++i) text += "\u2605";
  return text;
}

}  // namespace

Effect<StarredFeature::Action> StarredFeature::reduce(State& state, const Action& action) const {
  // Works for both actions because each has a `destination` field; a new case needs one too.
  const auto& destination =
      std::visit([](const auto& c) -> const ProjectItemsDropDestination& { return c.destination; }, action);
  const auto& drop = std::get<ProjectItemsDropDestination::projectItems>(destination.value).action;
  // The rating of the row plays no part in hovering: every row announces
  // starring.
  const auto announced = TargetedDropAction::projectItems(ProjectItemDropAction::setToStarred());
  if (const auto* row = std::get_if<ratingDropDestination>(&action)) {
    // The lambda copies the rating and does not hold on to `row`, which points into the action and
    // is valid only as long as that lives. Three stars name the step "Set ★★★".
    ratingDrops::onRow(drop, state.targetedDropAction, announced, "Set " + ratingStarsText(row->rating),
                       [rating = row->rating](Connection& connection, const std::vector<std::int64_t>& ids) {
                         ratingDrops::setRating(connection, ids, rating);
                       });
  } else {
    ratingDrops::onRow(drop, state.targetedDropAction, announced, "Add to Starred", &ratingDrops::addToStarred);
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

// The star-rating section of the filter bar: no stars, an operator toggle
// (exactly or at least) and five stars. The filter itself is the project's
// stored `ratingFilter`; each change is one named undoable write, and a
// sidebar item that fixes the rating (a star item, Rejected) shows its own
// rating while the stored filter waits unchanged.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "ProjectModel/Browsing/NavConfig.h"
#include "ProjectModel/Browsing/Ratings.h"
#include "ProjectModel/Browsing/ViewSettings.h"
#include "SharedFetch/SharedFetch.h"
#include "SharedState/Shared.h"

namespace pelora {

// How a star filter compares: only that rating, or that rating and higher.
enum class RatingOperator { exactly, atLeast };
PELORA_ENUM_TEXTS(RatingOperator, {exactly, "exactly"}, {atLeast, "atLeast"})

struct RatingsFeature {
  struct State {
    Shared<NavSession> navSession{NavSession()};
    SharedFetch<NavConfig> navConfig{NavConfig()};
    // The operator the next star tap uses while the stored filter is all
    // or unstarred; kept in memory only.
    RatingOperator lastRatingOperator = RatingOperator::atLeast;

    State() = default;
    // Observes the project's settings on the default database, reading
    // them once now so a stored exactly filter starts the operator at
    // `exactly`.
    explicit State(Shared<NavSession> navSession);
    // Follows a fetch the caller holds; the operator comes from its value now.
    State(Shared<NavSession> navSession, SharedFetch<NavConfig> navConfig);

    // The filter in effect: exactly(r) under the star item r, all under
    // Rejected, else the stored filter (all when none).
    RatingFilter ratingFilter() const;
    // `exactly` under Rejected; else the operator of the filter in effect,
    // or `lastRatingOperator` for all and unstarred.
    RatingOperator ratingOperator() const;
    // The sidebar item fixes the rating (a star item or Rejected): stars,
    // toggle and no-star button are disabled.
    bool isRatingFixed() const;
    // The no-star button is disabled: the rating is fixed or the item is
    // Starred.
    bool isNoStarDisabled() const;

    PELORA_STATE(State, navSession, navConfig, lastRatingOperator)
  };

  struct ratingButtonTapped {
    std::optional<Rating> rating;
    PELORA_UNLABELLED_CASE(ratingButtonTapped, "ratingButtonTapped", rating)
  };
  struct ratingOperatorButtonTapped {
    PELORA_EMPTY_CASE(ratingOperatorButtonTapped, "ratingOperatorButtonTapped")
  };
  struct Action : std::variant<ratingButtonTapped, ratingOperatorButtonTapped> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora

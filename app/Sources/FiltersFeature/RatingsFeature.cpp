/*
 * Turns star and operator taps into a new stored rating filter and works out which filter and
 * operator the bar shows. The getters start from the effective sidebar item, which may override
 * the stored filter, while `reduce` works from the stored filter alone. A write goes out through
 * `store` as an undoable step, and `lastRatingOperator` remembers the operator for times when the
 * stored filter carries no star.
 */
#include "FiltersFeature/RatingsFeature.h"

#include "Database/Connection.h"
#include "Database/JSONColumn.h"
#include "FiltersFeature/FilterChipFeature.h"
#include "FiltersFeature/ProjectRowWrite.h"

namespace pelora {

namespace {

using Item = SidebarItemID;

// The stored filter as the working set reads it: all when none is stored.
RatingFilter storedFilter(const NavConfig& navConfig) { return navConfig.workingSetFilter().rating; }

// Only a stored exactly filter gives `exactly`; all, unstarred and at-least filters start at
// `atLeast`.
RatingOperator initialOperator(const NavConfig& navConfig) {
  return std::holds_alternative<RatingFilter::Exactly>(storedFilter(navConfig).value) ? RatingOperator::exactly
                                                                                       : RatingOperator::atLeast;
}

std::optional<Rating> starOf(const RatingFilter& filter) {
  if (const auto* exactly = std::get_if<RatingFilter::Exactly>(&filter.value)) return exactly->rating;
  if (const auto* atLeast = std::get_if<RatingFilter::AtLeast>(&filter.value)) return atLeast->rating;
  return std::nullopt;
}

// The filter is encoded before queueing, so the write holds its own JSON. The same statement sets
// `isFilteringDisabled` to 0, so a rating change also turns filtering back on.
void store(const std::string& undoName, const RatingFilter& filter) {
  filterWrites::undoableWrite(undoName, [json = encodeColumnJSON(filter)](Connection& c) {
    c.execute(R"(UPDATE "projects" SET "isFilteringDisabled" = 0, "ratingFilter" = ? WHERE "id" = 1)", json);
  });
}

}  // namespace

RatingsFeature::State::State(Shared<NavSession> navSession)
    // The first value is read now, on this thread, so the operator starts
    // from the stored filter rather than from the default.
    : State(std::move(navSession), filterChip::navConfigFetch(filterChip::FetchTiming::readNow)) {}

// The operator is read through `this->navConfig` because the parameter of that name has been moved
// from by then. This relies on `navConfig` being declared before `lastRatingOperator`.
RatingsFeature::State::State(Shared<NavSession> navSession, SharedFetch<NavConfig> navConfig)
    : navSession(std::move(navSession)),
      navConfig(std::move(navConfig)),
      lastRatingOperator(initialOperator(this->navConfig.get())) {}

RatingFilter RatingsFeature::State::ratingFilter() const {
  const NavConfig config = navConfig.get();
  const Item item = config.effectiveSidebarItemId();
  if (const auto* rating = item.as<Item::RatingItem>()) return RatingFilter::exactly(rating->rating);
  if (item.is<Item::Rejected>()) return RatingFilter::all();
  return storedFilter(config);
}

RatingOperator RatingsFeature::State::ratingOperator() const {
  // Rejected is checked first because `ratingFilter()` answers all there, which would otherwise
  // fall through to `lastRatingOperator`.
  if (navConfig.get().effectiveSidebarItemId().is<Item::Rejected>()) return RatingOperator::exactly;
  const RatingFilter filter = ratingFilter();
  if (std::holds_alternative<RatingFilter::Exactly>(filter.value)) return RatingOperator::exactly;
  if (std::holds_alternative<RatingFilter::AtLeast>(filter.value)) return RatingOperator::atLeast;
  return lastRatingOperator;
}

bool RatingsFeature::State::isRatingFixed() const {
  const Item item = navConfig.get().effectiveSidebarItemId();
  return item.is<Item::RatingItem>() || item.is<Item::Rejected>();
}

bool RatingsFeature::State::isNoStarDisabled() const {
  return isRatingFixed() || navConfig.get().effectiveSidebarItemId().is<Item::Starred>();
}

Effect<RatingsFeature::Action> RatingsFeature::reduce(State& state, const Action& action) const {
  // Decisions read the stored filter, never the one a sidebar item fixes.
  const RatingFilter stored = storedFilter(state.navConfig.get());

  if (const auto* tap = std::get_if<ratingButtonTapped>(&action)) {
    state.navSession.withLock([](NavSession& session) { session = NavSession(ProjectMode::grid); });
    RatingFilter next = RatingFilter::all();
    if (!tap->rating) {
      // Tapping the choice that is already stored clears it. With at least 3 stored, a tap on 3
      // stores all, while a tap on 4 stores 4 with the last operator.
      if (!std::holds_alternative<RatingFilter::Unstarred>(stored.value)) next = RatingFilter::unstarred();
    } else if (starOf(stored) != tap->rating) {
      next = state.lastRatingOperator == RatingOperator::atLeast ? RatingFilter::atLeast(*tap->rating)
                                                                 : RatingFilter::exactly(*tap->rating);
    }
    // Named after the tapped button, also when the tap clears the filter.
    store("Filter to " + ratingStars(tap->rating), next);
    return {};
  }

  if (std::holds_alternative<ratingOperatorButtonTapped>(action)) {
    const std::optional<Rating> star = starOf(stored);
    // Without a star there is nothing to rewrite, so the toggle changes only memory and makes no
    // undo step.
    if (!star) {
      state.lastRatingOperator =
          state.lastRatingOperator == RatingOperator::exactly ? RatingOperator::atLeast : RatingOperator::exactly;
      return {};
    }
    // The toggle flips the stored operator, not the remembered one, and then brings the remembered
    // one in line: exactly 3 becomes at least 3.
    const bool wasExactly = std::holds_alternative<RatingFilter::Exactly>(stored.value);
    state.lastRatingOperator = wasExactly ? RatingOperator::atLeast : RatingOperator::exactly;
    store("Filter stars " + std::string(enumText(state.lastRatingOperator)),
          wasExactly ? RatingFilter::atLeast(*star) : RatingFilter::exactly(*star));
  }
  return {};
}

PELORA_ACTION_DEFINITION(RatingsFeature)
PELORA_STATE_DEFINITION(RatingsFeature)

}  // namespace pelora

/*
 * Turns menu commands into actions sent to the filters store. Titles and enabled states are worked
 * out from the store's current state at each call, while the shortcuts of the toggle and reset
 * commands are built once on construction. The perform methods check only that a store is present,
 * not isEnabled, so the caller has to respect the enabled state.
 */
#include "FiltersFeatureViews/FilterCommands.h"

namespace pelora {

namespace {

AppShortcut withCommandShift(char32_t key, EventModifiers more = {}) {
  return AppShortcut::character(KeyEquivalent{key},
                                EventModifiers(EventModifiers::command | EventModifiers::shift | more.flags));
}

}  // namespace

AppShortcut filterByRatingShortcut(std::optional<Rating> rating) {
  // The raw value is added to the character "0", so 3 gives "3"; this yields a digit only for raw
  // values from 0 to 9.
  const char32_t digit = U'0' + char32_t(rating ? rawValue(*rating) : 0);
  return AppShortcut::character(KeyEquivalent{digit}, EventModifiers(EventModifiers::command | EventModifiers::option));
}

bool isFilterBarShown(const FiltersFeature::State& state) {
  return !state.navConfig.get().isFilteringDisabled && state.projectItemsCount.get() > 0;
}

bool FiltersCommand::isEnabled() const { return store && store->state().projectItemsCount.get() > 0; }

ToggleFiltersVisibleCommand::ToggleFiltersVisibleCommand(std::optional<FiltersStoreView> store)
    : FiltersCommand(std::move(store)), shortcut_(withCommandShift(U'f')) {}

QString ToggleFiltersVisibleCommand::title() const {
  return store && isFilterBarShown(store->state()) ? QStringLiteral("Hide Filters") : QStringLiteral("Show Filters");
}

void ToggleFiltersVisibleCommand::perform() {
  if (store) store->send(FiltersFeature::toggleVisibleCommand{});
}

ResetFiltersCommand::ResetFiltersCommand(std::optional<FiltersStoreView> store)
    : FiltersCommand(std::move(store)), shortcut_(withCommandShift(U'f', EventModifiers::option)) {}

void ResetFiltersCommand::perform() {
  if (store) store->send(FiltersFeature::resetFiltersButtonTapped{});
}

QString FilterByRatingCommand::title() const { return QString::fromStdString(ratingStars(rating)); }

bool FilterByRatingCommand::isEnabled() const {
  if (!FiltersCommand::isEnabled()) return false;
  const std::optional<SidebarItemID> item = store->state().ratings.navConfig.get().sidebarItemId;
  // With no sidebar item nothing fixes the rating, so the entry stays enabled.
  if (!item) return true;
  const bool fixesRating = item->is<SidebarItemID::RatingItem>() || item->is<SidebarItemID::Rejected>();
  if (rating) return !fixesRating;
  // Starred rules out only the entry without a rating: under it, three stars can still be chosen.
  return !fixesRating && !item->is<SidebarItemID::Starred>();
}

void FilterByRatingCommand::perform() {
  if (store) store->send(FiltersFeature::ratings{RatingsFeature::ratingButtonTapped{rating}});
}

}  // namespace pelora

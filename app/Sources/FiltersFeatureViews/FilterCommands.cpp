#include "FiltersFeatureViews/FilterCommands.h"

namespace pelora {

namespace {

AppShortcut withCommandShift(char32_t key, EventModifiers more = {}) {
  return AppShortcut::character(KeyEquivalent{key},
                                EventModifiers(EventModifiers::command | EventModifiers::shift | more.flags));
}

}  // namespace

bool FiltersCommand::isEnabled() const { return store && store->state().projectItemsCount.get() > 0; }

ResetFiltersCommand::ResetFiltersCommand(std::optional<FiltersStoreView> store)
    : FiltersCommand(std::move(store), withCommandShift(U'f', EventModifiers::option)) {}

void ResetFiltersCommand::perform() {
  if (store) store->send(FiltersFeature::resetFiltersButtonTapped{});
}

ToggleFiltersVisibleCommand::ToggleFiltersVisibleCommand(std::optional<FiltersStoreView> store)
    : FiltersCommand(std::move(store), withCommandShift(U'f')) {}

QString ToggleFiltersVisibleCommand::title() const {
  const bool showing = isEnabled() && !store->state().navConfig.get().isFilteringDisabled;
  return showing ? QStringLiteral("Hide Filters") : QStringLiteral("Show Filters");
}

void ToggleFiltersVisibleCommand::perform() {
  if (store) store->send(FiltersFeature::toggleVisibleCommand{});
}

}  // namespace pelora

// The filter bar's menu commands: showing or hiding the filters, resetting
// them, and filtering to a star rating. Each needs a project with photos;
// without a store they are disabled and do nothing.
#pragma once

#include <optional>

#include "AppCommand/AppCommand.h"
#include "FeatureStore/Store.h"
#include "FiltersFeature/FiltersFeature.h"

namespace pelora {

using FiltersStoreView = StoreView<FiltersFeature::State, FiltersFeature::Action>;

// Ctrl+Alt and the digit of the rating, "0" for no stars.
AppShortcut filterByRatingShortcut(std::optional<Rating> rating);

// The filter bar shows: filtering is on and the project has photos.
bool isFilterBarShown(const FiltersFeature::State& state);

class FiltersCommand : public AppCommand {
 public:
  explicit FiltersCommand(std::optional<FiltersStoreView> store) : store(std::move(store)) {}
  std::optional<FiltersStoreView> store;

  // The project has at least one photo.
  bool isEnabled() const override;
};

// "Hide Filters" while the bar shows, else "Show Filters"; Shift+Ctrl+F.
class ToggleFiltersVisibleCommand : public FiltersCommand {
 public:
  explicit ToggleFiltersVisibleCommand(std::optional<FiltersStoreView> store);
  AppShortcut shortcut_;

  QString title() const override;
  AppShortcut shortcut() const override { return shortcut_; }
  void perform() override;
};

// "Reset Filters", Alt+Shift+Ctrl+F.
class ResetFiltersCommand : public FiltersCommand {
 public:
  explicit ResetFiltersCommand(std::optional<FiltersStoreView> store);
  AppShortcut shortcut_;

  QString title() const override { return QStringLiteral("Reset Filters"); }
  AppShortcut shortcut() const override { return shortcut_; }
  void perform() override;
};

// "★" to "★★★★★", or "No Stars"; Ctrl+Alt+1…5 or 0. Disabled where the
// sidebar item fixes the rating (a star item, Rejected; Starred for "No
// Stars").
class FilterByRatingCommand : public FiltersCommand {
 public:
  FilterByRatingCommand(std::optional<FiltersStoreView> store, std::optional<Rating> rating)
      : FiltersCommand(std::move(store)), rating(rating) {}
  std::optional<Rating> rating;

  QString title() const override;
  AppShortcut shortcut() const override { return filterByRatingShortcut(rating); }
  bool isEnabled() const override;
  void perform() override;
};

}  // namespace pelora

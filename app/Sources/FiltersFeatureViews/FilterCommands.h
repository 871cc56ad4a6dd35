// The filter bar's menu commands: resetting the filters and showing or
// hiding them. Both need a project with photos; without a store they are
// disabled and do nothing.
#pragma once

#include <optional>

#include "AppCommand/AppCommand.h"
#include "FeatureStore/Store.h"
#include "FiltersFeature/FiltersFeature.h"

namespace pelora {

using FiltersStoreView = StoreView<FiltersFeature::State, FiltersFeature::Action>;

class FiltersCommand : public AppCommand {
 public:
  FiltersCommand(std::optional<FiltersStoreView> store, AppShortcut shortcut)
      : store(std::move(store)), shortcut_(std::move(shortcut)) {}
  std::optional<FiltersStoreView> store;

  AppShortcut shortcut() const override { return shortcut_; }
  // The project has at least one photo.
  bool isEnabled() const override;

 private:
  AppShortcut shortcut_;
};

// "Reset Filters", Alt+Shift+Ctrl+F.
class ResetFiltersCommand : public FiltersCommand {
 public:
  explicit ResetFiltersCommand(std::optional<FiltersStoreView> store);
  QString title() const override { return QStringLiteral("Reset Filters"); }
  void perform() override;
};

// "Hide Filters" while filtering is on in a project with photos, else "Show
// Filters"; Shift+Ctrl+F.
class ToggleFiltersVisibleCommand : public FiltersCommand {
 public:
  explicit ToggleFiltersVisibleCommand(std::optional<FiltersStoreView> store);
  QString title() const override;
  void perform() override;
};

}  // namespace pelora

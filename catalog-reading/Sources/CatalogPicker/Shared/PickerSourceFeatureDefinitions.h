// For the sources' units: the reducer of the cases in PickerSourceFeature.h
// and what a source's own reducer shares. `Feature` is a source's feature,
// whose state holds `name`, `sidebar`, `grid`, `alert` and `position`.
#pragma once

#include <type_traits>
#include <utility>
#include <variant>

#include "CatalogPicker/Shared/PickerSourceFeature.h"
#include "FeatureStore/Effect.h"

namespace pelora::pickerSource {

// Starts a new state's sidebar and grid from the remembered position, read
// once; nothing is written. The grid has no scope until contents arrive.
template <class State>
void restorePosition(State& state) {
  const auto remembered = state.position.get();
  state.sidebar.selection = remembered.selection;
  state.grid.filter = remembered.filter;
  state.grid.sort = remembered.sort;
}

// Puts `sidebar`, made from new contents, in place; the selection stays as
// it was, whether or not the new sidebar still holds its row.
template <class State, class SidebarState>
void replaceSidebar(State& state, SidebarState sidebar) {
  auto kept = std::move(state.sidebar.selection);
  state.sidebar = std::move(sidebar);
  state.sidebar.selection = std::move(kept);
}

// Sends the grid the scope of the sidebar's selection.
template <class Feature>
Effect<typename Feature::Action> sendScope(const typename Feature::State& state) {
  using Grid = typename Feature::GridFeature;
  return Effect<typename Feature::Action>::send(typename Feature::grid{typename Grid::scopeChanged{state.sidebar.scope()}});
}

template <class Feature>
Effect<typename Feature::Action> sendDelegate(typename Feature::Delegate message) {
  return Effect<typename Feature::Action>::send(typename Feature::delegate{std::move(message)});
}

// The shared cases; nothing for a source's own.
template <class Feature, class Case>
Effect<typename Feature::Action> reduceSharedCase(typename Feature::State& state, const Case& action) {
  using Delegate = typename Feature::Delegate;
  if constexpr (std::is_same_v<Case, typename Feature::sidebar>) {
    state.position.withLock([&](auto& position) { position.selection = state.sidebar.selection; });
    return sendScope<Feature>(state);
  } else if constexpr (std::is_same_v<Case, typename Feature::grid>) {
    using Grid = typename Feature::GridFeature;
    if (const auto* changed = std::get_if<typename Grid::filterChanged>(&action.action)) {
      state.position.withLock([&](auto& position) { position.filter = changed->filter; });
    } else if (const auto* changed = std::get_if<typename Grid::sortChanged>(&action.action)) {
      state.position.withLock([&](auto& position) { position.sort = changed->sort; });
    } else if (const auto* loaded = std::get_if<typename Grid::photosLoaded>(&action.action)) {
      if (const std::string* error = loaded->error())
        state.alert = AlertState<PickerAlertAction>{Feature::photosAlertTitle, *error, {}};
    }
    return {};
  } else if constexpr (std::is_same_v<Case, typename Feature::cancelButtonTapped>) {
    return sendDelegate<Feature>({typename Delegate::didCancel{}});
  } else if constexpr (std::is_same_v<Case, typename Feature::alert>) {
    const PickerAlertAction* chosen = action.action.presentedAction();
    if (chosen && *chosen == PickerAlertAction::closeButtonTapped) return sendDelegate<Feature>({typename Delegate::didCancel{}});
    return {};
  } else {
    return {};
  }
}

}  // namespace pelora::pickerSource

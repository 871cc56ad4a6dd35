// For the sources' units: the definitions behind PickerGridFeature.h. Each
// source instantiates them for its own grid, in its own unit.
#pragma once

#include <exception>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "CatalogPicker/Shared/PickerGridFeature.h"
#include "IssueReporting/ErrorDescription.h"

namespace pelora {

namespace pickerGrid {

// A load of the state's scope under `load`, cancelling the one running.
template <class Source>
Effect<typename PickerGridFeature<Source>::Action> load(const typename PickerGridFeature<Source>::State& state) {
  using Grid = PickerGridFeature<Source>;
  using Action = typename Grid::Action;
  // Without a scope the running load is cancelled and an empty list is sent as a loaded result, so
  // the shown photos are cleared by the same path a finished load takes.
  if (!state.scope)
    return Effect<Action>::merge(Effect<Action>::cancel(Grid::CancelID::load),
                                 Effect<Action>::send(typename Grid::photosLoaded{std::vector<typename Grid::Photo>{}}));
  // The work holds its own copies of origin, scope, filter and sort, so later changes to the state
  // do not reach a load under way.
  return Effect<Action>::run([origin = state.origin(), scope = *state.scope, filter = state.filter, sort = state.sort](
                                 Send<Action> send, std::stop_token token) {
           typename Grid::photosLoaded loaded;
           try {
             loaded.result = Source::photos(origin, scope, filter, sort);
           } catch (...) {
             loaded.result = describeError(std::current_exception(), "An unknown error occurred.");
           }
           // The read itself is not given the token, so a cancelled load may still finish it. Its
           // outcome is dropped here, or an old list could replace that of a newer scope, filter
           // or sort.
           if (token.stop_requested()) return;
           send(std::move(loaded));
         })
      .cancellable(Grid::CancelID::load, true);
}

// Takes the shown photos whose ids are chosen (and available) into the
// selection, at the end or in place, and drops the shown ones that are not;
// chosen photos that are not shown stay.
template <class Source, class Id>
void reconcileChoice(typename PickerGridFeature<Source>::State& state, const std::set<Id>& chosen) {
  // Maps each chosen id to its index in the selection. The indices stay valid through the loop
  // because it only replaces or appends; erasing waits until the end. With A, B, C chosen, B and D
  // shown and only D in `chosen`, B is dropped and D appended, giving A, C, D.
  std::unordered_map<Id, std::size_t> position;
  for (std::size_t i = 0; i < state.selection.size(); ++i) position.emplace(state.selection[i].id(), i);
  std::unordered_set<Id> removed;
  for (const auto& photo : state.photos) {
    const Id id = photo.id();
    const auto found = position.find(id);
    if (chosen.contains(id) && photo.isAvailable) {
      if (found != position.end()) {
        // Replacing in place takes over the freshly loaded copy of the photo while keeping the
        // order in which photos were chosen.
        state.selection[found->second] = photo;
      } else {
        // The size before the append is the new photo's index, so this must come before
        // `push_back`.
        position.emplace(id, state.selection.size());
        state.selection.push_back(photo);
      }
    } else if (found != position.end()) {
      // Reached for a shown photo that is no longer chosen, and also for one that is still chosen
      // but not available.
      removed.insert(id);
    }
  }
  if (!removed.empty()) std::erase_if(state.selection, [&](const auto& photo) { return removed.contains(photo.id()); });
}

template <class Source>
Effect<typename PickerGridFeature<Source>::Action> reduceOwn(typename PickerGridFeature<Source>::State& state,
                                                            const typename PickerGridFeature<Source>::Action& action) {
  using Grid = PickerGridFeature<Source>;
  using Action = typename Grid::Action;
  return std::visit(
      [&](const auto& a) -> Effect<Action> {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, typename Grid::scopeChanged>) {
          state.scope = a.scope;
          return load<Source>(state);
        } else if constexpr (std::is_same_v<T, typename Grid::filterChanged>) {
          state.filter = a.filter;
          return load<Source>(state);
        } else if constexpr (std::is_same_v<T, typename Grid::sortChanged>) {
          state.sort = a.sort;
          return load<Source>(state);
        } else if constexpr (std::is_same_v<T, typename Grid::photosLoaded>) {
          // Cleared before the result is examined, so an error leaves the grid empty. The
          // selection is not touched, which lets chosen photos outlive a failed load.
          state.photos.clear();
          if (const auto* photos = std::get_if<std::vector<typename Grid::Photo>>(&a.result)) {
            // A repeated id keeps its first photo.
            std::unordered_set<typename Grid::Id> seen;
            for (const auto& photo : *photos)
              if (seen.insert(photo.id()).second) state.photos.push_back(photo);
          }
          return {};
        } else if constexpr (std::is_same_v<T, typename Grid::selectionChanged>) {
          reconcileChoice<Source>(state, a.ids);
          return {};
        } else if constexpr (std::is_same_v<T, typename Grid::deselectAll>) {
          state.selection.clear();
          return {};
        } else {
          // Only `options` gets here; `reduce` has already passed it to the child reducer.
          return {};
        }
      },
      action);
}

}  // namespace pickerGrid

template <class Source>
bool PickerGridFeature<Source>::State::isSelected(const Id& id) const {
  for (const auto& photo : selection)
    if (photo.id() == id) return true;
  return false;
}

template <class Source>
auto PickerGridFeature<Source>::State::shownSelection() const -> std::vector<Id> {
  // The selection only answers whether an id is chosen; walking `photos` below gives display order
  // rather than the order of choosing.
  std::unordered_set<Id> chosen;
  for (const auto& photo : selection) chosen.insert(photo.id());
  std::vector<Id> ids;
  for (const auto& photo : photos)
    if (chosen.contains(photo.id())) ids.push_back(photo.id());
  return ids;
}

// The view options' child reducer first, then the grid's own.
template <class Source>
auto PickerGridFeature<Source>::reduce(State& state, const Action& action) const -> Effect<Action> {
  Effect<Action> child;
  if (const auto* forwarded = std::get_if<options>(&action)) {
    // The child changes `state.options` at once; actions its effect sends are wrapped in `options`
    // so that they come back through this same branch.
    child = PhotoGridOptionsFeature{}.reduce(state.options, forwarded->action).map([](PhotoGridOptionsFeature::Action a) {
      return Action{options{std::move(a)}};
    });
  }
  return Effect<Action>::merge(std::move(child), pickerGrid::reduceOwn<Source>(state, action));
}

}  // namespace pelora

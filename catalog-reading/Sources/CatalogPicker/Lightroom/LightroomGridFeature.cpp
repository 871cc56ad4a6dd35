#include "CatalogPicker/Lightroom/LightroomGridFeature.h"

#include <exception>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "Dependencies/Dependencies.h"
#include "FeatureStore/Reducer.h"
#include "IssueReporting/ErrorDescription.h"

namespace pelora {

LightroomCatalog::Filter openLightroomFilter() {
  return {{std::nullopt, LightroomCatalog::Flag::picked, LightroomCatalog::Flag::rejected}, std::nullopt, std::nullopt};
}

namespace {

using F = LightroomGridFeature;
using Action = F::Action;

std::string describe(const std::exception_ptr& error) { return describeError(error, "An unknown error occurred."); }

// A load of the state's scope under `load`, cancelling the one running.
Effect<Action> load(const F::State& state) {
  if (!state.scope)
    return Effect<Action>::merge(Effect<Action>::cancel(F::CancelID::load),
                                 Effect<Action>::send(F::photosLoaded{std::vector<LightroomPickerPhoto>{}}));
  return Effect<Action>::run([catalog = state.catalog, scope = *state.scope, filter = state.filter, sort = state.sort](
                                 Send<Action> send, std::stop_token token) {
           F::photosLoaded loaded;
           try {
             loaded.result = dependency<LightroomCatalogClient>().photos(catalog, scope, filter, sort);
           } catch (...) {
             loaded.result = describe(std::current_exception());
           }
           if (token.stop_requested()) return;
           send(std::move(loaded));
         })
      .cancellable(F::CancelID::load, true);
}

void reconcile(F::State& state, const std::set<std::int64_t>& chosen) {
  std::unordered_map<std::int64_t, std::size_t> position;
  for (std::size_t i = 0; i < state.selection.size(); ++i) position.emplace(state.selection[i].id(), i);
  std::unordered_set<std::int64_t> removed;
  for (const auto& photo : state.photos) {
    const std::int64_t id = photo.id();
    const auto found = position.find(id);
    if (chosen.contains(id) && photo.isAvailable) {
      if (found != position.end()) {
        state.selection[found->second] = photo;
      } else {
        position.emplace(id, state.selection.size());
        state.selection.push_back(photo);
      }
    } else if (found != position.end()) {
      removed.insert(id);
    }
  }
  if (!removed.empty())
    std::erase_if(state.selection, [&](const LightroomPickerPhoto& photo) { return removed.contains(photo.id()); });
}

Effect<Action> reduceOwn(F::State& state, const Action& action) {
  return std::visit(
      [&](const auto& a) -> Effect<Action> {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, F::scopeChanged>) {
          state.scope = a.scope;
          return load(state);
        } else if constexpr (std::is_same_v<T, F::filterChanged>) {
          state.filter = a.filter;
          return load(state);
        } else if constexpr (std::is_same_v<T, F::sortChanged>) {
          state.sort = a.sort;
          return load(state);
        } else if constexpr (std::is_same_v<T, F::photosLoaded>) {
          state.photos.clear();
          if (const auto* photos = std::get_if<std::vector<LightroomPickerPhoto>>(&a.result)) {
            // A repeated id keeps its first photo.
            std::unordered_set<std::int64_t> seen;
            for (const auto& photo : *photos)
              if (seen.insert(photo.id()).second) state.photos.push_back(photo);
          }
          return {};
        } else if constexpr (std::is_same_v<T, F::selectionChanged>) {
          reconcile(state, a.ids);
          return {};
        } else if constexpr (std::is_same_v<T, F::deselectAll>) {
          state.selection.clear();
          return {};
        } else {
          return {};
        }
      },
      action);
}

}  // namespace

F::State::State(LightroomCatalog::Mapping catalog) : catalog(std::move(catalog)) {}

bool F::State::isSelected(std::int64_t id) const {
  for (const auto& photo : selection)
    if (photo.id() == id) return true;
  return false;
}

std::vector<LightroomPhotoFile> F::State::selectedPhotoFiles() const {
  std::vector<LightroomPhotoFile> files;
  for (const auto& photo : selection) {
    if (!photo.file) continue;
    for (auto& url : photo.photo.files(*photo.file)) files.push_back({std::move(url), photo.photo.id});
  }
  return files;
}

std::vector<std::int64_t> F::State::shownSelection() const {
  std::unordered_set<std::int64_t> chosen;
  for (const auto& photo : selection) chosen.insert(photo.id());
  std::vector<std::int64_t> ids;
  for (const auto& photo : photos)
    if (chosen.contains(photo.id())) ids.push_back(photo.id());
  return ids;
}

Effect<Action> F::reduce(State& state, const Action& action) const {
  Effect<Action> child;
  if (const auto* forwarded = std::get_if<options>(&action)) {
    child = PhotoGridOptionsFeature{}.reduce(state.options, forwarded->action).map([](PhotoGridOptionsFeature::Action a) {
      return Action{options{std::move(a)}};
    });
  }
  return Effect<Action>::merge(std::move(child), reduceOwn(state, action));
}

}  // namespace pelora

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

using LightroomGridAction = LightroomGridFeature::Action;

std::string describeLightroomGridError(const std::exception_ptr& error) { return describeError(error, "An unknown error occurred."); }

// A load of the state's scope under `load`, cancelling the one running.
Effect<LightroomGridAction> loadLightroomGrid(const LightroomGridFeature::State& state) {
  if (!state.scope)
    return Effect<LightroomGridAction>::merge(Effect<LightroomGridAction>::cancel(LightroomGridFeature::CancelID::load),
                                 Effect<LightroomGridAction>::send(LightroomGridFeature::photosLoaded{std::vector<LightroomPickerPhoto>{}}));
  return Effect<LightroomGridAction>::run([catalog = state.catalog, scope = *state.scope, filter = state.filter, sort = state.sort](
                                 Send<LightroomGridAction> send, std::stop_token token) {
           LightroomGridFeature::photosLoaded loaded;
           try {
             loaded.result = dependency<LightroomCatalogClient>().photos(catalog, scope, filter, sort);
           } catch (...) {
             loaded.result = describeLightroomGridError(std::current_exception());
           }
           if (token.stop_requested()) return;
           send(std::move(loaded));
         })
      .cancellable(LightroomGridFeature::CancelID::load, true);
}

void reconcileLightroomChoice(LightroomGridFeature::State& state, const std::set<std::int64_t>& chosen) {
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

Effect<LightroomGridAction> reduceLightroomGridOwn(LightroomGridFeature::State& state, const LightroomGridAction& action) {
  return std::visit(
      [&](const auto& a) -> Effect<LightroomGridAction> {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, LightroomGridFeature::scopeChanged>) {
          state.scope = a.scope;
          return loadLightroomGrid(state);
        } else if constexpr (std::is_same_v<T, LightroomGridFeature::filterChanged>) {
          state.filter = a.filter;
          return loadLightroomGrid(state);
        } else if constexpr (std::is_same_v<T, LightroomGridFeature::sortChanged>) {
          state.sort = a.sort;
          return loadLightroomGrid(state);
        } else if constexpr (std::is_same_v<T, LightroomGridFeature::photosLoaded>) {
          state.photos.clear();
          if (const auto* photos = std::get_if<std::vector<LightroomPickerPhoto>>(&a.result)) {
            // A repeated id keeps its first photo.
            std::unordered_set<std::int64_t> seen;
            for (const auto& photo : *photos)
              if (seen.insert(photo.id()).second) state.photos.push_back(photo);
          }
          return {};
        } else if constexpr (std::is_same_v<T, LightroomGridFeature::selectionChanged>) {
          reconcileLightroomChoice(state, a.ids);
          return {};
        } else if constexpr (std::is_same_v<T, LightroomGridFeature::deselectAll>) {
          state.selection.clear();
          return {};
        } else {
          return {};
        }
      },
      action);
}

}  // namespace

LightroomGridFeature::State::State(LightroomCatalog::Mapping catalog) : catalog(std::move(catalog)) {}

bool LightroomGridFeature::State::isSelected(std::int64_t id) const {
  for (const auto& photo : selection)
    if (photo.id() == id) return true;
  return false;
}

std::vector<LightroomPhotoFile> LightroomGridFeature::State::selectedPhotoFiles() const {
  std::vector<LightroomPhotoFile> files;
  for (const auto& photo : selection) {
    if (!photo.file) continue;
    for (auto& url : photo.photo.files(*photo.file)) files.push_back({std::move(url), photo.photo.id});
  }
  return files;
}

std::vector<std::int64_t> LightroomGridFeature::State::shownSelection() const {
  std::unordered_set<std::int64_t> chosen;
  for (const auto& photo : selection) chosen.insert(photo.id());
  std::vector<std::int64_t> ids;
  for (const auto& photo : photos)
    if (chosen.contains(photo.id())) ids.push_back(photo.id());
  return ids;
}

Effect<LightroomGridAction> LightroomGridFeature::reduce(State& state, const LightroomGridAction& action) const {
  Effect<LightroomGridAction> child;
  if (const auto* forwarded = std::get_if<options>(&action)) {
    child = PhotoGridOptionsFeature{}.reduce(state.options, forwarded->action).map([](PhotoGridOptionsFeature::Action a) {
      return LightroomGridAction{options{std::move(a)}};
    });
  }
  return Effect<LightroomGridAction>::merge(std::move(child), reduceLightroomGridOwn(state, action));
}

}  // namespace pelora

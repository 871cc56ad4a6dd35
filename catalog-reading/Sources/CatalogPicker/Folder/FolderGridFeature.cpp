#include "CatalogPicker/Folder/FolderGridFeature.h"

#include <exception>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "Dependencies/Dependencies.h"
#include "FeatureStore/Reducer.h"
#include "IssueReporting/ErrorDescription.h"

namespace pelora {

namespace {

using FolderGridAction = FolderGridFeature::Action;

std::string describeFolderGridError(const std::exception_ptr& error) { return describeError(error, "An unknown error occurred."); }

// A load of the state's scope under `load`, cancelling the one running.
Effect<FolderGridAction> loadFolderGrid(const FolderGridFeature::State& state) {
  if (!state.scope)
    return Effect<FolderGridAction>::merge(Effect<FolderGridAction>::cancel(FolderGridFeature::CancelID::load),
                                 Effect<FolderGridAction>::send(FolderGridFeature::photosLoaded{std::vector<FolderPickerPhoto>{}}));
  return Effect<FolderGridAction>::run([root = state.root, scope = *state.scope, filter = state.filter, sort = state.sort](
                                 Send<FolderGridAction> send, std::stop_token token) {
           FolderGridFeature::photosLoaded loaded;
           try {
             loaded.result = dependency<FolderCatalogClient>().photos(root, scope, filter, sort);
           } catch (...) {
             loaded.result = describeFolderGridError(std::current_exception());
           }
           if (token.stop_requested()) return;
           send(std::move(loaded));
         })
      .cancellable(FolderGridFeature::CancelID::load, true);
}

void reconcileFolderChoice(FolderGridFeature::State& state, const std::set<AbsoluteURL>& chosen) {
  std::unordered_map<AbsoluteURL, std::size_t> position;
  for (std::size_t i = 0; i < state.selection.size(); ++i) position.emplace(state.selection[i].id(), i);
  std::unordered_set<AbsoluteURL> removed;
  for (const auto& photo : state.photos) {
    const AbsoluteURL id = photo.id();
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
    std::erase_if(state.selection, [&](const FolderPickerPhoto& photo) { return removed.contains(photo.id()); });
}

Effect<FolderGridAction> reduceFolderGridOwn(FolderGridFeature::State& state, const FolderGridAction& action) {
  return std::visit(
      [&](const auto& a) -> Effect<FolderGridAction> {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, FolderGridFeature::scopeChanged>) {
          state.scope = a.scope;
          return loadFolderGrid(state);
        } else if constexpr (std::is_same_v<T, FolderGridFeature::filterChanged>) {
          state.filter = a.filter;
          return loadFolderGrid(state);
        } else if constexpr (std::is_same_v<T, FolderGridFeature::sortChanged>) {
          state.sort = a.sort;
          return loadFolderGrid(state);
        } else if constexpr (std::is_same_v<T, FolderGridFeature::photosLoaded>) {
          state.photos.clear();
          if (const auto* photos = std::get_if<std::vector<FolderPickerPhoto>>(&a.result)) {
            // A repeated id keeps its first photo.
            std::unordered_set<AbsoluteURL> seen;
            for (const auto& photo : *photos)
              if (seen.insert(photo.id()).second) state.photos.push_back(photo);
          }
          return {};
        } else if constexpr (std::is_same_v<T, FolderGridFeature::selectionChanged>) {
          reconcileFolderChoice(state, a.ids);
          return {};
        } else if constexpr (std::is_same_v<T, FolderGridFeature::deselectAll>) {
          state.selection.clear();
          return {};
        } else {
          return {};
        }
      },
      action);
}

}  // namespace

FolderGridFeature::State::State(RootURL root) : root(std::move(root)) {}

bool FolderGridFeature::State::isSelected(const AbsoluteURL& id) const {
  for (const auto& photo : selection)
    if (photo.id() == id) return true;
  return false;
}

std::vector<AbsoluteURL> FolderGridFeature::State::selectedImageURLs() const {
  std::vector<AbsoluteURL> urls;
  for (const auto& photo : selection)
    for (const auto& image : photo.photo.images) urls.push_back(image.file.absoluteURL());
  return urls;
}

std::vector<AbsoluteURL> FolderGridFeature::State::shownSelection() const {
  std::unordered_set<AbsoluteURL> chosen;
  for (const auto& photo : selection) chosen.insert(photo.id());
  std::vector<AbsoluteURL> ids;
  for (const auto& photo : photos)
    if (chosen.contains(photo.id())) ids.push_back(photo.id());
  return ids;
}

Effect<FolderGridAction> FolderGridFeature::reduce(State& state, const FolderGridAction& action) const {
  Effect<FolderGridAction> child;
  if (const auto* forwarded = std::get_if<options>(&action)) {
    child = PhotoGridOptionsFeature{}.reduce(state.options, forwarded->action).map([](PhotoGridOptionsFeature::Action a) {
      return FolderGridAction{options{std::move(a)}};
    });
  }
  return Effect<FolderGridAction>::merge(std::move(child), reduceFolderGridOwn(state, action));
}

}  // namespace pelora

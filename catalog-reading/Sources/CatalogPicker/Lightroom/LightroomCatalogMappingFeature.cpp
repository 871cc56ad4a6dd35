/*
 * Runs the section that shows where a catalog's roots lie and lets the user point them to other
 * folders. One effect opens the catalog, reads the roots and keeps it open; changing or resetting
 * a location edits the mapping in the state and starts a reload that reads through that same open.
 * Both paths report with `rootsLoaded`, which replaces the list or sets a failure text. Choosing a
 * folder spans several actions, with `locating` remembering the root in between.
 */
#include "CatalogPicker/Lightroom/LightroomCatalogMappingFeature.h"

#include <exception>
#include <utility>

#include "CatalogPicker/Shared/FileManagerClient.h"
#include "Dependencies/Dependencies.h"
#include "IssueReporting/ErrorDescription.h"

namespace pelora {

namespace {

using LightroomCatalogMappingAction = LightroomCatalogMappingFeature::Action;

std::string describeMappingError(const std::exception_ptr& error) { return describeError(error, "An unknown error occurred."); }

// Turns any error into text in the result, so the callers send one action for success and failure
// and a failed read does not end the effect that holds the catalog open.
LightroomCatalogMappingFeature::rootsLoaded readRoots(const LightroomCatalogClient& client, const LightroomCatalog::Mapping& mapping) {
  LightroomCatalogMappingFeature::rootsLoaded loaded;
  try {
    loaded.result = client.roots(mapping);
  } catch (...) {
    loaded.result = describeMappingError(std::current_exception());
  }
  return loaded;
}

// Opens the catalog, reads its roots, and holds the open until cancelled.
Effect<LightroomCatalogMappingAction> openMappedCatalog(const LightroomCatalogMappingFeature::State& state) {
  // The client and the mapping are captured by value because the effect runs on after the reducer
  // has returned and the state may have changed.
  return Effect<LightroomCatalogMappingAction>::run([client = dependency<LightroomCatalogClient>(), mapping = state.mapping](Send<LightroomCatalogMappingAction> send) {
    holdCatalogOpen(
        client, mapping.url,
        [&](std::exception_ptr error) { send(LightroomCatalogMappingFeature::rootsLoaded{describeMappingError(error)}); },
        [&] { send(readRoots(client, mapping)); });
  });
}

// The roots under the mapping as it is now, read through the open the
// section holds; a newer reload replaces one still running.
Effect<LightroomCatalogMappingAction> reload(const LightroomCatalogMappingFeature::State& state) {
  return Effect<LightroomCatalogMappingAction>::run([client = dependency<LightroomCatalogClient>(), mapping = state.mapping](
                                 Send<LightroomCatalogMappingAction> send, std::stop_token token) {
           LightroomCatalogMappingFeature::rootsLoaded loaded = readRoots(client, mapping);
           // A reload replaced during its read must not send, or its older roots could overwrite
           // those of the newer mapping.
           if (token.stop_requested()) return;
           send(std::move(loaded));
         })
      .cancellable(LightroomCatalogMappingFeature::CancelID::load, true);
}

}  // namespace

PELORA_ACTION_DEFINITION(LightroomCatalogMappingFeature)
PELORA_STATE_DEFINITION(LightroomCatalogMappingFeature)

std::int64_t LightroomCatalogMappingFeature::State::missingRootCount() const {
  std::int64_t count = 0;
  for (const auto& location : roots) count += location.isAvailable ? 0 : 1;
  return count;
}

// Locations are keyed by the root's path as the catalog records it, not by its id; setting and
// resetting one use the same key.
bool LightroomCatalogMappingFeature::State::isMapped(const LightroomCatalog::Root& root) const {
  return mapping.rootLocations.contains(root.absolutePath);
}

Effect<LightroomCatalogMappingAction> LightroomCatalogMappingFeature::reduce(State& state, const LightroomCatalogMappingAction& action) const {
  return std::visit(
      [&](const auto& a) -> Effect<LightroomCatalogMappingAction> {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, locateButtonTapped>) {
          state.locating = a.root;
          state.isLocating = true;
          return {};
        } else if constexpr (std::is_same_v<T, locatingChanged>) {
          // `locating` is left alone here, so the root is still known if the chooser closes before
          // its result arrives.
          state.isLocating = a.isLocating;
          return {};
        } else if constexpr (std::is_same_v<T, locationChosen>) {
          const auto* url = std::get_if<URL>(&a.result);
          if (!url) {
            // No folder came back, so the pending root is forgotten and the mapping stays as it
            // was.
            state.locating.reset();
            return {};
          }
          if (!state.locating) return {};
          // Copied before the reset, which destroys the root that holds it.
          const std::string key = state.locating->absolutePath;
          state.locating.reset();
          // The chooser gives folders only; anything that is no file URL is dropped.
          const auto folder = RootURL::fromURL(*url);
          if (!folder) return {};
          // Choosing again for the same root overwrites its earlier location. The mapping must
          // change before reload, which copies it from the state.
          state.mapping.rootLocations.insert_or_assign(key, *folder);
          return reload(state);
        } else if constexpr (std::is_same_v<T, resetButtonTapped>) {
          // Without an entry the root counts as unmapped again; erasing one that was never set
          // changes nothing, but the roots are still read again.
          state.mapping.rootLocations.erase(a.root.absolutePath);
          return reload(state);
        } else if constexpr (std::is_same_v<T, rootsLoaded>) {
          if (const auto* roots = std::get_if<std::vector<LightroomRootLocation>>(&a.result)) {
            state.roots = *roots;
            state.failure.reset();
          } else {
            // The old roots go with the failure, so the list and the failure text are never both
            // filled by a load.
            state.roots.clear();
            state.failure = std::get<std::string>(a.result);
          }
          return {};
        } else if constexpr (std::is_same_v<T, revealInFileManagerButtonTapped>) {
          return Effect<LightroomCatalogMappingAction>::run([fileManager = dependency<FileManagerClient>(), location = a.location.location](Send<LightroomCatalogMappingAction>) {
            // Goes by the resolved location, so a remapped root reveals its chosen folder.
            fileManager.revealInFileManager({AbsoluteURL::fromFileSystemPath(location.path())});
          });
        } else {
          // What is left after the cases above starts the long-running open.
          return openMappedCatalog(state);
        }
      },
      static_cast<const LightroomCatalogMappingAction::variant&>(action));
}

}  // namespace pelora

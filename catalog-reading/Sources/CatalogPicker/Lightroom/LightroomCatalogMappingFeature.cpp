#include "CatalogPicker/Lightroom/LightroomCatalogMappingFeature.h"

#include <exception>
#include <utility>

#include "CatalogPicker/Shared/FileManagerClient.h"
#include "Concurrency/AsyncStream.h"
#include "Dependencies/Dependencies.h"
#include "IssueReporting/ErrorDescription.h"

namespace pelora {

namespace {

using F = LightroomCatalogMappingFeature;
using Action = F::Action;

std::string describe(const std::exception_ptr& error) { return describeError(error, "An unknown error occurred."); }

F::rootsLoaded readRoots(const LightroomCatalogClient& client, const LightroomCatalog::Mapping& mapping) {
  F::rootsLoaded loaded;
  try {
    loaded.result = client.roots(mapping);
  } catch (...) {
    loaded.result = describe(std::current_exception());
  }
  return loaded;
}

// Opens the catalog, reads its roots, and holds the open until cancelled;
// a successful open is closed exactly once.
Effect<Action> openCatalog(const F::State& state) {
  return Effect<Action>::run([client = dependency<LightroomCatalogClient>(), mapping = state.mapping](Send<Action> send) {
    try {
      client.open(mapping.url);
    } catch (...) {
      send(F::rootsLoaded{describe(std::current_exception())});
      return;
    }
    struct Closing {
      const LightroomCatalogClient& client;
      const AbsoluteURL& url;
      ~Closing() { client.close(url); }
    } closing{client, mapping.url};
    send(readRoots(client, mapping));
    auto [stream, continuation] = AsyncStream<int>::makeStream();
    while (stream.next()) {
    }
  });
}

// The roots under the mapping as it is now, read through the open the
// section holds; a newer reload replaces one still running.
Effect<Action> reload(const F::State& state) {
  return Effect<Action>::run([client = dependency<LightroomCatalogClient>(), mapping = state.mapping](
                                 Send<Action> send, std::stop_token token) {
           F::rootsLoaded loaded = readRoots(client, mapping);
           if (token.stop_requested()) return;
           send(std::move(loaded));
         })
      .cancellable(F::CancelID::load, true);
}

}  // namespace

PELORA_ACTION_DEFINITION(LightroomCatalogMappingFeature)
PELORA_STATE_DEFINITION(LightroomCatalogMappingFeature)

std::int64_t F::State::missingRootCount() const {
  std::int64_t count = 0;
  for (const auto& location : roots) count += location.isAvailable ? 0 : 1;
  return count;
}

bool F::State::isMapped(const LightroomCatalog::Root& root) const {
  return mapping.rootLocations.contains(root.absolutePath);
}

Effect<Action> F::reduce(State& state, const Action& action) const {
  return std::visit(
      [&](const auto& a) -> Effect<Action> {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, locateButtonTapped>) {
          state.locating = a.root;
          state.isLocating = true;
          return {};
        } else if constexpr (std::is_same_v<T, locatingChanged>) {
          state.isLocating = a.isLocating;
          return {};
        } else if constexpr (std::is_same_v<T, locationChosen>) {
          const auto* url = std::get_if<URL>(&a.result);
          if (!url) {
            state.locating.reset();
            return {};
          }
          if (!state.locating) return {};
          const std::string key = state.locating->absolutePath;
          state.locating.reset();
          // The chooser gives folders only; anything that is no file URL is dropped.
          const auto folder = RootURL::fromURL(*url);
          if (!folder) return {};
          state.mapping.rootLocations.insert_or_assign(key, *folder);
          return reload(state);
        } else if constexpr (std::is_same_v<T, resetButtonTapped>) {
          state.mapping.rootLocations.erase(a.root.absolutePath);
          return reload(state);
        } else if constexpr (std::is_same_v<T, rootsLoaded>) {
          if (const auto* roots = std::get_if<std::vector<LightroomRootLocation>>(&a.result)) {
            state.roots = *roots;
            state.failure.reset();
          } else {
            state.roots.clear();
            state.failure = std::get<std::string>(a.result);
          }
          return {};
        } else if constexpr (std::is_same_v<T, revealInFileManagerButtonTapped>) {
          return Effect<Action>::run([fileManager = dependency<FileManagerClient>(), location = a.location.location](Send<Action>) {
            fileManager.revealInFileManager({AbsoluteURL::fromFileSystemPath(location.path())});
          });
        } else {
          return openCatalog(state);
        }
      },
      static_cast<const Action::variant&>(action));
}

}  // namespace pelora

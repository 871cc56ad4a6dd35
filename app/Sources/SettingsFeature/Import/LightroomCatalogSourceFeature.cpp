/*
 * Runs the catalog source's editor: the embedded mapping editor handles its own actions first,
 * then the reducer here compares the outcome with `savedRootLocations` and writes the difference.
 * Choosing a catalog stores its location, then starts an effect that opens the file and sends
 * `rootsLoaded`, which drops saved locations whose root the catalog does not have.
 * `savedRootLocations` stands for what the database holds, so it changes only after a successful
 * write or when the followed source brings other values.
 */
#include "SettingsFeature/Import/LightroomCatalogSourceFeature.h"

#include <set>
#include <utility>

#include "CatalogPicker/Lightroom/LightroomCatalogClient.h"
#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStore/Reducer.h"
#include "SettingsFeature/Import/SourceEditing.h"
#include "RevealInFileManager/RevealInFileManager.h"

namespace pelora {

namespace {

using M = LightroomCatalogMappingFeature;
using LightroomCatalogSourceAction = LightroomCatalogSourceFeature::Action;
using importsources::settingsWrite;
using Locations = std::map<std::string, RootURL>;

std::string describe(const std::exception_ptr& error) { return describeError(error); }

// Opens the catalog (it stays open in the client) and reads its roots.
Effect<LightroomCatalogSourceAction> openAndLoadRoots(const LightroomCatalog::Mapping& mapping) {
  // The client is looked up while the effect is being built and the mapping is copied, so the
  // closure needs nothing from the editor's state when it runs.
  return Effect<LightroomCatalogSourceAction>::run(
      [client = dependency<LightroomCatalogClient>(), mapping](Send<LightroomCatalogSourceAction> send) {
        LightroomCatalogSourceFeature::rootsLoaded loaded;
        try {
          client.open(mapping.url);
          loaded.result = client.roots(mapping);
        } catch (const CancellationError&) {
          // Cancellation is passed on rather than sent as a load error. This handler has to stand
          // before the catch-all, which would otherwise swallow it.
          throw;
        } catch (...) {
          // A failure to open and a failure to read the roots end the same way: the error's text
          // takes the place of the root list.
          loaded.result = describe(std::current_exception());
        }
        send(std::move(loaded));
      });
}

// Expects `state.mapping` to be already updated by the mapping editor when a `mapping` action
// arrives; `reduce` below sets up that order.
Effect<LightroomCatalogSourceAction> reduceLightroomCatalogSource(LightroomCatalogSourceFeature::State& state,
                                                                  const LightroomCatalogSourceAction& action) {
  return std::visit(
      [&](const auto& a) -> Effect<LightroomCatalogSourceAction> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, LightroomCatalogSourceFeature::catalogChooserPresentationChanged>) {
          state.isChoosingCatalog = a.isPresented;
        } else if constexpr (std::is_same_v<A, LightroomCatalogSourceFeature::chooseCatalogButtonTapped>) {
          state.isChoosingCatalog = true;
        } else if constexpr (std::is_same_v<A, LightroomCatalogSourceFeature::catalogChosen>) {
          const auto* url = std::get_if<URL>(&a.result);
          // A chooser error holds a string instead of a URL and leaves the catalog alone.
          if (!url) return {};
          const auto catalog = AbsoluteURL::fromRawValue(url->absoluteString());
          if (!catalog) return {};
          bool bound = false;
          const bool written = settingsWrite("Relocating the catalog source failed", [&](Connection& c) {
            bound = importsources::relocateRegisteredSource(c, state.id, RootURL::fromFileSystemPath(catalog->path()));
          });
          if (written && !bound) {
            // Nothing was stored: the editor keeps the catalog it has and
            // opens nothing, rather than show a change that did not happen.
            reportIssue("The catalog source has no file registration; the chosen catalog was not stored.");
            return {};
          }
          // The new mapping editor starts from the saved locations, so both sides are equal and
          // its first actions write nothing until a location is edited. Locations that do not fit
          // the new catalog are sorted out once its roots are loaded.
          if (written) state.mapping = M::State(LightroomCatalog::Mapping{*catalog, state.savedRootLocations});
          return openAndLoadRoots(state.mapping.mapping);
        } else if constexpr (std::is_same_v<A, LightroomCatalogSourceFeature::rootsLoaded>) {
          const auto* roots = std::get_if<std::vector<LightroomRootLocation>>(&a.result);
          // When the roots could not be read there is nothing to compare with, so no saved
          // location is dropped.
          if (!roots) return {};
          std::set<std::string> paths;
          for (const auto& location : *roots) paths.insert(location.root.absolutePath);
          Locations kept;
          std::vector<std::string> dropped;
          // Splits the saved locations by whether the catalog still has their root. With `/a` and
          // `/b` saved and a catalog whose roots are `/b` and `/c`, `/b` is kept, `/a` is dropped,
          // and `/c` is not added because it has no location yet.
          for (const auto& [path, location] : state.savedRootLocations) {
            if (paths.contains(path))
              kept.emplace(path, location);
            else
              dropped.push_back(path);
          }
          // Returning here also leaves the mapping editor as it is instead of rebuilding it.
          if (dropped.empty()) return {};
          if (!settingsWrite("Removing the catalog's root locations failed", [&](Connection& c) {
                for (const auto& path : dropped) unmapLightroomRoot(c, state.id, path);
              }))
            return {};
          // The copy must come before the next statement, which moves `kept` away.
          state.savedRootLocations = kept;
          state.mapping = M::State(LightroomCatalog::Mapping{state.mapping.mapping.url, std::move(kept)});
        } else if constexpr (std::is_same_v<A, LightroomCatalogSourceFeature::mapping>) {
          const Locations& edited = state.mapping.mapping.rootLocations;
          // Many-purpose guard: a mapping action that leaves the locations as they were saved
          // causes no write.
          if (edited == state.savedRootLocations) return {};
          if (settingsWrite("Saving the catalog's root locations failed", [&](Connection& c) {
                // Writes only the differences, in one `settingsWrite`. With `/a` at X and `/b` at
                // Y saved, and `/a` at Z and `/c` at W edited, `/a` and `/c` are mapped and `/b`
                // is unmapped. If the write fails, `savedRootLocations` stays behind, so the next
                // mapping action finds the same differences and tries them again.
                for (const auto& [path, location] : edited) {
                  const auto saved = state.savedRootLocations.find(path);
                  if (saved == state.savedRootLocations.end() || saved->second.rawValue() != location.rawValue())
                    mapLightroomRoot(c, state.id, path, location);
                }
                for (const auto& [path, location] : state.savedRootLocations)
                  if (!edited.contains(path)) unmapLightroomRoot(c, state.id, path);
              }))
            state.savedRootLocations = edited;
        } else if constexpr (std::is_same_v<A, LightroomCatalogSourceFeature::nameChanged>) {
          // The typed text stays in the field even when its trimmed form is empty, in which case
          // the stored name is left alone.
          state.name = a.text;
          const std::string name = importsources::trimmedName(a.text);
          if (name.empty()) return {};
          settingsWrite("Renaming the import source failed", [&](Connection& c) { renameImportSource(c, state.id, name); });
        } else if constexpr (std::is_same_v<A, LightroomCatalogSourceFeature::pathBindingStatus>) {
          state.pathBindingStatus = a.status;
        } else if constexpr (std::is_same_v<A, LightroomCatalogSourceFeature::sourceChanged>) {
          if (!a.source) return {};
          if (const auto* catalog =
                  std::get_if<LocatedImportSource::Location::LightroomCatalogFile>(&a.source->location.value)) {
            // The editor's own writes can come back through the query with the values it already
            // has. Rebuilding the mapping editor only on a real difference keeps such an echo from
            // resetting it. When it is rebuilt, the saved locations change with it, so the next
            // comparison starts out equal.
            if (catalog->url.rawValue() != state.mapping.mapping.url.rawValue() ||
                catalog->rootLocations != state.savedRootLocations) {
              state.mapping = M::State(LightroomCatalog::Mapping{catalog->url, catalog->rootLocations});
              state.savedRootLocations = catalog->rootLocations;
            }
          }
          // Taken over even when the catalog and its locations are unchanged, as the binding can
          // differ on its own.
          state.pathBindingId = a.source->pathBindingId;
        } else if constexpr (std::is_same_v<A, LightroomCatalogSourceFeature::revealInFileManagerButtonTapped>) {
          // The file URL is worked out now and copied, so a later change of catalog does not alter
          // what this effect reveals.
          return Effect<LightroomCatalogSourceAction>::run(
              [url = state.mapping.mapping.url.fileURL()](Send<LightroomCatalogSourceAction>) {
                dependency<RevealInFileManagerKey>()(url);
              });
        } else if constexpr (std::is_same_v<A, LightroomCatalogSourceFeature::task>) {
          return importsources::followSource<LightroomCatalogSourceAction, LightroomCatalogSourceFeature::sourceChanged,
                                             LightroomCatalogSourceFeature::pathBindingStatus>(state.source,
                                                                                               state.pathBindingId);
        }
        return {};
      },
      static_cast<const LightroomCatalogSourceAction::variant&>(action));
}

}  // namespace

PELORA_ACTION_DEFINITION(LightroomCatalogSourceFeature)
LightroomCatalogSourceFeature::State::State(const State&) = default;
LightroomCatalogSourceFeature::State::State(State&&) noexcept = default;
LightroomCatalogSourceFeature::State& LightroomCatalogSourceFeature::State::operator=(const State&) = default;
LightroomCatalogSourceFeature::State& LightroomCatalogSourceFeature::State::operator=(State&&) noexcept = default;
LightroomCatalogSourceFeature::State::~State() = default;
PELORA_STATE_DEFINITION(LightroomCatalogSourceFeature)

LightroomCatalogSourceFeature::State::State(ImportSource::ID id, std::string name, LightroomCatalog::Mapping mapping,
                                            std::optional<PathBinding::ID> pathBindingId, std::optional<UUID> uuid)
    : id(std::move(id)),
      uuid(uuid ? *uuid : dependency<UUIDGenerator>()()),
      name(std::move(name)),
      mapping(mapping),
      savedRootLocations(mapping.rootLocations),
      pathBindingId(std::move(pathBindingId)) {
  // `this->id` is needed: plain `id` names the constructor's parameter, which the initializer list
  // has already moved from. `mapping` is copied there, not moved, because `savedRootLocations` is
  // read from it afterwards.
  source = SharedFetch<std::optional<LocatedImportSource>>(std::nullopt, LocatedImportSourceRequest(this->id),
                                                           dependency<DefaultDatabaseKey>());
}

Effect<LightroomCatalogSourceAction> LightroomCatalogSourceFeature::reduce(
    State& state, const LightroomCatalogSourceAction& action) const {
  // Built on the first call and shared by every later one, so nothing belonging to a single editor
  // may be kept in it. The scoped mapping reducer comes first because the second one reads the
  // edited locations from `state.mapping`; in the other order it would compare the locations from
  // before the edit and miss the change.
  static const auto body =
      combine(scope<LightroomCatalogSourceFeature>(&State::mapping, &mapping::action, LightroomCatalogMappingFeature{}),
              reducer<LightroomCatalogSourceFeature>(&reduceLightroomCatalogSource));
  return body.reduce(state, action);
}

}  // namespace pelora

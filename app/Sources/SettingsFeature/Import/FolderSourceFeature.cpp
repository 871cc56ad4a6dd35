/*
 * Turns the editor's actions into state changes, settings writes and effects. `make` builds a
 * state that already carries a query for its source on the default database; `task` hands that
 * query to `followSource`, which is given `sourceChanged` and `pathBindingStatus` as the actions
 * to report with. A chosen folder reaches the state only once the database has taken it, while a
 * typed name is shown first and written afterwards.
 */
#include "SettingsFeature/Import/FolderSourceFeature.h"

#include <utility>

#include "Dependencies/BuiltinDependencies.h"
#include "SettingsFeature/Import/SourceEditing.h"
#include "RevealInFileManager/RevealInFileManager.h"

namespace pelora {

namespace {

using FolderSourceAction = FolderSourceFeature::Action;
using importsources::settingsWrite;

// An action without a branch, here `deleteButtonTapped`, changes nothing and ends at the empty
// effect below.
Effect<FolderSourceAction> reduceFolderSource(FolderSourceFeature::State& state, const FolderSourceAction& action) {
  return std::visit(
      [&](const auto& a) -> Effect<FolderSourceAction> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, FolderSourceFeature::folderChooserPresentationChanged>) {
          state.isChoosingFolder = a.isPresented;
        } else if constexpr (std::is_same_v<A, FolderSourceFeature::chooseFolderButtonTapped>) {
          state.isChoosingFolder = true;
        } else if constexpr (std::is_same_v<A, FolderSourceFeature::folderChosen>) {
          const auto* url = std::get_if<URL>(&a.result);
          // A chooser error arrives as the string alternative, so `get_if` gives null and the
          // current folder stays.
          if (!url) return {};
          const auto folder = RootURL::fromRawValue(url->absoluteString());
          if (!folder) return {};
          bool bound = false;
          // Two results count: whether the write went through and, through `bound`, whether there
          // was a registration to change. `state.url` moves only when both hold.
          if (!settingsWrite("Relocating the import source failed",
                             [&](Connection& c) { bound = importsources::relocateRegisteredSource(c, state.id, *folder); }))
            return {};
          // A source without a registration has nothing here to re-point:
          // showing the folder would claim a change that was not stored.
          if (!bound) {
            reportIssue("The import source has no folder registration; the chosen folder was not stored.");
            return {};
          }
          state.url = *folder;
        } else if constexpr (std::is_same_v<A, FolderSourceFeature::nameChanged>) {
          // The field keeps the text as typed. When nothing is left after trimming, the row keeps
          // its previous name, so clearing the field before typing a new name stores no blank one.
          state.name = a.text;
          const std::string name = importsources::trimmedName(a.text);
          if (name.empty()) return {};
          settingsWrite("Renaming the import source failed", [&](Connection& c) { renameImportSource(c, state.id, name); });
        } else if constexpr (std::is_same_v<A, FolderSourceFeature::pathBindingStatus>) {
          state.pathBindingStatus = a.status;
        } else if constexpr (std::is_same_v<A, FolderSourceFeature::sourceChanged>) {
          // With no source to read, the editor keeps its last values. The name is not taken over
          // below either: the row holds the trimmed text, which would replace what is being typed.
          if (!a.source) return {};
          if (const auto* folder = std::get_if<LocatedImportSource::Location::Folder>(&a.source->location.value))
            state.url = folder->url;
          state.pathBindingId = a.source->pathBindingId;
        } else if constexpr (std::is_same_v<A, FolderSourceFeature::revealInFileManagerButtonTapped>) {
          // The URL is copied into the closure, since the effect may run after this call, when the
          // reference to `state` need not be valid.
          return Effect<FolderSourceAction>::run(
              [url = URL::fileURL(state.url.path(), DirectoryHint::isDirectory)](Send<FolderSourceAction>) {
                dependency<RevealInFileManagerKey>()(url);
              });
        } else if constexpr (std::is_same_v<A, FolderSourceFeature::task>) {
          return importsources::followSource<FolderSourceAction, FolderSourceFeature::sourceChanged,
                                             FolderSourceFeature::pathBindingStatus>(state.source, state.pathBindingId);
        }
        return {};
      },
      static_cast<const FolderSourceAction::variant&>(action));
}

}  // namespace

PELORA_ACTION_DEFINITION(FolderSourceFeature)
PELORA_STATE_DEFINITION(FolderSourceFeature)

FolderSourceFeature::State FolderSourceFeature::State::make(ImportSource::ID id, std::string name, RootURL url,
                                                            std::optional<PathBinding::ID> pathBindingId,
                                                            std::optional<UUID> uuid) {
  State state;
  state.id = std::move(id);
  state.uuid = uuid ? *uuid : dependency<UUIDGenerator>()();
  state.name = std::move(name);
  state.url = std::move(url);
  state.pathBindingId = std::move(pathBindingId);
  // The parameter `id` has been moved from, so the request reads `state.id` and must be built
  // after that assignment.
  state.source = SharedFetch<std::optional<LocatedImportSource>>(std::nullopt, LocatedImportSourceRequest(state.id),
                                                                 dependency<DefaultDatabaseKey>());
  return state;
}

Effect<FolderSourceAction> FolderSourceFeature::reduce(State& state, const FolderSourceAction& action) const {
  return reduceFolderSource(state, action);
}

}  // namespace pelora

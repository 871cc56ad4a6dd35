// The editor of a folder import source, a page of the import sources pane:
// it renames the source, points it at another folder on this machine,
// reveals the folder and asks the pane to remove the source, and shows
// whether the folder can be reached here. It follows the source in the
// settings database and the status of this machine's binding of it; every
// change is written at once.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "Coding/Coding.h"
#include "Coding/UUID.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "RootedPaths/RootedPaths.h"
#include "SettingsModel/ImportSource.h"
#include "SettingsModel/ImportSources.h"
#include "SettingsModel/PathBindingStatus.h"
#include "SettingsModel/PathRegistration.h"
#include "SharedFetch/SharedFetch.h"
#include "URL/URL.h"

namespace pelora {

struct FolderSourceFeature {
  struct State {
    // The edited row of `importSources`.
    ImportSource::ID id;
    // This editor's identity, the page's view identity.
    UUID uuid;
    // As typed, untrimmed.
    std::string name;
    // The folder shown and revealed.
    RootURL url;
    bool isChoosingFolder = false;
    // This machine's binding of the source's folder, as the query last said.
    std::optional<PathBinding::ID> pathBindingId;
    PathBindingStatus pathBindingStatus;
    // The source as located here; nothing until the query delivers, and
    // nothing once the row is gone.
    SharedFetch<std::optional<LocatedImportSource>> source{std::nullopt};

    // The editor of a located folder source: its query started on the
    // default database, `uuid` from the UUID generator unless given.
    static State make(ImportSource::ID id, std::string name, RootURL url, std::optional<PathBinding::ID> pathBindingId,
                      std::optional<UUID> uuid = std::nullopt);

    PELORA_STATE(State, id, uuid, name, url, isChoosingFolder, pathBindingId, pathBindingStatus, source)
  };

  struct folderChooserPresentationChanged {
    bool isPresented = false;
    PELORA_CASE(folderChooserPresentationChanged, "folderChooserPresentationChanged", isPresented)
  };
  // The chooser's outcome: the folder, or the error's text.
  struct folderChosen {
    std::variant<URL, std::string> result;
    bool operator==(const folderChosen&) const = default;
  };
  struct nameChanged {
    std::string text;
    PELORA_CASE(nameChanged, "nameChanged", text)
  };
  struct pathBindingStatus {
    PathBindingStatus status;
    bool operator==(const pathBindingStatus&) const = default;
  };
  struct sourceChanged {
    std::optional<LocatedImportSource> source;
    bool operator==(const sourceChanged&) const = default;
  };
  struct chooseFolderButtonTapped {
    PELORA_EMPTY_CASE(chooseFolderButtonTapped, "chooseFolderButtonTapped")
  };
  // For the pane, which confirms and removes.
  struct deleteButtonTapped {
    PELORA_EMPTY_CASE(deleteButtonTapped, "deleteButtonTapped")
  };
  struct revealInFileManagerButtonTapped {
    PELORA_EMPTY_CASE(revealInFileManagerButtonTapped, "revealInFileManagerButtonTapped")
  };
  // While the page is shown: follows the source and its binding's status.
  struct task {
    PELORA_EMPTY_CASE(task, "task")
  };
  struct Action : std::variant<folderChooserPresentationChanged, folderChosen, nameChanged, pathBindingStatus,
                               sourceChanged, chooseFolderButtonTapped, deleteButtonTapped, revealInFileManagerButtonTapped, task> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora

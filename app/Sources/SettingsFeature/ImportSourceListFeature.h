// The import sources pane: the ordered list of the places the photographer
// keeps images (folders, Lightroom Classic catalogs, the Apple Photos
// library), which the import dialog offers. It adds them from a file chooser
// or a search of the machine, renames them inline, reorders them by drag,
// removes them after a confirmation (nothing on disk is touched), opens one
// folder or catalog on an editor page, and while shown tracks whether each
// source can be reached here. Every change is written to the settings
// database at once; the list follows the table.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "CatalogDiscoveryFeature/CatalogDiscoveryFeature.h"
#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "FeatureStore/Presentation.h"
#include "FeatureStore/StackState.h"
#include "SettingsFeature/Import/FolderSourceFeature.h"
#include "SettingsFeature/Import/LightroomCatalogSourceFeature.h"
#include "SettingsModel/ImportSource.h"
#include "SettingsModel/ImportSources.h"
#include "SettingsModel/PathBindingStatus.h"
#include "SharedFetch/SharedFetch.h"
#include "URL/URL.h"

namespace pelora {

// The editor pages the stack can hold.
struct ImportSourceListPath {
  using State = std::variant<FolderSourceFeature::State, LightroomCatalogSourceFeature::State>;
  struct folder {
    FolderSourceFeature::Action action;
    bool operator==(const folder&) const = default;
  };
  struct lightroomCatalog {
    LightroomCatalogSourceFeature::Action action;
    bool operator==(const lightroomCatalog&) const = default;
  };
  using Action = std::variant<folder, lightroomCatalog>;

  Effect<Action> reduce(State& state, const Action& action) const;
};

// The part of a source whose change restarts the tracking of statuses.
struct ObservedImportSource {
  ImportSource::ID id;
  LocatedImportSource::Location location;
  std::optional<PathBinding::ID> pathBindingId;
  bool operator==(const ObservedImportSource&) const = default;
};
// A list as the tracking compares it: by id, whatever the order and names.
std::map<ImportSource::ID, ObservedImportSource> observedImportSources(const std::vector<LocatedImportSource>& sources);

// The file URL of a folder or catalog source; none for the photo library.
std::optional<URL> importSourceURL(const LocatedImportSource& source);
// The row's detail: the folder's or catalog file's path with the home folder
// written "~"; none for the photo library.
std::optional<std::string> importSourceDisplayPath(const LocatedImportSource& source);

struct ImportSourceListFeature {
  enum class DeleteConfirmationAction { confirmDeleteButtonTapped };
  using DeleteConfirmation = AlertState<DeleteConfirmationAction>;
  // What the file chooser picks: folders only, or catalog files (".lrcat").
  enum class Importing { folder, lightroomCatalog };

  struct State {
    // Every source located for this machine, by position; follows the table.
    SharedFetch<std::vector<LocatedImportSource>> sources;
    StackState<ImportSourceListPath::State> path;
    std::optional<ImportSource::ID> selection;
    std::optional<ImportSource::ID> renaming;
    // Kept after the chooser closes.
    std::optional<Importing> importing;
    bool isImporting = false;
    Presentation<DeleteConfirmation> deleteConfirmation;
    Presentation<CatalogDiscoveryFeature::State> discovery;
    // The source the shown confirmation is about.
    std::optional<LocatedImportSource> pendingDeletion;
    // Whether each source's location can be reached here, and how many of a
    // catalog's root folders cannot be found.
    std::map<ImportSource::ID, PathBindingStatus> statuses;
    std::map<ImportSource::ID, std::int64_t> unavailableRootCounts;

    // Starts the query of the sources on the default database.
    State();

    std::optional<LocatedImportSource> source(const ImportSource::ID& id) const;
    // The row's warning: the status's text when it has one, else how many
    // root folders cannot be found; none when all is well.
    std::optional<std::string> warning(const ImportSource::ID& id) const;

    // Copied, moved and destroyed in ImportSourceListFeature.cpp: the editor pages' and the
    // catalog search's subtrees compile there only.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();
    PELORA_STATE(State, sources, path, selection, renaming, importing, isImporting, deleteConfirmation, discovery,
                 pendingDeletion, statuses, unavailableRootCounts)
  };

  struct addFolderButtonTapped {
    PELORA_EMPTY_CASE(addFolderButtonTapped, "addFolderButtonTapped")
  };
  struct addLightroomCatalogButtonTapped {
    PELORA_EMPTY_CASE(addLightroomCatalogButtonTapped, "addLightroomCatalogButtonTapped")
  };
  struct addPhotosLibraryButtonTapped {
    PELORA_EMPTY_CASE(addPhotosLibraryButtonTapped, "addPhotosLibraryButtonTapped")
  };
  struct deleteConfirmation {
    PresentationAction<DeleteConfirmationAction> action;
    bool operator==(const deleteConfirmation&) const = default;
  };
  struct deleteSourceButtonTapped {
    LocatedImportSource source;
    bool operator==(const deleteSourceButtonTapped&) const = default;
  };
  struct discovery {
    PresentationAction<CatalogDiscoveryFeature::Action> action;
    bool operator==(const discovery&) const = default;
  };
  struct editSourceButtonTapped {
    ImportSource::ID id;
    PELORA_CASE(editSourceButtonTapped, "editSourceButtonTapped", id)
  };
  struct editSourceDeepLinkRequested {
    std::optional<ImportSource::ID> id;
    PELORA_CASE(editSourceDeepLinkRequested, "editSourceDeepLinkRequested", id)
  };
  // The chooser's outcome: the URL, or the error's text.
  struct fileImported {
    std::variant<URL, std::string> result;
    bool operator==(const fileImported&) const = default;
  };
  struct importerPresentationChanged {
    bool isPresented = false;
    PELORA_CASE(importerPresentationChanged, "importerPresentationChanged", isPresented)
  };
  struct path {
    StackAction<ImportSourceListPath::State, ImportSourceListPath::Action> action;
    bool operator==(const path&) const = default;
  };
  struct renameButtonTapped {
    ImportSource::ID id;
    PELORA_CASE(renameButtonTapped, "renameButtonTapped", id)
  };
  struct renameCancelled {
    PELORA_EMPTY_CASE(renameCancelled, "renameCancelled")
  };
  struct renameSubmitted {
    ImportSource::ID id;
    std::string text;
    PELORA_CASE(renameSubmitted, "renameSubmitted", id, text)
  };
  struct searchMyMacButtonTapped {
    PELORA_EMPTY_CASE(searchMyMacButtonTapped, "searchMyMacButtonTapped")
  };
  struct selectionChanged {
    std::optional<ImportSource::ID> id;
    PELORA_CASE(selectionChanged, "selectionChanged", id)
  };
  struct revealInFileManagerButtonTapped {
    ImportSource::ID id;
    PELORA_CASE(revealInFileManagerButtonTapped, "revealInFileManagerButtonTapped", id)
  };
  struct sourceStatusChanged {
    ImportSource::ID id;
    PathBindingStatus status;
    bool operator==(const sourceStatusChanged&) const = default;
  };
  struct sourcesChanged {
    std::vector<LocatedImportSource> sources;
    bool operator==(const sourcesChanged&) const = default;
  };
  // Rows at `offsets` of the list moved before the row at `destination`.
  struct sourcesMoved {
    std::set<std::size_t> offsets;
    std::size_t destination = 0;
    bool operator==(const sourcesMoved&) const = default;
  };
  // While the list page is shown: tracks every source's status.
  struct task {
    PELORA_EMPTY_CASE(task, "task")
  };
  struct unavailableRootsCounted {
    ImportSource::ID id;
    std::int64_t count = 0;
    PELORA_CASE(unavailableRootsCounted, "unavailableRootsCounted", id, count)
  };
  struct Action
      : std::variant<addFolderButtonTapped, addLightroomCatalogButtonTapped, addPhotosLibraryButtonTapped,
                     deleteConfirmation, deleteSourceButtonTapped, discovery, editSourceButtonTapped,
                     editSourceDeepLinkRequested, fileImported, importerPresentationChanged, path, renameButtonTapped,
                     renameCancelled, renameSubmitted, searchMyMacButtonTapped, selectionChanged,
                     revealInFileManagerButtonTapped, sourceStatusChanged, sourcesChanged, sourcesMoved, task,
                     unavailableRootsCounted> {
    PELORA_ACTION(Action)
  };

  // "Remove %@?", "It will no longer be a choice when adding images. Nothing
  // on disk is changed.", a destructive "Remove" and "Cancel".
  static DeleteConfirmation deleteConfirmationFor(const LocatedImportSource& source);

  Effect<Action> reduce(State& state, const Action& action) const;
};

PELORA_ENUM_TEXTS(ImportSourceListFeature::DeleteConfirmationAction,
                  {confirmDeleteButtonTapped, "confirmDeleteButtonTapped"})
PELORA_ENUM_TEXTS(ImportSourceListFeature::Importing, {folder, "folder"}, {lightroomCatalog, "lightroomCatalog"})

}  // namespace pelora

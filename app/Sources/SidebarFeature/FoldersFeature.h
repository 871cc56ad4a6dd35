// The Folders section: the folders that hold the project's photos as a tree
// (observed), and the folder commands: locating a moved folder through a
// panel, watching folders for new arrivals, revealing a folder. The requests
// that leave the sidebar (import from a folder, import files, removal) are
// forwarded by the sidebar feature as its delegate actions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "Coding/Data.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "ProjectModel/ImportFolder.h"
#include "RootedPaths/RootedPaths.h"
#include "RootedPaths/RootedPathsCoding.h"
#include "SharedFetch/SharedFetch.h"
#include "SharedState/Shared.h"
#include "SidebarFeature/FolderFiles.h"
#include "URL/URL.h"
#include "URL/URLCoding.h"

namespace pelora {

struct FoldersFeature {
  // The panel that locates folders remembers the directory it showed last
  // under this identifier; the one that picks watched folders under the other.
  static constexpr const char* locatePanelIdentifier = "folders:locate";
  static constexpr const char* watchPanelIdentifier = "folders:watch";

  struct State {
    std::int64_t projectId = 0;
    // The project's photo files and import folders, observed.
    SharedFetch<FolderFiles> folderFiles{FolderFiles()};
    // The folder being located while the locate panel is up, and where the
    // panel opens.
    std::optional<RootURL> locating;
    std::optional<RootURL> locatePickerDirectory;
    bool isLocatePickerPresented = false;
    bool isWatchPickerPresented = false;
    // The directory the locate panel remembers from its last use (the user
    // preference "folders:locate - NSOSPLastRootDirectory", the path's bytes).
    Shared<std::optional<Data>> lastDirectory{std::optional<Data>()};

    State();
    // Observes the project's folder files on the default database (they
    // arrive after the first fetch) and binds the remembered directory.
    explicit State(std::int64_t projectId);
    // Copied, moved and destroyed in the section's source, as made there:
    // the observed fields' boxes and observations compile once, not in each
    // unit of the sidebar, its views and tests that holds the state.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    // The node of `folder` in the tree of the current folder files, rebuilt
    // to include the folder when the stored tree has no node for it; none
    // when even that tree has none.
    std::optional<FolderTree::Node> node(const RootURL& folder) const;
    // The folder has a node whose volume is offline.
    bool isOffline(const RootURL& folder) const;
    // Another import folder of the project, watched or paused, encloses it.
    bool liesInsideWatchedFolder(const RootURL& folder) const;

    PELORA_STATE(State, projectId, folderFiles, locating, locatePickerDirectory, isLocatePickerPresented,
                  isWatchPickerPresented, lastDirectory)
  };

  // What a folder panel answers: the chosen locations, or why it failed (as
  // its description, so that actions stay comparable).
  struct PickerFailure {
    std::string localizedDescription;
    PELORA_CASE(PickerFailure, "failure", localizedDescription)
  };
  struct PickedURLs {
    std::vector<URL> urls;
    PELORA_CASE(PickedURLs, "success", urls)
  };
  using PickerResult = std::variant<PickedURLs, PickerFailure>;

  struct importFromFolderButtonTapped {
    RootURL folder;
    PELORA_UNLABELLED_CASE(importFromFolderButtonTapped, "importFromFolderButtonTapped", folder)
  };
  struct locateButtonTapped {
    RootURL folder;
    PELORA_UNLABELLED_CASE(locateButtonTapped, "locateButtonTapped", folder)
  };
  struct locatePickerIsPresented {
    bool isPresented = false;
    PELORA_UNLABELLED_CASE(locatePickerIsPresented, "locatePickerIsPresented", isPresented)
  };
  struct removeFromProjectButtonTapped {
    RootURL folder;
    PELORA_UNLABELLED_CASE(removeFromProjectButtonTapped, "removeFromProjectButtonTapped", folder)
  };
  struct revealInFileManagerButtonTapped {
    RootURL folder;
    PELORA_UNLABELLED_CASE(revealInFileManagerButtonTapped, "revealInFileManagerButtonTapped", folder)
  };
  struct watchButtonTapped {
    RootURL folder;
    std::optional<FolderWatch> watch;
    PELORA_CASE(watchButtonTapped, "watchButtonTapped", folder, watch)
  };
  struct watchPickerIsPresented {
    bool isPresented = false;
    PELORA_UNLABELLED_CASE(watchPickerIsPresented, "watchPickerIsPresented", isPresented)
  };
  struct addWatchedFolderButtonTapped {
    PELORA_EMPTY_CASE(addWatchedFolderButtonTapped, "addWatchedFolderButtonTapped")
  };
  struct importFilesButtonTapped {
    PELORA_EMPTY_CASE(importFilesButtonTapped, "importFilesButtonTapped")
  };
  struct locatePickerCancelled {
    PELORA_EMPTY_CASE(locatePickerCancelled, "locatePickerCancelled")
  };
  struct locatePickerResponse {
    PickerResult result;
    PELORA_UNLABELLED_CASE(locatePickerResponse, "locatePickerResponse", result)
  };
  struct watchPickerResponse {
    PickerResult result;
    PELORA_UNLABELLED_CASE(watchPickerResponse, "watchPickerResponse", result)
  };
  struct Action : std::variant<importFromFolderButtonTapped, locateButtonTapped, locatePickerIsPresented,
                              removeFromProjectButtonTapped, revealInFileManagerButtonTapped, watchButtonTapped,
                              watchPickerIsPresented, addWatchedFolderButtonTapped, importFilesButtonTapped,
                              locatePickerCancelled, locatePickerResponse, watchPickerResponse> {
    PELORA_ACTION(Action)
  };

  // Panel flags, the watch and relocation writes (synchronous, not undo
  // steps) with the relocation's toast, and revealing a folder (the one
  // effect). The requests handed to the parent do nothing here.
  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora

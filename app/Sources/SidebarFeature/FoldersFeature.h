// The Folders section: the project's import folders as a tree, with the
// folder and section menus' requests. So far the section holds its panel
// flags and takes its actions without doing their work; the requests that
// leave the sidebar (import from a folder, import files, removal) are
// forwarded by the sidebar feature.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "Coding/Coding.h"
#include "FeatureStore/Effect.h"
#include "ProjectModel/ImportFolder.h"
#include "RootedPaths/RootedPaths.h"
#include "RootedPaths/RootedPathsCoding.h"
#include "SharedFetch/SharedFetch.h"
#include "SidebarFeature/FolderFiles.h"

namespace pelora {

struct FoldersFeature {
  struct State {
    std::int64_t projectId = 0;
    // The folder being located while the locate panel is up, and where the
    // panel opens.
    std::optional<RootURL> locating;
    std::optional<RootURL> locatePickerDirectory;
    bool isLocatePickerPresented = false;
    bool isWatchPickerPresented = false;
    // Where the project's photo files lie, and the tree built from them.
    SharedFetch<FolderFiles> folderFiles{FolderFiles()};

    State() = default;
    explicit State(std::int64_t projectId) : projectId(projectId) {}

    PELORA_RECORD(State, projectId, locating, locatePickerDirectory, isLocatePickerPresented, isWatchPickerPresented,
                  folderFiles)
  };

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
  struct showInFinderButtonTapped {
    RootURL folder;
    PELORA_UNLABELLED_CASE(showInFinderButtonTapped, "showInFinderButtonTapped", folder)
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
  using Action = std::variant<importFromFolderButtonTapped, locateButtonTapped, locatePickerIsPresented,
                              removeFromProjectButtonTapped, showInFinderButtonTapped, watchButtonTapped,
                              watchPickerIsPresented, addWatchedFolderButtonTapped, importFilesButtonTapped,
                              locatePickerCancelled>;

  Effect<Action> reduce(State&, const Action&) const { return Effect<Action>::none(); }
};

}  // namespace pelora

// Picks photos of one folder source to import. Made from the folder's root
// and the name the source shows; while it is shown it brings the root's
// index up to date with the disk and refreshes the sidebar and the grid
// from the index at most once a second: `task` (the view came on screen)
// reads the index, then synchronises it. It ends with `didAdd` and the
// chosen files, or with `didCancel`; it never closes itself.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "CatalogPicker/Folder/FolderGridFeature.h"
#include "CatalogPicker/Folder/FolderSidebarFeature.h"
#include "CatalogPicker/HeaderProgress.h"
#include "CatalogPicker/Shared/PickerSourceFeature.h"
#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "FeatureStore/Presentation.h"
#include "FolderCatalog/FolderCatalog.h"
#include "FolderCatalog/FolderCatalogReader.h"
#include "RootedPaths/RootedPaths.h"
#include "RootedPaths/RootedPathsCoding.h"
#include "SharedState/Shared.h"

namespace pelora {

struct FolderPickerFeature
    : PickerSourceCases<FolderSidebarFeature, FolderGridFeature, FolderCatalog::Contents, AbsoluteURL> {
  // The preference key of a root's remembered position: "CatalogPickerFolder:"
  // and the root's percent-encoded path (with its trailing "/"), every "."
  // written "%2E".
  static std::string positionKey(const RootURL& root);
  // The remembered position of a root; `all`, no filter, newest first when
  // nothing (or nothing readable) is stored.
  static Shared<Position> position(const RootURL& root);
  static Position defaultPosition();
  // The title of a root the source gives no name: its last path component,
  // decoded ("Card 1" for file:///Volumes/Card%201/).
  static std::string defaultName(const RootURL& root);

  static constexpr const char* folderAlertTitle = "The folder could not be read.";

  // What the running synchronisation does: it has started and reported
  // nothing yet, or it reads files and last reported `progress`.
  struct SyncStatus {
    struct Scanning {
      bool operator==(const Scanning&) const = default;
    };
    struct Reading {
      FolderCatalogReader::SyncProgress progress;
      bool operator==(const Reading&) const = default;
    };
    std::variant<Scanning, Reading> value;

    static SyncStatus scanning() { return {Scanning{}}; }
    static SyncStatus reading(FolderCatalogReader::SyncProgress progress) { return {Reading{progress}}; }
    bool operator==(const SyncStatus&) const = default;
  };

  struct State {
    RootURL root;
    std::string name;
    FolderSidebarFeature::State sidebar;
    FolderGridFeature::State grid;
    std::optional<SyncStatus> syncStatus;
    // From the start of a throttled reload until its window has passed.
    bool isReloadThrottled = false;
    Presentation<AlertState<AlertAction>> alert;
    Shared<Position> position;

    // The sidebar and grid start from the remembered position (read once,
    // never written here); the grid has no scope until contents arrive.
    // Without a name the root's last folder names it.
    State(RootURL root, std::optional<std::string> name = std::nullopt);
    // Copied, moved and destroyed in FolderPickerFeature.cpp: the sidebar's
    // and grid's subtrees compile there only, not in every unit that holds a
    // picker.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    // What the grid's header shows of the synchronisation: nothing when none
    // runs or nothing is to be read, a spinner before the first report, else
    // the share read.
    std::optional<HeaderProgress> headerProgress() const;

    PELORA_STATE(State, root, name, sidebar, grid, syncStatus, isReloadThrottled, alert, position)
  };

  // The synchronisation ended: without error, or with the error's text.
  struct synced {
    std::optional<std::string> error;
    bool operator==(const synced&) const = default;
  };
  struct syncProgressed {
    FolderCatalogReader::SyncProgress progress;
    bool operator==(const syncProgressed&) const = default;
  };
  struct reloadThrottleEnded {
    bool operator==(const reloadThrottleEnded&) const = default;
  };
  struct Action : std::variant<task, contentsLoaded, synced, syncProgressed, reloadThrottleEnded, sidebar, grid,
                               addButtonTapped, cancelButtonTapped, alert, delegate> {
    PELORA_ACTION(Action)
  };

  // `sync`: the one synchronisation of the picker (a second `task` replaces
  // it); `reload`: the throttled contents read and its window.
  enum class CancelID { sync, reload };

  Effect<Action> reduce(State& state, const Action& action) const;
};

// Where the photographer left a folder: the sidebar row, the rating filter
// and the sort.
using FolderPickerPosition = FolderPickerFeature::Position;

}  // namespace pelora

// The primary area of a project window: the grid, the single-photo and
// develop editors and the lightbox, with the inspector beside them. It holds
// the window's shared values and asks its parent, through its delegate, for
// everything beyond its own state.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "AppWindowFeature/AppWindow.h"
#include "CanvasColor/CanvasColor.h"
#include "CatalogPickerModel/CatalogSelection.h"
#include "Coding/Coding.h"
#include "Coding/UUID.h"
#include "FeatureStore/Effect.h"
#include "ProjectDragAndDrop/DropActions.h"
#include "ProjectModel/Browsing/NavConfig.h"
#include "ProjectModel/Browsing/Ratings.h"
#include "ProjectModel/Browsing/ViewSettings.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"
#include "ProjectStorage/ProjectLayout.h"
#include "SettingsModel/BrowsingSettings.h"
#include "SettingsModel/ImportSources.h"
#include "SharedFetch/SharedFetch.h"
#include "SharedState/Shared.h"
#include "URL/URL.h"

namespace pelora {

// One image of a photo the area shows: which photo and image, its role, its
// file name and where its file is.
struct SourceImage {
  enum class Location { file, photosAsset };
  std::int64_t projectItemId = 0;
  std::int64_t projectImageId = 0;
  std::string role;
  bool isPrimary = false;
  std::string fileName;
  std::optional<Location> location;
  friend bool operator==(const SourceImage&, const SourceImage&) = default;
};

struct PrimaryFeature {
  struct State {
    std::int64_t projectId = 0;
    SharedReader<std::optional<ProjectLocation>> openedProject =
        SharedReader<std::optional<ProjectLocation>>::constant(std::nullopt);
    SharedReader<NavConfig> navConfig = SharedReader<NavConfig>::constant(NavConfig());
    SharedReader<WorkingSetScope> workingSetScope = SharedReader<WorkingSetScope>::constant(WorkingSetScope::selected);
    Shared<AppWindow> appWindow{AppWindow::newWindow()};
    Shared<NavSession> navSession{NavSession()};
    Shared<CanvasColor> canvasColor{CanvasColor::middleGray};
    Shared<PhotoGridColumns> gridColumns{PhotoGridColumns()};
    Shared<PhotoGridMode> gridMode{PhotoGridMode::extended};
    Shared<ZoomSettings> zoomSettings{ZoomSettings()};
    Shared<std::optional<TargetedDropAction>> targetedDropAction{std::optional<TargetedDropAction>()};
    // The configured import sources, offered by the empty state.
    SharedReader<std::vector<LocatedImportSource>> catalogPickerSources =
        SharedReader<std::vector<LocatedImportSource>>::constant({});
    // The images of the selected photos; empty until loaded.
    SharedFetch<std::vector<SourceImage>> sourceImages{std::vector<SourceImage>()};

    State() = default;
    State(std::int64_t projectId, SharedReader<std::optional<ProjectLocation>> openedProject,
          SharedReader<NavConfig> navConfig, SharedReader<WorkingSetScope> workingSetScope, Shared<AppWindow> appWindow,
          Shared<NavSession> navSession, Shared<CanvasColor> canvasColor, Shared<PhotoGridColumns> gridColumns,
          Shared<PhotoGridMode> gridMode, Shared<ZoomSettings> zoomSettings,
          Shared<std::optional<TargetedDropAction>> targetedDropAction,
          SharedReader<std::vector<LocatedImportSource>> catalogPickerSources)
        : projectId(projectId),
          openedProject(std::move(openedProject)),
          navConfig(std::move(navConfig)),
          workingSetScope(std::move(workingSetScope)),
          appWindow(std::move(appWindow)),
          navSession(std::move(navSession)),
          canvasColor(std::move(canvasColor)),
          gridColumns(std::move(gridColumns)),
          gridMode(std::move(gridMode)),
          zoomSettings(std::move(zoomSettings)),
          targetedDropAction(std::move(targetedDropAction)),
          catalogPickerSources(std::move(catalogPickerSources)) {}

    PELORA_RECORD(State, projectId, openedProject, navConfig, workingSetScope, appWindow, navSession, canvasColor,
                  gridColumns, gridMode, zoomSettings, targetedDropAction, catalogPickerSources, sourceImages)
  };

  // What the area asks of its parent, in this order.
  struct Delegate {
    struct didDropURLs {
      std::vector<URL> urls;
      URLDropAction action;
      PELORA_CASE(didDropURLs, "didDropURLs", urls, action)
    };
    struct didRequestAddToGroup {
      std::int64_t groupId = 0;
      std::set<std::int64_t> itemIds;
      PELORA_CASE(didRequestAddToGroup, "didRequestAddToGroup", groupId, itemIds)
    };
    struct didRequestAddToNewGroup {
      std::set<std::int64_t> itemIds;
      PELORA_UNLABELLED_CASE(didRequestAddToNewGroup, "didRequestAddToNewGroup", itemIds)
    };
    struct didRequestPastePhotos {
      URLDropAction action;
      PELORA_UNLABELLED_CASE(didRequestPastePhotos, "didRequestPastePhotos", action)
    };
    struct didRequestEditExportPreset {
      std::optional<UUID> presetId;
      PELORA_UNLABELLED_CASE(didRequestEditExportPreset, "didRequestEditExportPreset", presetId)
    };
    struct didRequestExport {
      UUID presetId;
      PELORA_UNLABELLED_CASE(didRequestExport, "didRequestExport", presetId)
    };
    struct didRequestMoveFileToTrash {
      std::set<std::int64_t> itemIds;
      PELORA_UNLABELLED_CASE(didRequestMoveFileToTrash, "didRequestMoveFileToTrash", itemIds)
    };
    struct didRequestReImport {
      std::set<std::int64_t> itemIds;
      PELORA_UNLABELLED_CASE(didRequestReImport, "didRequestReImport", itemIds)
    };
    struct didRequestRemoveFromProject {
      std::set<std::int64_t> itemIds;
      PELORA_UNLABELLED_CASE(didRequestRemoveFromProject, "didRequestRemoveFromProject", itemIds)
    };
    // A selection of the catalog picker, imported from the source `from`.
    struct didImportCatalogSelection {
      CatalogSelection selection;
      UUID from;
      PELORA_CASE(didImportCatalogSelection, "didImportCatalogSelection", selection, from)
    };
    struct didRequestEditImportSource {
      std::optional<UUID> sourceId;
      PELORA_UNLABELLED_CASE(didRequestEditImportSource, "didRequestEditImportSource", sourceId)
    };
    struct didRequestCopyPhotos {
      PELORA_EMPTY_CASE(didRequestCopyPhotos, "didRequestCopyPhotos")
    };
    struct didRequestNewExportPreset {
      PELORA_EMPTY_CASE(didRequestNewExportPreset, "didRequestNewExportPreset")
    };
    struct didRequestOpenKeyboardSettings {
      PELORA_EMPTY_CASE(didRequestOpenKeyboardSettings, "didRequestOpenKeyboardSettings")
    };
    struct didRequestImportFiles {
      PELORA_EMPTY_CASE(didRequestImportFiles, "didRequestImportFiles")
    };
    struct didRequestManageImportSources {
      PELORA_EMPTY_CASE(didRequestManageImportSources, "didRequestManageImportSources")
    };
    struct didRequestTransfer {
      PELORA_EMPTY_CASE(didRequestTransfer, "didRequestTransfer")
    };
    std::variant<didDropURLs, didRequestAddToGroup, didRequestAddToNewGroup, didRequestPastePhotos,
                 didRequestEditExportPreset, didRequestExport, didRequestMoveFileToTrash, didRequestReImport,
                 didRequestRemoveFromProject, didImportCatalogSelection, didRequestEditImportSource,
                 didRequestCopyPhotos, didRequestNewExportPreset, didRequestOpenKeyboardSettings,
                 didRequestImportFiles, didRequestManageImportSources, didRequestTransfer>
        value;
    PELORA_SINGLE_VALUE(Delegate, value)
  };

  struct pasteCommand {
    PELORA_EMPTY_CASE(pasteCommand, "pasteCommand")
  };
  struct escapeKeyCommand {
    PELORA_EMPTY_CASE(escapeKeyCommand, "escapeKeyCommand")
  };
  struct returnKeyCommand {
    PELORA_EMPTY_CASE(returnKeyCommand, "returnKeyCommand")
  };
  struct spacebarCommand {
    PELORA_EMPTY_CASE(spacebarCommand, "spacebarCommand")
  };
  struct auditionHoldCommand {
    bool isHeld = false;
    PELORA_UNLABELLED_CASE(auditionHoldCommand, "auditionHoldCommand", isHeld)
  };
  // No rating clears the stars.
  struct setRatingCommand {
    std::optional<Rating> rating;
    PELORA_UNLABELLED_CASE(setRatingCommand, "setRatingCommand", rating)
  };
  struct delegate {
    Delegate message;
    PELORA_CASE(delegate, "delegate", message)
  };
  using Action = std::variant<pasteCommand, escapeKeyCommand, returnKeyCommand, spacebarCommand, auditionHoldCommand,
                              setRatingCommand, delegate>;

  // The area's own handling is not built yet: every action is taken and
  // changes nothing.
  Effect<Action> reduce(State&, const Action&) const { return Effect<Action>::none(); }
};

}  // namespace pelora

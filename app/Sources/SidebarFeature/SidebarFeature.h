// The sidebar of a project window: the sections of photo sources (all
// photos, folders, groups, catalogs, the photo library, metadata) through
// which the window's navigation changes.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <variant>
#include <vector>

#include "AppWindowFeature/AppWindow.h"
#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "SidebarFeature/SidebarFeatureFwd.h"
#include "PhotosLibraryClient/PhotosLibraryClient.h"
#include "ProjectDragAndDrop/DropActions.h"
#include "ProjectModel/Browsing/NavConfig.h"
#include "ProjectModel/Browsing/SidebarItemID.h"
#include "ProjectModel/Browsing/ViewSettings.h"
#include "ProjectModel/Project.h"
#include "SharedFetch/SharedFetch.h"
#include "SidebarFeature/AllPhotosFeature.h"
#include "SidebarFeature/FoldersFeature.h"
#include "SidebarFeature/SidebarSections.h"
#include "RootedPaths/RootedPaths.h"
#include "RootedPaths/RootedPathsCoding.h"
#include "SharedState/Shared.h"
#include "URL/URL.h"
#include "URL/URLCoding.h"

namespace pelora {

// The window's view settings held in shared values by many features are
// compiled once, in the modules that own them (ProjectModel, SettingsModel,
// AppWindowFeature).
PELORA_SHARED_EXTERN(NavSession)
PELORA_SHARED_EXTERN(AppWindow)

struct SidebarFeature::State {
  // The section states must stay declared above the shared values. Fields are initialized in
  // declaration order, whatever the constructor's list says, and the sections read the
  // `navSession` and `targetedDropAction` parameters that the later fields move from. Declaring
  // those fields first would hand the sections moved-from values.
  GroupsFeature::State groups;
  FoldersFeature::State folders;
  AllPhotosFeature::State allPhotos;
  LastImportFeature::State lastImport;
  LightroomFeature::State lightroom;
  MetadataFeature::State metadata;
  PhotosLibraryFeature::State photosLibrary;
  RejectedFeature::State rejected;
  StarredFeature::State starred;
  // Given to every section by the constructor; 0 in a default-made state, which belongs to no
  // project.
  std::int64_t projectId = 0;
  // The initializers here and below serve the default constructor: such a state gets fresh shared
  // values of its own, while the main constructor takes over the window's, so that a change made
  // by the sidebar reaches their other holders.
  Shared<NavSession> navSession{NavSession()};
  Shared<AppWindow> appWindow{AppWindow::newWindow()};
  // The project's navigation settings and its row, followed by observation.
  SharedFetch<NavConfig> navConfig{NavConfig()};
  // Empty until the first fetch delivers, so a reader has to cope with a missing project.
  SharedFetch<std::optional<Project>> project{std::optional<Project>()};
  // The same shared value is held by the groups, all photos, rejected and starred sections. A
  // hover over the sidebar as a whole and one over a row therefore write to one place.
  Shared<std::optional<TargetedDropAction>> targetedDropAction{std::optional<TargetedDropAction>()};

  // Builds a state from the field initializers above, with no project behind it.
  State();
  // Observes the project row on the default database (the values arrive
  // after the first fetch) and builds every section for the project.
  State(std::int64_t projectId, Shared<NavSession> navSession, Shared<AppWindow> appWindow,
        Shared<std::optional<TargetedDropAction>> targetedDropAction);
  // Made, copied, moved and destroyed in SidebarFeature.cpp: the sections'
  // states, with their trees and fetches, compile there only, not in the
  // window's units that hold the sidebar.
  State(const State&);
  // noexcept lets containers such as std::vector move states when they grow, where they would
  // otherwise copy all the sections.
  State(State&&) noexcept;
  State& operator=(const State&);
  State& operator=(State&&) noexcept;
  ~State();

  // Names every field declared above, in the same order; a new field belongs in this list as well.
  PELORA_STATE(State, groups, folders, allPhotos, lastImport, lightroom, metadata, photosLibrary, rejected,
                starred, projectId, navSession, appWindow, navConfig, project, targetedDropAction)
};

// Files dropped on the sidebar outside the group rows.
struct SidebarFeature::DropDestination {
  // Carries both phases of a file drag: IsTargeted while it hovers and Drop when it lands. The
  // reducer answers the first with a state change and the second with didDropURLs.
  struct urls {
    URLsDropAction action;
    bool operator==(const urls&) const = default;
  };
  // reduceOwn takes `urls` out without testing for it, so adding an alternative means adding a
  // branch there.
  std::variant<urls> value;
  bool operator==(const DropDestination&) const = default;
};

// What the sidebar asks of its parent. The messages come out of reduceOwn, directly for the
// sidebar's own buttons and drops, and by way of sectionRequest for those of the sections. They
// carry the identity of the source concerned, not its photos.
struct SidebarFeature::Delegate {
  // `action` tells where the files go: to the project for a drop on the sidebar itself, to a group
  // for one on its row (with that row's group id), or to a new group.
  struct didDropURLs {
    std::vector<URL> urls;
    URLDropAction action;
    PELORA_CASE(didDropURLs, "didDropURLs", urls, action)
  };
  struct didRequestImportAllFromLightroomCollection {
    std::int64_t collectionId = 0;
    PELORA_UNLABELLED_CASE(didRequestImportAllFromLightroomCollection, "didRequestImportAllFromLightroomCollection",
                           collectionId)
  };
  // Sent for the library section's import-all button; the identifier is passed on as the section
  // gave it.
  struct didRequestImportAllFromPhotosCollection {
    PhotosCollectionLocalIdentifier collection;
    PELORA_UNLABELLED_CASE(didRequestImportAllFromPhotosCollection, "didRequestImportAllFromPhotosCollection",
                           collection)
  };
  struct didRequestImportFromFolder {
    RootURL folder;
    PELORA_UNLABELLED_CASE(didRequestImportFromFolder, "didRequestImportFromFolder", folder)
  };
  struct didRequestImportFromLightroomCatalog {
    AbsoluteURL catalog;
    PELORA_UNLABELLED_CASE(didRequestImportFromLightroomCatalog, "didRequestImportFromLightroomCatalog", catalog)
  };
  // Concerns a folder, despite the general name; collections of the catalogs and of the photo
  // library have removal messages of their own below.
  struct didRequestRemoveFromProject {
    RootURL folder;
    PELORA_UNLABELLED_CASE(didRequestRemoveFromProject, "didRequestRemoveFromProject", folder)
  };
  struct didRequestRemoveLightroomCollectionFromProject {
    std::int64_t collectionId = 0;
    PELORA_UNLABELLED_CASE(didRequestRemoveLightroomCollectionFromProject,
                           "didRequestRemoveLightroomCollectionFromProject", collectionId)
  };
  struct didRequestRemovePhotosCollectionFromProject {
    PhotosCollectionLocalIdentifier collection;
    PELORA_UNLABELLED_CASE(didRequestRemovePhotosCollectionFromProject,
                           "didRequestRemovePhotosCollectionFromProject", collection)
  };
  // The sidebar's general import button. It names no source, whereas didRequestImportFiles comes
  // from the folders section and didRequestImportFromPhotosLibrary from the library section.
  struct didRequestImport {
    PELORA_EMPTY_CASE(didRequestImport, "didRequestImport")
  };
  struct didRequestImportFiles {
    PELORA_EMPTY_CASE(didRequestImportFiles, "didRequestImportFiles")
  };
  struct didRequestImportFromPhotosLibrary {
    PELORA_EMPTY_CASE(didRequestImportFromPhotosLibrary, "didRequestImportFromPhotosLibrary")
  };
  struct didRequestManageImportSources {
    PELORA_EMPTY_CASE(didRequestManageImportSources, "didRequestManageImportSources")
  };
  // One alternative for each struct above; a message left out of this list could not be put into a
  // Delegate.
  std::variant<didDropURLs, didRequestImportAllFromLightroomCollection, didRequestImportAllFromPhotosCollection,
               didRequestImportFromFolder, didRequestImportFromLightroomCatalog, didRequestRemoveFromProject,
               didRequestRemoveLightroomCollectionFromProject, didRequestRemovePhotosCollectionFromProject,
               didRequestImport, didRequestImportFiles, didRequestImportFromPhotosLibrary,
               didRequestManageImportSources>
      value;
  PELORA_SINGLE_VALUE(Delegate, value)
};

// The user picked a row in the list. It navigates without touching the window's focus.
struct SidebarFeature::listSelectionChanged {
  SidebarItemID item;
  PELORA_UNLABELLED_CASE(listSelectionChanged, "listSelectionChanged", item)
};

// Navigation asked for by a command instead of the list; afterwards the focus is set to the
// sidebar.
struct SidebarFeature::selectSidebarItemCommand {
  SidebarItemID item;
  PELORA_UNLABELLED_CASE(selectSidebarItemCommand, "selectSidebarItemCommand", item)
};

// The action, in lower case, around the DropDestination value, in upper case. It covers file drops
// aimed at the project; those on group rows travel inside `groups`.
struct SidebarFeature::dropDestination {
  DropDestination destination;
  bool operator==(const dropDestination&) const = default;
};

struct SidebarFeature::importButtonTapped {
  PELORA_EMPTY_CASE(importButtonTapped, "importButtonTapped")
};

struct SidebarFeature::manageSourcesButtonTapped {
  PELORA_EMPTY_CASE(manageSourcesButtonTapped, "manageSourcesButtonTapped")
};

// This and the wrappers below each carry one section's action. The `action` member is what the
// matching scope in SidebarFeature::reduce unwraps for the section's reducer, and sectionRequest
// then looks at the same value for a request to pass on.
struct SidebarFeature::groups {
  GroupsFeature::Action action;
  bool operator==(const groups&) const = default;
};

struct SidebarFeature::folders {
  FoldersFeature::Action action;
  bool operator==(const folders&) const = default;
};

// Handled entirely by its section: no delegate request is derived from it, as is also the case for
// last import, metadata, rejected and starred.
struct SidebarFeature::allPhotos {
  AllPhotosFeature::Action action;
  bool operator==(const allPhotos&) const = default;
};

struct SidebarFeature::lastImport {
  LastImportFeature::Action action;
  bool operator==(const lastImport&) const = default;
};

struct SidebarFeature::lightroom {
  LightroomFeature::Action action;
  bool operator==(const lightroom&) const = default;
};

struct SidebarFeature::metadata {
  MetadataFeature::Action action;
  bool operator==(const metadata&) const = default;
};

struct SidebarFeature::photosLibrary {
  PhotosLibraryFeature::Action action;
  bool operator==(const photosLibrary&) const = default;
};

struct SidebarFeature::rejected {
  RejectedFeature::Action action;
  bool operator==(const rejected&) const = default;
};

struct SidebarFeature::starred {
  StarredFeature::Action action;
  bool operator==(const starred&) const = default;
};

// Output of the reducer, meant for the parent. The sidebar's own step gives no effect for it,
// which keeps a sent message from looping.
struct SidebarFeature::delegate {
  Delegate message;
  PELORA_CASE(delegate, "delegate", message)
};

// A struct derived from the variant, not an alias of it: SidebarFeatureFwd.h can then declare it
// by name alone, while std::get_if and std::holds_alternative still work directly on an action.
struct SidebarFeature::Action : std::variant<listSelectionChanged, selectSidebarItemCommand, dropDestination, importButtonTapped,
                            manageSourcesButtonTapped, groups, folders, allPhotos, lastImport, lightroom, metadata,
                            photosLibrary, rejected, starred, delegate> {
  PELORA_ACTION(Action)
};

// The name of the undo step that navigating to `item` records: "Navigate to
// Starred", "Navigate to ★★★"; a payload never enters it (every group is
// "Navigate to Group").
std::string navigationUndoName(const SidebarItemID& item);

}  // namespace pelora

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
#include "FeatureStore/Effect.h"
#include "PhotosLibraryClient/PhotosLibraryClient.h"
#include "ProjectDragAndDrop/DropActions.h"
#include "ProjectModel/Browsing/ViewSettings.h"
#include "RootedPaths/RootedPaths.h"
#include "RootedPaths/RootedPathsCoding.h"
#include "SharedState/Shared.h"
#include "URL/URL.h"

namespace pelora {

// The groups section.
struct GroupsFeature {
  struct addToGroup {
    std::int64_t groupId = 0;
    std::set<std::int64_t> itemIds;
    PELORA_CASE(addToGroup, "addToGroup", groupId, itemIds)
  };
  struct addToNewGroup {
    std::set<std::int64_t> itemIds;
    PELORA_CASE(addToNewGroup, "addToNewGroup", itemIds)
  };
  using Action = std::variant<addToGroup, addToNewGroup>;
};

struct SidebarFeature {
  struct State {
    std::int64_t projectId = 0;
    Shared<NavSession> navSession{NavSession()};
    Shared<AppWindow> appWindow{AppWindow::newWindow()};
    Shared<std::optional<TargetedDropAction>> targetedDropAction{std::optional<TargetedDropAction>()};

    State() = default;
    State(std::int64_t projectId, Shared<NavSession> navSession, Shared<AppWindow> appWindow,
          Shared<std::optional<TargetedDropAction>> targetedDropAction)
        : projectId(projectId),
          navSession(std::move(navSession)),
          appWindow(std::move(appWindow)),
          targetedDropAction(std::move(targetedDropAction)) {}

    PELORA_RECORD(State, projectId, navSession, appWindow, targetedDropAction)
  };

  struct Delegate {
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
    std::variant<didDropURLs, didRequestImportAllFromLightroomCollection, didRequestImportAllFromPhotosCollection,
                 didRequestImportFromFolder, didRequestImportFromLightroomCatalog, didRequestRemoveFromProject,
                 didRequestRemoveLightroomCollectionFromProject, didRequestRemovePhotosCollectionFromProject,
                 didRequestImport, didRequestImportFiles, didRequestImportFromPhotosLibrary,
                 didRequestManageImportSources>
        value;
    PELORA_SINGLE_VALUE(Delegate, value)
  };
  struct groups {
    GroupsFeature::Action action;
    PELORA_CASE(groups, "groups", action)
  };
  struct delegate {
    Delegate message;
    PELORA_CASE(delegate, "delegate", message)
  };
  using Action = std::variant<groups, delegate>;

  // The sections are not built yet: every action is taken and changes
  // nothing.
  Effect<Action> reduce(State&, const Action&) const { return Effect<Action>::none(); }
};

}  // namespace pelora

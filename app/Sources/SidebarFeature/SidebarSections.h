// The sidebar's section features other than All Photos and Folders: groups,
// Last Added, Lightroom Classic, metadata facets, Apple Photos, Rejected and
// Starred. Their state already has the shape the sidebar reads and their
// actions the cases the sidebar sends; their observed values start empty and
// no request fills them yet, and their reducers take every action without
// doing its work.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "BaseModel/ContentType.h"
#include "Coding/Coding.h"
#include "FeatureStore/Effect.h"
#include "PhotosLibraryClient/PhotosLibraryClient.h"
#include "ProjectDragAndDrop/DropActions.h"
#include "ProjectDragAndDrop/ProjectDragAndDrop.h"
#include "ProjectModel/Browsing/Ratings.h"
#include "ProjectModel/Browsing/SidebarItemID.h"
#include "ProjectModel/FacetValues.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"
#include "RootedPaths/RootedPaths.h"
#include "SharedFetch/SharedFetch.h"
#include "SharedState/Shared.h"
#include "SidebarFeature/NoSectionAction.h"

namespace pelora {

// --- Groups

}  // namespace pelora
#include "SidebarFeature/GroupsFeature.h"
namespace pelora {

// --- Last Added, metadata facets

}  // namespace pelora
#include "SidebarFeature/LastImportFeature.h"
#include "SidebarFeature/MetadataFeature.h"
namespace pelora {

// --- Lightroom Classic

struct LightroomCatalogTree {
  enum class Kind { quickCollection, collection, collectionSet };
  struct Node {
    std::int64_t id = 0;
    std::string name;
    Kind kind = Kind::collection;
    std::int64_t count = 0;
    std::vector<Node> children;
    friend bool operator==(const Node&, const Node&) = default;
  };
  AbsoluteURL id;
  std::string name;
  std::int64_t count = 0;
  std::vector<Node> nodes;
  friend bool operator==(const LightroomCatalogTree&, const LightroomCatalogTree&) = default;

  // The catalogs as the sidebar shows them: a collection stays while it
  // counts photos, keeps a child or is the selected collection; a catalog
  // goes when it counts none, keeps no collection and is not selected.
  static std::vector<LightroomCatalogTree> pruned(const std::vector<LightroomCatalogTree>& catalogs,
                                                  const SidebarItemID& selected);
};

struct LightroomFeature {
  struct State {
    std::int64_t projectId = 0;
    SharedFetch<std::vector<LightroomCatalogTree>> catalogs{std::vector<LightroomCatalogTree>()};
    // The located Lightroom Classic catalogs among the import sources.
    SharedFetch<std::vector<AbsoluteURL>> sources{std::vector<AbsoluteURL>()};
    State() = default;
    explicit State(std::int64_t projectId) : projectId(projectId) {}
    PELORA_RECORD(State, projectId, catalogs, sources)
  };
  struct importAllFromCollectionButtonTapped {
    std::int64_t collectionId = 0;
    PELORA_UNLABELLED_CASE(importAllFromCollectionButtonTapped, "importAllFromCollectionButtonTapped", collectionId)
  };
  struct importFromCatalogButtonTapped {
    AbsoluteURL catalog;
    PELORA_UNLABELLED_CASE(importFromCatalogButtonTapped, "importFromCatalogButtonTapped", catalog)
  };
  struct removeFromProjectButtonTapped {
    std::int64_t collectionId = 0;
    PELORA_UNLABELLED_CASE(removeFromProjectButtonTapped, "removeFromProjectButtonTapped", collectionId)
  };
  using Action =
      std::variant<importAllFromCollectionButtonTapped, importFromCatalogButtonTapped, removeFromProjectButtonTapped>;
  Effect<Action> reduce(State&, const Action&) const { return Effect<Action>::none(); }
};

// --- Apple Photos

struct PhotosCollectionTree {
  enum class Kind { album, folder };
  struct Node {
    PhotosCollectionLocalIdentifier id;
    std::string title;
    Kind kind = Kind::album;
    std::int64_t count = 0;
    std::vector<Node> children;
    friend bool operator==(const Node&, const Node&) = default;
  };
  std::int64_t count = 0;
  std::vector<Node> nodes;
  friend bool operator==(const PhotosCollectionTree&, const PhotosCollectionTree&) = default;

  // The tree as the sidebar shows it: a node stays while it counts photos,
  // keeps a child or is the selected collection; nothing when the tree
  // counts none, keeps no node and the library row is not selected.
  static std::optional<PhotosCollectionTree> pruned(const PhotosCollectionTree& tree, const SidebarItemID& selected);
};

struct PhotosLibraryFeature {
  struct State {
    std::int64_t projectId = 0;
    SharedFetch<std::optional<PhotosCollectionTree>> tree{std::optional<PhotosCollectionTree>()};
    State() = default;
    explicit State(std::int64_t projectId) : projectId(projectId) {}
    PELORA_RECORD(State, projectId, tree)
  };
  struct importAllFromPhotosCollectionButtonTapped {
    PhotosCollectionLocalIdentifier collection;
    PELORA_UNLABELLED_CASE(importAllFromPhotosCollectionButtonTapped, "importAllFromPhotosCollectionButtonTapped",
                           collection)
  };
  struct removeFromProjectButtonTapped {
    PhotosCollectionLocalIdentifier collection;
    PELORA_UNLABELLED_CASE(removeFromProjectButtonTapped, "removeFromProjectButtonTapped", collection)
  };
  struct showInPhotosButtonTapped {
    PhotosCollectionLocalIdentifier collection;
    PELORA_UNLABELLED_CASE(showInPhotosButtonTapped, "showInPhotosButtonTapped", collection)
  };
  struct importFromPhotosLibraryButtonTapped {
    PELORA_EMPTY_CASE(importFromPhotosLibraryButtonTapped, "importFromPhotosLibraryButtonTapped")
  };
  using Action = std::variant<importAllFromPhotosCollectionButtonTapped, removeFromProjectButtonTapped,
                              showInPhotosButtonTapped, importFromPhotosLibraryButtonTapped>;
  Effect<Action> reduce(State&, const Action&) const { return Effect<Action>::none(); }
};

// --- Rejected, Starred

}  // namespace pelora
#include "SidebarFeature/RejectedFeature.h"
#include "SidebarFeature/StarredFeature.h"

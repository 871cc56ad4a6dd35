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

struct GroupsFeature {
  struct Row {
    std::int64_t id = 0;
    std::string name;
    std::int64_t position = 0;
    std::int64_t count = 0;
    bool isTarget = false;
    PELORA_RECORD(Row, id, name, position, count, isTarget)
  };

  struct State {
    std::int64_t projectId = 0;
    Shared<std::optional<TargetedDropAction>> targetedDropAction{std::optional<TargetedDropAction>()};
    // selected while the window shows the grid, primary in the other modes.
    SharedReader<WorkingSetScope> workingSetScope = SharedReader<WorkingSetScope>::constant(WorkingSetScope::selected);
    // The project's groups in display order: a group's index here is the
    // source index of a move.
    SharedFetch<std::vector<Row>> rows{std::vector<Row>()};
    // A group whose row should enter inline rename.
    std::optional<std::int64_t> pendingRenameGroupId;

    State() = default;
    State(std::int64_t projectId, Shared<std::optional<TargetedDropAction>> targetedDropAction,
          SharedReader<WorkingSetScope> workingSetScope)
        : projectId(projectId),
          targetedDropAction(std::move(targetedDropAction)),
          workingSetScope(std::move(workingSetScope)) {}

    PELORA_RECORD(State, projectId, targetedDropAction, workingSetScope, rows, pendingRenameGroupId)
  };

  // Photos or files dropped on a group row.
  struct RowDropDestination {
    struct projectItems {
      std::int64_t groupId = 0;
      ProjectItemsDropAction action;
      friend bool operator==(const projectItems&, const projectItems&) = default;
    };
    struct urls {
      std::int64_t groupId = 0;
      URLsDropAction action;
      friend bool operator==(const urls&, const urls&) = default;
    };
    std::variant<projectItems, urls> value;
    friend bool operator==(const RowDropDestination&, const RowDropDestination&) = default;
  };
  // Files dropped on the new-group target.
  struct NewGroupDropDestination {
    struct urls {
      URLsDropAction action;
      friend bool operator==(const urls&, const urls&) = default;
    };
    std::variant<urls> value;
    friend bool operator==(const NewGroupDropDestination&, const NewGroupDropDestination&) = default;
  };

  struct addToGroup {
    std::int64_t groupId = 0;
    std::set<std::int64_t> itemIds;
    PELORA_CASE(addToGroup, "addToGroup", groupId, itemIds)
  };
  struct addToNewGroup {
    std::set<std::int64_t> itemIds;
    PELORA_CASE(addToNewGroup, "addToNewGroup", itemIds)
  };
  struct onSubmitRename {
    std::int64_t groupId = 0;
    std::string title;
    PELORA_CASE(onSubmitRename, "onSubmitRename", groupId, title)
  };
  struct move {
    std::set<std::int64_t> source;
    std::int64_t destination = 0;
    PELORA_CASE(move, "move", source, destination)
  };
  struct groupDropDestination {
    RowDropDestination destination;
    friend bool operator==(const groupDropDestination&, const groupDropDestination&) = default;
  };
  struct newGroupDropDestination {
    NewGroupDropDestination destination;
    friend bool operator==(const newGroupDropDestination&, const newGroupDropDestination&) = default;
  };
  struct renameBegan {
    PELORA_EMPTY_CASE(renameBegan, "renameBegan")
  };
  struct newGroupButtonTapped {
    PELORA_EMPTY_CASE(newGroupButtonTapped, "newGroupButtonTapped")
  };
  struct renameGroupButtonTapped {
    std::int64_t groupId = 0;
    PELORA_UNLABELLED_CASE(renameGroupButtonTapped, "renameGroupButtonTapped", groupId)
  };
  struct setTargetGroupButtonTapped {
    std::int64_t groupId = 0;
    PELORA_UNLABELLED_CASE(setTargetGroupButtonTapped, "setTargetGroupButtonTapped", groupId)
  };
  struct removeGroupButtonTapped {
    std::int64_t groupId = 0;
    PELORA_UNLABELLED_CASE(removeGroupButtonTapped, "removeGroupButtonTapped", groupId)
  };
  using Action = std::variant<addToGroup, addToNewGroup, onSubmitRename, move, groupDropDestination,
                              newGroupDropDestination, renameBegan, newGroupButtonTapped, renameGroupButtonTapped,
                              setTargetGroupButtonTapped, removeGroupButtonTapped>;

  // Only the inline rename marker is kept so far.
  Effect<Action> reduce(State& state, const Action& action) const;
};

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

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

namespace pelora {

// The action of a section that sends none; nothing constructs it.
struct NoSectionAction {
  PELORA_EMPTY_CASE(NoSectionAction, "never")
};

// --- Groups

}  // namespace pelora
#include "SidebarFeature/GroupsFeature.h"
namespace pelora {

// --- Last Added, metadata facets

struct LastImportFeature {
  struct State {
    std::int64_t projectId = 0;
    // Photos of the last import; nothing while the project has no import
    // (and then there is no Last Added row).
    SharedFetch<std::optional<std::int64_t>> count{std::optional<std::int64_t>()};
    State() = default;
    explicit State(std::int64_t projectId) : projectId(projectId) {}
    PELORA_RECORD(State, projectId, count)
  };
  using Action = std::variant<NoSectionAction>;
  Effect<Action> reduce(State&, const Action&) const { return Effect<Action>::none(); }
};

// The facet values of the project's photos with their photo counts.
struct MetadataFacets {
  std::map<ImportItemFactsCaptureDay, std::int64_t> captureDays;
  std::map<ImportItemFactsCamera, std::int64_t> cameras;
  std::map<std::string, std::int64_t> lenses;
  std::map<ContentType, std::int64_t> fileTypes;
  friend bool operator==(const MetadataFacets&, const MetadataFacets&) = default;
};

// A node of the metadata part of the sidebar.
struct MetadataFacetNode {
  SidebarItemID id;
  std::string title;
  std::int64_t count = 0;
  std::vector<MetadataFacetNode> children;
  friend bool operator==(const MetadataFacetNode&, const MetadataFacetNode&) = default;

  // The four group nodes ("Dates", "Cameras", "Lenses", "File Types"), each
  // with one child per facet value; a group stays while it counts photos,
  // has children or is the selected item. Empty when no group stays.
  static std::vector<MetadataFacetNode> make(const MetadataFacets& facets, const SidebarItemID& selected);
};

struct MetadataFeature {
  struct State {
    std::int64_t projectId = 0;
    SharedFetch<MetadataFacets> facets{MetadataFacets()};
    State() = default;
    explicit State(std::int64_t projectId) : projectId(projectId) {}
    PELORA_RECORD(State, projectId, facets)
  };
  using Action = std::variant<NoSectionAction>;
  Effect<Action> reduce(State&, const Action&) const { return Effect<Action>::none(); }
};

// --- Lightroom Classic

}  // namespace pelora
#include "SidebarFeature/LightroomFeature.h"
namespace pelora {

// --- Apple Photos

}  // namespace pelora
#include "SidebarFeature/PhotosLibraryFeature.h"
namespace pelora {

// --- Rejected, Starred

// Photos dropped on a library row.
struct ProjectItemsDropDestination {
  struct projectItems {
    ProjectItemsDropAction action;
    friend bool operator==(const projectItems&, const projectItems&) = default;
  };
  std::variant<projectItems> value;
  friend bool operator==(const ProjectItemsDropDestination&, const ProjectItemsDropDestination&) = default;
};

struct RejectedFeature {
  struct State {
    std::int64_t projectId = 0;
    Shared<std::optional<TargetedDropAction>> targetedDropAction{std::optional<TargetedDropAction>()};
    SharedFetch<std::int64_t> count{0};
    State() = default;
    State(std::int64_t projectId, Shared<std::optional<TargetedDropAction>> targetedDropAction)
        : projectId(projectId), targetedDropAction(std::move(targetedDropAction)) {}
    PELORA_RECORD(State, projectId, targetedDropAction, count)
  };
  struct dropDestination {
    ProjectItemsDropDestination destination;
    friend bool operator==(const dropDestination&, const dropDestination&) = default;
  };
  using Action = std::variant<dropDestination>;
  Effect<Action> reduce(State&, const Action&) const { return Effect<Action>::none(); }
};

// The starred photos and the photos of each star rating.
struct RatingCounts {
  std::int64_t starred = 0;
  std::map<Rating, std::int64_t> byRating;
  friend bool operator==(const RatingCounts&, const RatingCounts&) = default;
};

struct StarredFeature {
  struct State {
    std::int64_t projectId = 0;
    Shared<std::optional<TargetedDropAction>> targetedDropAction{std::optional<TargetedDropAction>()};
    SharedFetch<RatingCounts> counts{RatingCounts()};
    State() = default;
    State(std::int64_t projectId, Shared<std::optional<TargetedDropAction>> targetedDropAction)
        : projectId(projectId), targetedDropAction(std::move(targetedDropAction)) {}
    PELORA_RECORD(State, projectId, targetedDropAction, counts)
  };
  struct dropDestination {
    ProjectItemsDropDestination destination;
    friend bool operator==(const dropDestination&, const dropDestination&) = default;
  };
  struct ratingDropDestination {
    Rating rating = Rating::one;
    ProjectItemsDropDestination destination;
    friend bool operator==(const ratingDropDestination&, const ratingDropDestination&) = default;
  };
  using Action = std::variant<dropDestination, ratingDropDestination>;
  Effect<Action> reduce(State&, const Action&) const { return Effect<Action>::none(); }
};

}  // namespace pelora

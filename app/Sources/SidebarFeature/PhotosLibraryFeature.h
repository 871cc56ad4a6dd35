// The Apple Photos section of the sidebar: once the project holds photos
// from the photo library, one row for the library with its photo count and
// below it the library's albums and folders as mirrored into the project,
// each with its photo count (rejected photos left out), in the library's
// order. Showing an album in the photo library is the section's own work;
// its other actions the sidebar forwards to the project window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "PhotosLibraryClient/PhotosLibraryClient.h"
#include "ProjectModel/Browsing/SidebarItemID.h"
#include "SharedFetch/SharedFetch.h"

namespace pelora {

class Connection;

struct PhotosCollectionTree {
  using Kind = PhotosLibraryCollection::Kind;
  struct Node {
    PhotosCollectionLocalIdentifier id;
    std::string title;
    Kind kind = Kind::album;
    std::int64_t count = 0;
    std::vector<Node> children;
    bool operator==(const Node&) const = default;
  };
  // Photos of the project from the photo library.
  std::int64_t count = 0;
  std::vector<Node> nodes;
  bool operator==(const PhotosCollectionTree&) const = default;

  // The first node with this identifier, a node before its children.
  const Node* node(const PhotosCollectionLocalIdentifier& id) const;

  // The tree as the sidebar shows it: a node stays while it counts photos,
  // keeps a child or is the selected collection; nothing when the tree
  // counts none, keeps no node and the library row is not selected.
  std::optional<PhotosCollectionTree> pruned(const SidebarItemID& selected) const;
  static std::optional<PhotosCollectionTree> pruned(const PhotosCollectionTree& tree, const SidebarItemID& selected) {
    return tree.pruned(selected);
  }
};

// The project's photo-library tree: nothing, after one statement limited to
// one row, when the project never imported from the library; otherwise the
// library count and the mirrored albums and folders by their stored
// position, four statements in one read.
struct PhotosCollectionTreeRequest {
  using Value = std::optional<PhotosCollectionTree>;
  std::int64_t projectId = 0;
  Value fetch(Connection& connection) const;
  bool operator==(const PhotosCollectionTreeRequest&) const = default;
};

struct PhotosLibraryFeature {
  struct State {
    std::int64_t projectId = 0;
    SharedFetch<std::optional<PhotosCollectionTree>> tree{std::optional<PhotosCollectionTree>()};
    State();
    // Observes the tree on the default database; nothing until it arrives.
    explicit State(std::int64_t projectId);
    // Copied, moved and destroyed in the section's source, as made there:
    // the observed fields' boxes and observations compile once, not in each
    // unit of the sidebar, its views and tests that holds the state.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();
    PELORA_STATE(State, projectId, tree)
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
  struct Action : std::variant<importAllFromPhotosCollectionButtonTapped, removeFromProjectButtonTapped,
                              showInPhotosButtonTapped, importFromPhotosLibraryButtonTapped> {
    PELORA_ACTION(Action)
  };

  // "Show in Photos" asks the `photosLibraryClient` to show the album and
  // sends nothing back; every other action is the project window's.
  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora

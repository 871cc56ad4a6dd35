// The Lightroom Classic section of the sidebar: every catalog the project
// imported from, with the collection tree recorded at import and a photo
// count (rejected photos left out) on each catalog and collection, and the
// import sources of this machine that the row menus need to add more
// photos. The section changes nothing itself: the sidebar forwards its
// actions to the project window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "LocalizedText/LocalizedStandardOrder.h"
#include "ProjectModel/Browsing/SidebarItemID.h"
#include "ProjectModel/LightroomCollection.h"
#include "RootedPaths/RootedPaths.h"
#include "SharedFetch/SharedFetch.h"

namespace pelora {

class Connection;

struct LightroomCatalogTree {
  using Kind = LightroomCollectionKind;
  struct Node {
    // The lrcatCollections row id (not the collection's id in its catalog).
    std::int64_t id = 0;
    // "Quick Collection" for a quick collection, whatever its stored name.
    std::string name;
    Kind kind = Kind::collection;
    std::int64_t count = 0;
    std::vector<Node> children;
    bool operator==(const Node&) const = default;
  };
  // The catalog file. A stored catalog URL that does not parse as a file URL
  // gets an id made of its text as a path, which matches no photo and no
  // import source.
  AbsoluteURL id;
  // The file name without its extension ("Wedding 2024" for
  // "Wedding 2024.lrcat"); the stored text when it does not parse.
  std::string name;
  std::int64_t count = 0;
  std::vector<Node> nodes;
  // The catalog file's path, the row's tool tip; nothing when the stored URL
  // does not parse.
  std::optional<std::string> path;
  bool operator==(const LightroomCatalogTree&) const = default;

  // The tree as the sidebar shows it: a collection stays while it counts
  // photos, keeps a child or is the selected collection, keeping only the
  // children that stay; the catalog goes (nothing) when it counts none,
  // keeps no collection and is not the selected catalog.
  std::optional<LightroomCatalogTree> pruned(const SidebarItemID& selected) const;
  // Each catalog pruned, in order, without those that go.
  static std::vector<LightroomCatalogTree> pruned(const std::vector<LightroomCatalogTree>& catalogs,
                                                  const SidebarItemID& selected);
};

// The catalogs a project imported from, with their collection trees, in the
// localized standard order of their names. At most four statements in one
// read; one when nothing came from a catalog.
struct LightroomCatalogTreesRequest {
  using Value = std::vector<LightroomCatalogTree>;
  std::int64_t projectId = 0;
  // Made where the request is, so the order is the user's on any thread.
  LocalizedStandardOrder order = LocalizedStandardOrder::current();

  Value fetch(Connection& connection) const;
  friend bool operator==(const LightroomCatalogTreesRequest& a, const LightroomCatalogTreesRequest& b) {
    return a.projectId == b.projectId;
  }
};

struct LightroomFeature {
  struct State {
    std::int64_t projectId = 0;
    SharedFetch<std::vector<LightroomCatalogTree>> catalogs{std::vector<LightroomCatalogTree>()};
    // The located Lightroom Classic catalogs among the import sources.
    SharedFetch<std::vector<AbsoluteURL>> sources{std::vector<AbsoluteURL>()};

    State();
    // Observes the catalogs on the default database and the sources on the
    // settings database; both start empty.
    explicit State(std::int64_t projectId);
    // Copied, moved and destroyed in the section's source, as made there:
    // the observed fields' boxes and observations compile once, not in each
    // unit of the sidebar, its views and tests that holds the state.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    // Whether an import source of this machine covers the catalog.
    bool hasImportSource(const AbsoluteURL& catalog) const;
    // The catalog holding the collection and the collection's node: the
    // first match of a pre-order walk of `catalogs`; nothing when absent.
    struct FoundCollection {
      AbsoluteURL catalog;
      LightroomCatalogTree::Kind kind;
    };
    std::optional<FoundCollection> collection(std::int64_t collectionId) const;

    PELORA_STATE(State, projectId, catalogs, sources)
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
  struct Action : std::variant<importAllFromCollectionButtonTapped, importFromCatalogButtonTapped, removeFromProjectButtonTapped> {
    PELORA_ACTION(Action)
  };
  // Every action is the project window's to carry out.
  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora

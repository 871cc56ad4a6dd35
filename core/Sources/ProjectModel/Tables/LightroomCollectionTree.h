// Mirroring a Lightroom Classic catalog's collection tree into the project and
// recording which catalog photo, and which collections, each imported item is.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "LightroomCatalog/LightroomCatalog.h"
#include "ProjectModel/LightroomCollection.h"
#include "RootedPaths/RootedPaths.h"

namespace pelora {

class Connection;

// The database returned no row for a collection it was asked to insert.
struct LightroomCollectionNotCreatedError {
  std::int64_t localId = 0;
  bool operator==(const LightroomCollectionNotCreatedError&) const = default;
};

// The result of one synchronisation: catalog collection id to its
// `lrcatCollections` row id, and catalog id to the catalog id it was stored
// under (no entry at the top). `parents` holds only links followed from the
// top downwards, so it has no cycle.
struct LightroomCollectionTree {
  std::map<std::int64_t, std::int64_t> ids;
  std::map<std::int64_t, std::int64_t> parents;

  bool operator==(const LightroomCollectionTree&) const = default;

  // Mirrors `collections` (in the reader's order) into the project's rows of
  // this catalog inside the caller's write transaction: existing collections
  // keep their rows and are updated in place, new ones are inserted parents
  // first, and rows of collections that are gone (or unreachable from the
  // top because their parent chain loops) are deleted; a sidebar showing a
  // deleted collection falls back to the catalog.
  static LightroomCollectionTree sync(Connection& connection, std::int64_t projectId, const AbsoluteURL& catalogUrl,
                                      const std::vector<LightroomCatalog::Collection>& collections);
};

// One catalog photo as an import records it.
struct LightroomCatalogPhoto {
  std::int64_t localId = 0;
  // The catalog ids of the collections holding the photo.
  std::set<std::int64_t> collectionIds;

  bool operator==(const LightroomCatalogPhoto&) const = default;

  // Replaces the item's catalog identity for this catalog and, given a tree,
  // rebuilds its memberships in this catalog's collections (each holding
  // collection and every stored set above it). Without a tree memberships
  // stay as they are.
  void record(Connection& connection, std::int64_t projectId, const AbsoluteURL& catalogUrl,
              std::int64_t importItemId, const std::optional<LightroomCollectionTree>& tree) const;
};

}  // namespace pelora

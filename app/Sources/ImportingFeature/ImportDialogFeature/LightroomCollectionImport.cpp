// Importing every photo of a Lightroom Classic collection recorded in the
// project: the collection and all below it are read from the project, the
// photos from a snapshot of the catalog, off the main thread.

#include <exception>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "Concurrency/Cancellation.h"
#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "ImportingFeature/ImportDialogFeature/ImportDialogInternal.h"
#include "LightroomCatalog/LightroomCatalogReader.h"

namespace pelora {

namespace {

using F = ImportDialogFeature;
using Action = F::Action;

// One child row, listed under its parent's row id. `id` is the row's key in the project database,
// and only it links parents to children; `localId` is the collection's number inside the catalog,
// which the photo query asks for. Mixing them up would select other collections.
struct CollectionNode {
  std::int64_t id = 0;
  std::int64_t localId = 0;
};

struct RecordedCollection {
  AbsoluteURL catalogUrl;
  std::set<std::int64_t> localIds;
};

// The collection's catalog id, then those of everything below it, depth
// first, children in the order given.
void collectSubtree(std::int64_t rowId, std::int64_t localId,
                    const std::map<std::int64_t, std::vector<CollectionNode>>& childrenByParent,
                    std::set<std::int64_t>& visited, std::set<std::int64_t>& localIds) {
  // Marked before descending: with 1 the parent of 2 and 2 the parent of 1, the walk visits 1,
  // then 2, and stops on meeting 1 again.
  if (!visited.insert(rowId).second) return;  // a damaged tree that loops
  localIds.insert(localId);
  const auto children = childrenByParent.find(rowId);
  if (children == childrenByParent.end()) return;
  for (const auto& child : children->second) collectSubtree(child.id, child.localId, childrenByParent, visited, localIds);
}

// Gives nothing when the row is gone or its stored catalog URL does not parse; the caller then
// imports nothing.
std::optional<RecordedCollection> readCollection(Connection& connection, std::int64_t collectionId) {
  auto row = connection.fetchOne<std::tuple<std::int64_t, std::string, std::int64_t>>(
      R"(SELECT "projectId", "catalogUrl", "localId" FROM "lrcatCollections" WHERE "id" = ?)", collectionId);
  if (!row) return std::nullopt;
  const auto& [projectId, catalogText, localId] = *row;
  auto catalogUrl = AbsoluteURL::fromRawValue(catalogText);
  if (!catalogUrl) return std::nullopt;

  // All collections of the catalog come in one query and are grouped by parent, so the walk needs
  // no query per level. The query binds the URL text just as the first row gave it, so that it
  // equals the column of the sibling rows.
  std::map<std::int64_t, std::vector<CollectionNode>> childrenByParent;
  connection.forEachRow(
      R"(SELECT "id", "localId", "parentId" FROM "lrcatCollections" WHERE "projectId" = ? AND "catalogUrl" = ?)",
      [&](RowReader& reader) {
        auto [id, local, parent] = reader.decodeRow<std::tuple<std::int64_t, std::int64_t, std::optional<std::int64_t>>>();
        // A row without a parent is nobody's child and needs no entry; it can still be the start
        // of the walk, as its `localId` was read above.
        if (parent) childrenByParent[*parent].push_back({id, local});
      },
      projectId, catalogText);

  RecordedCollection recorded{*catalogUrl, {}};
  std::set<std::int64_t> visited;
  collectSubtree(collectionId, localId, childrenByParent, visited, recorded.localIds);
  return recorded;
}

}  // namespace

// The project is read here, before any effect exists; the catalog is read in the effect, which
// ends by sending `requestImport`. `state` serves only to look up the sources.
Effect<Action> reduceLightroomCollectionImport(F::State& state, std::int64_t collectionId) {
  std::optional<RecordedCollection> recorded;
  try {
    recorded = dependency<DefaultDatabaseKey>().read(
        [&](Connection& connection) { return readCollection(connection, collectionId); });
  } catch (...) {
    reportUnlessCancelled(std::current_exception());
    return Effect<Action>::none();
  }
  if (!recorded) return Effect<Action>::none();
  // Where the catalog's roots lie on this machine is known only from its
  // registered source.
  auto found = LocatedImportSource::findLightroomCatalog(recorded->catalogUrl, state.sources.get());
  if (!found) return Effect<Action>::none();

  return Effect<Action>::run(
      [mapping = std::move(found->second), ids = std::move(recorded->localIds)](Send<Action> send) {
        LightroomCatalogReader reader(mapping.url);
        std::map<std::int64_t, LightroomCatalog::Root> roots;
        for (auto& root : reader.roots()) roots.emplace(root.id, std::move(root));
        LightroomCatalog::Filter everyPhoto;
        // Both flags and the empty value are listed, so that rejected and unflagged photos are
        // imported too.
        everyPhoto.flags = {LightroomCatalog::Flag::picked, LightroomCatalog::Flag::rejected, std::nullopt};
        const auto photos = reader.photos(LightroomCatalog::Scope::collections(ids), everyPhoto,
                                          LightroomCatalog::Sort{LightroomCatalog::Sort::Field::captureTime, true});
        LightroomCatalogPhotosImportRequest request;
        request.catalog = mapping.url.fileURL();
        for (const auto& photo : photos) {
          const auto root = roots.find(photo.rootId);
          // Without its root a photo has no path to build, so it is skipped and the others go on.
          if (root == roots.end()) continue;
          // One photo can give several files, each entered with the same photo id: photo 7 with
          // two files adds two entries, both carrying 7.
          for (const auto& file : photo.files(mapping.fileURL(photo, root->second)))
            request.files.push_back({file.fileURL(), photo.id});
        }
        // Checked last, after the slow reading: a cancelled effect must not start an import any
        // more, and an empty request would import nothing.
        if (request.files.empty() || isCancelled()) return;
        send(F::requestImport{std::move(request), CreateImportOption::addToProject()});
      },
      [](std::exception_ptr error, Send<Action>) { reportUnlessCancelled(error); });
}

}  // namespace pelora

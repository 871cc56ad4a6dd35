/*
 * Copies a catalog's collection tree into `lrcatCollections` and links imported items to the
 * resulting rows. `sync` comes first: it returns the maps from catalog ids to row ids and parents,
 * which `record` then climbs for each photo to find every collection row it belongs to. Catalog
 * ids and row ids are both plain integers, so take care which of the two a variable holds.
 */
#include <unordered_map>
#include <unordered_set>

#include "Database/Connection.h"
#include "Database/JSONColumn.h"
#include "DatabaseTables/SQLFragment.h"
#include "ProjectModel/Project.h"
#include "ProjectModel/Tables/LightroomCollectionTree.h"

namespace pelora {

namespace {

LightroomCollectionKind storedKind(LightroomCatalog::Collection::Kind kind) {
  switch (kind) {
    case LightroomCatalog::Collection::Kind::quickCollection:
      return LightroomCollectionKind::quickCollection;
    case LightroomCatalog::Collection::Kind::collectionSet:
      return LightroomCollectionKind::collectionSet;
    case LightroomCatalog::Collection::Kind::collection:
      break;
  }
  return LightroomCollectionKind::collection;
}

}  // namespace

LightroomCollectionTree LightroomCollectionTree::sync(Connection& connection, std::int64_t projectId,
                                                      const AbsoluteURL& catalogUrl,
                                                      const std::vector<LightroomCatalog::Collection>& collections) {
  // Catalog id to row id as stored before this run; entries the walk below does not reach are the
  // stale ones.
  std::map<std::int64_t, std::int64_t> existing;
  for (auto [localId, rowId] : connection.fetchAll<std::tuple<std::int64_t, std::int64_t>>(
           R"(SELECT "localId", "id" FROM "lrcatCollections" WHERE "projectId" = ? AND "catalogUrl" = ?)", projectId,
           catalogUrl))
    existing[localId] = rowId;

  std::unordered_set<std::int64_t> given;
  for (const auto& collection : collections) given.insert(collection.id);
  std::vector<const LightroomCatalog::Collection*> top;
  std::unordered_map<std::int64_t, std::vector<const LightroomCatalog::Collection*>> children;
  for (const auto& collection : collections) {
    // A collection whose parent is not in the list is treated as top level and stored without a
    // parent. Two collections naming each other as parent are both filed under `children`, so the
    // walk never reaches them and any rows they had are deleted.
    if (collection.parentId && given.contains(*collection.parentId))
      children[*collection.parentId].push_back(&collection);
    else
      top.push_back(&collection);
  }

  LightroomCollectionTree tree;
  // Depth first with an explicit stack, so a deep catalog cannot exhaust the
  // call stack; children are pushed in reverse to be visited in order. A
  // parent's row is written before its children's.
  struct Visit {
    const LightroomCatalog::Collection* collection;
    std::optional<std::int64_t> parent;
  };
  std::vector<Visit> stack;
  for (auto it = top.rbegin(); it != top.rend(); ++it) stack.push_back({*it, std::nullopt});
  while (!stack.empty()) {
    // Copied before the pop, since pushing children later may reallocate the stack.
    Visit visit = stack.back();
    stack.pop_back();
    const auto& collection = *visit.collection;
    // A catalog listing one id twice would otherwise be walked twice.
    if (tree.ids.contains(collection.id)) continue;
    std::optional<std::int64_t> parentRow;
    // `visit.parent` is a catalog id, while the `parentId` column needs the row id recorded when
    // the parent was visited.
    if (visit.parent) {
      if (auto found = tree.ids.find(*visit.parent); found != tree.ids.end()) parentRow = found->second;
    }
    LightroomCollectionKind kind = storedKind(collection.kind);
    if (auto found = existing.find(collection.id); found != existing.end()) {
      // The parent is rewritten too, so a collection moved within the catalog keeps its row id and
      // its memberships.
      connection.execute(R"(UPDATE "lrcatCollections" SET "parentId" = ?, "name" = ?, "kind" = ? WHERE "id" = ?)",
                         parentRow, collection.name, kind, found->second);
      tree.ids[collection.id] = found->second;
    } else {
      auto rowId = connection.fetchOne<std::int64_t>(
          R"(INSERT INTO "lrcatCollections" ("projectId", "catalogUrl", "localId", "parentId", "name", "kind") )"
          R"(VALUES (?, ?, ?, ?, ?, ?) RETURNING "id")",
          projectId, catalogUrl, collection.id, parentRow, collection.name, kind);
      if (!rowId) throw LightroomCollectionNotCreatedError{collection.id};
      tree.ids[collection.id] = *rowId;
    }
    // Top-level collections get no entry, which is what ends the climb in `record`.
    if (visit.parent) tree.parents[collection.id] = *visit.parent;
    if (auto found = children.find(collection.id); found != children.end())
      for (auto it = found->second.rbegin(); it != found->second.rend(); ++it) stack.push_back({*it, collection.id});
  }

  std::vector<DatabaseValue> stale;
  std::unordered_set<std::int64_t> staleIds;
  for (auto [localId, rowId] : existing)
    if (!tree.ids.contains(localId)) {
      stale.emplace_back(rowId);
      staleIds.insert(rowId);
    }
  // The sidebar is redirected before the delete so that it does not keep naming a removed row.
  // Surviving rows already point at surviving parents, as the walk rewrote their `parentId`.
  if (!stale.empty()) {
    auto navConfig = NavConfig::projectQuery().fetchOne(connection);
    if (navConfig && navConfig->sidebarItemId) {
      const auto* shown = navConfig->sidebarItemId->as<SidebarItemID::LightroomCollection>();
      if (shown && staleIds.contains(shown->id))
        connection.execute(R"(UPDATE "projects" SET "sidebarItemId" = ? WHERE "id" = 1)",
                           encodeColumnJSON(SidebarItemID::lightroomCatalog(catalogUrl)));
    }
    execute(connection, SQLFragment(R"(DELETE FROM "lrcatCollections" WHERE )") +
                            inList(SQLFragment::column("lrcatCollections", "id"), stale));
  }
  return tree;
}

void LightroomCatalogPhoto::record(Connection& connection, std::int64_t projectId, const AbsoluteURL& catalogUrl,
                                   std::int64_t importItemId, const std::optional<LightroomCollectionTree>& tree) const {
  // Deleting first leaves one identity row per item and catalog, even when the same photo is
  // recorded again.
  connection.execute(R"(DELETE FROM "lrcatItems" WHERE "catalogUrl" = ? AND "importItemId" = ?)", catalogUrl,
                     importItemId);
  connection.execute(R"(INSERT INTO "lrcatItems" ("catalogUrl", "importItemId", "localId") VALUES (?, ?, ?))",
                     catalogUrl, importItemId, localId);
  if (!tree) return;
  // Limited to this catalog's collections, so memberships from other catalogs survive.
  connection.execute(
      R"(DELETE FROM "lrcatCollectionItems" WHERE "importItemId" = ? AND "lightroomCollectionId" IN )"
      R"((SELECT "id" FROM "lrcatCollections" WHERE "projectId" = ? AND "catalogUrl" = ?))",
      importItemId, projectId, catalogUrl);

  // A set, because collections can share ancestors: if 11 and 12 both lie under 10, a photo in
  // both yields three rows, with that of 10 only once.
  std::set<std::int64_t> rows;
  for (std::int64_t id : collectionIds) {
    std::int64_t current = id;
    // The tree has no cycle when made by `sync`; the step bound guards a
    // hand-made one.
    for (std::size_t steps = 0; steps <= tree->parents.size(); ++steps) {
      auto row = tree->ids.find(current);
      // A collection that `sync` did not store ends the climb and adds no row.
      if (row == tree->ids.end()) break;
      rows.insert(row->second);
      auto parent = tree->parents.find(current);
      if (parent == tree->parents.end()) break;
      current = parent->second;
    }
  }
  // `VALUES` without a tuple is not valid SQL, so a photo in no known collection stops here, its
  // old memberships already removed.
  if (rows.empty()) return;
  SQLFragment statement(R"(INSERT INTO "lrcatCollectionItems" ("lightroomCollectionId", "importItemId") VALUES )");
  bool first = true;
  for (std::int64_t row : rows) {
    if (!first) statement += ", ";
    first = false;
    statement += "(" + SQLFragment::value(row) + ", " + SQLFragment::value(importItemId) + ")";
  }
  execute(connection, statement);
}

}  // namespace pelora

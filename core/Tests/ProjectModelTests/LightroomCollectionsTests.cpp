/*
 * Checks how a Lightroom catalog's collections and a photo's memberships are stored in the
 * project. A sync writes the collection rows and returns a tree that maps catalog ids to row ids
 * and to parents. Recording a photo then uses that tree to turn its catalog collection ids into
 * membership rows, so the sync has to come first. The fixture also collects the SQL run on the
 * connection, which lets tests check the number and the exact text of statements.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "Database/JSONColumn.h"
#include "ProjectDatabaseTest.h"
#include "ProjectModel/Project.h"
#include "ProjectModel/Tables/LightroomCollectionTree.h"

namespace pelora {
namespace {

using CollectionKind = LightroomCatalog::Collection::Kind;
using Rows = std::vector<std::tuple<std::int64_t, std::int64_t, std::optional<std::int64_t>, std::string>>;

class LightroomCollections : public ProjectDatabaseTest {
 protected:
  // Tracing starts after the project row is inserted, so that insert is not collected. Tests that
  // look at the statements still clear the list just before the call they examine.
  LightroomCollections() {
    insertProject();
    sqlite3_trace_v2(connection->handle(), SQLITE_TRACE_STMT, &LightroomCollections::trace, this);
  }
  // The connection belongs to the base class and outlives this object, so the callback, which
  // holds a pointer to it, has to be removed here.
  ~LightroomCollections() override { sqlite3_trace_v2(connection->handle(), 0, nullptr, nullptr); }

  static int trace(unsigned, void* context, void* statement, void*) {
    // The expanded text has the bound values filled in, so a test can compare whole statements.
    // SQLite allocates it and the caller must free it with sqlite3_free; it is null when memory
    // runs out or the text would be too long.
    char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
    if (sql) {
      static_cast<LightroomCollections*>(context)->statements.emplace_back(sql);
      sqlite3_free(sql);
    }
    return 0;
  }

  // (row id, catalog id, parent row id, name) of one catalog, by catalog id.
  Rows rows(const AbsoluteURL& catalog) {
    return connection->fetchAll<std::tuple<std::int64_t, std::int64_t, std::optional<std::int64_t>, std::string>>(
        R"(SELECT "id", "localId", "parentId", "name" FROM "lrcatCollections" WHERE "catalogUrl" = ? ORDER BY "localId")",
        catalog);
  }
  // Sorted by rowid, so the list shows the order in which SQLite numbered the membership rows and
  // not the order of the collection ids.
  std::vector<std::int64_t> memberships(std::int64_t item) {
    return connection->fetchAll<std::int64_t>(
        R"(SELECT "lightroomCollectionId" FROM "lrcatCollectionItems" WHERE "importItemId" = ? ORDER BY rowid)", item);
  }

  const AbsoluteURL catalog = AbsoluteURL::fromFileSystemPath("/c/one.lrcat");
  const AbsoluteURL other = AbsoluteURL::fromFileSystemPath("/c/two.lrcat");
  // Filled by the trace callback and never emptied by the fixture itself.
  std::vector<std::string> statements;
};

TEST_F(LightroomCollections, FirstSyncStoresParentsBeforeChildrenAndLinksOnlyKnownParents) {
  auto tree = LightroomCollectionTree::sync(*connection, 1, catalog,
                                            {{1, std::nullopt, "S", CollectionKind::collectionSet, 0},
                                             {2, 1, "A", CollectionKind::collection, 4},
                                             {3, 9, "B", CollectionKind::quickCollection, 1},
                                             {4, 4, "Self", CollectionKind::collection, 0}});
  // Parents are keyed by catalog id and hold only links that were stored. Collection 3 names
  // parent 9, which is not in the list, so it becomes a top-level row with no entry here.
  EXPECT_EQ(tree.parents, (std::map<std::int64_t, std::int64_t>{{2, 1}}));
  ASSERT_EQ(tree.ids.size(), 3u);
  // A collection that is its own parent is unreachable from the top.
  EXPECT_FALSE(tree.ids.contains(4));
  // The parent column holds the parent's row id, not its catalog id. A parent therefore has to be
  // inserted before its children.
  EXPECT_EQ(rows(catalog), (Rows{{tree.ids[1], 1, std::nullopt, "S"},
                                 {tree.ids[2], 2, tree.ids[1], "A"},
                                 {tree.ids[3], 3, std::nullopt, "B"}}));
  EXPECT_EQ(connection->fetchOne<std::string>(R"(SELECT "kind" FROM "lrcatCollections" WHERE "localId" = 3)"),
            "quickCollection");
}

TEST_F(LightroomCollections, ResyncKeepsRowsMovesThemAndSendsTheSidebarToTheCatalog) {
  auto first = LightroomCollectionTree::sync(
      *connection, 1, catalog,
      {{1, std::nullopt, "S", CollectionKind::collectionSet, 0}, {2, 1, "A", CollectionKind::collection, 0},
       {3, std::nullopt, "B", CollectionKind::collectionSet, 0}});
  auto photo = insertPhoto();
  // The photo is listed only in collection 2 but also becomes a member of the set S above it, so
  // it starts with two memberships.
  LightroomCatalogPhoto{7, {2}}.record(*connection, 1, catalog, photo.item, first);
  connection->execute("UPDATE projects SET sidebarItemId = ?", encodeColumnJSON(SidebarItemID::lightroomCollection(first.ids[1])));

  // Collection 1 is gone, and 2 is renamed and moved under 3.
  auto second = LightroomCollectionTree::sync(
      *connection, 1, catalog, {{3, std::nullopt, "B", CollectionKind::collectionSet, 0}, {2, 3, "A2", CollectionKind::collection, 0}});
  // Rows are matched by catalog id and keep their row ids. Memberships and a stored sidebar
  // selection refer to those ids and would break if the rows were made anew.
  EXPECT_EQ(second.ids, (std::map<std::int64_t, std::int64_t>{{2, first.ids[2]}, {3, first.ids[3]}}));
  EXPECT_EQ(rows(catalog), (Rows{{first.ids[2], 2, first.ids[3], "A2"}, {first.ids[3], 3, std::nullopt, "B"}}));
  // S's membership went with its row.
  EXPECT_EQ(memberships(photo.item), (std::vector<std::int64_t>{first.ids[2]}));
  // The sidebar pointed at S, whose row was deleted, so it falls back to the catalog that held it.
  EXPECT_EQ(NavConfig::projectQuery().fetchOne(*connection)->sidebarItemId, SidebarItemID::lightroomCatalog(catalog));

  // A sidebar on a collection that survives is left alone.
  connection->execute("UPDATE projects SET sidebarItemId = ?", encodeColumnJSON(SidebarItemID::lightroomCollection(first.ids[2])));
  // Collection 2 moves to the top level and 3 disappears, yet the selected row id stays valid.
  LightroomCollectionTree::sync(*connection, 1, catalog, {{2, std::nullopt, "A", CollectionKind::collection, 0}});
  EXPECT_EQ(NavConfig::projectQuery().fetchOne(*connection)->sidebarItemId,
            SidebarItemID::lightroomCollection(first.ids[2]));
}

TEST_F(LightroomCollections, EmptyCatalogWithNoRowsRunsOnlyTheFirstSelect) {
  statements.clear();
  auto tree = LightroomCollectionTree::sync(*connection, 1, catalog, {});
  // The result is an empty tree, and the single statement shows that nothing is written when there
  // is nothing to store or delete.
  EXPECT_EQ(tree, LightroomCollectionTree{});
  EXPECT_EQ(statements.size(), 1u);
}

TEST_F(LightroomCollections, RecordingReplacesIdentityAndRebuildsOnlyThisCatalogsMemberships) {
  auto tree = LightroomCollectionTree::sync(
      *connection, 1, catalog, {{1, std::nullopt, "S", CollectionKind::collectionSet, 0}, {2, 1, "A", CollectionKind::collection, 0},
                                {5, std::nullopt, "C", CollectionKind::collection, 0}});
  // Both catalogs have a collection with catalog id 1. Only the catalog's address tells them
  // apart.
  auto otherTree = LightroomCollectionTree::sync(*connection, 1, other, {{1, std::nullopt, "O", CollectionKind::collection, 0}});
  auto photo = insertPhoto();
  LightroomCatalogPhoto{11, {1}}.record(*connection, 1, other, photo.item, otherTree);

  // Collection 2 joins A and the set S above it, ascending; 99 is unknown and adds nothing.
  statements.clear();
  LightroomCatalogPhoto{7, {2, 99}}.record(*connection, 1, catalog, photo.item, tree);
  ASSERT_FALSE(statements.empty());
  // All memberships go into one INSERT, ordered by row id. Collection 2 brings in its parent 1,
  // and 99 leaves no trace.
  EXPECT_EQ(statements.back(), "INSERT INTO \"lrcatCollectionItems\" (\"lightroomCollectionId\", \"importItemId\") VALUES (" +
                                   std::to_string(tree.ids[1]) + ", " + std::to_string(photo.item) + "), (" +
                                   std::to_string(tree.ids[2]) + ", " + std::to_string(photo.item) + ")");

  // The same photo is recorded again in the same catalog with another id and another collection.
  // Its identity 7 becomes 8 and its memberships in S and A give way to C.
  LightroomCatalogPhoto{8, {5}}.record(*connection, 1, catalog, photo.item, tree);
  EXPECT_EQ(connection->fetchAll<std::int64_t>(R"(SELECT "localId" FROM "lrcatItems" WHERE "importItemId" = ? ORDER BY "catalogUrl")",
                                               photo.item),
            (std::vector<std::int64_t>{8, 11}));
  auto expected = std::vector<std::int64_t>{otherTree.ids[1], tree.ids[5]};
  std::sort(expected.begin(), expected.end());
  auto held = memberships(photo.item);
  // Both lists are sorted because only the set of memberships matters here.
  std::sort(held.begin(), held.end());
  EXPECT_EQ(held, expected);

  // Without a tree the identity changes and memberships stay.
  LightroomCatalogPhoto{9, {2}}.record(*connection, 1, catalog, photo.item, std::nullopt);
  held = memberships(photo.item);
  std::sort(held.begin(), held.end());
  EXPECT_EQ(held, expected);
  EXPECT_EQ(connection->fetchOne<std::int64_t>(R"(SELECT "localId" FROM "lrcatItems" WHERE "catalogUrl" = ?)", catalog), 9);
}

}  // namespace
}  // namespace pelora

/*
 * Tests the Lightroom part of the sidebar at three levels: the request that reads catalog trees
 * from the project database, the pruning of a tree, and the store state that follows the project
 * and settings databases. The fixture's photo() and collection() write rows for project 1, and
 * fetch() reads them back while counting SQL statements. A collection has to be inserted before
 * its photos, and a set before its children, because the later calls take the returned row ids.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "Coding/Date.h"
#include "SettingsModel/ImportSources.h"
#include "SettingsModel/SettingsDatabase.h"
#include "SidebarFixture.h"

namespace pelora {
namespace {

using I = SidebarItemID;
using LightroomTree = LightroomCatalogTree;
using LightroomKind = LightroomTree::Kind;

// Gives the stored text form of a catalog under /lr/, the same text that tree.id.rawValue() must
// return.
std::string catalogText(const std::string& fileName) {
  return AbsoluteURL::fromFileSystemPath("/lr/" + fileName).rawValue();
}

// SQLite calls this with the SQL text as the last argument when a statement starts. Trigger
// programs are reported as text starting with "--", and these are not counted.
int countLightroomStatement(unsigned, void* context, void*, void* sql) {
  if (!std::string_view(static_cast<const char*>(sql)).starts_with("--")) ++*static_cast<int*>(context);
  return 0;
}

class LightroomTest : public testing::SidebarFixture {
 protected:
  // A photo imported from `catalog` (a URL text) and recorded in
  // `collections`.
  std::int64_t photo(const std::string& catalog, const std::vector<std::int64_t>& collections = {},
                     std::int64_t rating = 0) {
    // files is raised here and reused as localId below, so names and local ids stay distinct
    // within a test.
    const auto item = project.file(folderId, "p" + std::to_string(++files) + ".jpg");
    project.database.write([&](Connection& c) {
      c.execute("INSERT INTO lrcatItems (catalogUrl, importItemId, localId) VALUES (?, ?, ?)", catalog, item, files);
      for (auto id : collections)
        c.execute("INSERT INTO lrcatCollectionItems (lightroomCollectionId, importItemId) VALUES (?, ?)", id, item);
    });
    // This is the id of the project photo; the collection rows above link to the import item
    // instead.
    return project.photo({item}, rating);
  }
  std::int64_t collection(const std::string& catalog, const std::string& name, const std::string& kind,
                          std::optional<std::int64_t> parent = std::nullopt) {
    return project.database.write([&](Connection& c) {
      // parent is a row id returned by an earlier call, not a localId; null makes a top-level row.
      c.execute("INSERT INTO lrcatCollections (projectId, catalogUrl, localId, parentId, name, kind) "
                "VALUES (1, ?, ?, ?, ?, ?)",
                catalog, ++localIds, parent, name, kind);
      return c.lastInsertedRowID();
    });
  }
  std::vector<LightroomTree> fetch(int& statements) {
    return project.run([&] {
      LightroomCatalogTreesRequest request{1};
      return project.database.read([&](Connection& c) {
        // The hook belongs to this connection, so it is set inside the read that runs the fetch.
        sqlite3_trace_v2(c.handle(), SQLITE_TRACE_STMT, &countLightroomStatement, &statements);
        auto trees = request.fetch(c);
        // Clearing it here keeps later statements on the connection from writing to the caller's
        // counter, which may be gone by then.
        sqlite3_trace_v2(c.handle(), 0, nullptr, nullptr);
        return trees;
      });
    });
  }
  static std::vector<std::string> names(const std::vector<LightroomTree::Node>& nodes) {
    std::vector<std::string> out;
    for (const auto& node : nodes) out.push_back(node.name);
    return out;
  }

  std::int64_t folderId = project.folder("file:///photos/");
  int files = 0;
  int localIds = 0;
};

TEST_F(LightroomTest, AProjectWithoutCatalogImportsCostsOneStatement) {
  // Collections recorded without a photo from their catalog do not count.
  collection(catalogText("A.lrcat"), "Picks", "collection");
  int statements = 0;
  EXPECT_EQ(fetch(statements), std::vector<LightroomTree>{});
  // One statement must be enough to learn that no catalog has photos.
  EXPECT_EQ(statements, 1);
}

TEST_F(LightroomTest, CatalogsAndCollectionsAreNamedCountedAndOrdered) {
  // Inserted out of order: a2 comes before a10 by number and B after both regardless of case,
  // where plain byte order would give B, a10, a2.
  for (const char* name : {"B.lrcat", "a10.lrcat", "a2.lrcat"}) photo(catalogText(name));
  const auto wedding = catalogText("Wedding 2024.lrcat");
  const auto zebra = collection(wedding, "Zebra", "collection");
  const auto set = collection(wedding, "apple", "collectionSet");
  const auto kids = collection(wedding, "Kids", "collection", set);
  const auto same1 = collection(wedding, "Same", "collection", set);
  const auto same2 = collection(wedding, "Same", "collection", set);
  const auto quick = collection(wedding, "Whatever is stored", "quickCollection");
  // The rejected photo (rating -1) drops out: kids has 1 of its 2, zebra has 2, and the catalog
  // has 2 of its 3. The photo in both collections counts once for the catalog.
  photo(wedding, {kids, zebra});
  photo(wedding, {kids}, -1);
  photo(wedding, {zebra}, 5);
  int statements = 0;
  const auto trees = fetch(statements);
  EXPECT_EQ(statements, 4);
  ASSERT_EQ(trees.size(), 4u);
  EXPECT_EQ((std::vector<std::string>{trees[0].name, trees[1].name, trees[2].name, trees[3].name}),
            (std::vector<std::string>{"a2", "a10", "B", "Wedding 2024"}));
  const LightroomTree& tree = trees[3];
  EXPECT_EQ(tree.id.rawValue(), wedding);
  EXPECT_EQ(tree.path, "/lr/Wedding 2024.lrcat");
  EXPECT_EQ(tree.count, 2);
  // The quick collection comes first and under a fixed title, not its stored name. A set's own
  // count stays 0 even when a child has photos, and the two equal names keep the order of their
  // ids.
  const std::vector<LightroomTree::Node> expected = {
      {quick, "Quick Collection", LightroomKind::quickCollection, 0, {}},
      {set,
       "apple",
       LightroomKind::collectionSet,
       0,
       {{kids, "Kids", LightroomKind::collection, 1, {}},
        {same1, "Same", LightroomKind::collection, 0, {}},
        {same2, "Same", LightroomKind::collection, 0, {}}}},
      {zebra, "Zebra", LightroomKind::collection, 2, {}},
  };
  EXPECT_EQ(tree.nodes, expected);
  EXPECT_EQ(trees[0].count, 1);
  EXPECT_TRUE(trees[0].nodes.empty());
}

TEST_F(LightroomTest, AStoredCatalogURLThatDoesNotParseIsNamedByItsText) {
  photo("not a catalog url");
  int statements = 0;
  const auto trees = fetch(statements);
  ASSERT_EQ(trees.size(), 1u);
  EXPECT_EQ(trees[0].name, "not a catalog url");
  EXPECT_EQ(trees[0].path, std::nullopt);
  EXPECT_EQ(trees[0].count, 1);
}

TEST(LightroomCatalogTreePruning, KeepsCountedNodesTheirParentsAndTheSelection) {
  using N = LightroomTree::Node;
  const auto url = AbsoluteURL::fromFileSystemPath("/lr/A.lrcat");
  // A rejected-only collection (count 0), a set of count 0 whose child has
  // photos, and a catalog that counts nothing.
  const LightroomTree counted{url, "A", 3, {N{1, "Rejected only", LightroomKind::collection, 0, {}},
                                   N{2, "Set", LightroomKind::collectionSet, 0, {N{3, "Picks", LightroomKind::collection, 3, {}}}}}};
  const LightroomTree empty{url, "A", 0, {N{1, "Rejected only", LightroomKind::collection, 0, {}}}};
  struct Case {
    const char* name;
    // A reference, so the trees above have to outlive the cases.
    const LightroomTree& tree;
    I selected;
    std::optional<std::vector<std::int64_t>> topLevel;  // nothing: the catalog goes
  };
  // An empty list differs from nothing: a selected catalog stays with count 0 and no rows, while
  // an unselected one goes. Selecting collection 1 keeps both that row and the catalog around it.
  const std::vector<Case> cases = {
      {"an empty collection goes", counted, I::allPhotos(), std::vector<std::int64_t>{2}},
      {"unless selected", counted, I::lightroomCollection(1), std::vector<std::int64_t>{1, 2}},
      {"an empty catalog goes", empty, I::allPhotos(), std::nullopt},
      {"unless selected", empty, I::lightroomCatalog(url), std::vector<std::int64_t>{}},
      {"another catalog selected", empty, I::lightroomCatalog(AbsoluteURL::fromFileSystemPath("/lr/B.lrcat")),
       std::nullopt},
      {"or one of its collections", empty, I::lightroomCollection(1), std::vector<std::int64_t>{1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto kept = c.tree.pruned(c.selected);
    // Stops the test on a mismatch, so *c.topLevel below is read only when it holds a list.
    ASSERT_EQ(kept.has_value(), c.topLevel.has_value());
    if (!kept) continue;
    std::vector<std::int64_t> ids;
    for (const auto& node : kept->nodes) ids.push_back(node.id);
    EXPECT_EQ(ids, *c.topLevel);
  }
  // The set stays for its child, which it keeps.
  EXPECT_EQ(counted.pruned(I::allPhotos())->nodes[0].children.size(), 1u);
}

TEST_F(LightroomTest, TheStateFollowsTheProjectAndThisMachinesImportSources) {
  DatabaseConfiguration configuration = settingsDatabaseConfiguration();
  // Has to be set before the configuration is moved into the database.
  configuration.observationExecutor = background.poster();
  Database settings = Database::inMemory(std::move(configuration));
  settingsDatabaseMigrator().migrate(settings);
  project.values.set<SettingsDatabaseKey>(settings);
  project.values.set<DateGenerator>(DateGenerator::constant(Date{731311628.0}));

  const auto catalog = AbsoluteURL::fromFileSystemPath("/lr/Travel.lrcat");
  const auto set = collection(catalog.rawValue(), "Trips", "collectionSet");
  const auto picks = collection(catalog.rawValue(), "Picks", "collection", set);
  const auto rejected = photo(catalog.rawValue(), {picks});
  photo(catalog.rawValue(), {picks});
  auto source = project.run([&] {
    return settings.write(
        [](Connection& c) { return insertLightroomCatalogSource(c, RootURL::fromFileSystemPath("/lr/Travel.lrcat")); });
  });

  auto store = makeStore();
  const auto lightroom = store->state().lightroom;  // copies share the observed values
  ASSERT_EQ(lightroom.catalogs.get().size(), 1u);
  EXPECT_EQ(lightroom.catalogs.get()[0].count, 2);
  // The source was stored as a RootURL, and the lookup by an AbsoluteURL of the same path must
  // find it.
  EXPECT_TRUE(lightroom.hasImportSource(catalog));
  EXPECT_FALSE(lightroom.hasImportSource(AbsoluteURL::fromFileSystemPath("/lr/Other.lrcat")));
  const auto found = lightroom.collection(picks);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->catalog, catalog);
  EXPECT_EQ(found->kind, LightroomKind::collection);
  EXPECT_EQ(lightroom.collection(set)->kind, LightroomKind::collectionSet);
  EXPECT_EQ(lightroom.collection(999), std::nullopt);

  // One change goes to each database; the copy taken earlier must show both after deliver().
  project.sql("UPDATE projectItems SET rating = -1 WHERE id = " + std::to_string(rejected));
  settings.write([&](Connection& c) { deleteImportSource(c, source.id); });
  deliver();
  EXPECT_EQ(lightroom.catalogs.get()[0].count, 1);
  EXPECT_EQ(lightroom.catalogs.get()[0].nodes[0].children[0].count, 1);
  EXPECT_FALSE(lightroom.hasImportSource(catalog));
  store->finish();
}

}  // namespace
}  // namespace pelora

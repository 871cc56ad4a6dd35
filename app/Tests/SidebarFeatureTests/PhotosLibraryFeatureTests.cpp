/*
 * Tests the photo library's collection tree as a database fetch, as observed sidebar state, and as
 * the target of the row's actions. Helpers write collections, photos and memberships; the fetch
 * turns those rows into a tree with photo counts, and pruning the tree for a selection gives the
 * rows to show. Rows must be written before a direct fetch, while a live store takes up later
 * changes once the test delivers them. The last test needs no database: it swaps in a client that
 * records what it is asked to show.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <mutex>
#include <string>

#include "SidebarFixture.h"

namespace pelora {
namespace {

using I = SidebarItemID;
using P = PhotosLibraryFeature;
using LibraryTree = PhotosCollectionTree;
using LibraryKind = LibraryTree::Kind;
using Id = PhotosCollectionLocalIdentifier;

// SQLite calls this for a statement that starts, with the pointer given at registration as context
// and the SQL text as the last argument.
int countLibraryStatement(unsigned, void* context, void*, void* sql) {
  // For a trigger's inner statements SQLite passes a comment that begins with two dashes instead
  // of SQL; skipping those keeps the number at the statements the fetch itself issued.
  if (!std::string_view(static_cast<const char*>(sql)).starts_with("--")) ++*static_cast<int*>(context);
  return 0;
}

class PhotosLibraryTest : public testing::SidebarFixture {
 protected:
  // A mirrored album or folder at `position`.
  void collection(const std::string& id, const std::string& title, const std::string& kind, std::int64_t position,
                  std::optional<std::string> parent = std::nullopt) {
    // Without a parent the row lands at the top level of the tree. A position is compared across
    // the whole list here, so callers give distinct numbers.
    project.database.write([&](Connection& c) {
      c.execute("INSERT INTO photosCollections (localIdentifier, parentLocalIdentifier, title, kind, position) "
                "VALUES (?, ?, ?, ?, ?)",
                id, parent, title, kind, position);
    });
  }
  // A photo of a new library asset, a member of `collections`.
  std::int64_t photo(const std::vector<std::string>& collections, std::int64_t rating = 0) {
    // The number is raised first, so the identifiers run asset-1/L0/001, asset-2/L0/001 and so on,
    // and no two photos of a test share an asset.
    const std::string asset = "asset-" + std::to_string(++assets) + "/L0/001";
    const auto item = project.asset(asset);
    project.database.write([&](Connection& c) {
      for (const auto& id : collections)
        c.execute("INSERT INTO photosCollectionAssets (collectionLocalIdentifier, assetLocalIdentifier) VALUES (?, ?)",
                  id, asset);
    });
    // An empty collection list still makes a library photo: it counts towards the total but
    // towards no album.
    return project.photo({item}, rating);
  }
  // Adds to the caller's counter without resetting it, so a test starts from zero to get the
  // number for one fetch.
  std::optional<LibraryTree> fetch(int& statements) {
    return project.database.read([&](Connection& c) {
      // The trace is set inside the read, on the very connection the request uses, so that nothing
      // before the fetch is counted.
      sqlite3_trace_v2(c.handle(), SQLITE_TRACE_STMT, &countLibraryStatement, &statements);
      auto tree = PhotosCollectionTreeRequest{1}.fetch(c);
      // The trace holds a pointer to the caller's local counter, so it is removed before the
      // connection serves anything else.
      sqlite3_trace_v2(c.handle(), 0, nullptr, nullptr);
      return tree;
    });
  }
  int assets = 0;
};

// The album row alone is not enough for a tree: without a library asset in the project the fetch
// stops after its first statement, where a full fetch takes four.
TEST_F(PhotosLibraryTest, AProjectThatNeverImportedFromTheLibraryHasNoTreeAfterOneStatement) {
  collection("album", "Album", "album", 0);
  // A file import is not a library import.
  project.photo({project.file(project.folder("file:///photos/"), "a.jpg")});
  int statements = 0;
  EXPECT_EQ(fetch(statements), std::nullopt);
  EXPECT_EQ(statements, 1);
}

TEST_F(PhotosLibraryTest, AlbumsKeepTheLibrarysOrderAndCountTheirPhotos) {
  // Titles against positions, a folder before its albums, a folder without
  // memberships of its own.
  collection("trips", "Trips", "folder", 0);
  collection("zurich", "Zurich", "album", 1, "trips");
  collection("athens", "Athens", "album", 2, "trips");
  collection("beach", "Beach", "album", 3);
  collection("empty", "Empty", "album", 4);
  photo({"zurich"});
  photo({"zurich", "beach"}, 3);
  photo({"beach"}, -1);
  photo({});
  int statements = 0;
  const auto tree = fetch(statements);
  // Four statements serve five collections on two levels, so the fetch does not query once per
  // album.
  EXPECT_EQ(statements, 4);
  ASSERT_TRUE(tree);
  // The total of 3 is the two photos in zurich plus the one in no collection; the rejected one is
  // left out. The photo in both zurich and beach counts in each album but once in the total, which
  // is therefore not the sum of the rows. The folder reports its own memberships, 0, not the 2 of
  // its album.
  const LibraryTree expected{3,
                      {{Id{"trips"}, "Trips", LibraryKind::folder, 0,
                        {{Id{"zurich"}, "Zurich", LibraryKind::album, 2, {}}, {Id{"athens"}, "Athens", LibraryKind::album, 0, {}}}},
                       {Id{"beach"}, "Beach", LibraryKind::album, 1, {}},
                       {Id{"empty"}, "Empty", LibraryKind::album, 0, {}}}};
  EXPECT_EQ(*tree, expected);

  // Shown: the folder for its album, without its empty album and without
  // the empty top-level album, unless one of those is selected.
  const auto shown = tree->pruned(I::allPhotos());
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->nodes.size(), 2u);
  EXPECT_EQ(shown->nodes[0].count, 0);
  EXPECT_EQ(shown->nodes[0].children.size(), 1u);
  EXPECT_EQ(shown->nodes[1].id, Id{"beach"});
  // A selected empty album stays visible, so trips keeps both zurich and athens.
  EXPECT_EQ(tree->pruned(I::photosCollection(Id{"athens"}))->nodes[0].children.size(), 2u);
  // Selecting the empty top-level album leaves trips, beach and empty.
  EXPECT_EQ(tree->pruned(I::photosCollection(Id{"empty"}))->nodes.size(), 3u);
  EXPECT_EQ(tree->node(Id{"athens"})->title, "Athens");
  EXPECT_EQ(tree->node(Id{"nowhere"}), nullptr);
}

TEST_F(PhotosLibraryTest, AllPhotosRejectedCountZeroAndTheRowGoesUnlessSelected) {
  collection("album", "Album", "album", 0);
  photo({"album"}, -1);
  auto store = makeStore();
  const auto tree = store->state().photosLibrary.tree.get();
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->count, 0);
  EXPECT_EQ(tree->nodes.at(0).count, 0);
  // Nothing to show means no tree at all, so the row can go; with the library row itself selected,
  // the next line expects a tree with total 0 and no nodes.
  EXPECT_EQ(tree->pruned(I::allPhotos()), std::nullopt);
  EXPECT_EQ(tree->pruned(I{I::PhotosLibrary{}}), (LibraryTree{0, {}}));
  // Keeping a photo brings the row back: the tree is observed.
  project.sql("UPDATE projectItems SET rating = 0");
  // The store sees the new rating only through its observation, so the change has to be delivered
  // before the state is read.
  deliver();
  EXPECT_EQ(store->state().photosLibrary.tree.get()->count, 1);
  EXPECT_TRUE(store->state().photosLibrary.tree.get()->pruned(I::allPhotos()));
  store->finish();
}

TEST(PhotosLibraryFeature, ShowInPhotosAsksTheClientAndSendsNothingBack) {
  struct Shown {
    std::mutex mutex;
    std::vector<Id> ids;
  };
  // Shared ownership keeps the record alive for the copies of the closure held by the client and
  // the store.
  auto shown = std::make_shared<Shown>();
  auto client = PhotosLibraryClient::testValue();
  client.showCollectionInPhotosApp = [shown](const Id& id) {
    std::lock_guard lock(shown->mutex);
    shown->ids.push_back(id);
  };
  TestStore<P> store(P::State(), P{}, [&](DependencyValues& values) { values.set<PhotosLibraryClient>(client); });
  store.send(P::showInPhotosButtonTapped{Id{"album"}});
  // The forwarded actions are the window's: nothing runs for them here.
  store.send(P::importAllFromPhotosCollectionButtonTapped{Id{"album"}});
  store.send(P::removeFromProjectButtonTapped{Id{"album"}});
  store.send(P::importFromPhotosLibraryButtonTapped{});
  store.finish();
  std::lock_guard lock(shown->mutex);
  // Exactly one identifier proves both that the tap reached the client and that the three
  // forwarded actions did not.
  EXPECT_EQ(shown->ids, std::vector<Id>{Id{"album"}});
}

}  // namespace
}  // namespace pelora

/*
 * Checks the entries that the Lightroom and Apple Photos rows offer in their context menus. The
 * menu functions are called directly with a hand-made state and an id, so no widget, store or
 * application is needed. Each expected menu is put together with item() and compared entry by
 * entry, first as readable titles and then as whole values. The cases vary what a menu depends on:
 * where the id sits in the tree, what kind of node it is, and for Lightroom whether its catalog
 * still has an import source.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SidebarFeatureViews/LightroomMenus.h"
#include "SidebarFeatureViews/PhotosLibraryMenus.h"

namespace pelora {
namespace {

// Builds an expected entry that is enabled and of normal role unless told otherwise. Entries are
// compared whole, so a field left alone here must also have its default in the real menu.
template <class A>
MenuItem<A> item(std::string title, A action, bool enabled = true, MenuItemRole role = MenuItemRole::normal) {
  MenuItem<A> made;
  made.title = std::move(title);
  made.action = std::move(action);
  made.enabled = enabled;
  made.role = role;
  return made;
}

// "title" or "title (disabled)", separators as "-", for readable failures.
template <class A>
std::vector<std::string> menuTitles(const std::vector<MenuItem<A>>& items) {
  std::vector<std::string> out;
  for (const auto& entry : items) out.push_back(entry.isSeparator ? "-" : entry.title + (entry.enabled ? "" : " (off)"));
  return out;
}

using L = LightroomFeature;
using LA = L::Action;

TEST(LightroomMenus, AddItemsFollowTheCatalogsImportSourceAndTheCollectionsKind) {
  using N = LightroomCatalogTree::Node;
  using K = LightroomCatalogTree::Kind;
  const auto travel = AbsoluteURL::fromFileSystemPath("/lr/Travel.lrcat");
  const auto other = AbsoluteURL::fromFileSystemPath("/lr/Other.lrcat");
  // Other comes first, so finding a Travel collection means looking past the first catalog.
  // Collection 3 sits inside set 2, which means looking below the top level as well.
  const std::vector<LightroomCatalogTree> catalogs = {
      {other, "Other", 1, {N{9, "Elsewhere", K::collection, 1, {}}}, "/lr/Other.lrcat"},
      {travel,
       "Travel",
       2,
       {N{1, "Quick Collection", K::quickCollection, 0, {}},
        N{2, "Trips", K::collectionSet, 0, {N{3, "Picks", K::collection, 2, {}}}}},
       "/lr/Travel.lrcat"},
  };
  // Both states share the same trees and differ only in their sources, so any difference between
  // their menus comes from the sources.
  auto state = [&](std::vector<AbsoluteURL> sources) {
    L::State made;
    made.catalogs = SharedFetch<std::vector<LightroomCatalogTree>>(catalogs);
    made.sources = SharedFetch<std::vector<AbsoluteURL>>(std::move(sources));
    return made;
  };
  const auto located = state({other, travel});
  const auto deleted = state({other});  // Travel's source deleted in settings

  EXPECT_EQ(lightroomCatalogRowMenu(located, travel),
            std::vector{item<LA>("Add Images from Catalog\u2026", L::importFromCatalogButtonTapped{travel})});
  // Losing the source disables the entry but keeps it, with the same title and action.
  EXPECT_EQ(lightroomCatalogRowMenu(deleted, travel),
            std::vector{item<LA>("Add Images from Catalog\u2026", L::importFromCatalogButtonTapped{travel}, false)});

  // Only the first entry depends on the source. Removing from the project needs no catalog, so it
  // is enabled in each case.
  auto collectionMenu = [](std::string title, std::int64_t id, bool enabled) {
    return std::vector{item<LA>(std::move(title), L::importAllFromCollectionButtonTapped{id}, enabled),
                       MenuItem<LA>::separator(),
                       item<LA>("Remove from Project", L::removeFromProjectButtonTapped{id}, true,
                                MenuItemRole::destructive)};
  };
  struct Case {
    const char* name;
    const L::State& state;
    std::int64_t collection;
    std::vector<MenuItem<LA>> expected;
  };
  // With Travel's source gone, set 2 is disabled while collection 9 stays enabled, because the
  // source is looked up for the catalog that holds the id. Id 42 is in neither tree: it gets the
  // plain collection wording and is disabled.
  const std::vector<Case> cases = {
      {"a set", located, 2, collectionMenu("Add All from Collection Set", 2, true)},
      {"a collection inside a set", located, 3, collectionMenu("Add All from Collection", 3, true)},
      {"a quick collection", located, 1, collectionMenu("Add All from Collection", 1, true)},
      {"a set whose source is deleted", deleted, 2, collectionMenu("Add All from Collection Set", 2, false)},
      {"another catalog keeps its source", deleted, 9, collectionMenu("Add All from Collection", 9, true)},
      {"a collection not in the trees", located, 42, collectionMenu("Add All from Collection", 42, false)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto menu = lightroomCollectionRowMenu(c.state, c.collection);
    // Comparing titles first gives a message one can read. The full comparison after it also
    // covers actions and roles.
    EXPECT_EQ(menuTitles(menu), menuTitles(c.expected));
    EXPECT_EQ(menu, c.expected);
  }
}

using P = PhotosLibraryFeature;
using PA = P::Action;
using Id = PhotosCollectionLocalIdentifier;

TEST(PhotosLibraryMenus, FoldersCannotBeShownInPhotosAndNothingIsEverDisabled) {
  using N = PhotosCollectionTree::Node;
  using K = PhotosCollectionTree::Kind;
  P::State withTree;
  withTree.tree = SharedFetch<std::optional<PhotosCollectionTree>>(PhotosCollectionTree{
      3, {N{Id{"trips"}, "Trips", K::folder, 0, {N{Id{"rome"}, "Rome", K::album, 3, {}}}}}});
  // Left at its defaults to stand for the time before any tree has been fetched.
  const P::State withoutTree;

  EXPECT_EQ(photosLibraryRowMenu(withoutTree),
            std::vector{item<PA>("Add Images from Photo Library\u2026", P::importFromPhotosLibraryButtonTapped{})});

  auto menu = [](const Id& id, bool isFolder) {
    std::vector<MenuItem<PA>> items;
    // An album's menu has four entries counting the separator, and a folder's has three, without
    // the one that shows it in Photos.
    if (!isFolder) items.push_back(item<PA>("Show in Photos", P::showInPhotosButtonTapped{id}));
    items.push_back(item<PA>(isFolder ? "Add All from Folder" : "Add All from Album",
                             P::importAllFromPhotosCollectionButtonTapped{id}));
    items.push_back(MenuItem<PA>::separator());
    items.push_back(item<PA>("Remove from Project", P::removeFromProjectButtonTapped{id}, true,
                             MenuItemRole::destructive));
    return items;
  };
  struct Case {
    const char* name;
    const P::State& state;
    Id collection;
    bool isFolder;
  };
  // The id "trips" appears twice: with the tree it is known to be a folder, without the tree it
  // gets the album menu. An id missing from the tree is treated as an album too, and all its
  // entries stay enabled.
  const std::vector<Case> cases = {
      {"a folder", withTree, Id{"trips"}, true},
      {"an album inside it", withTree, Id{"rome"}, false},
      {"an identifier no longer mirrored", withTree, Id{"gone"}, false},
      {"before the tree arrives", withoutTree, Id{"trips"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto expected = menu(c.collection, c.isFolder);
    const auto actual = photosCollectionRowMenu(c.state, c.collection);
    EXPECT_EQ(menuTitles(actual), menuTitles(expected));
    EXPECT_EQ(actual, expected);
  }
}

}  // namespace
}  // namespace pelora

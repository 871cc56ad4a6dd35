/*
 * Checks which metadata, photo collection and catalog nodes stay in the sidebar for a given
 * selection. The functions under test take the data and the selected id and return what is left,
 * so the same data is run with several selections. Counts and the selection both keep nodes, but
 * the rules for a selected root differ between the three kinds.
 */
#include <gtest/gtest.h>

#include "SidebarFeature/SidebarSections.h"

namespace pelora {
namespace {

using I = SidebarItemID;

TEST(MetadataFacetNode, GroupsStayWhileTheyCountPhotosOrAreSelected) {
  MetadataFacets facets;
  // One camera with 3 photos and one lens with none, so both a counted and an uncounted value are
  // covered.
  facets.cameras[{"Fuji", "X-T5"}] = 3;
  facets.lenses["35mm"] = 0;
  auto titles = [](const std::vector<MetadataFacetNode>& nodes) {
    std::vector<std::string> out;
    for (const auto& node : nodes) out.push_back(node.title);
    return out;
  };
  const auto nodes = MetadataFacetNode::make(facets, I::allPhotos());
  // A lens without photos still has a child, so its group stays.
  EXPECT_EQ(titles(nodes), (std::vector<std::string>{"Cameras", "Lenses"}));
  // The group's count comes from its values, here the single camera with 3.
  EXPECT_EQ(nodes[0].count, 3);
  EXPECT_EQ(nodes[0].children.at(0).id, I::camera("Fuji", "X-T5"));
  // A selected root keeps nothing; a selected value keeps its root.
  EXPECT_TRUE(MetadataFacetNode::make(MetadataFacets(), I{I::FileTypes{}}).empty());
  // There are no facets at all here, so the group is present only because one of its values is
  // selected.
  EXPECT_EQ(titles(MetadataFacetNode::make(MetadataFacets(), I{I::FileType{ContentType("public.jpeg")}})),
            std::vector<std::string>{"File Types"});
  EXPECT_TRUE(MetadataFacetNode::make(MetadataFacets(), I::allPhotos()).empty());
}

TEST(PhotosCollectionTree, PruningKeepsCountedNodesTheirParentsAndTheSelection) {
  using N = PhotosCollectionTree::Node;
  using K = PhotosCollectionTree::Kind;
  const PhotosCollectionLocalIdentifier folder{"f"}, counted{"a"}, empty{"b"};
  // Trips counts 0 itself and stays because Rome below it counts 2. Oslo counts 0 and goes unless
  // it is selected, which is why the second pruning finds two children.
  const PhotosCollectionTree tree{2, {N{folder, "Trips", K::folder, 0, {N{counted, "Rome", K::album, 2, {}},
                                                                      N{empty, "Oslo", K::album, 0, {}}}}}};
  auto kept = PhotosCollectionTree::pruned(tree, I::allPhotos());
  ASSERT_TRUE(kept);
  ASSERT_EQ(kept->nodes.size(), 1u);
  ASSERT_EQ(kept->nodes[0].children.size(), 1u);
  EXPECT_EQ(kept->nodes[0].children[0].id, counted);
  kept = PhotosCollectionTree::pruned(tree, I::photosCollection(empty));
  EXPECT_EQ(kept->nodes[0].children.size(), 2u);

  // Nothing here has a count, so pruning gives no tree at all. Selecting the library root keeps a
  // tree without nodes, and selecting Oslo keeps a tree as well.
  const PhotosCollectionTree bare{0, {N{empty, "Oslo", K::album, 0, {}}}};
  EXPECT_EQ(PhotosCollectionTree::pruned(bare, I::allPhotos()), std::nullopt);
  EXPECT_EQ(PhotosCollectionTree::pruned(bare, I{I::PhotosLibrary{}}), (PhotosCollectionTree{0, {}}));
  EXPECT_TRUE(PhotosCollectionTree::pruned(bare, I::photosCollection(empty)));
}

TEST(LightroomCatalogTree, PruningDropsEmptyCatalogsUnlessSelected) {
  using N = LightroomCatalogTree::Node;
  using K = LightroomCatalogTree::Kind;
  const auto catalog = AbsoluteURL::fromFileSystemPath("/lr/A.lrcat");
  // Catalog A counts 0 throughout, while B counts 4 but holds only an empty collection.
  const std::vector<LightroomCatalogTree> catalogs = {
      {catalog, "A", 0, {N{1, "Set", K::collectionSet, 0, {N{2, "Picks", K::collection, 0, {}}}}}},
      {AbsoluteURL::fromFileSystemPath("/lr/B.lrcat"), "B", 4, {N{3, "Quick", K::quickCollection, 0, {}}}},
  };
  auto kept = LightroomCatalogTree::pruned(catalogs, I::allPhotos());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].name, "B");
  // B's own count keeps the catalog but not the empty collection inside it.
  EXPECT_TRUE(kept[0].nodes.empty());

  kept = LightroomCatalogTree::pruned(catalogs, I::lightroomCollection(2));
  ASSERT_EQ(kept.size(), 2u);
  // Selecting collection 2 keeps the whole path to it, from catalog A through Set to Picks.
  EXPECT_EQ(kept[0].nodes.at(0).children.at(0).id, 2);
  kept = LightroomCatalogTree::pruned(catalogs, I::lightroomCatalog(catalog));
  ASSERT_EQ(kept.size(), 2u);
  // Selecting the catalog keeps the catalog itself, yet its empty nodes are still pruned.
  EXPECT_TRUE(kept[0].nodes.empty());
}

}  // namespace
}  // namespace pelora

#include "SidebarFeature/SidebarSections.h"

#include <algorithm>

namespace pelora {

namespace {

template <class Node>
bool prune(std::vector<Node>& nodes, const auto& isSelected) {
  std::erase_if(nodes, [&](Node& node) {
    const bool keepsChild = prune(node.children, isSelected);
    return !(node.count > 0 || keepsChild || isSelected(node));
  });
  return !nodes.empty();
}

}  // namespace

std::vector<LightroomCatalogTree> LightroomCatalogTree::pruned(const std::vector<LightroomCatalogTree>& catalogs,
                                                               const SidebarItemID& selected) {
  const auto* collection = selected.as<SidebarItemID::LightroomCollection>();
  const auto* catalog = selected.as<SidebarItemID::LightroomCatalog>();
  auto isSelected = [&](const Node& node) { return collection && collection->id == node.id; };
  std::vector<LightroomCatalogTree> kept;
  for (LightroomCatalogTree tree : catalogs) {
    const bool keepsCollection = prune(tree.nodes, isSelected);
    if (tree.count <= 0 && !keepsCollection && !(catalog && catalog->catalog == tree.id)) continue;
    kept.push_back(std::move(tree));
  }
  return kept;
}

std::optional<PhotosCollectionTree> PhotosCollectionTree::pruned(const PhotosCollectionTree& tree,
                                                                 const SidebarItemID& selected) {
  const auto* album = selected.as<SidebarItemID::PhotosCollection>();
  PhotosCollectionTree kept = tree;
  const bool keepsNode =
      prune(kept.nodes, [&](const Node& node) { return album && album->localIdentifier == node.id; });
  if (kept.count <= 0 && !keepsNode && !selected.is<SidebarItemID::PhotosLibrary>()) return std::nullopt;
  return kept;
}

}  // namespace pelora

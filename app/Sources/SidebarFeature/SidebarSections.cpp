#include "SidebarFeature/SidebarSections.h"

#include <algorithm>

namespace pelora {

namespace {

MetadataFacetNode groupNode(SidebarItemID id, std::string title, std::vector<MetadataFacetNode> children) {
  std::int64_t count = 0;
  for (const auto& child : children) count += child.count;
  return {std::move(id), std::move(title), count, std::move(children)};
}

template <class Node>
bool prune(std::vector<Node>& nodes, const auto& isSelected) {
  std::erase_if(nodes, [&](Node& node) {
    const bool keepsChild = prune(node.children, isSelected);
    return !(node.count > 0 || keepsChild || isSelected(node));
  });
  return !nodes.empty();
}

}  // namespace

std::vector<MetadataFacetNode> MetadataFacetNode::make(const MetadataFacets& facets, const SidebarItemID& selected) {
  std::vector<MetadataFacetNode> days, cameras, lenses, fileTypes;
  for (const auto& [day, count] : facets.captureDays)
    days.push_back({SidebarItemID::captureDate(CaptureDatePeriod::day(day.year, day.month, day.day)),
                    captureDayText(day), count, {}});
  for (const auto& [camera, count] : facets.cameras)
    cameras.push_back({SidebarItemID::camera(camera.make, camera.model), camera.displayName(), count, {}});
  for (const auto& [lens, count] : facets.lenses) lenses.push_back({{SidebarItemID::Lens{lens}}, lens, count, {}});
  for (const auto& [type, count] : facets.fileTypes)
    fileTypes.push_back({{SidebarItemID::FileType{type}}, type.identifier, count, {}});

  std::vector<MetadataFacetNode> groups = {
      groupNode({SidebarItemID::CaptureDates{}}, "Dates", std::move(days)),
      groupNode({SidebarItemID::Cameras{}}, "Cameras", std::move(cameras)),
      groupNode({SidebarItemID::Lenses{}}, "Lenses", std::move(lenses)),
      groupNode({SidebarItemID::FileTypes{}}, "File Types", std::move(fileTypes)),
  };
  std::erase_if(groups, [&](const MetadataFacetNode& group) {
    return !(group.count > 0 || !group.children.empty() || group.id == selected);
  });
  return groups;
}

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

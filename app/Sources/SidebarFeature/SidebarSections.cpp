/*
 * Turns the flat facet counts into a tree of two levels: four groups in a fixed order, each with
 * one leaf per value. The leaves are collected first, because a group's count is the sum of
 * theirs.
 */
#include "SidebarFeature/SidebarSections.h"

#include <algorithm>

namespace pelora {

namespace {

// The sum is taken before `children` is moved into the node: leaves of 3 and 2 give 5, no leaves
// give 0.
MetadataFacetNode groupNode(SidebarItemID id, std::string title, std::vector<MetadataFacetNode> children) {
  std::int64_t count = 0;
  for (const auto& child : children) count += child.count;
  return {std::move(id), std::move(title), count, std::move(children)};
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
  // A group with leaves stays even if their counts add up to 0, and an empty one stays only while
  // it is itself selected, so the selected row does not vanish from the list.
  std::erase_if(groups, [&](const MetadataFacetNode& group) {
    return !(group.count > 0 || !group.children.empty() || group.id == selected);
  });
  return groups;
}

}  // namespace pelora

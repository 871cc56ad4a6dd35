// The sidebar list built from the sidebar state: every section's observed
// value read once, the rows made by the section builders below. A pure
// function: it writes nothing and keeps nothing between calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "SidebarFeature/SidebarFeature.h"
#include "SidebarFeature/SidebarList.h"

namespace pelora {

// The selected item: the stored navigation choice, All Photos when none.
SidebarItemID selectedSidebarItem(const SidebarFeature::State& state);

// Library, Groups ("Groups"), Sources ("Sources"), and Metadata when the
// facets give at least one node, in this order.
SidebarList sidebarList(const SidebarFeature::State& state);

// The builders of the rows and sections, from plain values.
namespace sidebarRows {

SidebarList::Row all(std::int64_t count);
// With one row per rating, five stars first.
SidebarList::Row starred(const RatingCounts& counts);
SidebarList::Row rejected(std::int64_t count);
SidebarList::Row lastAdded(std::int64_t count);

SidebarList::Section groups(const std::vector<GroupsFeature::Row>& rows, std::string title);

// `folders` is the tree as shown (with the selected folder included); the
// Photos tree and the catalogs are already pruned.
SidebarList::Section sources(const FolderTree& folders, const std::optional<PhotosCollectionTree>& photosLibrary,
                             const std::vector<LightroomCatalogTree>& catalogs);
SidebarList::Row folder(const FolderTree::Node& node, bool isTopLevel);

// Every row shows its count as its badge, the four roots included.
SidebarList::Section metadata(const std::vector<MetadataFacetNode>& nodes, std::string title);

}  // namespace sidebarRows

}  // namespace pelora

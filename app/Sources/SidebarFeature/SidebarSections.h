// The sidebar's section features other than All Photos and Folders: groups,
// Last Added, Lightroom Classic, metadata facets, Apple Photos, Rejected and
// Starred. Their state already has the shape the sidebar reads and their
// actions the cases the sidebar sends; their observed values start empty and
// no request fills them yet, and their reducers take every action without
// doing its work.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "BaseModel/ContentType.h"
#include "Coding/Coding.h"
#include "FeatureStore/Effect.h"
#include "PhotosLibraryClient/PhotosLibraryClient.h"
#include "ProjectDragAndDrop/DropActions.h"
#include "ProjectDragAndDrop/ProjectDragAndDrop.h"
#include "ProjectModel/Browsing/Ratings.h"
#include "ProjectModel/Browsing/SidebarItemID.h"
#include "ProjectModel/FacetValues.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"
#include "RootedPaths/RootedPaths.h"
#include "SharedFetch/SharedFetch.h"
#include "SharedState/Shared.h"
#include "SidebarFeature/NoSectionAction.h"

namespace pelora {

// --- Groups

}  // namespace pelora
#include "SidebarFeature/GroupsFeature.h"
namespace pelora {

// --- Last Added, metadata facets

}  // namespace pelora
#include "SidebarFeature/LastImportFeature.h"
#include "SidebarFeature/MetadataFeature.h"
namespace pelora {

// --- Lightroom Classic

}  // namespace pelora
#include "SidebarFeature/LightroomFeature.h"
namespace pelora {

// --- Apple Photos

}  // namespace pelora
#include "SidebarFeature/PhotosLibraryFeature.h"
namespace pelora {

// --- Rejected, Starred

}  // namespace pelora
#include "SidebarFeature/RejectedFeature.h"
#include "SidebarFeature/StarredFeature.h"

// The smaller operations of a project window on its photos: asking before
// the metadata of their files is read again, rejecting them (or clearing the
// rejection) and removing them from the group the sidebar shows.
#pragma once

#include <cstdint>
#include <set>

#include "Database/Database.h"
#include "ProjectFeature/ProjectFeature.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"

namespace pelora::projectFlows {

// The import items of every image of the photos: the files to read again.
std::set<std::int64_t> reImportFiles(const Database& database, const std::set<std::int64_t>& ids);

// "Update Metadata from File(s)?" for `fileCount` files.
ProjectFeature::Alert reImportAlert(std::int64_t fileCount);

// One undo step "Reject": every photo of the scope becomes rejected when one
// of them is not, else all lose the rejection (no stars); then the toast.
// Throws the database's error (nothing changed, no toast).
void rejectPhotos(const Database& database, WorkingSetScope scope);

// One undo step "Remove from <name>" ("Group" for a group that is gone)
// taking the photos of the scope out of the group; the toast when photos
// left it. Throws the database's error (nothing changed, no toast).
void removeScopeFromGroup(const Database& database, std::int64_t groupId, WorkingSetScope scope);

}  // namespace pelora::projectFlows

// Removing a project's import folders once their photos are gone.
#pragma once

#include <cstdint>

#include "RootedPaths/RootedPaths.h"

namespace pelora {

class Connection;

// Removes the project's folder rows at `folder` and below it (a root lies
// below another when its text begins with the other's). A row that import
// items still refer to stays: after a folder's photos are gone, a photo
// kept elsewhere can still have an image in the folder (a RAW and JPEG pair
// split across folders), and its row must outlive the removal. Runs inside
// the caller's write; errors pass unchanged.
void removeImportFolder(Connection& connection, std::int64_t projectId, const RootURL& folder);

}  // namespace pelora

// The accessors the rest of the system calls: each reads the current
// `applicationDirectories` value from the dependency registry at the moment of the
// call, so a test or preview that overrides the entry redirects every caller.
// The including module links the Dependencies module.
#pragma once

#include "ApplicationDirectories/ApplicationDirectories.h"
#include "Dependencies/Dependencies.h"

namespace pelora {

inline URL applicationDataDirectory() { return dependency<ApplicationDirectories>().applicationSupportDirectory(); }
inline URL applicationCachesDirectory() { return dependency<ApplicationDirectories>().cachesDirectory(); }

}  // namespace pelora

// The accessors the rest of the system calls: each reads the current
// `bundleDirectories` value from the dependency registry at the moment of the
// call, so a test or preview that overrides the entry redirects every caller.
// The including module links the Dependencies module.
#pragma once

#include "BundleDirectories/BundleDirectories.h"
#include "Dependencies/Dependencies.h"

namespace pelora {

inline URL bundleApplicationSupportDirectory() { return dependency<BundleDirectories>().applicationSupportDirectory(); }
inline URL bundleCachesDirectory() { return dependency<BundleDirectories>().cachesDirectory(); }

}  // namespace pelora

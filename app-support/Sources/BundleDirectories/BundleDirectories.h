// The two per-application folders: application support (databases, small
// documents, downloaded data) and caches. Named per application so that a
// sandboxed build, an unsandboxed build and tests each get their own. Nothing
// here creates a folder: each caller creates what it writes into.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "MainBundle/MainBundle.h"
#include "URL/URL.h"

namespace pelora {

struct BundleDirectories {
  std::function<URL()> applicationSupportDirectory;
  std::function<URL()> cachesDirectory;

  static constexpr std::string_view dependencyName = "bundleDirectories";

  // Decided once per process: the user's data and cache folders ($XDG_DATA_HOME,
  // $XDG_CACHE_HOME) as they are in a sandbox (APP_SANDBOX_CONTAINER_ID set),
  // else with the application's folder name appended.
  static BundleDirectories liveValue();
  // Decided once per process: "Application Support" and "Caches" in a fresh
  // folder "BundleDirectories-<UUID>" of the temporary folder.
  static BundleDirectories testValue();

  // The live rule for given inputs. The folder name is the bundle's
  // `BundleDirectoryName`, else its identifier; with neither, outside a
  // sandbox, the program stops.
  static BundleDirectories live(bool sandboxed, const MainBundle& bundle, const URL& applicationSupport,
                                const URL& caches);
};

}  // namespace pelora

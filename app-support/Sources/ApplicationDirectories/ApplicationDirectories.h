// The two per-application folders: application support (databases, small
// documents, downloaded data) and caches. Named per application so that a
// sandboxed build, an unsandboxed build and tests each get their own. Nothing
// here creates a folder: each caller creates what it writes into.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ApplicationResources/ApplicationResources.h"
#include "URL/URL.h"

namespace pelora {

struct ApplicationDirectories {
  std::function<URL()> applicationSupportDirectory;
  std::function<URL()> cachesDirectory;

  static constexpr std::string_view dependencyName = "applicationDirectories";

  // Decided once per process: the user's data and cache folders ($XDG_DATA_HOME,
  // $XDG_CACHE_HOME) as they are in a sandbox (APP_SANDBOX_CONTAINER_ID set),
  // else with the application's folder name appended.
  static ApplicationDirectories liveValue();
  // Decided once per process: "Application Support" and "Caches" in a fresh
  // folder "ApplicationDirectories-<UUID>" of the temporary folder.
  static ApplicationDirectories testValue();

  // The live rule for given inputs. The folder name is the application's
  // `ApplicationDirectoryName`, else its identifier; with neither, outside a
  // sandbox, the program stops.
  static ApplicationDirectories live(bool sandboxed, const ApplicationResources& application, const URL& applicationSupport,
                                const URL& caches);
};

}  // namespace pelora

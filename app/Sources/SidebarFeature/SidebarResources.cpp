/*
 * Finds the module's resource folder on the first call, keeps that path for later calls and builds
 * the symbol file paths below it.
 */
#include "SidebarFeature/SidebarResources.h"

#include <string>

#include "ApplicationResources/ApplicationResources.h"

namespace pelora::sidebarResources {

const std::filesystem::path& folder() {
  static const std::filesystem::path resources = ApplicationResources::moduleResources("SidebarFeature") / "Resources";
  return resources;
}

std::filesystem::path symbolImage(std::string_view name) { return folder() / (std::string(name) + ".svg"); }

}  // namespace pelora::sidebarResources

#include "SidebarFeature/SidebarResources.h"

#include <string>

#include "MainBundle/MainBundle.h"

namespace pelora::sidebarResources {

const std::filesystem::path& folder() {
  static const std::filesystem::path resources = MainBundle::moduleResources("SidebarFeature") / "Resources";
  return resources;
}

std::filesystem::path symbolImage(std::string_view name) { return folder() / (std::string(name) + ".svg"); }

}  // namespace pelora::sidebarResources

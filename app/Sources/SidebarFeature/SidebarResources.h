// The sidebar's own resources: the custom symbol images of its rows, kept as
// SVG files in the module's resource folder (found once; a program without
// it stops with "unable to find the resources of module SidebarFeature").
#pragma once

#include <filesystem>
#include <string_view>

namespace pelora::sidebarResources {

// The module's resource folder.
const std::filesystem::path& folder();
// The SVG file of a custom symbol, such as "custom.folder.fill.badge.eye".
std::filesystem::path symbolImage(std::string_view name);

}  // namespace pelora::sidebarResources

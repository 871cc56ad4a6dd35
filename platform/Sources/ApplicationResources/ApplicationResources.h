// The application's own identity and information values, in place of a
// bundle's Info.plist: its application identifier and string information entries.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace pelora {

struct ApplicationResources {
  std::optional<std::string> applicationIdentifier;
  std::map<std::string, std::string, std::less<>> info;

  // The string value of an information entry.
  std::optional<std::string> infoString(std::string_view key) const {
    auto entry = info.find(key);
    if (entry == info.end()) return std::nullopt;
    return entry->second;
  }

  // The application's values.
  static const ApplicationResources& application();

  // The resource folder of a module: share/pelora/<module> under the
  // executable's prefix, else the build tree's copy. Found once per module;
  // a program without it cannot run, so it stops with "unable to find the resources of
  // module <module>".
  static const std::filesystem::path& moduleResources(std::string_view module);
  // The same folder, or nothing where neither place has it: for modules
  // that can do without their resources.
  static std::optional<std::filesystem::path> optionalModuleResources(std::string_view module);
  // The same lookup over explicit places; nothing when neither exists.
  static std::optional<std::filesystem::path> findModuleResources(std::string_view module,
                                                                  const std::filesystem::path& executable,
                                                                  const std::filesystem::path& buildTree);
};

}  // namespace pelora

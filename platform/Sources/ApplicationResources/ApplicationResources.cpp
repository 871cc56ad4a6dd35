/*
 * Supplies the application's identity values and finds the resource folders of its modules. The
 * values come from build-time macros and are assembled on first use. Folder lookup runs in layers:
 * moduleResources calls optionalModuleResources, which passes the running executable's path and
 * the build tree to findModuleResources. The two outer layers each keep a cache behind their own
 * mutex, so the disk is searched once per module name.
 */
#include "ApplicationResources/ApplicationResources.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace pelora {

const ApplicationResources& ApplicationResources::application() {
  static const ApplicationResources values = [] {
    ApplicationResources made{"co.sorvanel.Pelora",
                    {
                        {"ApplicationDirectoryName", "Pelora"},
                        {"Name", "Pelora"},
                        {"DisplayName", "Pelora"},
                    }};
    // An empty configured value leaves its entry out, as a missing key.
    auto put = [&](const char* key, std::string_view value) {
      if (!value.empty()) made.info.emplace(key, std::string(value));
    };
    put("DistributionChannel", PELORA_DISTRIBUTION_CHANNEL);
    put("ShortVersion", PELORA_SHORT_VERSION);
    put("BuildNumber", PELORA_BUILD_NUMBER);
    put("Copyright", PELORA_COPYRIGHT);
    put("UpdateFeedHost", PELORA_UPDATE_FEED_HOST);
    return made;
  }();
  return values;
}

std::optional<std::filesystem::path> ApplicationResources::findModuleResources(std::string_view module,
                                                                     const std::filesystem::path& executable,
                                                                     const std::filesystem::path& buildTree) {
  // Passing an error code makes is_directory answer false for a missing or unreadable place
  // instead of throwing.
  std::error_code error;
  // <prefix>/bin/<executable> -> <prefix>/share/pelora/<module>
  auto installed = (executable.parent_path() / PELORA_INSTALLED_RESOURCES_FROM_BIN / module).lexically_normal();
  // An empty executable path would turn the candidate into one relative to the working directory,
  // so it is ruled out. The installed folder wins when both exist.
  if (!executable.empty() && std::filesystem::is_directory(installed, error)) return installed;
  auto built = buildTree / module;
  if (!buildTree.empty() && std::filesystem::is_directory(built, error)) return built;
  return std::nullopt;
}

std::optional<std::filesystem::path> ApplicationResources::optionalModuleResources(std::string_view module) {
  static std::mutex mutex;
  // Misses are stored too, so a folder that appears later is not noticed while the process runs.
  // The transparent comparison lets a string_view be looked up without building a string.
  static std::map<std::string, std::optional<std::filesystem::path>, std::less<>> found;
  std::lock_guard lock(mutex);
  if (auto known = found.find(module); known != found.end()) return known->second;
  std::error_code error;
  auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  return found.emplace(std::string(module), findModuleResources(module, executable, PELORA_BUILD_RESOURCES_DIR))
      .first->second;
}

const std::filesystem::path& ApplicationResources::moduleResources(std::string_view module) {
  static std::mutex mutex;
  static std::map<std::string, std::filesystem::path, std::less<>> found;
  std::lock_guard lock(mutex);
  if (auto known = found.find(module); known != found.end()) return known->second;
  // This lock is still held while the call takes the other one; the order is the same on every
  // path, so the two cannot deadlock.
  auto folder = optionalModuleResources(module);
  if (!folder) {
    std::fprintf(stderr, "unable to find the resources of module %.*s\n", static_cast<int>(module.size()),
                 module.data());
    std::abort();
  }
  // The returned reference stays valid because map entries do not move and none is erased.
  return found.emplace(std::string(module), *folder).first->second;
}

}  // namespace pelora

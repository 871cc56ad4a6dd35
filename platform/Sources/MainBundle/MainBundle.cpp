/*
 * Provides the application's bundle information, assembled once from build-time values, and
 * locates the resource folders of its modules. A lookup goes from the required form through the
 * optional one to the actual search, which prefers an installed tree to the build tree. Both outer
 * forms cache their answers under a mutex of their own.
 */
#include "MainBundle/MainBundle.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace pelora {

const MainBundle& MainBundle::application() {
  static const MainBundle bundle = [] {
    MainBundle made{"co.sorvanel.Pelora",
                    {
                        {"BundleDirectoryName", "Pelora"},
                        {"CFBundleName", "Pelora"},
                        {"CFBundleDisplayName", "Pelora"},
                    }};
    // An empty configured value leaves its entry out, as a missing key.
    auto put = [&](const char* key, std::string_view value) {
      if (!value.empty()) made.info.emplace(key, std::string(value));
    };
    put("DistributionChannel", PELORA_DISTRIBUTION_CHANNEL);
    put("CFBundleShortVersionString", PELORA_SHORT_VERSION);
    put("CFBundleVersion", PELORA_BUNDLE_VERSION);
    put("NSHumanReadableCopyright", PELORA_COPYRIGHT);
    put("UpdateFeedHost", PELORA_UPDATE_FEED_HOST);
    return made;
  }();
  return bundle;
}

std::optional<std::filesystem::path> MainBundle::findModuleResources(std::string_view module,
                                                                     const std::filesystem::path& executable,
                                                                     const std::filesystem::path& buildTree) {
  // With an error code, is_directory answers false for a missing or unreadable path instead of
  // throwing.
  std::error_code error;
  // <prefix>/bin/<executable> -> <prefix>/share/pelora/<module>
  auto installed = executable.parent_path().parent_path() / "share" / "pelora" / module;
  // With an empty path the candidate would be relative and resolve against the working directory,
  // hence the emptiness checks here and below.
  if (!executable.empty() && std::filesystem::is_directory(installed, error)) return installed;
  auto built = buildTree / module;
  if (!buildTree.empty() && std::filesystem::is_directory(built, error)) return built;
  return std::nullopt;
}

std::optional<std::filesystem::path> MainBundle::optionalModuleResources(std::string_view module) {
  static std::mutex mutex;
  static std::map<std::string, std::optional<std::filesystem::path>, std::less<>> found;
  std::lock_guard lock(mutex);
  // Misses are cached too, so a folder that appears later is not noticed by this process.
  if (auto known = found.find(module); known != found.end()) return known->second;
  std::error_code error;
  // If the link cannot be read the path is empty, which leaves only the build tree to search.
  auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  return found.emplace(std::string(module), findModuleResources(module, executable, PELORA_BUILD_RESOURCES_DIR))
      .first->second;
}

const std::filesystem::path& MainBundle::moduleResources(std::string_view module) {
  static std::mutex mutex;
  static std::map<std::string, std::filesystem::path, std::less<>> found;
  std::lock_guard lock(mutex);
  if (auto known = found.find(module); known != found.end()) return known->second;
  // Runs with this function's mutex held and takes the other one; the reverse order does not
  // occur, so the two cannot deadlock.
  auto folder = optionalModuleResources(module);
  if (!folder) {
    // A string_view need not end in a null byte, so its length is passed along.
    std::fprintf(stderr, "unable to find bundle named pelora-macos_%.*s\n", static_cast<int>(module.size()),
                 module.data());
    std::abort();
  }
  // The returned reference stays valid because map nodes do not move and no entry is erased.
  return found.emplace(std::string(module), *folder).first->second;
}

}  // namespace pelora

// What binding a folder needs of the system: a bookmark of the folder and the
// name of the volume that holds it. Both are synchronous, may throw, and may
// be called from any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BookmarkedURL/BookmarkedURL.h"
#include "MountedVolumes/MountedVolumes.h"
#include "URL/URL.h"

namespace pelora {

struct PathBindingClient {
  std::function<std::optional<BookmarkedURL>(const URL&)> makeBookmark;
  std::function<std::optional<std::string>(const URL&)> getVolumeName;

  static constexpr std::string_view dependencyName = "pathBindingClient";
  // A bookmark of the URL (throws when the item cannot be bookmarked); the
  // name of the mounted volume holding it.
  static PathBindingClient liveValue();
  // Answers nothing from both, without reporting: registrations made in
  // tests store no bookmark and no volume name.
  static PathBindingClient testValue();
};

// The name of the volume among `volumes` that holds `path`: its label, else
// the last component of its mount point; nothing for the volume mounted at
// "/" without a label, or when no volume holds the path.
std::optional<std::string> volumeName(std::string_view path, const std::vector<MountedVolume>& volumes);

}  // namespace pelora

#include "SettingsModel/PathBindingClient.h"

namespace pelora {

std::optional<std::string> volumeName(std::string_view path, const std::vector<MountedVolume>& volumes) {
  auto volume = volumeContaining(path, volumes);
  if (!volume) return std::nullopt;
  if (volume->label && !volume->label->empty()) return volume->label;
  std::string_view mountPoint = volume->mountPoint;
  while (mountPoint.size() > 1 && mountPoint.back() == '/') mountPoint.remove_suffix(1);
  if (mountPoint.empty() || mountPoint == "/") return std::nullopt;
  return std::string(mountPoint.substr(mountPoint.rfind('/') + 1));
}

PathBindingClient PathBindingClient::liveValue() {
  return {
      .makeBookmark = [](const URL& url) -> std::optional<BookmarkedURL> { return BookmarkedURL(url); },
      .getVolumeName = [](const URL& url) { return volumeName(url.fileSystemPath(), mountedVolumes()); },
  };
}

PathBindingClient PathBindingClient::testValue() {
  return {
      .makeBookmark = [](const URL&) -> std::optional<BookmarkedURL> { return std::nullopt; },
      .getVolumeName = [](const URL&) -> std::optional<std::string> { return std::nullopt; },
  };
}

}  // namespace pelora

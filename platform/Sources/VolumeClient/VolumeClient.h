// Which volumes are mounted now and when that set changes, so that folders
// and files on removable volumes can be treated as offline and picked up
// again when their volume returns. Registered as `volumeClient`.
//
// A volume is named from a path alone: "/media/$USER/<name>",
// "/run/media/$USER/<name>" and "/media/<name>" are where removable volumes
// are mounted, and "/Volumes/<name>" (paths written on other systems) keeps
// its rule. Anything else lies on no named volume and always counts as
// mounted.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Concurrency/AsyncStream.h"
#include "Dependencies/Dependencies.h"
#include "MountedVolumes/MountedVolumes.h"
#include "URL/URL.h"

namespace pelora {

// An event of the changes stream: it carries nothing; read the volumes again.
struct VolumeChange {
  bool operator==(const VolumeChange&) const = default;
};

struct VolumeClient {
  // "/" and the mount points of the named volumes, without trailing "/";
  // hidden ones (a name starting with ".") left out. Read at each call.
  std::function<std::set<std::string>()> mountedVolumePaths;
  // One event after mounts or unmounts; only the newest undelivered event is
  // kept. Each call makes an independent stream, whose watch ends when its
  // consumer stops.
  std::function<AsyncStream<VolumeChange>()> changes;

  // The name of the volume a URL lies on, from its path alone.
  static std::optional<std::string> volumeName(const URL& url);
  // The mount point of that volume ("/media/jo/Card", "/Volumes/Card").
  static std::optional<std::string> volumePath(const URL& url);
  // The same two for a given user instead of the current one.
  static std::optional<std::string> volumeName(const URL& url, const std::string& userName);
  static std::optional<std::string> volumePath(const URL& url, const std::string& userName);
  // A URL without a volume name is on a mounted volume; one with a name is
  // when its volume path is in the set (canonically equal text, case
  // counting).
  static bool isOnMountedVolume(const URL& url, const std::set<std::string>& mountedVolumePaths);
  // The same against `mountedVolumePaths`, read at each call.
  bool isOnMountedVolume(const URL& url) const { return isOnMountedVolume(url, mountedVolumePaths()); }

  // The user whose folders under /media and /run/media name volumes: $USER,
  // else the passwd entry's name.
  static std::string currentUserName();
  // "/" and the volume mount points among `volumes`.
  static std::set<std::string> volumePaths(const std::vector<MountedVolume>& volumes);

  // The client over a volume list and a mount-table watch.
  static VolumeClient live(std::function<std::vector<MountedVolume>()> volumes,
                           std::function<std::shared_ptr<MountTableWatch>()> watch);

  static constexpr std::string_view dependencyName = "volumeClient";
  static VolumeClient liveValue();
  static VolumeClient previewValue() { return liveValue(); }
  // Reports "Unimplemented: 'VolumeClient.mountedVolumePaths'" and answers
  // an empty set; reports "Unimplemented: 'VolumeClient.changes'" and
  // answers a finished stream.
  static VolumeClient testValue();
};

}  // namespace pelora

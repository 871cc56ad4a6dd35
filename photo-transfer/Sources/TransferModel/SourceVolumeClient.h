// The mounted volumes that can serve as transfer sources (cards, sticks,
// disks mounted for the user), and a signal at every mount and unmount.
// Registered as `sourceVolumeClient`.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Concurrency/AsyncStream.h"
#include "MountedVolumes/MountedVolumes.h"
#include "TransferCore/SourceRoot.h"

namespace pelora {

struct SourceVolumeClient {
  using Change = std::monostate;

  // The source volumes mounted now, in mount-table order. Blocks the caller
  // while the file system is read on the task pool; never throws in the
  // live value.
  std::function<std::vector<SourceVolume>()> mountedVolumes;
  // A new stream per call, fed by a watch of its own: one element after
  // every mount or unmount (none at the start), only the newest undelivered
  // one kept. The watch stops when the consumer stops.
  std::function<AsyncStream<Change>()> changes;

  // Where the system mounts volumes for the user.
  static std::vector<std::string> defaultMediaRoots() { return {"/media", "/run/media"}; }

  // A volume mounted below one of `mediaRoots`, or whose block device is
  // removable, is a source; the others (system and virtual file systems)
  // are not.
  static bool isSource(const MountedVolume& volume, const std::vector<std::string>& mediaRoots);
  // The volume as a source: `name` the mount point's last component (none
  // for "/"), removable by the block device's flag, ejectable when
  // removable or mounted below a media root, a camera card when an item
  // named "DCIM" lies at its root, capacities from statvfs. None when
  // statvfs cannot read the mount point.
  static std::optional<SourceVolume> describe(const MountedVolume& volume, const std::vector<std::string>& mediaRoots);

  // The live operations over a mount table and a maker of watches.
  static SourceVolumeClient over(std::function<std::vector<MountedVolume>()> mountTable,
                                 std::function<std::shared_ptr<MountTableWatch>()> makeWatch,
                                 std::vector<std::string> mediaRoots = defaultMediaRoots());

  static constexpr std::string_view dependencyName = "sourceVolumeClient";
  static SourceVolumeClient liveValue();
  // One card, "/media/UNTITLED": 512,000,000,000 bytes, 348,000,000,000
  // free; `changes` yields once and stays open.
  static SourceVolumeClient previewValue();
  // Reports "Unimplemented: 'SourceVolumeClient.mountedVolumes'" and throws;
  // `changes` reports and finishes at once.
  static SourceVolumeClient testValue();
};

}  // namespace pelora

// On which volumes a transfer's destination roots lie, how much room each
// offers and whether it is removable, so that the transfer form can report
// nested destinations and volumes too small for the transfer. Registered as
// `destinationVolumeClient`.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MountedVolumes/MountedVolumes.h"
#include "RootedPaths/RootedPaths.h"
#include "TransferCore/DestinationVolumes.h"

namespace pelora {

struct DestinationVolumeClient {
  // The volumes of the roots, in the order each was first reached, each
  // listing its roots in input order (a repeated root once). A root that
  // does not exist yet lies on the volume of its nearest existing folder; a
  // root on no volume is left out. Blocks the caller while the file system
  // is read on the task pool; cancelling the caller does not cut it short.
  std::function<DestinationVolumes(const std::vector<RootURL>&)> resolveRoots;

  // How the live client describes one mounted volume, from its mount-table
  // entry: the volume's label, else its mount point's last component (none
  // for "/"); `free` from statvfs (f_bavail × f_frsize); `reclaimable`
  // none, as Linux frees no space on demand; removable when the kernel
  // flags the block device (or the disk of a partition) so.
  static DestinationVolume describe(const MountedVolume& volume, std::vector<RootURL> roots);
  // Whether the block device of a mount source ("/dev/sdb1", or a link to
  // one such as /dev/disk/by-label/CARD) is removable, by the "removable"
  // flag of its entry under `sysBlock` (/sys/class/block), or of its disk's
  // for a partition; false for sources that are no block device.
  static bool isRemovableSource(std::string_view source, std::string_view sysBlock = "/sys/class/block");
  // The resolution over a volume list, as the live client runs it.
  static DestinationVolumes resolve(const std::vector<RootURL>& roots, const std::vector<MountedVolume>& volumes);

  static constexpr std::string_view dependencyName = "destinationVolumeClient";
  static DestinationVolumeClient liveValue();
  static DestinationVolumeClient previewValue() { return liveValue(); }
  // Reports "Unimplemented: 'DestinationVolumeClient.resolveRoots'" and
  // throws.
  static DestinationVolumeClient testValue();
};

}  // namespace pelora

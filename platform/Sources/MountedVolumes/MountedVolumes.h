// The mounted volumes of the system, read from /proc/self/mountinfo, with the
// UUIDs and labels that udev publishes under /dev/disk/by-uuid and
// /dev/disk/by-label.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelora {

struct MountedVolume {
  std::string mountPoint;      // where the volume is mounted
  std::string root;            // the folder of the file system mounted there ("/" unless a bind mount)
  std::string source;          // the device or source ("/dev/sdb1", "tmpfs", ...)
  std::string fileSystemType;  // "ext4", "vfat", "exfat", ...
  std::uint64_t deviceId = 0;  // the st_dev of files on it (major:minor)
  std::optional<std::string> uuid;
  std::optional<std::string> label;

  bool operator==(const MountedVolume&) const = default;
};

// Parses the text of a mountinfo file (octal escapes such as \040 decoded).
// Lines that do not parse are skipped.
std::vector<MountedVolume> parseMountInfo(std::string_view text);

// The volumes mounted now, with UUIDs and labels where udev gives them.
// Empty when mountinfo cannot be read. In a process whose environment has
// PELORA_MACHINE_MEDIA=hidden (every test process sets it, and the
// executables the tests start inherit it) the machine's removable volumes,
// those mounted at or below /media and /run/media, are left out: a test
// sees only the volumes it makes, wherever it runs, whatever card is in the
// machine's reader.
std::vector<MountedVolume> mountedVolumes();

// `volumes` without those mounted at or below /media or /run/media.
std::vector<MountedVolume> withoutMachineMedia(std::vector<MountedVolume> volumes);

// The environment variable, and its value, that hide the machine's
// removable volumes from `mountedVolumes`.
inline constexpr const char* kMachineMediaVariable = "PELORA_MACHINE_MEDIA";
inline constexpr const char* kMachineMediaHidden = "hidden";

// The volume holding `path`: among volumes whose device is the path's st_dev
// (or, when none is, among all), the one with the longest mount point that
// is a prefix of the path. No value when `path` cannot be examined.
std::optional<MountedVolume> volumeContaining(std::string_view path, const std::vector<MountedVolume>& volumes);

// A watch of the mount table: `waitForChange` returns true after each mount
// or unmount, and false once `stop` has been called (also when that came
// first). `stop` may be called from any thread.
class MountTableWatch {
 public:
  virtual ~MountTableWatch() = default;
  virtual bool waitForChange() = 0;
  virtual void stop() = 0;

  // The watch of /proc/self/mountinfo, which the kernel marks with POLLPRI
  // when the table changes. When the file cannot be opened, the watch only
  // waits for `stop`.
  static std::shared_ptr<MountTableWatch> open();
};

}  // namespace pelora

#include "TransferCore/SourceOrigin.h"

#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "MountedVolumes/MountedVolumes.h"

namespace pelora {

namespace {

// A FAT volume's serial number as udev writes it ("1A2B-3C4D"), read from
// the mounted volume; none where the file system is not FAT or says nothing.
std::optional<std::string> fatSerial(const std::string& folder) {
  int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  std::uint32_t serial = 0;
  const bool known = ::ioctl(descriptor, FAT_IOCTL_GET_VOLUME_ID, &serial) == 0;
  ::close(descriptor);
  if (!known) return std::nullopt;
  char text[16];
  std::snprintf(text, sizeof text, "%04X-%04X", static_cast<unsigned>(serial >> 16),
                static_cast<unsigned>(serial & 0xFFFF));
  return std::string(text);
}

std::string withTrailingSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

}  // namespace

std::optional<SourceOrigin> SourceOrigin::of(const SourceRoot& root) {
  if (const CameraSource* camera = root.cameraSource())
    return SourceOrigin{"camera:" + camera->cameraID + "/" + camera->slotName.value_or(""), ""};
  const std::string path = withTrailingSlash(root.folderRoot()->path());
  auto volume = volumeContaining(path, mountedVolumes());
  if (!volume) return std::nullopt;

  std::string identity;
  if (auto serial = fatSerial(path))
    identity = "uuid:" + *serial;
  else if (volume->uuid)
    identity = "uuid:" + *volume->uuid;
  else
    identity = "device:" + volume->source + " " + volume->fileSystemType + " " +
               std::to_string(major(static_cast<dev_t>(volume->deviceId))) + ":" +
               std::to_string(minor(static_cast<dev_t>(volume->deviceId)));

  // The folder below the mount point, within the file system mounted there
  // (a bind mount shows a folder of it as its top).
  std::string below = path.substr(volume->mountPoint == "/" ? 0 : volume->mountPoint.size());
  std::string within = volume->root == "/" ? below : volume->root + below;
  if (within.empty() || within.front() != '/') within.insert(within.begin(), '/');
  return SourceOrigin{std::move(identity), withTrailingSlash(std::move(within))};
}

std::string SourceOrigin::fileOrigin(const SourceFile& file) const {
  // A camera's files lie below their own slots, which a survey of every
  // slot does not name.
  if (const CameraSource* camera = file.root.cameraSource())
    return "camera:" + camera->cameraID + "/" + camera->slotName.value_or("") + " " + file.path.path();
  return volume + " " + folder + file.path.path();
}

}  // namespace pelora

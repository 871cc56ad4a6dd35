#include "TransferCore/SourceOrigin.h"

#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "MountedVolumes/MountedVolumes.h"
#include "TransferCore/ContentHash.h"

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

struct FirstFile {
  std::string name;  // its path below the folder walked
  std::filesystem::path path;
  std::uintmax_t size = 0;
};

// The first file of some bytes below `directory`, depth first in name order.
std::optional<FirstFile> firstFileBelow(const std::filesystem::path& directory, const std::string& below, int depth) {
  namespace fs = std::filesystem;
  constexpr int kDepth = 8;
  std::error_code error;
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error))
    if (!it->path().filename().string().starts_with('.')) entries.push_back(*it);
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
  for (const auto& entry : entries) {
    const std::string name = below + "/" + entry.path().filename().string();
    if (entry.is_symlink(error)) continue;
    if (entry.is_regular_file(error)) {
      const std::uintmax_t size = entry.file_size(error);
      if (!error && size > 0) return FirstFile{name, entry.path(), size};
    } else if (depth < kDepth && entry.is_directory(error)) {
      if (auto found = firstFileBelow(entry.path(), name, depth + 1)) return found;
    }
  }
  return std::nullopt;
}

// What a volume without an identity of its own holds below `folder`, in a
// few bytes: the first file met walking its folders in name order (names
// beginning with "." left out, links not followed), by its path below the
// folder, its size and its first 64 KiB, hashed with SHA-256; the first 16
// hexadecimal digits. Two cards of the same names, sizes and dates differ
// in their photos' first bytes (the picture, the capture time in its EXIF
// block); one card gives the same value at each insertion while its first
// photo stays, whatever is added after it. None when no file is found.
std::optional<std::string> contentsFingerprint(const std::string& folder) {
  constexpr std::size_t kBytes = 64 * 1024;
  const auto found = firstFileBelow(folder, "", 0);
  if (!found) return std::nullopt;
  const int descriptor = ::open(found->path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  std::vector<std::uint8_t> bytes(kBytes);
  std::size_t read = 0;
  while (read < kBytes) {
    const ssize_t got = ::read(descriptor, bytes.data() + read, kBytes - read);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    read += static_cast<std::size_t>(got);
  }
  ::close(descriptor);
  if (read == 0) return std::nullopt;
  SHA256Hasher hasher;
  const std::string described = found->name + " " + std::to_string(found->size) + " ";
  hasher.update({reinterpret_cast<const std::uint8_t*>(described.data()), described.size()});
  hasher.update({bytes.data(), read});
  return hasher.finalize().hex().substr(0, 16);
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
  else {
    // No identity of its own (a FAT volume read through FUSE, a system
    // without udev): the device numbers are those of the reader, or ones
    // the kernel hands out again to the next mount, so the next card would
    // pass for this one. What the card holds tells them apart.
    identity = "device:" + volume->source + " " + volume->fileSystemType + " " +
               std::to_string(major(static_cast<dev_t>(volume->deviceId))) + ":" +
               std::to_string(minor(static_cast<dev_t>(volume->deviceId)));
    if (auto fingerprint = contentsFingerprint(path)) identity += " contents:" + *fingerprint;
  }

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

/*
 * Groups destination roots by the mounted volume that holds them, and describes each volume by
 * name, free space and removability. The live client runs resolve in a task over a mount list it
 * asks for on each call. resolve finds each root's volume, then hands the volume and its roots to
 * describe, which consults the kernel's removable flag.
 */
#include "TransferModel/DestinationVolumeClient.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "Concurrency/Task.h"
#include "Dependencies/Dependencies.h"
#include "TransferCore/SourceRoot.h"

namespace pelora {

namespace {

namespace fs = std::filesystem;

// The mount point of the volume holding `path`, or of its nearest existing
// ancestor; none when nothing up to "/" can be examined.
std::optional<MountedVolume> volumeHolding(std::string path, const std::vector<MountedVolume>& volumes) {
  // Climbs on every stat failure, not just a missing folder. If only /media/card exists,
  // /media/card/new/day fails twice and is then looked up as /media/card.
  while (true) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) return volumeContaining(path, volumes);
    std::string parent = fs::path(path).parent_path().string();
    // The parent of "/" is "/" itself, so the equality test is what ends the climb there; a bare
    // relative name has an empty parent.
    if (parent.empty() || parent == path) return std::nullopt;
    path = std::move(parent);
  }
}

}  // namespace

bool DestinationVolumeClient::isRemovableSource(std::string_view source, std::string_view sysBlock) {
  // "tmpfs", "server:/share" and the like are no device.
  if (!source.starts_with("/")) return false;
  std::error_code failure;
  // Links must be resolved first, because sysfs lists devices by kernel name:
  // /dev/disk/by-label/CARD may lead to sdb1.
  fs::path device = fs::canonical(fs::path(source), failure);
  if (failure) return false;
  fs::path entry = fs::path(sysBlock) / device.filename();
  // A partition's flag is its disk's, the folder above it in sysfs.
  fs::path block = fs::canonical(entry, failure);
  if (failure) return false;
  // Works only on the resolved path, where sdb1 lies inside sdb; the unresolved entry's parent
  // would be the sysBlock folder.
  if (fs::exists(block / "partition", failure)) block = block.parent_path();
  std::ifstream flag(block / "removable");
  char value = '0';
  // An absent or unreadable flag file makes the extraction fail, which counts as not removable.
  return flag >> value && value == '1';
}

DestinationVolume DestinationVolumeClient::describe(const MountedVolume& volume, std::vector<RootURL> roots) {
  DestinationVolume described{URL::fileURL(volume.mountPoint, true), std::nullopt, std::nullopt, std::nullopt, false, {}};
  described.name = volume.label ? volume.label : SourceVolume::nameOfMountPoint(described.url);
  struct statvfs space {};
  if (::statvfs(volume.mountPoint.c_str(), &space) == 0)
    described.free = static_cast<std::int64_t>(space.f_bavail) * static_cast<std::int64_t>(space.f_frsize);
  described.isRemovable = isRemovableSource(volume.source);
  described.roots = std::move(roots);
  return described;
}

DestinationVolumes DestinationVolumeClient::resolve(const std::vector<RootURL>& roots,
                                                    const std::vector<MountedVolume>& volumes) {
  std::set<std::string> seen;
  std::vector<MountedVolume> order;
  std::map<std::string, std::vector<RootURL>> rootsByVolume;
  for (const RootURL& root : roots) {
    if (!seen.insert(root.rawValue()).second) continue;
    auto volume = volumeHolding(root.path(), volumes);
    if (!volume) continue;
    auto [found, isNew] = rootsByVolume.try_emplace(volume->mountPoint);
    // The map sorts by mount point, so this list keeps the order of first reach: roots on /b, /a,
    // /b give /b with two roots, then /a.
    if (isNew) order.push_back(*volume);
    found->second.push_back(root);
  }
  DestinationVolumes result;
  for (const auto& volume : order) result.volumes.push_back(describe(volume, rootsByVolume[volume.mountPoint]));
  return result;
}

DestinationVolumeClient DestinationVolumeClient::liveValue() {
  return {[](const std::vector<RootURL>& roots) {
    // The file system is read on the pool, never on the caller's thread
    // (which may be the main thread).
    return Task<DestinationVolumes>([roots] { return resolve(roots, mountedVolumes()); }).value();
  }};
}

DestinationVolumeClient DestinationVolumeClient::testValue() {
  return {[](const std::vector<RootURL>&) -> DestinationVolumes {
    reportUnimplemented("DestinationVolumeClient.resolveRoots");
    throw UnimplementedError("DestinationVolumeClient.resolveRoots");
  }};
}

}  // namespace pelora

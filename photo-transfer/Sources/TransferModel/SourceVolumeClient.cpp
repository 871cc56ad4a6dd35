/*
 * Reads the mount table, keeps the volumes a user could copy from and measures each one, and turns
 * mount activity into a stream of empty signals. A signal says only that something changed, so a
 * consumer calls `mountedVolumes` again to learn what. The live client is built by `over` from two
 * functions, one giving the table and one making a watch. The preview and test clients fill the
 * same two members without touching the system.
 */
#include "TransferModel/SourceVolumeClient.h"

#include <sys/statvfs.h>

#include "Concurrency/Task.h"
#include "Dependencies/Dependencies.h"
#include "TransferModel/DestinationVolumeClient.h"
#include "URL/URL.h"

namespace pelora {

namespace {

// Compares whole path components, strictly below the root: for "/media", "/media/CARD" passes,
// while "/media" itself and "/mediastore/CARD" fail. Roots must carry no trailing slash, or the
// character checked would be the one after it.
bool isBelow(const std::string& path, const std::string& root) {
  return path.size() > root.size() && path.starts_with(root) && path[root.size()] == '/';
}

bool isBelowMediaRoot(const std::string& path, const std::vector<std::string>& mediaRoots) {
  for (const auto& root : mediaRoots)
    if (isBelow(path, root)) return true;
  return false;
}

}  // namespace

bool SourceVolumeClient::isSource(const MountedVolume& volume, const std::vector<std::string>& mediaRoots) {
  return isBelowMediaRoot(volume.mountPoint, mediaRoots) || DestinationVolumeClient::isRemovableSource(volume.source);
}

std::optional<SourceVolume> SourceVolumeClient::describe(const MountedVolume& volume,
                                                         const std::vector<std::string>& mediaRoots) {
  struct statvfs space {};
  // A volume can vanish between the reading of the table and this call; `mountedVolumes` then
  // leaves it out and goes on with the rest.
  if (::statvfs(volume.mountPoint.c_str(), &space) != 0) return std::nullopt;
  SourceVolume described{URL::fileURL(volume.mountPoint, true)};
  described.name = SourceVolume::nameOfMountPoint(described.url);
  described.isRemovable = DestinationVolumeClient::isRemovableSource(volume.source);
  described.isEjectable = described.isRemovable || isBelowMediaRoot(volume.mountPoint, mediaRoots);
  described.isCameraCard = SourceVolume::holdsCameraFolder(described.url);
  // statvfs counts blocks in units of `f_frsize`, not `f_bsize`. Both factors are widened to 64
  // bits before multiplying: 125,000,000 blocks of 4,096 bytes give 512,000,000,000.
  auto blockSize = static_cast<std::int64_t>(space.f_frsize);
  described.totalCapacity = static_cast<std::int64_t>(space.f_blocks) * blockSize;
  // `f_bavail` leaves out blocks reserved for privileged users, so this can be less than all the
  // free space.
  described.availableCapacity = static_cast<std::int64_t>(space.f_bavail) * blockSize;
  return described;
}

SourceVolumeClient SourceVolumeClient::over(std::function<std::vector<MountedVolume>()> mountTable,
                                            std::function<std::shared_ptr<MountTableWatch>()> makeWatch,
                                            std::vector<std::string> mediaRoots) {
  SourceVolumeClient client;
  // The task borrows these captures by reference, which holds only because `value()` waits for its
  // result before the lambda returns.
  client.mountedVolumes = [mountTable, mediaRoots] {
    // The file system is read on the pool, never on the caller's thread.
    return Task<std::vector<SourceVolume>>([&] {
             std::vector<SourceVolume> volumes;
             for (const auto& volume : mountTable()) {
               if (!isSource(volume, mediaRoots)) continue;
               if (auto described = describe(volume, mediaRoots)) volumes.push_back(std::move(*described));
             }
             return volumes;
           })
        .value();
  };
  client.changes = [makeWatch] {
    // With room for one element, a burst of mounts reaches a slow consumer as a single signal.
    auto [stream, continuation] = AsyncStream<Change>::makeStream(AsyncStreamBuffering::bufferingNewest(1));
    auto watch = makeWatch();
    // The watch blocks its thread: it waits on a task of its own, which
    // ends once the consumer stops and the watch is stopped.
    Task<void>([watch, continuation] {
      while (watch->waitForChange()) {
        if (continuation.yield(Change()) == AsyncStreamYieldResult::terminated) break;
      }
    });
    // Without this, the task would stay blocked until the next mount change let `yield` answer
    // `terminated`.
    continuation.onTermination([watch](AsyncStreamTermination) { watch->stop(); });
    return std::move(stream);
  };
  return client;
}

SourceVolumeClient SourceVolumeClient::liveValue() {
  return over([] { return pelora::mountedVolumes(); }, [] { return MountTableWatch::open(); });
}

SourceVolumeClient SourceVolumeClient::previewValue() {
  SourceVolumeClient client;
  client.mountedVolumes = [] {
    SourceVolume card{URL::fileURL("/media/UNTITLED", true)};
    card.isRemovable = true;
    card.isEjectable = true;
    card.isCameraCard = true;
    card.totalCapacity = 512'000'000'000;
    card.availableCapacity = 348'000'000'000;
    return std::vector<SourceVolume>{card};
  };
  client.changes = [] {
    auto [stream, continuation] = AsyncStream<Change>::makeStream();
    // Waits in the buffer, so the consumer's first read gets it at once.
    continuation.yield(Change());
    // Held by its own termination handler, the stream stays open until its
    // consumer stops.
    continuation.onTermination([keep = continuation](AsyncStreamTermination) {});
    return std::move(stream);
  };
  return client;
}

SourceVolumeClient SourceVolumeClient::testValue() {
  SourceVolumeClient client;
  client.mountedVolumes = unimplementedThrowing<std::vector<SourceVolume>()>("SourceVolumeClient.mountedVolumes");
  client.changes = [] {
    reportUnimplemented("SourceVolumeClient.changes");
    auto [stream, continuation] = AsyncStream<Change>::makeStream();
    continuation.finish();
    return std::move(stream);
  };
  return client;
}

}  // namespace pelora

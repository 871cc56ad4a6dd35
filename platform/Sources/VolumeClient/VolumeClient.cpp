#include "VolumeClient/VolumeClient.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "Concurrency/Threads.h"
#include "UnicodeText/UnicodeText.h"

namespace pelora {

namespace {

// The components of a volume's mount point within `components` (which start
// with "/"), and the index of its name; none when the path names no volume.
std::optional<std::size_t> volumeNameIndex(const std::vector<std::string>& c, const std::string& user) {
  if (c.size() < 3 || c[0] != "/") return std::nullopt;
  if (c[1] == "Volumes") return 2;
  if (c[1] == "media") {
    if (c[2] != user) return 2;
    if (c.size() > 3) return 3;
    return std::nullopt;
  }
  if (c[1] == "run" && c.size() > 4 && c[2] == "media" && c[3] == user) return 4;
  return std::nullopt;
}

std::string joined(const std::vector<std::string>& c, std::size_t through) {
  std::string path;
  for (std::size_t i = 1; i <= through; ++i) path += "/" + c[i];
  return path;
}

}  // namespace

std::string VolumeClient::currentUserName() {
  if (const char* user = std::getenv("USER"); user && *user) return user;
  if (const passwd* entry = ::getpwuid(::getuid())) return entry->pw_name;
  return {};
}

std::optional<std::string> VolumeClient::volumeName(const URL& url) { return volumeName(url, currentUserName()); }

std::optional<std::string> VolumeClient::volumePath(const URL& url) { return volumePath(url, currentUserName()); }

std::optional<std::string> VolumeClient::volumeName(const URL& url, const std::string& userName) {
  auto components = url.pathComponents();
  auto index = volumeNameIndex(components, userName);
  if (!index) return std::nullopt;
  return components[*index];
}

std::optional<std::string> VolumeClient::volumePath(const URL& url, const std::string& userName) {
  auto components = url.pathComponents();
  auto index = volumeNameIndex(components, userName);
  if (!index) return std::nullopt;
  return joined(components, *index);
}

bool VolumeClient::isOnMountedVolume(const URL& url, const std::set<std::string>& mountedVolumePaths) {
  auto path = volumePath(url);
  if (!path) return true;
  if (mountedVolumePaths.count(*path)) return true;
  for (const auto& mounted : mountedVolumePaths)
    if (canonicallyEqual(mounted, *path)) return true;
  return false;
}

std::set<std::string> VolumeClient::volumePaths(const std::vector<MountedVolume>& volumes) {
  std::set<std::string> paths{"/"};
  std::string user = currentUserName();
  for (const auto& volume : volumes) {
    auto url = URL::fileURL(volume.mountPoint, true);
    auto components = url.pathComponents();
    auto index = volumeNameIndex(components, user);
    // The mount point must be the volume's own folder, not one inside it.
    if (!index || *index + 1 != components.size()) continue;
    if (components[*index].empty() || components[*index].front() == '.') continue;
    paths.insert(joined(components, *index));
  }
  return paths;
}

VolumeClient VolumeClient::live(std::function<std::vector<MountedVolume>()> volumes,
                                std::function<std::shared_ptr<MountTableWatch>()> watch) {
  VolumeClient client;
  client.mountedVolumePaths = [volumes = std::move(volumes)] { return volumePaths(volumes()); };
  client.changes = [watch = std::move(watch)] {
    auto [stream, continuation] = AsyncStream<VolumeChange>::makeStream(AsyncStreamBuffering::bufferingNewest(1));
    auto table = watch();
    continuation.onTermination([table](AsyncStreamTermination) { table->stop(); });
    // The watcher only yields; it ends when the consumer stops (the stream's
    // end stops the watch) or when its source has nothing more to tell.
    // Refused a thread by the system, the stream ends at once: no change
    // can be told.
    if (!startDetachedThread([table, continuation = continuation] {
          while (table->waitForChange()) continuation.yield(VolumeChange{});
          continuation.finish();
        }))
      continuation.finish();
    return std::move(stream);
  };
  return client;
}

VolumeClient VolumeClient::liveValue() { return live(&mountedVolumes, &MountTableWatch::open); }

VolumeClient VolumeClient::testValue() {
  VolumeClient client;
  client.mountedVolumePaths = unimplemented<std::set<std::string>()>("VolumeClient.mountedVolumePaths");
  client.changes = [] {
    reportUnimplemented("VolumeClient.changes");
    return AsyncStream<VolumeChange>::finished();
  };
  return client;
}

}  // namespace pelora

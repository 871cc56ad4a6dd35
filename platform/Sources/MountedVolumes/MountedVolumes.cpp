/*
 * Turns the kernel's mount table into volume records and finds the record that holds a given path.
 * `mountedVolumes` reads the table, has it parsed, filters it when the environment asks for that,
 * and then joins UUIDs and labels on by device number. `volumeContaining` works on a list its
 * caller passes in, so one snapshot can serve many lookups. The watch shares no state with them:
 * it reports that the table changed but not how, so a caller takes a new snapshot after each true
 * result.
 */
#include "MountedVolumes/MountedVolumes.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace pelora {
namespace {

// mountinfo writes space, tab, newline and backslash as \ooo.
std::string decodeOctalEscapes(std::string_view text) {
  auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape is four characters, so one cut short by the end of the text, or with a digit
    // outside 0-7, is copied as it stands.
    if (text[i] == '\\' && i + 4 <= text.size() &&
        isOctal(text[i + 1]) && isOctal(text[i + 2]) && isOctal(text[i + 3])) {
      // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space. The loop's own ++i accounts for the
      // backslash, hence only 3 more below.
      out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// udev writes unsafe bytes of labels as \xHH.
std::string decodeHexEscapes(std::string_view text) {
  // The value of one hex digit, or -1 for any other character, which the caller tests before it
  // uses the value.
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 4 <= text.size() && text[i + 1] == 'x' && hex(text[i + 2]) >= 0 &&
        hex(text[i + 3]) >= 0) {
      // "\x2f" gives 2 * 16 + 15 = 47, a slash.
      out += static_cast<char>(hex(text[i + 2]) * 16 + hex(text[i + 3]));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The device numbers of the links in a /dev/disk/by-* folder, by the
// decoded link name.
std::map<std::uint64_t, std::string> devicesByName(const char* folder, bool hexEscaped) {
  std::map<std::uint64_t, std::string> result;
  DIR* directory = ::opendir(folder);
  // A system without the folder gives an empty map, so its volumes merely lack that piece of
  // information.
  if (!directory) return result;
  while (struct dirent* entry = ::readdir(directory)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info;
    std::string path = std::string(folder) + "/" + name;
    // `stat` follows the link, so `info` describes the block device behind it. Dangling links and
    // anything that is not a block device are passed over.
    if (::stat(path.c_str(), &info) != 0 || !S_ISBLK(info.st_mode)) continue;
    // The key is st_rdev, the number of the device itself; it is the same number that files on a
    // file system mounted from it report as st_dev. When several links lead to one device, the
    // first one read is kept.
    result.emplace(static_cast<std::uint64_t>(info.st_rdev), hexEscaped ? decodeHexEscapes(name) : name);
  }
  ::closedir(directory);
  return result;
}

// Compares whole path segments: "/mnt/a" holds "/mnt/a" and "/mnt/a/x" but not "/mnt/ab". "/"
// needs its own case because it already ends in the separator that the general test looks for
// after the prefix.
bool isPrefixFolder(std::string_view folder, std::string_view path) {
  if (folder == "/") return !path.empty() && path.front() == '/';
  return path.size() >= folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         (path.size() == folder.size() || path[folder.size()] == '/');
}

}  // namespace

std::vector<MountedVolume> parseMountInfo(std::string_view text) {
  std::vector<MountedVolume> volumes;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
    std::istringstream fields(line);
    std::vector<std::string> parts;
    // Splitting at whitespace works only while the fields are still escaped; decoding first would
    // break a mount point with a space into two parts.
    for (std::string part; fields >> part;) parts.push_back(part);
    std::size_t separator = 0;
    // Six fixed fields come first and a varying number of optional ones follow, so the "-" must be
    // searched for from index 6. An index of 0 can therefore stand for "not found".
    for (std::size_t i = 6; i < parts.size(); ++i)
      if (parts[i] == "-") {
        separator = i;
        break;
      }
    if (separator == 0) continue;
    unsigned major = 0, minor = 0;
    // "8:17" becomes major 8 and minor 17, which `makedev` packs into the form that `stat` uses,
    // so the two can be compared directly.
    if (std::sscanf(parts[2].c_str(), "%u:%u", &major, &minor) != 2) continue;
    MountedVolume volume;
    volume.deviceId = static_cast<std::uint64_t>(makedev(major, minor));
    volume.root = decodeOctalEscapes(parts[3]);
    volume.mountPoint = decodeOctalEscapes(parts[4]);
    // A line that ends early after the "-" still yields a volume, with the type or source left
    // empty.
    if (separator + 1 < parts.size()) volume.fileSystemType = decodeOctalEscapes(parts[separator + 1]);
    if (separator + 2 < parts.size()) volume.source = decodeOctalEscapes(parts[separator + 2]);
    volumes.push_back(std::move(volume));
  }
  return volumes;
}

std::vector<MountedVolume> withoutMachineMedia(std::vector<MountedVolume> volumes) {
  std::erase_if(volumes, [](const MountedVolume& volume) {
    for (const std::string_view root : {std::string_view("/media"), std::string_view("/run/media")}) {
      const std::string_view point = volume.mountPoint;
      // The character after the prefix must be a slash or the end: "/media/card" is dropped,
      // "/mediacenter" stays.
      if (point.starts_with(root) && (point.size() == root.size() || point[root.size()] == '/')) return true;
    }
    return false;
  });
  return volumes;
}

std::vector<MountedVolume> mountedVolumes() {
  std::ifstream file("/proc/self/mountinfo");
  if (!file) return {};
  std::stringstream text;
  text << file.rdbuf();
  auto volumes = parseMountInfo(text.str());
  // Only the exact value hides volumes; an unset variable or other text leaves the list whole.
  if (const char* media = std::getenv(kMachineMediaVariable); media && std::string_view(media) == kMachineMediaHidden)
    volumes = withoutMachineMedia(std::move(volumes));
  auto uuids = devicesByName("/dev/disk/by-uuid", false);
  auto labels = devicesByName("/dev/disk/by-label", true);
  for (auto& volume : volumes) {
    // Volumes without a matching block device, such as tmpfs, keep no UUID or label. Bind mounts
    // of one device share its number and so get the same ones.
    if (auto it = uuids.find(volume.deviceId); it != uuids.end()) volume.uuid = it->second;
    if (auto it = labels.find(volume.deviceId); it != labels.end()) volume.label = it->second;
  }
  return volumes;
}

std::optional<MountedVolume> volumeContaining(std::string_view path, const std::vector<MountedVolume>& volumes) {
  struct stat info;
  std::string text(path);
  if (::stat(text.c_str(), &info) != 0) return std::nullopt;
  const MountedVolume* best = nullptr;
  // The first pass accepts only volumes with the path's device number. The second runs only if
  // that found nothing, and goes by mount point alone; this serves file systems such as btrfs,
  // whose files can report a device number that differs from the one in mountinfo.
  for (int pass = 0; pass < 2 && !best; ++pass) {
    for (const auto& volume : volumes) {
      if (pass == 0 && volume.deviceId != static_cast<std::uint64_t>(info.st_dev)) continue;
      if (!isPrefixFolder(volume.mountPoint, path)) continue;
      // Later lines of mountinfo are mounted over earlier ones at the same place.
      if (!best || volume.mountPoint.size() >= best->mountPoint.size()) best = &volume;
    }
  }
  if (!best) return std::nullopt;
  return *best;
}

namespace {

// Waits on two descriptors at once: the mount table, and an eventfd through which `stop` wakes a
// thread blocked in `poll`.
class MountInfoWatch final : public MountTableWatch {
 public:
  MountInfoWatch()
      : table_(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC)), stop_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~MountInfoWatch() override {
    if (table_ >= 0) ::close(table_);
    if (stop_ >= 0) ::close(stop_);
  }

  bool waitForChange() override {
    // Without the eventfd nothing could end the wait, so it is not begun.
    if (stop_ < 0) return false;
    for (;;) {
      pollfd fds[2] = {{stop_, POLLIN, 0}, {table_, POLLPRI, 0}};
      // No timeout. With no table open only the eventfd is polled, and the second entry's
      // `revents` keeps its initial 0.
      int count = ::poll(fds, table_ >= 0 ? 2 : 1, -1);
      if (count < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      // Tested before the table, so a stop wins over a change that arrives with it. The eventfd is
      // never read, so its counter stays above zero and later calls return false at once.
      if (fds[0].revents) return false;
      if (fds[1].revents & (POLLPRI | POLLERR)) {
        // Reading the table again is what re-arms the mark.
        rereadTable();
        return true;
      }
      // These conditions would persist, and looping on them would spin without ever blocking.
      if (fds[1].revents & (POLLHUP | POLLNVAL)) return false;
    }
  }

  void stop() override {
    if (stop_ >= 0) {
      // An eventfd takes writes of exactly eight bytes and adds the value to its counter, so
      // calling `stop` again changes nothing for the waiter.
      std::uint64_t one = 1;
      [[maybe_unused]] auto written = ::write(stop_, &one, sizeof one);
    }
  }

 private:
  void rereadTable() {
    char buffer[4096];
    ::lseek(table_, 0, SEEK_SET);
    // The contents are thrown away; the loop only has to reach the end of the file. The seek
    // before it matters because an earlier reading left the offset there.
    while (::read(table_, buffer, sizeof buffer) > 0) {
    }
  }

  int table_;
  int stop_;
};

}  // namespace

std::shared_ptr<MountTableWatch> MountTableWatch::open() { return std::make_shared<MountInfoWatch>(); }

}  // namespace pelora

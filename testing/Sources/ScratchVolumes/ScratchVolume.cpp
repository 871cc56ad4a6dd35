/*
 * Mounts a tmpfs of limited size on a subfolder of a temporary directory and detaches it on
 * destruction. The availability check goes through the same constructor and destructor with a
 * small probe, and keeps the answer for the rest of the process.
 */
#include "ScratchVolumes/ScratchVolume.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace pelora::testing {

namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

}  // namespace

std::optional<std::string> ScratchVolume::unavailable() {
  static const std::optional<std::string> reason = []() -> std::optional<std::string> {
    if (::geteuid() != 0) return "mounting a tmpfs needs root";
    try {
      ScratchVolume probe(64 << 10);
    } catch (const std::exception& error) {
      return std::string("cannot mount a tmpfs here (") + error.what() + ")";
    }
    return std::nullopt;
  }();
  return reason;
}

ScratchVolume::ScratchVolume(std::size_t byteCount) : mountPoint_(folder_.path() / "volume") {
  std::filesystem::create_directories(mountPoint_);
  std::string options = "size=" + std::to_string(byteCount) + ",mode=0755";
  if (::mount("tmpfs", mountPoint_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
    fail("mount tmpfs at " + mountPoint_.string());
  mounted_ = true;
}

ScratchVolume::~ScratchVolume() {
  // This body runs before folder_ is destroyed, so the mount is gone before the folder beneath it.
  if (mounted_) ::umount2(mountPoint_.c_str(), MNT_DETACH);
}

void ScratchVolume::remountReadOnly() {
  // A remount replaces the mount flags, so nosuid and nodev are repeated to keep them.
  if (::mount(nullptr, mountPoint_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) != 0)
    fail("remount " + mountPoint_.string() + " read-only");
}

}  // namespace pelora::testing

#include "ScratchVolumes/CardImages.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace pelora::testing {
namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Runs a program found on PATH with its output discarded; its exit status,
// or -1 when it could not be started.
int run(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

void formatCard(const CardImage& card, int inodeSize) {
  {
    int fd = ::open(card.path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail("cannot create " + card.path);
    bool sized = ::ftruncate(fd, 4 << 20) == 0;
    ::close(fd);
    if (!sized) fail("cannot size " + card.path);
  }
  int status = run({"mkfs.ext4", "-q", "-F", "-O", "^has_journal", "-I", std::to_string(inodeSize), "-U", card.uuid,
                    "-L", card.label, card.path});
  if (status != 0) throw std::runtime_error("mkfs.ext4 failed for " + card.path);
}

std::optional<std::string> cardsUnavailable(const std::string& scratchFolder) {
  if (::geteuid() != 0) return "loop-mounted cards need root";
  if (::access("/dev/loop-control", R_OK | W_OK) != 0) return "no /dev/loop-control";
  try {
    CardImage scratch{scratchFolder + "/scratch.img", "0badcafe-0000-4000-8000-000000000000", "SCRATCH"};
    if (run({"mkfs.ext4", "-V"}) == -1) return "mkfs.ext4 (e2fsprogs) is not installed";
    formatCard(scratch, 256);
    std::string mountPoint = scratchFolder + "/scratch";
    std::filesystem::create_directories(mountPoint);
    LoopDevice device(scratch);
    device.mount(mountPoint);
  } catch (const std::exception& error) {
    return std::string("cannot mount a loop device here (") + error.what() + ")";
  }
  return std::nullopt;
}

std::optional<std::string> damageUnavailable() {
  static const std::optional<std::string> reason = []() -> std::optional<std::string> {
    if (run({"debugfs", "-V"}) == -1) return "debugfs (e2fsprogs) is not installed";
    return std::nullopt;
  }();
  return reason;
}

void damageEntry(const CardImage& card, const std::string& path) {
  // An extra inode size beyond the inode itself is a corruption the kernel
  // checks whenever it reads the inode.
  if (run({"debugfs", "-w", "-R", "sif \"/" + path + "\" extra_isize 0xff", card.path}) != 0)
    throw std::runtime_error("debugfs could not damage " + path + " in " + card.path);
}

LoopDevice::LoopDevice(const CardImage& card, bool readOnly) : card_(card), readOnly_(readOnly) {
  int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
  if (control < 0) fail("cannot open /dev/loop-control");
  int image = ::open(card.path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (image < 0) {
    ::close(control);
    fail("cannot open " + card.path);
  }
  // Another process may take the free device first; then ask again.
  for (int attempt = 0; attempt < 8 && fd_ < 0; ++attempt) {
    int number = ::ioctl(control, LOOP_CTL_GET_FREE);
    if (number < 0) break;
    std::string path = "/dev/loop" + std::to_string(number);
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) break;
    loop_config config{};
    config.fd = static_cast<std::uint32_t>(image);
    // Detached when the last opener (this object, or a mount) lets go.
    config.info.lo_flags = LO_FLAGS_AUTOCLEAR | (readOnly ? LO_FLAGS_READ_ONLY : 0);
    if (::ioctl(fd, LOOP_CONFIGURE, &config) == 0) {
      fd_ = fd;
      devicePath_ = path;
    } else {
      ::close(fd);
      if (errno != EBUSY) break;
    }
  }
  int savedErrno = errno;
  ::close(image);
  ::close(control);
  errno = savedErrno;
  if (fd_ < 0) fail("cannot attach " + card.path + " to a loop device");
  struct stat info;
  if (::fstat(fd_, &info) != 0) fail("cannot examine " + devicePath_);
  deviceId_ = static_cast<std::uint64_t>(info.st_rdev);
}

LoopDevice::~LoopDevice() {
  // A lazy detach would leave the card's file system alive, its last writes
  // not yet in the image, while the next test mounts that image again: busy
  // is waited out as in unmount(), and only a mount still busy after that is
  // detached lazily.
  if (!mountPoint_.empty()) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (::umount2(mountPoint_.c_str(), 0) != 0) {
      if (errno != EBUSY || std::chrono::steady_clock::now() > deadline) {
        ::umount2(mountPoint_.c_str(), MNT_DETACH);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  if (fd_ >= 0) ::close(fd_);
}

void LoopDevice::mount(const std::string& mountPoint) {
  if (::mount(devicePath_.c_str(), mountPoint.c_str(), "ext4", readOnly_ ? MS_RDONLY : 0, nullptr) != 0)
    fail("cannot mount " + devicePath_ + " at " + mountPoint);
  mountPoint_ = mountPoint;
}

void LoopDevice::unmount() {
  if (mountPoint_.empty()) return;
  // A loaded machine can hold a just-used mount busy for a moment (another
  // process walking the mounts, the kernel ending a read-ahead): busy is
  // retried for a while, any other error fails at once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (::umount2(mountPoint_.c_str(), 0) != 0) {
    if (errno != EBUSY || std::chrono::steady_clock::now() > deadline) fail("cannot unmount " + mountPoint_);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  mountPoint_.clear();
}

void LoopDevice::swap(const CardImage& card) {
  int image = ::open(card.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (image < 0) fail("cannot open " + card.path);
  int result = ::ioctl(fd_, LOOP_CHANGE_FD, image);
  int savedErrno = errno;
  ::close(image);
  errno = savedErrno;
  if (result != 0) fail("cannot put " + card.path + " into " + devicePath_);
  card_ = card;
}

}  // namespace pelora::testing

// Memory cards for tests: ext4 image files attached to loop devices and
// mounted, and damaged where a test needs an entry that cannot be read.
// Needs root, a loop-control device and mkfs.ext4; `unavailable()` says
// which is missing so that tests can skip with a clear message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pelora::testing {

struct CardImage {
  std::string path;
  std::string uuid;
  std::string label;
};

// Why cards cannot be mounted here, or no value when they can (checked once,
// by formatting, attaching and mounting a scratch card in `scratchFolder`).
std::optional<std::string> cardsUnavailable(const std::string& scratchFolder);

// Formats a 4 MiB ext4 image with the card's UUID and label. An inode size
// of 128 bytes leaves no room for birth times.
void formatCard(const CardImage& card, int inodeSize);

// Why cards cannot be damaged here (debugfs of e2fsprogs is missing), or no
// value when they can.
std::optional<std::string> damageUnavailable();

// Damages, in the unmounted image, the inode of the file at `path` (below
// the card's root, "/"-separated) so that the system can no longer read its
// status: looking it up fails with "Structure needs cleaning", as on a card
// whose directory entry went bad. Needs an inode size of 256 bytes.
void damageEntry(const CardImage& card, const std::string& path);

// A loop device holding one card image at a time; the device number stays
// the same when the image is swapped, as a card reader's does.
class LoopDevice {
 public:
  // Attaches to a free loop device. Only a read-only device can swap images.
  explicit LoopDevice(const CardImage& card, bool readOnly = false);
  ~LoopDevice();  // unmounts and detaches
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;

  void mount(const std::string& mountPoint);
  void unmount();
  // Puts another image of the same size in; the device must be unmounted.
  void swap(const CardImage& card);

  const CardImage& card() const { return card_; }
  std::uint64_t deviceId() const { return deviceId_; }

 private:
  CardImage card_;
  bool readOnly_;
  int fd_ = -1;
  std::string devicePath_;
  std::uint64_t deviceId_ = 0;
  std::string mountPoint_;
};

}  // namespace pelora::testing

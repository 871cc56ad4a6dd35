/*
 * Asks the file system for a disk's size and free bytes and derives from the size how much to
 * leave free.
 */
#include "URL/DiskRoom.h"

#include <sys/statvfs.h>

#include <algorithm>

namespace pelora {

std::optional<DiskRoom> diskRoom(const std::string& path) {
  struct statvfs disk {};
  if (::statvfs(path.c_str(), &disk) != 0) return std::nullopt;
  // f_blocks and f_bavail count units of f_frsize; they are widened before the product.
  const auto block = static_cast<std::int64_t>(disk.f_frsize);
  return DiskRoom{static_cast<std::int64_t>(disk.f_blocks) * block, static_cast<std::int64_t>(disk.f_bavail) * block};
}

std::int64_t roomToLeave(std::int64_t capacity) {
  return std::clamp(capacity / 20, kLeastRoomToLeave, kMostRoomToLeave);
}

}  // namespace pelora

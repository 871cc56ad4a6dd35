// The room on the disk holding a file, and the room that writes which can
// wait leave free on it.
//
// Writes that only speed things up (the proxies an import makes in the
// background) stop while their disk has less free than
//
//   roomToLeave(capacity) = clamp(capacity / 20, kLeastRoomToLeave, kMostRoomToLeave)
//
// (5 % of the disk, from 16 MiB to 1 GiB), so that the writes that cannot
// wait (a project's, the settings') find the last bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pelora {

struct DiskRoom {
  std::int64_t capacity = 0;   // the bytes of the disk
  std::int64_t available = 0;  // the bytes free for this user
  bool operator==(const DiskRoom&) const = default;
};

// The disk holding `path` (statvfs, links followed); none when it cannot be
// looked at.
std::optional<DiskRoom> diskRoom(const std::string& path);

inline constexpr std::int64_t kLeastRoomToLeave = std::int64_t{16} << 20;
inline constexpr std::int64_t kMostRoomToLeave = std::int64_t{1} << 30;

// The room writes that can wait leave free on a disk of `capacity` bytes.
std::int64_t roomToLeave(std::int64_t capacity);

}  // namespace pelora

// The room on the disk holding a file, and the room that writes which can
// wait leave free on it.
//
// Writes that only speed things up (the proxies an import makes in the
// background) stop while their disk has less free than
//
//   roomToLeave(capacity) = clamp(capacity / 20, kLeastRoomToLeave, kMostRoomToLeave)
//
// (5 % of the disk, from 16 MiB to 1 GiB), so that the writes that cannot
// wait (a project's, the settings') find the last bytes. Writes that a full
// disk refused go on once it has `kRoomToGoOn` free again.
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

// The room a disk that was full has again when the writes that waited for
// it go on: room for many of a project's writes, and well below what the
// writes that can wait leave, which the last of them may take a few MiB of.
inline constexpr std::int64_t kRoomToGoOn = kLeastRoomToLeave / 4;

// Whether the writes that waited for room on the disk holding `path` may go
// on: it has `kRoomToGoOn` free, or it cannot be looked at (the write then
// finds out). A write that would fit in a disk's last few bytes is no room
// yet: tried at once, the next one would be refused again.
bool hasRoomToGoOn(const std::string& path);

}  // namespace pelora

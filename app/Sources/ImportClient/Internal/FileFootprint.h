// What a file looks like from outside, to tell whether two reads of it saw
// one version of its contents: the file itself (device and inode, so that a
// file put in its place under its name is another one), its size, and its
// modification and status-change times (the kernel sets the latter on every
// write, and no copy can date it back).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pelora {

struct FileFootprint {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedNanoseconds = 0;
  std::int64_t changedNanoseconds = 0;
  bool operator==(const FileFootprint&) const = default;
};

// The footprint of the regular file at `path` (links followed); none for
// anything else, and when the file is not there.
std::optional<FileFootprint> fileFootprint(const std::string& path);

}  // namespace pelora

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

// Whether the regular file at `path` ends as a whole image file of its kind
// ends: a JPEG (an MPO too) with its end-of-image marker as its last two
// bytes, a PNG with its IEND chunk as its last twelve. A file cut anywhere
// before its end (at a restart marker, after a progressive JPEG's first
// scans, at a row of a PNG's data) does not, nor does one whose last bytes
// are not written yet (a copy that set the file's size first, zeros to its
// end). False for every other kind, whose end nothing marks (the strips of a
// TIFF or a RAW file, the boxes of a HEIF may end anywhere), for a JPEG with
// data after its end (a phone's trailer), and when the file cannot be read:
// a decoder that reads such a file may have read only part of its data.
bool endsAsAWholeImage(const std::string& path);

}  // namespace pelora

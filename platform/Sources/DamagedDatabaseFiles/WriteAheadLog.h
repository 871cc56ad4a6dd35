// A database's -wal read as SQLite's recovery reads it, to find where its
// frames end at a damaged one before that recovery quietly drops what
// follows (and the last connection to close removes the -wal with it).
//
// The format: a 32-byte header (magic 0x377f0682 or 0x377f0683, whose low
// bit says the checksums read their words big-endian; version; page size;
// checkpoint sequence; salt-1, salt-2; checksum-1, checksum-2 of the 24
// bytes before them), then frames, each a 24-byte header (page number; the
// file's size in pages after a commit, 0 in other frames; salt-1, salt-2;
// checksum-1, checksum-2) and one page. The checksums are cumulative: each
// frame's covers the first 8 bytes of its header and its page, starting
// from the one before it (the header's for the first), pairs of 32-bit
// words x0, x1 added as s0 += x0 + s1, s1 += x1 + s0. A frame belongs to the
// log's present generation when its salts are the header's; the recovery
// keeps the frames up to the last commit before the first frame that does
// not belong or whose checksum fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pelora {

struct WriteAheadLogDamage {
  // The first frame the recovery refuses (the first is 1), and how many
  // frames the -wal holds.
  std::int64_t frame = 0;
  std::int64_t frames = 0;
  // The transactions committed in the frames before it, which the recovery
  // keeps, and those committed after it in the present generation, which it
  // drops.
  std::int64_t committedBefore = 0;
  std::int64_t committedAfter = 0;

  // In words, for a sentence about the database: "its -wal is damaged at
  // frame 3 of 9: the changes written after the first 2 saves it holds are
  // lost with it".
  std::string description() const;
};

// The damage of the -wal at `path`: a frame the recovery refuses that a
// commit of the same generation follows (saved after it, and lost with
// it), or a header that fails its checksum before whole frames. None when
// the -wal is sound, missing, no regular file, unreadable, or only ends at frames of a save
// the last crash cut short (no commit follows the refused frame): those
// changes were never all on the disk.
std::optional<WriteAheadLogDamage> findWriteAheadLogDamage(const std::string& path);

}  // namespace pelora

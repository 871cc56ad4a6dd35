#include "DamagedDatabaseFiles/WriteAheadLog.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <vector>

namespace pelora {

namespace {

constexpr std::uint32_t kMagic = 0x377f0682;
constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kFrameHeaderSize = 24;

std::uint32_t bigEndian(const unsigned char* bytes) {
  return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) |
         std::uint32_t(bytes[3]);
}

std::uint32_t littleEndian(const unsigned char* bytes) {
  return (std::uint32_t(bytes[3]) << 24) | (std::uint32_t(bytes[2]) << 16) | (std::uint32_t(bytes[1]) << 8) |
         std::uint32_t(bytes[0]);
}

// SQLite's checksum of `size` bytes (a multiple of 8) on from `sums`.
void addChecksum(std::array<std::uint32_t, 2>& sums, const unsigned char* bytes, std::size_t size, bool big) {
  std::uint32_t s0 = sums[0], s1 = sums[1];
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    const std::uint32_t x0 = big ? bigEndian(bytes + i) : littleEndian(bytes + i);
    const std::uint32_t x1 = big ? bigEndian(bytes + i + 4) : littleEndian(bytes + i + 4);
    s0 += x0 + s1;
    s1 += x1 + s0;
  }
  sums = {s0, s1};
}

bool validPageSize(std::uint32_t size) { return size >= 512 && size <= 65536 && (size & (size - 1)) == 0; }

}  // namespace

std::string WriteAheadLogDamage::description() const {
  std::string text = frame == 1 && frames == 0 ? std::string("its -wal\u2019s header is damaged")
                                               : "its -wal is damaged at frame " + std::to_string(frame) + " of " +
                                                     std::to_string(frames);
  text += ": the changes saved after ";
  text += committedBefore == 0 ? std::string("it was last written into the file")
                               : "the first " + std::to_string(committedBefore) +
                                     (committedBefore == 1 ? " save" : " saves") + " it holds";
  return text + " may be missing";
}

std::optional<WriteAheadLogDamage> findWriteAheadLogDamage(const std::string& path) {
  // Only a file is read: the open of a FIFO would wait for a writer.
  std::error_code error;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error))) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::array<unsigned char, kHeaderSize> header{};
  if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) return std::nullopt;
  const std::uint32_t magic = bigEndian(header.data());
  const std::uint32_t pageSize = bigEndian(header.data() + 8);
  const bool big = (magic & 1) != 0;
  std::array<std::uint32_t, 2> sums{0, 0};
  addChecksum(sums, header.data(), 24, big);
  const bool headerSound = (magic & ~1u) == kMagic && validPageSize(pageSize) && sums[0] == bigEndian(header.data() + 24) &&
                           sums[1] == bigEndian(header.data() + 28);
  if (!headerSound) {
    // A header SQLite refuses drops every frame. Its frames cannot be told
    // from leftovers without it; a log that holds at least one whole frame
    // of a page size it could have had lost what it held.
    in.seekg(0, std::ios::end);
    const auto size = static_cast<std::int64_t>(in.tellg());
    if (size >= std::int64_t(kHeaderSize + kFrameHeaderSize + 512)) return WriteAheadLogDamage{1, 0, 0, 0};
    return std::nullopt;
  }
  const std::uint32_t salt1 = bigEndian(header.data() + 16), salt2 = bigEndian(header.data() + 20);
  std::vector<unsigned char> frame(kFrameHeaderSize + pageSize);
  std::int64_t index = 0;
  std::int64_t committed = 0;
  std::optional<WriteAheadLogDamage> refused;
  while (in.read(reinterpret_cast<char*>(frame.data()), std::streamsize(frame.size()))) {
    ++index;
    const bool present = bigEndian(frame.data() + 8) == salt1 && bigEndian(frame.data() + 12) == salt2;
    const bool commit = bigEndian(frame.data() + 4) != 0;
    if (refused) {
      // Written after the refused frame in the same generation: lost with it.
      if (present) {
        if (commit) ++refused->committedAfter;
        refused->frames = index;
      }
      continue;
    }
    auto next = sums;
    addChecksum(next, frame.data(), 8, big);
    addChecksum(next, frame.data() + kFrameHeaderSize, pageSize, big);
    if (present && bigEndian(frame.data() + 0) != 0 && next[0] == bigEndian(frame.data() + 16) &&
        next[1] == bigEndian(frame.data() + 20)) {
      sums = next;
      if (commit) ++committed;
      continue;
    }
    refused = WriteAheadLogDamage{index, 0, committed, 0};
  }
  // Only a refused frame that a later commit of its generation follows says
  // that something saved was lost; frames after it that no commit ends are
  // a save the last crash cut short, never finished (their writes may reach
  // the disk in any order).
  if (!refused || refused->committedAfter == 0) return std::nullopt;
  return refused;
}

}  // namespace pelora

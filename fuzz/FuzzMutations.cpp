#include "FuzzMutations.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace pelora::fuzz {

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint64_t numberAt(const Bytes& bytes, std::size_t at, int size, bool bigEndian) {
  std::uint64_t value = 0;
  for (int i = 0; i < size; ++i) {
    const std::size_t index = at + static_cast<std::size_t>(bigEndian ? i : size - 1 - i);
    value = value << 8 | bytes[index];
  }
  return value;
}

void putNumber(Bytes& bytes, std::size_t at, std::uint64_t value, int size, bool bigEndian) {
  if (at + static_cast<std::size_t>(size) > bytes.size()) return;
  for (int i = 0; i < size; ++i) {
    const int shift = 8 * (bigEndian ? size - 1 - i : i);
    bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> shift);
  }
}

// A PNG chunk's CRC (zlib's CRC-32).
std::uint32_t chunkCRC(const std::uint8_t* data, std::size_t size) {
  return static_cast<std::uint32_t>(::crc32(0L, data, static_cast<uInt>(size)));
}

// Whether `count` bytes at `at` lie within the input (an offset read from
// it may be anything).
bool fits(const Bytes& bytes, std::uint64_t at, std::uint64_t count) {
  return at <= bytes.size() && count <= bytes.size() - at;
}

bool isPNG(const Bytes& bytes) { return bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8) == 0; }

// The byte order of a classic TIFF or BigTIFF file; false when it is none.
bool tiffOrder(const Bytes& bytes, bool& bigEndian, bool& big) {
  if (bytes.size() < 16) return false;
  if (bytes[0] == 'I' && bytes[1] == 'I') bigEndian = false;
  else if (bytes[0] == 'M' && bytes[1] == 'M') bigEndian = true;
  else return false;
  const std::uint64_t version = numberAt(bytes, 2, 2, bigEndian);
  if (version != 42 && version != 43) return false;
  big = version == 43;
  return true;
}

}  // namespace

void fixPNGChecksums(Bytes& bytes) {
  if (!isPNG(bytes)) return;
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const std::uint64_t length = numberAt(bytes, at, 4, true);
    if (length > bytes.size() - at - 12) return;
    const std::uint32_t crc = chunkCRC(bytes.data() + at + 4, static_cast<std::size_t>(length) + 4);
    putNumber(bytes, at + 8 + static_cast<std::size_t>(length), crc, 4, true);
    at += 12 + static_cast<std::size_t>(length);
  }
}

Mutator::Mutator(std::uint64_t seed, std::size_t maxLength) : random_(seed), maxLength_(maxLength) {}

std::uint64_t Mutator::below(std::uint64_t bound) { return bound == 0 ? 0 : random_() % bound; }

// Numbers a reader tests its fields against: the edges of the integer
// types, small counts, sizes of a side, and the input's own length.
std::uint32_t Mutator::interesting32(std::size_t size) {
  static constexpr std::uint32_t values[] = {0,          1,          2,          3,          4,          7,
                                             8,          16,         22,         255,        256,        4096,
                                             8192,       16384,      32767,      32768,      65535,      65536,
                                             0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE, 100000,     1000000};
  const std::uint64_t choice = below(std::size(values) + 3);
  if (choice < std::size(values)) return values[choice];
  const auto length = static_cast<std::uint32_t>(size);
  if (choice == std::size(values)) return length;
  if (choice == std::size(values) + 1) return length + static_cast<std::uint32_t>(below(64));
  return length - static_cast<std::uint32_t>(std::min<std::uint64_t>(below(64), length));
}

bool Mutator::mutateTIFF(Bytes& bytes) {
  bool bigEndian = false, big = false;
  if (!tiffOrder(bytes, bigEndian, big)) return false;
  // A directory of the chain (most often the first), one of its entries,
  // one of the entry's fields.
  std::uint64_t directory = big ? numberAt(bytes, 8, 8, bigEndian) : numberAt(bytes, 4, 4, bigEndian);
  const int countSize = big ? 8 : 2, entrySize = big ? 20 : 12, offsetSize = big ? 8 : 4;
  for (std::uint64_t hops = below(4) == 0 ? below(3) : 0; hops > 0; --hops) {
    if (!fits(bytes, directory, countSize)) return false;
    const std::uint64_t count = numberAt(bytes, directory, countSize, bigEndian);
    if (count > 4096 || !fits(bytes, directory, countSize + count * entrySize + offsetSize)) return false;
    const std::uint64_t next = directory + countSize + count * entrySize;
    const std::uint64_t following = numberAt(bytes, next, offsetSize, bigEndian);
    if (following == 0) break;
    directory = following;
  }
  if (!fits(bytes, directory, countSize)) return false;
  const std::uint64_t count = numberAt(bytes, directory, countSize, bigEndian);
  if (count == 0 || count > 4096 || !fits(bytes, directory, countSize + count * entrySize)) return false;
  const std::size_t entry = directory + countSize + below(count) * entrySize;
  switch (below(5)) {
    case 0:  // the type
      putNumber(bytes, entry + 2, below(4) == 0 ? below(20) : interesting32(bytes.size()), 2, bigEndian);
      break;
    case 1:  // the count
      putNumber(bytes, entry + 4, interesting32(bytes.size()), big ? 8 : 4, bigEndian);
      break;
    case 2:  // the tag itself: another tag's meaning for the value
      putNumber(bytes, entry, numberAt(bytes, entry, 2, bigEndian) + below(7) - 3, 2, bigEndian);
      break;
    default: {  // the value or the offset of the values; a short's value comes first
      const int size = below(2) ? 2 : offsetSize;
      putNumber(bytes, entry + (big ? 12 : 8), interesting32(bytes.size()), size, bigEndian);
      break;
    }
  }
  return true;
}

bool Mutator::mutateBoxes(Bytes& bytes) {
  if (bytes.size() < 16 || std::memcmp(bytes.data() + 4, "ftyp", 4) != 0) return false;
  // Every box header down the tree, for the boxes that hold boxes (and the
  // item boxes whose children follow a version and a count).
  std::vector<std::size_t> headers;
  std::vector<std::pair<std::size_t, std::size_t>> ranges{{0, bytes.size()}};
  while (!ranges.empty() && headers.size() < 4096) {
    auto [at, end] = ranges.back();
    ranges.pop_back();
    while (at + 8 <= end) {
      std::uint64_t size = numberAt(bytes, at, 4, true);
      std::size_t header = 8;
      if (size == 1 && at + 16 <= end) {
        size = numberAt(bytes, at + 8, 8, true);
        header = 16;
      } else if (size == 0) {
        size = end - at;
      }
      if (size < header || size > end - at) break;
      headers.push_back(at);
      const std::string_view type(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
      std::size_t children = 0;
      if (type == "meta") children = 4;  // a full box: version and flags
      else if (type == "iprp" || type == "ipco" || type == "dinf" || type == "moov" || type == "trak" ||
               type == "mdia" || type == "minf" || type == "stbl")
        children = 0;
      else if (type == "iinf") children = 6;  // version, flags, a 16-bit count
      else if (type == "iref") children = 4;
      else children = SIZE_MAX;
      if (children != SIZE_MAX && at + header + children < at + size)
        ranges.emplace_back(at + header + children, at + size);
      at += size;
    }
  }
  if (headers.empty()) return false;
  const std::size_t header = headers[below(headers.size())];
  // The box's size, or a field among its first 32 bytes (a version and its
  // flags, a count, an item's number, a width or height, an offset).
  if (below(3) == 0) {
    putNumber(bytes, header, interesting32(bytes.size()), 4, true);
  } else {
    const std::size_t at = header + 8 + below(32);
    const int size = below(3) == 0 ? 2 : (below(2) ? 4 : 1);
    putNumber(bytes, at, interesting32(bytes.size()), size, true);
  }
  return true;
}

bool Mutator::mutateJPEG(Bytes& bytes) {
  if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return false;
  // The marker segments up to the first scan's data.
  std::vector<std::size_t> segments;
  for (std::size_t at = 2; at + 4 <= bytes.size() && segments.size() < 1024;) {
    if (bytes[at] != 0xFF) break;
    const std::uint8_t marker = bytes[at + 1];
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01 || marker == 0xFF) {
      at += marker == 0xFF ? 1 : 2;
      continue;
    }
    segments.push_back(at);
    if (marker == 0xDA || marker == 0xD9) break;
    at += 2 + static_cast<std::size_t>(numberAt(bytes, at + 2, 2, true));
  }
  if (segments.empty()) return false;
  const std::size_t segment = segments[below(segments.size())];
  switch (below(4)) {
    case 0:  // the length
      putNumber(bytes, segment + 2, below(2) ? interesting32(bytes.size()) : numberAt(bytes, segment + 2, 2, true) + below(9) - 4,
                2, true);
      break;
    case 1:  // the marker: another kind of frame or table
      bytes[segment + 1] = static_cast<std::uint8_t>(0xC0 + below(64));
      break;
    default: {  // a field: a precision, a side, a count of components, a table's number
      const std::size_t at = segment + 4 + below(16);
      putNumber(bytes, at, interesting32(bytes.size()), below(2) ? 1 : 2, true);
      break;
    }
  }
  return true;
}

bool Mutator::mutatePNG(Bytes& bytes) {
  if (!isPNG(bytes)) return false;
  std::vector<std::size_t> chunks;
  for (std::size_t at = 8; at + 12 <= bytes.size() && chunks.size() < 4096;) {
    chunks.push_back(at);
    const std::uint64_t length = numberAt(bytes, at, 4, true);
    if (length > bytes.size() - at - 12) break;
    at += 12 + static_cast<std::size_t>(length);
  }
  if (chunks.empty()) return false;
  const std::size_t chunk = chunks[below(chunks.size())];
  if (below(3) == 0) {
    putNumber(bytes, chunk, interesting32(bytes.size()), 4, true);
  } else {
    // IHDR's sides, bit depth, colour type and interlacing lie here too.
    const std::size_t at = chunk + 8 + below(16);
    putNumber(bytes, at, interesting32(bytes.size()), below(2) ? 1 : 4, true);
  }
  return true;
}

void Mutator::mutateOnce(Bytes& bytes, const std::vector<Bytes>& seeds) {
  const std::size_t size = bytes.size();
  switch (below(14)) {
    case 0:
      if (size) bytes[below(size)] ^= static_cast<std::uint8_t>(1u << below(8));
      break;
    case 1:
      if (size) bytes[below(size)] = static_cast<std::uint8_t>(random_());
      break;
    case 2: {
      static constexpr std::uint8_t values[] = {0, 1, 0x7F, 0x80, 0xFF, 0x10, 0x20, 0x40};
      if (size) bytes[below(size)] = values[below(std::size(values))];
      break;
    }
    case 3:
    case 4:
      if (size >= 4) putNumber(bytes, below(size - 3), interesting32(size), below(2) ? 2 : 4, below(2) == 0);
      break;
    case 5:  // a range cut out
      if (size > 1) {
        const std::size_t at = below(size), count = 1 + below(std::min<std::size_t>(size - at, 256));
        bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
      }
      break;
    case 6:  // bytes inserted: a copy of a range, or one value repeated
      if (size) {
        const std::size_t from = below(size), count = 1 + below(std::min<std::size_t>(size - from, 256));
        Bytes piece = below(2) ? Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                       bytes.begin() + static_cast<std::ptrdiff_t>(from + count))
                               : Bytes(count, static_cast<std::uint8_t>(random_()));
        const std::size_t at = below(size + 1);
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), piece.begin(), piece.end());
      }
      break;
    case 7:  // a range copied over another
      if (size > 2) {
        const std::size_t from = below(size), to = below(size);
        const std::size_t count = 1 + below(std::min<std::size_t>({size - from, size - to, 512}));
        std::memmove(bytes.data() + to, bytes.data() + from, count);
      }
      break;
    case 8:  // cut short, as a copy that stopped
      if (size > 1) bytes.resize(below(2) ? below(size) : size - 1 - below(std::min<std::size_t>(size - 1, 64)));
      break;
    case 9:  // spliced with another seed
      if (!seeds.empty()) {
        const Bytes& other = seeds[below(seeds.size())];
        if (!other.empty()) {
          const std::size_t keep = below(size + 1), from = below(other.size());
          bytes.resize(keep);
          bytes.insert(bytes.end(), other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
        }
      }
      break;
    default:
      if (mutateTIFF(bytes) || mutateBoxes(bytes) || mutateJPEG(bytes) || mutatePNG(bytes)) break;
      if (size) bytes[below(size)] ^= static_cast<std::uint8_t>(1u << below(8));
      break;
  }
  if (bytes.size() > maxLength_) bytes.resize(maxLength_);
}

void Mutator::next(const std::vector<Bytes>& seeds, Bytes& out) {
  // Mostly a fresh seed; at times the last input again, so that mutations
  // pile up on what already changed.
  if (last_.empty() || below(4) != 0) {
    lastSeed_ = below(seeds.size());
    out = seeds[lastSeed_];
  } else {
    out = last_;
  }
  for (std::uint64_t count = 1 + below(below(2) ? 2 : 6); count > 0; --count) mutateOnce(out, seeds);
  if (isPNG(out) && below(4) != 0) fixPNGChecksums(out);
  last_ = out;
}

}  // namespace pelora::fuzz

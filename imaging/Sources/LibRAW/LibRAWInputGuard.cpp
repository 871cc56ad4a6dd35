#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "LibRAW/LibRAW.h"
#include "UserFiles/UserFiles.h"

namespace pelora {

namespace {

// The file's bytes read on demand, in its byte order; a read past the end
// gives nothing.
class FileBytes {
 public:
  explicit FileBytes(int descriptor) : descriptor_(descriptor) {}
  bool read(std::uint64_t at, void* into, std::size_t count) const {
    return ::pread(descriptor_, into, count, static_cast<off_t>(at)) == static_cast<ssize_t>(count);
  }
  std::optional<std::uint64_t> number(std::uint64_t at, int size) const {
    unsigned char bytes[8] = {};
    if (!read(at, bytes, static_cast<std::size_t>(size))) return std::nullopt;
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i) value = value << 8 | bytes[bigEndian ? i : size - 1 - i];
    return value;
  }
  bool bigEndian = false;

 private:
  int descriptor_;
};

// Tags whose values lead to more directories: SubIFDs and the EXIF one.
constexpr std::uint16_t kSubIFDs = 330, kExifIFD = 34665;
constexpr std::uint16_t kCFARepeatPatternDim = 33421, kCFAPattern = 33422, kKodakCFAPattern = 64777;

// Whether a directory holds a colour filter pattern of 36 cells that this
// release of LibRaw takes for an X-Trans table read out of bounds: one not
// laid out 6 × 6, or Kodak's own tag of that many. LibRaw 0.20 faults on
// either while it opens the file.
bool faultingPattern(const FileBytes& file, std::uint64_t directory, std::uint32_t entries,
                     std::vector<std::uint64_t>& more) {
  bool sixBySix = false;
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::uint64_t entry = directory + 2 + 12 * std::uint64_t{i};
    const auto tag = file.number(entry, 2), type = file.number(entry + 2, 2), count = file.number(entry + 4, 4);
    if (!tag || !type || !count) return false;
    // Two numbers of 16 bits (SHORT), as every camera writes them; LibRaw
    // reads them elsewhere for other types, so only these can be trusted to
    // be what it takes for 6 × 6.
    if (*tag == kCFARepeatPatternDim)
      sixBySix = *type == 3 && *count == 2 && file.number(entry + 8, 2) == 6u && file.number(entry + 10, 2) == 6u;
    if ((*tag == kCFAPattern && *count == 36 && !sixBySix) || (*tag == kKodakCFAPattern && *count == 36)) return true;
    if ((*tag == kSubIFDs || *tag == kExifIFD) && (*type == 4 || *type == 13) && *count >= 1 && *count <= 16) {
      if (*count == 1) {
        if (const auto offset = file.number(entry + 8, 4)) more.push_back(*offset);
      } else if (const auto values = file.number(entry + 8, 4)) {
        for (std::uint32_t k = 0; k < *count; ++k)
          if (const auto offset = file.number(*values + 4 * std::uint64_t{k}, 4)) more.push_back(*offset);
      }
    }
  }
  return false;
}

// LibRaw also parses directories it finds by ways of its own (a maker's
// notes, offsets a vendor's tags give, the directory chain past the file's
// end read back from elsewhere), in either byte order. Whether bytes of the
// file hold an entry of either pattern tag with 36 cells that is not right
// after a repeat of two SHORTs of 6, as every directory that holds a sound
// one has it: looked for at every offset, in both byte orders.
bool faultingPatternEntry(const std::vector<unsigned char>& bytes) {
  for (const bool big : {false, true}) {
    const auto n16 = [&](std::size_t at) {
      return big ? (unsigned{bytes[at]} << 8 | bytes[at + 1]) : (unsigned{bytes[at + 1]} << 8 | bytes[at]);
    };
    const auto n32 = [&](std::size_t at) {
      return big ? (n16(at) << 16 | n16(at + 2)) : (n16(at + 2) << 16 | n16(at));
    };
    for (std::size_t at = 0; at + 12 <= bytes.size(); ++at) {
      const unsigned tag = n16(at);
      if ((tag != kCFAPattern && tag != kKodakCFAPattern) || n32(at + 4) != 36) continue;
      if (tag == kKodakCFAPattern) return true;
      const bool afterSixBySix = at >= 12 && n16(at - 12) == kCFARepeatPatternDim && n16(at - 10) == 3 &&
                                 n32(at - 8) == 2 && n16(at - 4) == 6 && n16(at - 2) == 6;
      if (!afterSixBySix) return true;
    }
  }
  return false;
}

// The boxes of a CR3 file that LibRaw's parser walks into, reading the
// boxes inside one after another by their sizes: the bytes before the
// first box inside (a sample description's fields, a count), or -1 for a
// box it does not walk into. Canon's uuid box is walked into past its
// 16-byte identifier.
int cr3ChildrenOffset(std::string_view type) {
  for (std::string_view container : {"moov", "moof", "traf", "trak", "mdia", "minf", "stbl", "dinf", "mvex", "edts"})
    if (type == container) return 0;
  if (type == "stsd") return 8;   // version, flags and the count of entries
  if (type == "CCTP") return 12;  // version, flags, and two numbers
  if (type == "CRAW") return 82;  // the fields of a visual sample entry
  return -1;
}
constexpr unsigned char kCanonUUID[16] = {0x85, 0xc0, 0xb6, 0x87, 0x82, 0x0f, 0x11, 0xe0,
                                          0x81, 0x11, 0xf4, 0xce, 0x46, 0x2b, 0x6a, 0x48};

// Whether a box from `at` to `end` (of the file, or of the box that holds
// them) is one LibRaw 0.20's CR3 parser never gets past and reads on for
// ever: a size of 0, one smaller than its own header, one larger than the
// box that holds it, or a box it walks into that is smaller than the fields
// before its first box. A box of the top level may reach past the end of
// the file (a copy cut short, which LibRaw says so of).
bool damagedBoxes(const FileBytes& file, std::uint64_t at, std::uint64_t end, int depth) {
  const bool top = depth == 0;
  while (at < end && depth < 8) {
    if (end - at < 8) return !top;
    const auto size32 = file.number(at, 4);
    char type[4];
    if (!size32 || !file.read(at + 4, type, 4)) return false;  // the file ends here
    std::uint64_t size = *size32, header = 8;
    if (size == 1) {
      const auto large = file.number(at + 8, 8);
      if (!large) return false;
      size = *large;
      header = 16;
    }
    if (size < header || (!top && size > end - at)) return true;
    const std::string_view name(type, 4);
    std::uint64_t children = 0;
    bool walked = false;
    if (const int offset = cr3ChildrenOffset(name); offset >= 0) {
      children = header + static_cast<std::uint64_t>(offset);
      walked = true;
    } else if (name == "uuid") {
      unsigned char uuid[16];
      walked = file.read(at + header, uuid, 16) && std::memcmp(uuid, kCanonUUID, 16) == 0;
      children = header + 16;
    }
    if (walked) {
      if (children > size) return true;
      if (damagedBoxes(file, at + children, at + std::min(size, end - at), depth + 1)) return true;
    }
    if (size > end - at) return false;  // past the end of the file
    at += size;
  }
  return false;
}

}  // namespace

bool libRAWFaultsOpening(const std::filesystem::path& file) {
  try {
    // Opened without waiting on what stands at the path: a FIFO in a RAW
    // file's place never holds the thread.
    return libRAWFaultsOpening(UserFile::openPhoto(file.string()).descriptor());
  } catch (const std::exception&) {
    return false;  // LibRaw's opening says why
  }
}

bool libRAWFaultsOpening(int descriptor) {
  FileBytes bytes(descriptor);
  // A CR3 file: ISO base media boxes of Canon's brand.
  char brand[8] = {};
  struct stat status {};
  if (bytes.read(4, brand, 8) && std::memcmp(brand, "ftypcrx ", 8) == 0 && ::fstat(descriptor, &status) == 0) {
    bytes.bigEndian = true;
    return damagedBoxes(bytes, 0, static_cast<std::uint64_t>(status.st_size), 0);
  }
  char order[2] = {};
  if (!bytes.read(0, order, 2) || order[0] != order[1] || (order[0] != 'I' && order[0] != 'M')) return false;
  bytes.bigEndian = order[0] == 'M';
  const auto first = bytes.number(4, 4);
  if (!first) return false;
  // The directories of the file's chain and those they lead to, each once,
  // a few hundred at most.
  std::vector<std::uint64_t> pending{*first}, seen;
  while (!pending.empty() && seen.size() < 256) {
    const std::uint64_t directory = pending.back();
    pending.pop_back();
    if (directory < 8 || std::find(seen.begin(), seen.end(), directory) != seen.end()) continue;
    seen.push_back(directory);
    const auto entries = bytes.number(directory, 2);
    if (!entries || *entries == 0 || *entries > 1000) continue;
    if (faultingPattern(bytes, directory, *entries, pending)) return true;
    if (const auto next = bytes.number(directory + 2 + 12 * std::uint64_t{*entries}, 4); next && *next != 0)
      pending.push_back(*next);
  }
  // Every directory LibRaw might read lies among a RAW file's first bytes,
  // in front of the image data; the first MiB are looked through.
  std::vector<unsigned char> head(1 << 20);
  const ssize_t read = ::pread(descriptor, head.data(), head.size(), 0);
  if (read <= 0) return false;
  head.resize(static_cast<std::size_t>(read));
  return faultingPatternEntry(head);
}

}  // namespace pelora

#include "TIFFDirectories/TIFFDirectories.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <optional>
#include <set>
#include <utility>

#include "UserFiles/UserFiles.h"

namespace pelora {

namespace {

constexpr std::uint16_t kSubIFDs = 0x014A, kExifIFD = 0x8769, kGPSIFD = 0x8825, kInteroperabilityIFD = 0xA005,
                        kGlobalParametersIFD = 0x0190, kExtraCameraProfiles = 0xC6F5;

// The tags ExifTool reads as directories of the same tags as the image and
// EXIF directories, wherever one of those holds them (the GPS directory's
// tags are its own). Where this walk does not follow one, ExifTool decides.
bool isDirectoryLink(std::uint16_t tag) {
  return tag == kSubIFDs || tag == kExifIFD || tag == kGPSIFD || tag == kInteroperabilityIFD ||
         tag == kGlobalParametersIFD || tag == kExtraCameraProfiles;
}
constexpr std::size_t kMostDirectories = 64, kMostEntries = 4096;
// ExifTool reads at most this many SubIFDs of one entry, and one GPS or
// interoperability directory; an EXIF link of several offsets it reads as
// no directory at all.
constexpr std::uint32_t kMostSubIFDs = 10;
// ExifTool drops a value that lies in the 8-byte header or overlaps its own
// directory's entries (a "suspicious offset"), and reads no directory at all
// when the first one starts inside the header.
constexpr std::uint64_t kHeaderSize = 8;

// The plain tags of image and EXIF directories: image structure, colour,
// the DNG tags up to DefaultBlackRender (but its private data and the
// original raw file; the vendors' tags after them ExifTool may read as
// directories of their own), dates, exposure and the camera's names. Sorted.
constexpr auto kPlainTags = [] {
  std::array<std::uint16_t, 1024> tags{};
  std::size_t n = 0;
  const auto add = [&](std::uint16_t first, std::uint16_t last) {
    for (std::uint32_t t = first; t <= last; ++t) tags[n++] = static_cast<std::uint16_t>(t);
  };
  add(0x00FE, 0x00FF), add(0x0100, 0x0103), add(0x0106, 0x010A), add(0x010D, 0x0112), add(0x0115, 0x011F);
  add(0x0122, 0x0125), add(0x0128, 0x0129), add(0x012D, 0x012D), add(0x0131, 0x0132), add(0x013B, 0x0145);
  add(0x014A, 0x014A), add(0x014C, 0x014C), add(0x0152, 0x0153), add(0x0211, 0x0214);
  add(0x828D, 0x828E), add(0x8298, 0x8298), add(0x829A, 0x829A), add(0x8769, 0x8769), add(0x8773, 0x8773);
  add(0x8822, 0x8822), add(0x8824, 0x8825), add(0x8827, 0x8827), add(0x8830, 0x8835);
  add(0x9000, 0x9000), add(0x9003, 0x9004), add(0x9010, 0x9012), add(0x9101, 0x9102), add(0x9201, 0x9201);
  add(0x9203, 0x9204), add(0x9207, 0x9209), add(0x9216, 0x9217), add(0x9290, 0x9292);
  add(0xA000, 0xA003), add(0xA005, 0xA005), add(0xA20E, 0xA210), add(0xA215, 0xA215), add(0xA217, 0xA217);
  add(0xA300, 0xA302), add(0xA401, 0xA404), add(0xA406, 0xA40B), add(0xA420, 0xA420), add(0xA430, 0xA431);
  add(0xC612, 0xC633), add(0xC635, 0xC68B), add(0xC68D, 0xC7B5);
  return std::pair{tags, n};
}();

bool isPlain(const TIFFDirectories::Entry& entry) {
  switch (entry.directory) {
    case TIFFDirectories::Kind::gps:
      return entry.tag <= 0x001F;
    case TIFFDirectories::Kind::interoperability:
      return entry.tag == 0x0001 || entry.tag == 0x0002 || (entry.tag >= 0x1000 && entry.tag <= 0x1002);
    default: {
      const auto& [tags, n] = kPlainTags;
      return std::binary_search(tags.begin(), tags.begin() + static_cast<std::ptrdiff_t>(n), entry.tag);
    }
  }
}

std::uint64_t typeSize(std::uint16_t type) {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
  }
}

// The file opened as a photo's file is: what cannot be read as one (a
// FIFO, a folder) reads as empty, without waiting on it.
class File {
 public:
  explicit File(const std::filesystem::path& path) {
    try {
      file_.emplace(UserFile::openPhoto(path.string()));
    } catch (const std::exception&) {
    }
  }

  std::uint64_t size() const { return file_ ? file_->size() : 0; }
  bool read(std::uint64_t at, void* into, std::uint64_t count) const {
    return file_ && at <= size() && count <= size() - at && file_->readAt(at, into, static_cast<std::size_t>(count));
  }

 private:
  std::optional<UserFile> file_;
};

class Memory {
 public:
  explicit Memory(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  std::uint64_t size() const { return bytes_.size(); }
  bool read(std::uint64_t at, void* into, std::uint64_t count) const {
    if (at > size() || count > size() - at) return false;
    if (count > 0) std::memcpy(into, bytes_.data() + at, count);
    return true;
  }

 private:
  const std::vector<std::uint8_t>& bytes_;
};

struct Order {
  bool little;
  std::uint16_t u16(const unsigned char* p) const {
    return little ? static_cast<std::uint16_t>(p[0] | p[1] << 8) : static_cast<std::uint16_t>(p[0] << 8 | p[1]);
  }
  std::uint32_t u32(const unsigned char* p) const {
    return little ? std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24
                  : std::uint32_t{p[3]} | std::uint32_t{p[2]} << 8 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[0]} << 24;
  }
};

}  // namespace

std::optional<TIFFDirectories> TIFFDirectories::read(const std::filesystem::path& path) {
  auto result = walk(File(path));
  if (result) result->file_ = path;
  return result;
}

std::optional<TIFFDirectories> TIFFDirectories::parse(std::vector<std::uint8_t> stream) {
  auto memory = std::make_shared<const std::vector<std::uint8_t>>(std::move(stream));
  auto result = walk(Memory(*memory));
  if (result) result->memory_ = std::move(memory);
  return result;
}

template <class Source>
std::optional<TIFFDirectories> TIFFDirectories::walk(const Source& file) {
  unsigned char header[8];
  if (!file.read(0, header, sizeof header)) return std::nullopt;
  if (!((header[0] == 'I' && header[1] == 'I') || (header[0] == 'M' && header[1] == 'M'))) return std::nullopt;
  const Order order{header[0] == 'I'};
  if (order.u16(header + 2) != 42 || order.u32(header + 4) < kHeaderSize) return std::nullopt;

  struct Pending {
    std::uint64_t at;
    Kind kind;
    bool chain;  // the next directory it links to is walked
  };
  TIFFDirectories result;
  std::deque<Pending> pending{{order.u32(header + 4), Kind::image, true}};
  std::set<std::uint64_t> seen;
  std::vector<unsigned char> entries;
  while (!pending.empty()) {
    const Pending directory = pending.front();
    pending.pop_front();
    // Every directory still to walk counts, so that links that fan out (a
    // directory of thousands of SubIFD entries) are refused before they are
    // gathered.
    if (!seen.insert(directory.at).second || seen.size() + pending.size() > kMostDirectories) return std::nullopt;
    unsigned char countBytes[2];
    if (!file.read(directory.at, countBytes, 2)) return std::nullopt;
    const std::uint16_t count = order.u16(countBytes);
    if (count == 0 || count > kMostEntries) return std::nullopt;
    entries.resize(std::size_t{count} * 12 + 4);
    if (!file.read(directory.at + 2, entries.data(), entries.size())) return std::nullopt;
    for (std::size_t i = 0; i < count; ++i) {
      const unsigned char* e = entries.data() + i * 12;
      Entry entry{.tag = order.u16(e), .type = order.u16(e + 2), .count = order.u32(e + 4), .directory = directory.kind};
      const std::uint64_t size = typeSize(entry.type);
      if (size == 0) return std::nullopt;
      entry.valueBytes = size * entry.count;
      entry.valueAt = entry.valueBytes <= 4 ? directory.at + 2 + i * 12 + 8 : order.u32(e + 8);
      if (entry.valueAt > file.size() || entry.valueBytes > file.size() - entry.valueAt) return std::nullopt;
      const std::uint64_t entriesEnd = directory.at + 2 + std::uint64_t{count} * 12;
      if (entry.valueBytes > 4 && (entry.valueAt < kHeaderSize ||
                                   (entry.valueAt < entriesEnd && entry.valueAt + entry.valueBytes > directory.at)))
        return std::nullopt;
      const bool link = entry.type == 4 || entry.type == 13;
      const auto follow = [&](Kind kind, std::uint32_t most) -> bool {
        if (!link || entry.count == 0 || entry.count > most) return false;
        std::vector<unsigned char> offsets(entry.valueBytes);
        if (!file.read(entry.valueAt, offsets.data(), offsets.size())) return false;
        for (std::uint32_t k = 0; k < entry.count; ++k) pending.push_back({order.u32(offsets.data() + 4 * k), kind, false});
        return true;
      };
      if (directory.kind != Kind::gps && isDirectoryLink(entry.tag)) {
        const bool walked =
            (directory.kind == Kind::image && entry.tag == kSubIFDs && follow(Kind::image, kMostSubIFDs)) ||
            (directory.kind != Kind::interoperability && entry.tag == kExifIFD && follow(Kind::exif, 1)) ||
            (directory.kind != Kind::interoperability && entry.tag == kGPSIFD && follow(Kind::gps, 1)) ||
            (directory.kind == Kind::exif && entry.tag == kInteroperabilityIFD && follow(Kind::interoperability, 1));
        if (!walked || seen.size() + pending.size() > kMostDirectories) return std::nullopt;
      }
      result.entries_.push_back(entry);
    }
    const std::uint32_t next = order.u32(entries.data() + std::size_t{count} * 12);
    if (next != 0) {
      if (!directory.chain) return std::nullopt;
      pending.push_back({next, Kind::image, true});
    }
  }
  return result;
}

std::vector<TIFFDirectories::Entry> TIFFDirectories::entries(std::uint16_t tag) const {
  std::vector<Entry> found;
  for (const auto& entry : entries_)
    if (entry.tag == tag) found.push_back(entry);
  return found;
}

bool TIFFDirectories::plain() const {
  return std::all_of(entries_.begin(), entries_.end(), isPlain);
}

std::optional<std::vector<std::uint8_t>> TIFFDirectories::bytes(const Entry& entry) const {
  std::vector<std::uint8_t> out(entry.valueBytes);
  if (memory_) {
    if (!Memory(*memory_).read(entry.valueAt, out.data(), out.size())) return std::nullopt;
    return out;
  }
  const File file(file_);
  if (!file.read(entry.valueAt, out.data(), out.size())) return std::nullopt;
  return out;
}

}  // namespace pelora

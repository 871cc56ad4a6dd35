#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "LibRAW/LibRAW.h"

namespace pelora {

namespace {

// The file's bytes read on demand, in its byte order; a read past the end
// gives nothing.
class TIFFBytes {
 public:
  explicit TIFFBytes(int descriptor) : descriptor_(descriptor) {}
  bool read(std::uint64_t at, void* into, std::size_t count) const {
    return ::pread(descriptor_, into, count, static_cast<off_t>(at)) == static_cast<ssize_t>(count);
  }
  std::optional<std::uint32_t> number(std::uint64_t at, int size) const {
    unsigned char bytes[4] = {};
    if (!read(at, bytes, static_cast<std::size_t>(size))) return std::nullopt;
    std::uint32_t value = 0;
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
bool faultingPattern(const TIFFBytes& file, std::uint64_t directory, std::uint32_t entries,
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

}  // namespace

bool libRAWFaultsOpening(const std::filesystem::path& file) {
  const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;  // LibRaw's opening says why
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{descriptor};
  TIFFBytes bytes(descriptor);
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
  return false;
}

}  // namespace pelora

// An uncompressed NEF of Nikon's 14-bit cameras: a little-endian TIFF whose
// IFD 0, first in the file as the cameras write it, holds the colour filter
// mosaic, its samples packed little-endian, four in seven bytes, in one
// strip after the directory and its tag data.
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ImageFileFixtures/ImageFileFixtures.h"

namespace pelora::testing {

namespace {

using Bytes = std::vector<std::uint8_t>;

void putLittle(Bytes& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

void writeUncompressedNEF(const std::filesystem::path& path, int width, int height) {
  if (width < 4 || height < 2 || width % 4 != 0) throw std::runtime_error("an uncompressed NEF of a size it cannot be");
  const std::string make("NIKON CORPORATION\0", 18), model("NIKON Z 6\0", 10);
  struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count, value;  // the value itself where it fits, else its offset
  };
  constexpr std::uint32_t kEntries = 14;
  const std::uint32_t directoryEnd = 8 + 2 + 12 * kEntries + 4;
  const std::uint32_t makeAt = directoryEnd, modelAt = makeAt + static_cast<std::uint32_t>(make.size());
  const std::uint32_t dataAt = modelAt + static_cast<std::uint32_t>(model.size());
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height) * 14 / 8;
  const Entry entries[kEntries] = {
      {254, 4, 1, 0},                                   // a full-resolution image
      {256, 4, 1, static_cast<std::uint32_t>(width)},   // ImageWidth
      {257, 4, 1, static_cast<std::uint32_t>(height)},  // ImageLength
      {258, 3, 1, 14},                                  // BitsPerSample
      {259, 3, 1, 1},                                   // uncompressed
      {262, 3, 1, 32803},                               // a colour filter array
      {271, 2, static_cast<std::uint32_t>(make.size()), makeAt},
      {272, 2, static_cast<std::uint32_t>(model.size()), modelAt},
      {273, 4, 1, dataAt},                              // StripOffsets
      {277, 3, 1, 1},                                   // SamplesPerPixel
      {278, 4, 1, static_cast<std::uint32_t>(height)},  // RowsPerStrip
      {279, 4, 1, dataBytes},                           // StripByteCounts
      {33421, 3, 2, 2 | 2u << 16},                      // CFARepeatPatternDim 2 × 2
      {33422, 1, 4, 0 | 1u << 8 | 1u << 16 | 2u << 24}, // CFAPattern RGGB
  };
  Bytes out = {'I', 'I', 42, 0};
  putLittle(out, 8, 4);
  putLittle(out, kEntries, 2);
  for (const Entry& entry : entries) {
    putLittle(out, entry.tag, 2);
    putLittle(out, entry.type, 2);
    putLittle(out, entry.count, 4);
    putLittle(out, entry.value, entry.type == 3 && entry.count == 1 ? 2 : 4);
    if (entry.type == 3 && entry.count == 1) putLittle(out, 0, 2);
  }
  putLittle(out, 0, 4);  // no next directory
  out.insert(out.end(), make.begin(), make.end());
  out.insert(out.end(), model.begin(), model.end());
  // A smooth mosaic of mid-grey levels, 14 bits each.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; x += 4) {
      std::uint64_t group = 0;
      for (int i = 0; i < 4; ++i)
        group |= static_cast<std::uint64_t>(2000 + ((x + i) * 7 + y * 5) % 4000) << (14 * i);
      putLittle(out, group, 7);
    }
  if (out.size() != std::size_t{dataAt} + dataBytes) throw std::logic_error("the NEF fixture's layout is off");
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace pelora::testing

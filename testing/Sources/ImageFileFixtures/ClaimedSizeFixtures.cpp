/*
 * Writes small image files whose headers claim a size of the caller's choosing, and an animated
 * PNG of two frames. JPEG and PNG start as real 8 x 8 fixtures that are read back and patched in
 * memory; the TIFF kinds are laid out byte by byte. `rewriteTIFFTag` patches a TIFF that already
 * exists, in either byte order.
 */
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "ImageFileFixtures/ImageFileFixtures.h"


namespace pelora::testing {

namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty result, which `rewriteTIFFTag` turns into its error.
Bytes readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), {});
}

void writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("Cannot write fixture " + path.string());
}

// Writes in place, so `bytes` must already reach `at + size`. The highest byte goes first: 300 in
// 2 bytes is 1, then 44.
void putBigEndian(Bytes& bytes, std::size_t at, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * (size - 1 - i)));
}

std::uint32_t pngChunkCRC(const std::uint8_t* data, std::size_t size) {
  return static_cast<std::uint32_t>(::crc32(0L, data, static_cast<uInt>(size)));
}

// A little-endian TIFF of one strip of eight bytes, its entries sorted by
// tag as TIFF asks.
Bytes smallTIFF(std::uint32_t width, std::uint32_t height, ClaimedSizeFormat format) {
  // `value` is the number itself or, when the values need more than four bytes, their offset in
  // the file.
  struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count, value;
  };
  constexpr std::uint16_t kShort = 3, kLong = 4, kByte = 1;
  const bool dng = format == ClaimedSizeFormat::dng;
  const bool floats = format == ClaimedSizeFormat::tiffFloatRGBA;
  const std::uint16_t samples = floats ? 4 : 1;
  const std::uint16_t bits = floats ? 32 : dng ? 16 : 8;
  // Values of more than four bytes follow the directory.
  std::vector<Entry> entries{{254, kLong, 1, 0}, {256, kLong, 1, width}, {257, kLong, 1, height}};
  entries.push_back({258, kShort, samples, 0});  // offset filled below when samples > 2
  entries.push_back({259, kShort, 1, 1});
  entries.push_back({262, kShort, 1, dng ? 32803u : floats ? 2u : 1u});
  entries.push_back({273, kLong, 1, 0});  // strip offset, filled below
  entries.push_back({277, kShort, 1, samples});
  entries.push_back({278, kLong, 1, height});
  // Stays 8 bytes however large the claimed width and height are.
  entries.push_back({279, kLong, 1, 8});
  entries.push_back({284, kShort, 1, 1});
  if (floats) entries.push_back({338, kShort, 1, 2});  // extra sample: unassociated alpha
  if (floats) entries.push_back({339, kShort, samples, 0});
  if (dng) {
    // Two shorts packed into one value, the first in the low half; the write loop takes them apart
    // again.
    entries.push_back({33421, kShort, 2, 2 | (2u << 16)});  // CFARepeatPatternDim 2 × 2
    // Written lowest byte first, so 0x02010100 lands as 0, 1, 1, 2.
    entries.push_back({33422, kByte, 4, 0x02010100});      // CFAPattern R G G B
    entries.push_back({50706, kByte, 4, 0x00000401});      // DNGVersion 1.4.0.0
  }
  const std::uint32_t directory = 8;
  // The entry count takes 2 bytes, each entry 12, and the next directory's offset 4, left at 0 for
  // none: a plain TIFF's 11 entries end at 8 + 2 + 132 + 4 = 146.
  const std::uint32_t afterDirectory = directory + 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
  Bytes bytes(afterDirectory, 0);
  bytes[0] = 'I';
  bytes[1] = 'I';
  bytes[2] = 42;
  bytes[4] = directory;
  auto put16 = [&](std::size_t at, std::uint32_t v) {
    bytes[at] = static_cast<std::uint8_t>(v);
    bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  // Arrays of four shorts (bits, sample formats) live after the directory.
  std::uint32_t extra = afterDirectory;
  // `extra` moves on with the end of `bytes`, so the offset returned is where the array was just
  // put. In the float file, whose 13 entries end at 170, the bits go to 170, the sample formats to
  // 178 and the strip to 186.
  auto shortArray = [&](std::uint16_t value) {
    const std::uint32_t at = extra;
    bytes.resize(bytes.size() + 8, 0);
    for (int i = 0; i < 4; ++i) put16(at + 2 * i, value);
    extra += 8;
    return at;
  };
  // Has to run before the strip's offset is taken, as each array pushes the strip back by 8 bytes.
  for (auto& e : entries) {
    if ((e.tag == 258 || e.tag == 339) && e.count > 2) e.value = shortArray(e.tag == 258 ? bits : 3);
    else if (e.tag == 258) e.value = bits;
    else if (e.tag == 339) e.value = 3;
  }
  const std::uint32_t strip = extra;
  bytes.resize(bytes.size() + 8, 0x40);
  put16(directory, static_cast<std::uint32_t>(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto& e = entries[i];
    if (e.tag == 273) e.value = strip;
    const std::size_t at = directory + 2 + 12 * i;
    put16(at, e.tag);
    put16(at + 2, e.type);
    put32(at + 4, e.count);
    // A single short fills the first two bytes of the field and the rest stay 0. Four shorts fall
    // to the last branch, where `value` is an offset.
    if (e.type == kShort && e.count == 1) {
      put16(at + 8, e.value);
    } else if (e.type == kShort && e.count == 2) {
      put16(at + 8, e.value & 0xFFFF);
      put16(at + 10, e.value >> 16);
    } else {
      put32(at + 8, e.value);
    }
  }
  // Padding to the size of a small real file.
  bytes.resize(10 * 1024, 0);
  return bytes;
}

}  // namespace

void writeImageClaimingSize(const std::filesystem::path& path, ClaimedSizeFormat format, std::uint32_t width,
                            std::uint32_t height) {
  switch (format) {
    case ClaimedSizeFormat::jpeg: {
      if (width > 0xFFFF || height > 0xFFFF) throw std::runtime_error("A JPEG size has 16 bits a side");
      writeJPEG(path, JPEGFixture{.width = 8, .height = 8});
      Bytes bytes = readBytes(path);
      // The frame header: FF C0..C2, length, precision, height, width.
      for (std::size_t i = 2; i + 9 < bytes.size(); ++i) {
        // Marker (2), length (2) and precision (1) come before the height, hence i + 5, and the
        // width is at i + 7. The loop's bound keeps both inside the file.
        if (bytes[i] == 0xFF && bytes[i + 1] >= 0xC0 && bytes[i + 1] <= 0xC2) {
          putBigEndian(bytes, i + 5, height, 2);
          putBigEndian(bytes, i + 7, width, 2);
          return writeBytes(path, bytes);
        }
      }
      throw std::runtime_error("The JPEG fixture has no frame header");
    }
    case ClaimedSizeFormat::png: {
      PNGFixture fixture{.width = 8, .height = 8, .gray = false};
      fixture.samples.assign(8 * 8 * 3, 0.5);
      writePNG(path, fixture);
      Bytes bytes = readBytes(path);
      // IHDR is the first chunk: length at 8, type at 12, width at 16, height
      // at 20, its CRC (type and data) at 29.
      putBigEndian(bytes, 16, width, 4);
      putBigEndian(bytes, 20, height, 4);
      // Comes last, because the checksum covers the sizes just written: 4 bytes of type and 13 of
      // data make 17. With the old one a reader could refuse the header before using the size.
      putBigEndian(bytes, 29, pngChunkCRC(bytes.data() + 12, 17), 4);
      return writeBytes(path, bytes);
    }
    case ClaimedSizeFormat::tiff:
    case ClaimedSizeFormat::tiffFloatRGBA:
    case ClaimedSizeFormat::dng: return writeBytes(path, smallTIFF(width, height, format));
  }
}

// Changes the first entry of `tag` in the first directory. When a check throws, the file is
// untouched, since it is written only after all of them.
void rewriteTIFFTag(const std::filesystem::path& path, std::uint16_t tag, std::uint32_t value) {
  Bytes bytes = readBytes(path);
  if (bytes.size() < 8) throw std::runtime_error("Not a TIFF file: " + path.string());
  const bool big = bytes[0] == 'M';
  auto read = [&](std::size_t at, int size) {
    std::uint32_t v = 0;
    // Byte i counts from the lowest; a big-endian file keeps it at the other end. `at` throws for
    // an offset outside the file.
    for (int i = 0; i < size; ++i) v |= std::uint32_t{bytes.at(at + (big ? size - 1 - i : i))} << (8 * i);
    return v;
  };
  auto write = [&](std::size_t at, std::uint32_t v, int size) {
    for (int i = 0; i < size; ++i) bytes.at(at + (big ? size - 1 - i : i)) = static_cast<std::uint8_t>(v >> (8 * i));
  };
  const std::uint32_t directory = read(4, 4);
  const std::uint32_t count = read(directory, 2);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t at = directory + 2 + 12 * i;
    if (read(at, 2) != tag) continue;
    const std::uint32_t type = read(at + 2, 2);
    // With a count above 1 the field holds several numbers or an offset to them, so overwriting it
    // would not set one value.
    if (read(at + 4, 4) != 1 || (type != 3 && type != 4))
      throw std::runtime_error("Tag " + std::to_string(tag) + " holds no single number");
    if (type == 3) {
      if (value > 0xFFFF) throw std::runtime_error("The file holds tag " + std::to_string(tag) + " in 16 bits");
      // A short sits at the front of the field in both byte orders; written as 4 bytes into a
      // big-endian file, the number would land in the unused half.
      write(at + 8, value, 2);
    } else {
      write(at + 8, value, 4);
    }
    writeBytes(path, bytes);
    return;
  }
  throw std::runtime_error("No tag " + std::to_string(tag) + " in " + path.string());
}

void rewriteTIFFImageSize(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height) {
  rewriteTIFFTag(path, 256, width);
  rewriteTIFFTag(path, 257, height);
}

namespace {

// A PNG chunk: its length, type, data and CRC.
Bytes pngChunk(std::string_view type, const Bytes& data) {
  Bytes chunk(8 + data.size() + 4, 0);
  putBigEndian(chunk, 0, data.size(), 4);
  std::memcpy(chunk.data() + 4, type.data(), 4);
  // An empty vector's `data()` may be null, which `memcpy` must not be given even for 0 bytes;
  // IEND comes this way.
  if (!data.empty()) std::memcpy(chunk.data() + 8, data.data(), data.size());
  putBigEndian(chunk, 8 + data.size(), pngChunkCRC(chunk.data() + 4, 4 + data.size()), 4);
  return chunk;
}

// The data of every IDAT chunk of a PNG file's bytes, joined.
Bytes imageData(const Bytes& png) {
  Bytes data;
  // Begins after the 8-byte signature; each step passes length, type and checksum (12 bytes) plus
  // the data. The IDAT chunks are one compressed stream cut into pieces, so joining them restores
  // it.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::size_t length = static_cast<std::size_t>(png[at]) << 24 | static_cast<std::size_t>(png[at + 1]) << 16 |
                               static_cast<std::size_t>(png[at + 2]) << 8 | png[at + 3];
    if (std::memcmp(png.data() + at + 4, "IDAT", 4) == 0)
      data.insert(data.end(), png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                  png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
    at += 12 + length;
  }
  return data;
}

// A frame control chunk's data: the sequence number, the frame's size at
// the top left, a tenth of a second, no disposal, drawn over.
Bytes frameControl(std::uint32_t sequence, std::uint32_t width, std::uint32_t height) {
  Bytes data(26, 0);
  putBigEndian(data, 0, sequence, 4);
  putBigEndian(data, 4, width, 4);
  putBigEndian(data, 8, height, 4);
  putBigEndian(data, 20, 1, 2);
  putBigEndian(data, 22, 10, 2);
  return data;
}

}  // namespace

void writeAnimatedPNG(const std::filesystem::path& path, const PNGFixture& first, const PNGFixture& second) {
  // Both frames share the first file's IHDR, which states size, colour type, depth and interlacing
  // once, so a second frame in another layout could not be decoded by it.
  if (first.width != second.width || first.height != second.height || first.gray != second.gray ||
      first.alpha != second.alpha || first.bitDepth != second.bitDepth || first.interlaced || second.interlaced)
    throw std::runtime_error("fixture: the frames of an animated PNG differ in layout");
  const std::filesystem::path secondPath = path.string() + ".second.png";
  writePNG(path, first);
  writePNG(secondPath, second);
  const Bytes png = readBytes(path), next = readBytes(secondPath);
  std::filesystem::remove(secondPath);
  const auto w = static_cast<std::uint32_t>(first.width), h = static_cast<std::uint32_t>(first.height);
  // The signature and IHDR (8 + 25 bytes), then the animation before the
  // image data, which is the first frame; the second frame follows it.
  Bytes out(png.begin(), png.begin() + 33);
  Bytes animation(8, 0);
  putBigEndian(animation, 0, 2, 4);  // two frames, played for ever
  for (const Bytes& chunk : {pngChunk("acTL", animation), pngChunk("fcTL", frameControl(0, w, h)),
                             pngChunk("IDAT", imageData(png)), pngChunk("fcTL", frameControl(1, w, h))})
    out.insert(out.end(), chunk.begin(), chunk.end());
  Bytes frame(4, 0);
  // Frame data takes its sequence number from the same count as the frame controls, which used 0
  // and 1.
  putBigEndian(frame, 0, 2, 4);
  const Bytes nextData = imageData(next);
  frame.insert(frame.end(), nextData.begin(), nextData.end());
  for (const Bytes& chunk : {pngChunk("fdAT", frame), pngChunk("IEND", {})}) out.insert(out.end(), chunk.begin(), chunk.end());
  writeBytes(path, out);
}

}  // namespace pelora::testing

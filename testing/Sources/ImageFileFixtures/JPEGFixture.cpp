/*
 * Synthetic image files are written here from fixture descriptions. Pixel buffers are filled in
 * memory and encoded through one TurboJPEG helper; the result becomes either a plain JPEG, to
 * which exiv2 then adds metadata on disk, or the tiles of a hand-built DNG. The JPEG writer is
 * also the building block of the two composite writers: they let it write complete files, read
 * these back as bytes, and splice segments or whole frames together. Segment lengths and directory
 * offsets are computed by hand, so a change to a layout must be carried through the sums that
 * describe it. Failures surface as std::runtime_error.
 */
#include <turbojpeg.h>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <fstream>
#include <string>
#include <stdexcept>
#include <vector>

#include "ImageFileFixtures/ImageFileFixtures.h"
#include "ImageIOMetadataBackend/Exiv2Setup.h"

namespace pelora::testing {

namespace {

// Shared encoder for main images, thumbnails and DNG tiles. The pixels must be tightly packed rows
// with as many bytes per pixel as pixelFormat needs: three for the default, four for TJPF_CMYK.
std::vector<unsigned char> compressed(const std::vector<unsigned char>& pixels, int width, int height, int quality,
                                      int subsampling, int pixelFormat = TJPF_RGB) {
  tjhandle handle = tjInitCompress();
  // A null buffer with size 0 makes TurboJPEG allocate the output itself, which is why it is
  // released with tjFree once its bytes are copied into the vector.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // The 0 after the width is the row pitch, meaning rows follow each other without padding.
  const int status = tjCompress2(handle, pixels.data(), width, 0, height, pixelFormat, &buffer, &size, subsampling,
                                 quality, 0);
  tjDestroy(handle);
  if (status != 0) throw std::runtime_error("libjpeg-turbo refused the fixture");
  std::vector<unsigned char> bytes(buffer, buffer + size);
  tjFree(buffer);
  return bytes;
}

std::vector<unsigned char> flatJPEG(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // The cast comes first so that the whole product is computed in std::size_t and not in int.
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0; i < pixels.size(); i += 3) {
    pixels[i] = r;
    pixels[i + 1] = g;
    pixels[i + 2] = b;
  }
  // Full chroma resolution and quality 95 keep the decoded colour close to the one asked for.
  return compressed(pixels, width, height, 95, TJSAMP_444);
}

// Four inks, as prepress software writes them (libjpeg-turbo stores them
// as YCCK, with Adobe's marker): the flat colour as cyan, magenta and yellow
// over as much black as the colour holds, stored inverted, as Adobe's
// software stores them (a stored sample s is the ink 255 − s).
std::vector<unsigned char> inkJPEG(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // The 8-bit colour is scaled to 0–1 for cmykInks, and its four results are scaled back to bytes
  // below. Full ink, 1.0, is stored as 0 and no ink as 255.
  const auto inks = cmykInks({r / 255.0, g / 255.0, b / 255.0});
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < pixels.size(); i += 4)
    for (std::size_t c = 0; c < 4; ++c) pixels[i + c] = static_cast<unsigned char>(255 - std::lround(inks[c] * 255));
  return compressed(pixels, width, height, 95, TJSAMP_444, TJPF_CMYK);
}

// 4:2:0, as cameras write.
std::vector<unsigned char> sceneJPEG(const JPEGFixture& f) {
  std::vector<unsigned char> pixels(static_cast<std::size_t>(f.width) * f.height * 3);
  // The scene callback is handed the address of one pixel's three bytes, in row order from the
  // top. For a width of 10, pixel (4, 2) starts at byte (2 * 10 + 4) * 3 = 72.
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) f.scene(x, y, &pixels[(static_cast<std::size_t>(y) * f.width + x) * 3]);
  return compressed(pixels, f.width, f.height, f.quality, TJSAMP_420);
}

// EXIF's three rationals of a GPS coordinate's magnitude: whole degrees,
// whole minutes, and seconds to a ten-thousandth.
std::string degreesMinutesSeconds(double degrees) {
  // The sign is dropped here; the caller records it in the N/S or E/W reference tag. For example,
  // -33.8568 leaves 33 degrees, then 51.408 minutes, then 24.48 seconds, giving "33/1 51/1
  // 244800/10000".
  const double magnitude = std::abs(degrees);
  const long whole = static_cast<long>(magnitude);
  const double minutesExact = (magnitude - static_cast<double>(whole)) * 60.0;
  const long minutes = static_cast<long>(minutesExact);
  const long seconds = std::lround((minutesExact - static_cast<double>(minutes)) * 60.0 * 10000.0);
  return std::to_string(whole) + "/1 " + std::to_string(minutes) + "/1 " + std::to_string(seconds) + "/10000";
}

// The profile in APP2 "ICC_PROFILE" markers (a sequence number and a count
// before each chunk) right after the start of image.
std::vector<unsigned char> withICCProfile(const std::vector<unsigned char>& jpeg, const std::vector<std::uint8_t>& icc) {
  // A segment's 16-bit length can be at most 65535 and counts its own 2 bytes, the 12-byte
  // signature and the 2 numbering bytes, which leaves 65519 for the profile.
  constexpr std::size_t kChunk = 65519;
  // Rounds up: a profile of 70000 bytes takes two chunks, of 65519 and 4481 bytes.
  const std::size_t chunks = (icc.size() + kChunk - 1) / kChunk;
  // The chunk count and the sequence number are stored in one byte each.
  if (chunks > 255) throw std::runtime_error("the fixture's ICC profile is too large for a JPEG");
  std::vector<unsigned char> result(jpeg.begin(), jpeg.begin() + 2);
  for (std::size_t i = 0; i < chunks; ++i) {
    const std::size_t size = std::min(kChunk, icc.size() - i * kChunk);
    // The marker's own two bytes are not part of the length. It is written high byte first, as
    // JPEG requires, unlike the little-endian TIFF fields further down.
    const std::size_t length = 2 + 12 + 2 + size;
    const unsigned char head[] = {0xFF, 0xE2, static_cast<unsigned char>(length >> 8),
                                  static_cast<unsigned char>(length & 0xFF)};
    result.insert(result.end(), std::begin(head), std::end(head));
    const char signature[] = "ICC_PROFILE";  // with its terminating zero
    result.insert(result.end(), signature, signature + sizeof signature);
    // Sequence numbers start at 1, not 0, so the last chunk's number equals the count.
    result.push_back(static_cast<unsigned char>(i + 1));
    result.push_back(static_cast<unsigned char>(chunks));
    result.insert(result.end(), icc.begin() + static_cast<std::ptrdiff_t>(i * kChunk),
                  icc.begin() + static_cast<std::ptrdiff_t>(i * kChunk + size));
  }
  result.insert(result.end(), jpeg.begin() + 2, jpeg.end());
  return result;
}

}  // namespace

// Writes the encoded image first and then lets exiv2 reopen the file and insert the EXIF block. A
// scene takes precedence over cmyk, and the flat RGB colour is the fallback. An existing file at
// the path is overwritten.
void writeJPEG(const std::filesystem::path& path, const JPEGFixture& f) {
  auto main = f.scene ? sceneJPEG(f)
              : f.cmyk  ? inkJPEG(f.width, f.height, f.red, f.green, f.blue)
                        : flatJPEG(f.width, f.height, f.red, f.green, f.blue);
  // The profile is spliced in before exiv2 sees the file, because the steps after this one work on
  // the file and no longer on these bytes.
  if (!f.icc.empty()) main = withICCProfile(main, f.icc);
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // exiv2 opens the same path.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(main.data()),
                                              static_cast<std::streamsize>(main.size()));
  try {
    // Held until the end of the try block, so it covers reading, building and writing the
    // metadata.
    const auto lock = lockExiv2XMP();
    auto image = Exiv2::ImageFactory::open(path.string());
    image->readMetadata();
    // Starts empty, so the block holds just what is set below and nothing carried over from the
    // file.
    Exiv2::ExifData exif;
    // With exiv2 the C++ type assigned selects the stored TIFF type, hence the explicit 16-bit and
    // 32-bit casts here and below.
    exif["Exif.Image.Orientation"] = static_cast<std::uint16_t>(f.orientation);
    if (f.dateTimeOriginal) exif["Exif.Photo.DateTimeOriginal"] = *f.dateTimeOriginal;
    if (f.scene) {
      // Scenes also get the camera tags of a plausible exposure: 1/250 s, f/5.6 (56/10), ISO 400,
      // 50 mm. Flat fixtures carry none of these.
      exif["Exif.Image.Make"] = "Canon";
      exif["Exif.Image.Model"] = "Canon EOS R6";
      exif["Exif.Image.XResolution"] = Exiv2::URational(72, 1);
      exif["Exif.Image.YResolution"] = Exiv2::URational(72, 1);
      exif["Exif.Image.ResolutionUnit"] = static_cast<std::uint16_t>(2);
      exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
      exif["Exif.Photo.FNumber"] = Exiv2::URational(56, 10);
      exif["Exif.Photo.ISOSpeedRatings"] = static_cast<std::uint16_t>(400);
      exif["Exif.Photo.FocalLength"] = Exiv2::URational(50, 1);
      exif["Exif.Photo.PixelXDimension"] = static_cast<std::uint32_t>(f.width);
      exif["Exif.Photo.PixelYDimension"] = static_cast<std::uint32_t>(f.height);
      exif["Exif.Photo.LensModel"] = "RF24-105mm F4 L IS USM";
      Exiv2::URationalValue lens;
      // The four rationals are shortest and longest focal length, then the smallest f-number at
      // each; 0/0 is EXIF's notation for unknown.
      lens.read("24/1 105/1 0/0 0/0");
      // Tag 0xa432 of the EXIF block: the lens's focal and aperture range.
      exif[Exiv2::ExifKey(0xa432, "Photo").key()] = lens;
    }
    // Both coordinates are needed; one alone writes no GPS tags at all. Zero counts as north or
    // east.
    if (f.gpsLatitude && f.gpsLongitude) {
      // setValue parses the text into the tag's own type, so this becomes four bytes and the
      // coordinates become three rationals each.
      exif["Exif.GPSInfo.GPSVersionID"].setValue("2 2 0 0");
      exif["Exif.GPSInfo.GPSLatitudeRef"] = *f.gpsLatitude < 0 ? "S" : "N";
      exif["Exif.GPSInfo.GPSLatitude"].setValue(degreesMinutesSeconds(*f.gpsLatitude));
      exif["Exif.GPSInfo.GPSLongitudeRef"] = *f.gpsLongitude < 0 ? "W" : "E";
      exif["Exif.GPSInfo.GPSLongitude"].setValue(degreesMinutesSeconds(*f.gpsLongitude));
    }
    // A width of 0 means no thumbnail. The thumbnail is a separate flat RGB JPEG whose colour is
    // independent of the main image, so a test can tell which of the two was read.
    if (f.thumbnailWidth > 0) {
      const auto thumbnail =
          flatJPEG(f.thumbnailWidth, f.thumbnailHeight, f.thumbnailRed, f.thumbnailGreen, f.thumbnailBlue);
      Exiv2::ExifThumb(exif).setJpegThumbnail(thumbnail.data(), static_cast<long>(thumbnail.size()));
    }
    // exiv2 copies the data here, so tags and thumbnail must be complete before this call;
    // writeMetadata then changes the file.
    image->setExifData(exif);
    image->writeMetadata();
  } catch (const std::exception& error) {
    throw std::runtime_error(std::string("exiv2 refused the fixture: ") + error.what());
  }
}

// Produces the first fixture's JPEG with the second fixture's EXIF segment placed directly behind
// its own. Only that segment is taken from the second; its pixels are discarded.
void writeJPEGOfTwoEXIFBlocks(const std::filesystem::path& path, const JPEGFixture& first, const JPEGFixture& second) {
  // Writes a fixture to a temporary neighbour of the target, returns its bytes and removes it. The
  // stream is closed before the removal because some platforms refuse to delete an open file.
  const auto written = [&](const JPEGFixture& fixture) {
    const std::filesystem::path part = path.string() + ".part";
    writeJPEG(part, fixture);
    std::ifstream in(part, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    in.close();
    std::filesystem::remove(part);
    return bytes;
  };
  // The EXIF segment of a JPEG writeJPEG wrote: where it begins, and it.
  const auto exifSegment = [](const std::string& jpeg) {
    const auto at = jpeg.find(std::string("\xFF\xE1", 2));
    // Ten bytes are needed for the check: two of marker, two of length and the six of "Exif" with
    // its two zeros.
    if (at == std::string::npos || at + 10 > jpeg.size() || jpeg.compare(at + 4, 6, std::string("Exif\0\0", 6)) != 0)
      throw std::runtime_error("the JPEG fixture holds no EXIF block");
    // The length is big-endian and leaves out the marker, hence the 2 added below: length bytes 01
    // 20 mean 288, so 290 bytes are copied.
    const std::size_t length = static_cast<std::uint8_t>(jpeg[at + 2]) << 8 | static_cast<std::uint8_t>(jpeg[at + 3]);
    return std::pair{at, jpeg.substr(at, 2 + length)};
  };
  std::string both = written(first);
  const auto [at, segment] = exifSegment(both);
  both.insert(at + segment.size(), exifSegment(written(second)).second);
  std::ofstream out(path, std::ios::binary);
  out << both;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Joins the frames' complete JPEGs end to end and inserts an index segment into the first, giving
// the size and position of each. The file at the path is rewritten for each frame and finally
// replaced by the joined result.
void writeMPO(const std::filesystem::path& path, const std::vector<JPEGFixture>& frames) {
  if (frames.empty()) throw std::runtime_error("fixture: an MPO holds at least one frame");
  // Each frame written alone first, under the MPO's own name.
  std::vector<std::string> jpegs;
  for (const JPEGFixture& frame : frames) {
    writeJPEG(path, frame);
    std::ifstream in(path, std::ios::binary);
    jpegs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The segment goes after the first frame's APP0 and APP1 segments.
  std::string& first = jpegs.front();
  // Starts behind the two-byte start-of-image marker and hops from segment to segment by their
  // lengths, stopping at the first that is neither APP0 nor APP1.
  std::size_t at = 2;
  while (at + 4 <= first.size() && static_cast<std::uint8_t>(first[at]) == 0xFF &&
         (static_cast<std::uint8_t>(first[at + 1]) == 0xE0 || static_cast<std::uint8_t>(first[at + 1]) == 0xE1))
    at += 2 + (static_cast<std::uint8_t>(first[at + 2]) << 8 | static_cast<std::uint8_t>(first[at + 3]));
  // "MPF\0", then a little-endian TIFF header and the index directory of
  // three entries (version, number of images, the entries' place), and the
  // 16-byte entry of each frame. Offsets count from the TIFF header.
  const auto count = static_cast<std::uint32_t>(frames.size());
  // The 8-byte TIFF header, the 2-byte entry count, three 12-byte entries and the 4-byte
  // next-directory field: 50. With two frames the segment length is 2 + 4 + 50 + 32 = 88.
  const std::uint32_t entriesAt = 8 + 2 + 3 * 12 + 4;
  const std::size_t segmentLength = 2 + 4 + entriesAt + 16 * count;
  const auto put16 = [](std::string& out, std::uint32_t v) {
    for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
  };
  const auto put32 = [](std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
  };
  const auto entry = [&](std::string& out, std::uint16_t tag, std::uint16_t type, std::uint32_t n, std::uint32_t value) {
    put16(out, tag);
    put16(out, type);
    put32(out, n);
    put32(out, value);
  };
  // Skips the marker and length (4 bytes) and "MPF\0" (4 bytes).
  const std::size_t headerAt = at + 4 + 4;  // the TIFF header, in the file
  std::vector<std::uint32_t> sizes;
  for (const auto& jpeg : jpegs) sizes.push_back(static_cast<std::uint32_t>(jpeg.size()));
  // The first frame grows by the inserted segment, marker included. This has to be settled before
  // the entries are written, since later frames' offsets are summed from these sizes.
  sizes.front() += static_cast<std::uint32_t>(2 + segmentLength);
  std::string segment = "\xFF\xE2";
  segment.push_back(static_cast<char>(segmentLength >> 8));
  segment.push_back(static_cast<char>(segmentLength & 0xFF));
  segment += std::string("MPF\0II\x2A\0", 8);
  put32(segment, 8);
  put16(segment, 3);
  // The literal is split before "0100" because an octal escape takes up to three digits, and the
  // last \0 would otherwise swallow the version's first characters.
  segment += std::string("\0\xB0\x07\0\x04\0\0\0" "0100", 12);  // MPFVersion
  entry(segment, 0xB001, 4, 1, count);                            // NumberOfImages
  entry(segment, 0xB002, 7, 16 * count, entriesAt);               // MPEntry
  put32(segment, 0);
  std::size_t frameAt = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    // Disparity images of a stereo pair; the first is the representative.
    put32(segment, (i == 0 ? 0x20000000u : 0u) | 0x020002u);
    put32(segment, sizes[i]);
    // The first frame's offset is 0 by convention. Others are relative to the TIFF header: with
    // the header at 208 and a first frame of 5000 bytes, the second gets 4792.
    put32(segment, i == 0 ? 0 : static_cast<std::uint32_t>(frameAt - headerAt));
    put16(segment, 0);
    put16(segment, 0);
    frameAt += sizes[i];
  }
  // Inserted only now, as the sizes above were taken from the frames without it and had its length
  // added by hand.
  first.insert(at, segment);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const auto& jpeg : jpegs) out.write(jpeg.data(), static_cast<std::streamsize>(jpeg.size()));
}

// Builds a DNG of JPEG-compressed noise tiles without a TIFF library. The order matters: tiles are
// encoded first, since their sizes decide the offsets, then the directory is laid out and
// serialized.
void writeLossyDNG(const std::filesystem::path& path, const LossyDNGFixture& f) {
  if (f.width < 1 || f.height < 1 || f.tileSize < 16 || f.tileSize % 16 != 0)
    throw std::runtime_error("fixture: bad lossy DNG description");
  // Rounds up, so a width of 100 with tiles of 64 gives two across. Edge tiles are still encoded
  // at full tile size.
  const int across = (f.width + f.tileSize - 1) / f.tileSize, down = (f.height + f.tileSize - 1) / f.tileSize;
  const auto tileCount = static_cast<std::uint32_t>(across * down);
  std::vector<std::vector<unsigned char>> tiles;
  // One generator state runs through all tiles, so they differ from each other while the same seed
  // reproduces the same samples. Unsigned arithmetic wraps by definition.
  std::uint32_t state = f.seed * 2654435761u + 1;
  for (std::uint32_t i = 0; i < tileCount; ++i) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(f.tileSize) * f.tileSize * 3);
    for (auto& sample : pixels) {
      state = state * 1103515245u + 12345u;
      sample = static_cast<unsigned char>(state >> 16);
    }
    tiles.push_back(compressed(pixels, f.tileSize, f.tileSize, 95, TJSAMP_444));
  }

  // Little-endian TIFF: the header, one directory, its tag data, the tiles.
  using Bytes = std::vector<std::uint8_t>;
  const auto put16 = [](Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 2; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  const auto put32 = [](Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  struct Tag {
    std::uint16_t tag, type;
    // Counts values, not bytes: three shorts are a count of 3 with 6 bytes of data, and text
    // includes its terminating zero.
    std::uint32_t count;
    Bytes data;
  };
  const auto shorts = [&](std::initializer_list<std::uint32_t> values) {
    Bytes data;
    for (auto v : values) put16(data, v);
    return data;
  };
  const auto longs = [&](const std::vector<std::uint32_t>& values) {
    Bytes data;
    for (auto v : values) put32(data, v);
    return data;
  };
  const auto text = [](const std::string& value) {
    Bytes data(value.begin(), value.end());
    data.push_back(0);
    return data;
  };
  Bytes colorMatrix;  // XYZ to linear sRGB, D65, in ten-millionths
  for (int v : {32404542, -15371385, -4985314, -9692660, 18760108, 415560, 556434, -2040259, 10572252}) {
    // Each element is a signed numerator over 10000000, so -15371385 stands for -1.5371385. The
    // cast keeps the two's complement bits.
    put32(colorMatrix, static_cast<std::uint32_t>(v));
    put32(colorMatrix, 10000000);
  }
  constexpr std::uint16_t kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kSRational = 10;
  // Compression and photometric interpretation are separate tags whose values here happen to be
  // the same number.
  constexpr std::uint16_t kLossyJPEG = 34892, kLinearRaw = 34892;
  const std::string model = "Synthetic Camera";
  // TIFF wants directory entries in ascending tag order, and they are written in the order listed,
  // so a new tag must go in its sorted place. The tile tags already have their final size, which
  // lets the layout be computed before the offsets are known.
  std::vector<Tag> tags = {
      {254, kLong, 1, longs({0})},
      {256, kLong, 1, longs({static_cast<std::uint32_t>(f.width)})},
      {257, kLong, 1, longs({static_cast<std::uint32_t>(f.height)})},
      {258, kShort, 3, shorts({8, 8, 8})},
      {259, kShort, 1, shorts({kLossyJPEG})},
      {262, kShort, 1, shorts({kLinearRaw})},
      {271, kAscii, 7, text("Pelora")},
      {272, kAscii, static_cast<std::uint32_t>(model.size() + 1), text(model)},
      {274, kShort, 1, shorts({1})},
      {277, kShort, 1, shorts({3})},
      {284, kShort, 1, shorts({1})},
      {322, kLong, 1, longs({static_cast<std::uint32_t>(f.tileSize)})},
      {323, kLong, 1, longs({static_cast<std::uint32_t>(f.tileSize)})},
      {324, kLong, tileCount, Bytes(4 * tileCount)},  // TileOffsets, filled below
      {325, kLong, tileCount, Bytes(4 * tileCount)},  // TileByteCounts
      {50706, kByte, 4, {1, 4, 0, 0}},
      {50708, kAscii, static_cast<std::uint32_t>(model.size() + 1), text(model)},
      {50717, kLong, 3, longs({255, 255, 255})},
      {50721, kSRational, 9, colorMatrix},
      {50778, kShort, 1, shorts({21})},
  };
  const std::size_t directoryBytes = 2 + tags.size() * 12 + 4;
  std::size_t tagData = 0;
  // Values over four bytes live outside the directory, padded to an even length; the 17 bytes of
  // the model name take 18. The padding must match that of the writing loop below, or the tile
  // offsets would be wrong.
  for (const auto& tag : tags)
    if (tag.data.size() > 4) tagData += tag.data.size() + (tag.data.size() & 1);
  std::vector<std::uint32_t> offsets, counts;
  // Tiles follow the header, directory and tag data back to back, in the order they are appended
  // to the file.
  std::size_t at = 8 + directoryBytes + tagData;
  for (const auto& tile : tiles) {
    offsets.push_back(static_cast<std::uint32_t>(at));
    counts.push_back(static_cast<std::uint32_t>(tile.size()));
    at += tile.size();
  }
  for (auto& tag : tags) {
    if (tag.tag == 324) tag.data = longs(offsets);
    if (tag.tag == 325) tag.data = longs(counts);
  }
  Bytes file = {'I', 'I', 42, 0};
  put32(file, 8);
  put16(file, static_cast<std::uint32_t>(tags.size()));
  Bytes outOfLine;
  for (const auto& tag : tags) {
    put16(file, tag.tag);
    put16(file, tag.type);
    put32(file, tag.count);
    if (tag.data.size() <= 4) {
      // Short values sit in the entry itself, first byte first and filled with zeros: the short 1
      // becomes 01 00 00 00.
      Bytes inLine = tag.data;
      inLine.resize(4, 0);
      file.insert(file.end(), inLine.begin(), inLine.end());
    } else {
      // The offset is taken before the value is appended. With 20 tags the directory takes 246
      // bytes, so the first such value lands at 254.
      put32(file, static_cast<std::uint32_t>(8 + directoryBytes + outOfLine.size()));
      outOfLine.insert(outOfLine.end(), tag.data.begin(), tag.data.end());
      if (outOfLine.size() & 1) outOfLine.push_back(0);
    }
  }
  put32(file, 0);  // no next directory
  file.insert(file.end(), outOfLine.begin(), outOfLine.end());
  for (const auto& tile : tiles) file.insert(file.end(), tile.begin(), tile.end());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  if (!out) throw std::runtime_error("fixture: cannot write " + path.string());
}

// Sets the capture date in an existing file. Unlike writeJPEG it starts from the file's own EXIF
// data, so the other tags are kept, and a date already there is replaced. The text is passed on
// without a format check.
void writeCaptureDate(const std::filesystem::path& path, const std::string& dateTimeOriginal) {
  try {
    const auto lock = lockExiv2XMP();
    auto image = Exiv2::ImageFactory::open(path.string());
    image->readMetadata();
    Exiv2::ExifData exif = image->exifData();
    exif["Exif.Photo.DateTimeOriginal"] = dateTimeOriginal;
    image->setExifData(exif);
    image->writeMetadata();
  } catch (const std::exception& error) {
    throw std::runtime_error("exiv2 could not date " + path.string() + ": " + error.what());
  }
}

}  // namespace pelora::testing

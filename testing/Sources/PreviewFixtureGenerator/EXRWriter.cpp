/*
 * Builds a whole OpenEXR file in memory and writes it in one go. A small byte buffer appends
 * little-endian values; nested buffers hold attribute values, because each value's size has to
 * precede it. After the header come a table of row offsets and then the rows themselves. The
 * offsets are computed before a row exists, so they depend on every row having the same,
 * uncompressed length.
 */
#include "PreviewFixtureGenerator/EXRWriter.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

namespace pelora::testing {

namespace {
// Integers are split by shifting, lowest byte first, so the output is the same on machines of
// either byte order; floats pass through their bit pattern.
struct Out {
  std::string bytes;
  void u8(std::uint8_t v) { bytes.push_back(static_cast<char>(v)); }
  void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void u64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void f32(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    u32(bits);
  }
  void text(const std::string& s) { bytes.append(s).push_back('\0'); }
  void attribute(const std::string& name, const std::string& type, const std::string& value) {
    text(name);
    text(type);
    u32(static_cast<std::uint32_t>(value.size()));
    bytes.append(value);
  }
};

// The maximum corner is inclusive: 128 × 128 pixels give 0, 0, 127, 127.
std::string box(int w, int h) {
  Out o;
  o.i32(0), o.i32(0), o.i32(w - 1), o.i32(h - 1);
  return o.bytes;
}
}  // namespace

void writeEXR(const std::filesystem::path& file, int width, int height, const std::vector<float>& rgba) {
  if (width < 1 || height < 1 || rgba.size() != static_cast<std::size_t>(width) * height * 4)
    throw std::runtime_error("Cannot write fixture " + file.string() + ": bad image");
  Out o;
  // The format's magic number, then version 2 with no flag bits set, which means a single-part
  // scanline file.
  o.u32(20000630);
  o.u32(2);
  Out channels;
  for (const char* name : {"A", "B", "G", "R"}) {
    channels.text(name);
    channels.i32(2);  // FLOAT
    channels.u8(0), channels.u8(0), channels.u8(0), channels.u8(0);  // pLinear, reserved
    channels.i32(1), channels.i32(1);  // sampling
  }
  // An empty name ends the channel list.
  channels.u8(0);
  o.attribute("channels", "chlist", channels.bytes);
  // The zero byte means no compression; the one for lineOrder below means rows by increasing y.
  o.attribute("compression", "compression", std::string(1, '\0'));
  o.attribute("dataWindow", "box2i", box(width, height));
  o.attribute("displayWindow", "box2i", box(width, height));
  o.attribute("lineOrder", "lineOrder", std::string(1, '\0'));
  Out one;
  one.f32(1);
  o.attribute("pixelAspectRatio", "float", one.bytes);
  Out centre;
  centre.f32(0), centre.f32(0);
  o.attribute("screenWindowCenter", "v2f", centre.bytes);
  o.attribute("screenWindowWidth", "float", one.bytes);
  o.u8(0);  // end of header

  const std::uint64_t lineBytes = static_cast<std::uint64_t>(width) * 4 * 4;
  // The offset table takes 8 bytes per row, and each row starts with 8 bytes for its y and its
  // length. At 128 × 128 the table is 1024 bytes, a row has 2048 bytes of samples, and successive
  // offsets lie 2056 apart.
  const std::uint64_t firstLine = o.bytes.size() + static_cast<std::uint64_t>(height) * 8;
  for (int y = 0; y < height; ++y) o.u64(firstLine + static_cast<std::uint64_t>(y) * (8 + lineBytes));
  static const int order[4] = {3, 2, 1, 0};  // A, B, G, R from r, g, b, a
  for (int y = 0; y < height; ++y) {
    o.i32(y);
    o.u32(static_cast<std::uint32_t>(lineBytes));
    // Within a row the channels are not interleaved: all A samples come first, then all B, G and
    // R, matching the header's channel order.
    for (int c : order)
      for (int x = 0; x < width; ++x) o.f32(rgba[(static_cast<std::size_t>(y) * width + x) * 4 + c]);
  }
  std::ofstream out(file, std::ios::binary);
  out.write(o.bytes.data(), static_cast<std::streamsize>(o.bytes.size()));
  // Flushing before the test brings out errors that buffered data would otherwise still hide.
  if (!out.flush()) throw std::runtime_error("Cannot write fixture " + file.string());
}

}  // namespace pelora::testing

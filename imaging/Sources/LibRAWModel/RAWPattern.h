// The colour-filter mosaic of a RAW file: a 2x2 Bayer cell, a 6x6 X-Trans
// cell, or a Bayer cell on a Super CCD sensor whose photosites lie on a grid
// turned by 45 degrees. Cells are counted from the top-left photosite of the
// visible image, as LibRaw's colour function counts them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "Coding/Hashing.h"

namespace pelora {

enum class BayerPattern : std::uint8_t { GRBG, GBRG, RGGB, BGGR };

// Exactly "GRBG", "GBRG", "RGGB" or "BGGR".
std::optional<BayerPattern> bayerPatternFromRawValue(std::string_view rawValue);
const char* rawValue(BayerPattern pattern);
// The colour (0 red, 1 green, 2 blue) at a row and column of the cell.
int bayerColor(BayerPattern pattern, int row, int column);

struct XTransPattern {
  enum class RGB : std::uint8_t { R = 0, G = 1, B = 2 };
  // A sequence or text without exactly 36 entries.
  struct InvalidPatternError {};
  // A text with a character other than R, G or B.
  struct InvalidValueError {};

  // Throws InvalidPatternError unless `sequence` holds 36 entries.
  explicit XTransPattern(std::vector<RGB> sequence);
  // Throws InvalidValueError at the first character other than "R", "G",
  // "B" (before the length is looked at), then InvalidPatternError unless
  // 36 colours were read.
  static XTransPattern parse(std::string_view text);

  // The same arrangement seen from six origins; entry (r, c) of a preset with
  // offset (dr, dc) is entry ((r + dr) mod 6, (c + dc) mod 6) of preset1.
  static const XTransPattern& preset1();
  static const XTransPattern& preset2();
  static const XTransPattern& preset3();
  static const XTransPattern& preset4();
  static const XTransPattern& preset5();
  static const XTransPattern& preset6();

  const std::vector<RGB>& sequence() const { return sequence_; }
  // The entries' raw values (0, 1, 2) in sequence order.
  std::vector<std::uint8_t> rawBytes() const;
  // The 36 letters without separator: the inverse of parse.
  std::string description() const;

  bool operator==(const XTransPattern&) const = default;
  void hashInto(Hasher& hasher) const;

 private:
  std::vector<RGB> sequence_;
};

std::optional<XTransPattern::RGB> xTransRGBFromRawValue(std::uint8_t rawValue);
const char* description(XTransPattern::RGB color);

struct SuperCCDPattern {
  int fujiWidth = 0;
  int fujiLayout = 0;  // 1 when rawHeight >= rawWidth
  int rawWidth = 0;
  int rawHeight = 0;
  int leftMargin = 0;
  int topMargin = 0;
  BayerPattern bayerPattern = BayerPattern::GRBG;
  int diamondWidth = 0;
  int diamondHeight = 0;
  int finalWidth = 0;
  int finalHeight = 0;

  bool operator==(const SuperCCDPattern&) const = default;
  void hashInto(Hasher& hasher) const;
};

// Cases in order: bayer, xTrans, superCCD.
struct RAWPattern {
  std::variant<BayerPattern, XTransPattern, SuperCCDPattern> value;

  const BayerPattern* bayer() const { return std::get_if<BayerPattern>(&value); }
  const XTransPattern* xTrans() const { return std::get_if<XTransPattern>(&value); }
  const SuperCCDPattern* superCCD() const { return std::get_if<SuperCCDPattern>(&value); }

  // "bayer RGGB", "xtrans GGRG…", "superCCD fuji_width=1472 layout=0".
  std::string description() const;

  bool operator==(const RAWPattern&) const = default;
  void hashInto(Hasher& hasher) const;
};

// What LibRaw tells about a file's mosaic, after opening it.
struct RAWPatternSource {
  std::uint32_t filters = 0;
  int fujiWidth = 0;
  std::array<std::array<int, 6>, 6> xtrans{};
  // LibRaw's colour index at rows 0-1 and columns 0-1 of the visible image.
  std::array<std::array<int, 2>, 2> colorAt{};
  // The letter of each colour index, e.g. "RGBG".
  std::string colorDescription;
  int rawWidth = 0, rawHeight = 0;
  int leftMargin = 0, topMargin = 0;
  int visibleWidth = 0, visibleHeight = 0;
};

// The mosaic of a file, or none when it has none that these values describe.
// Throws XTransPattern's errors when an X-Trans table does not read as one.
std::optional<RAWPattern> deriveRAWPattern(const RAWPatternSource& source);

template <>
struct Codable<XTransPattern> {
  static void encode(Encoder& encoder, const XTransPattern& value);
  static XTransPattern decode(const Decoder& decoder);
};

}  // namespace pelora

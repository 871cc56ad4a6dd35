/*
 * Turns the colour-filter facts LibRaw gives on opening a file into one of three mosaic kinds, and
 * gives those kinds their text, byte and hash forms. The derivation reduces colour indices to
 * letters, then hands the letters to the same text readers that decoding and the presets use, so
 * one set of checks covers them. A source that describes no mosaic yields an empty result, while
 * an X-Trans table that reads badly throws. Nothing is kept between calls except the presets, each
 * built on first use.
 */
#include "LibRAWModel/RAWPattern.h"

#include <cmath>
#include <set>

namespace pelora {

namespace {
// Indexed by the enum's numeric value, so the order must stay that of BayerPattern's enumerators;
// both directions of the conversion rely on it.
constexpr const char* kBayerRawValues[] = {"GRBG", "GBRG", "RGGB", "BGGR"};
}  // namespace

std::optional<BayerPattern> bayerPatternFromRawValue(std::string_view rawValue) {
  for (int i = 0; i < 4; ++i)
    if (rawValue == kBayerRawValues[i]) return static_cast<BayerPattern>(i);
  return std::nullopt;
}

const char* rawValue(BayerPattern pattern) { return kBayerRawValues[static_cast<int>(pattern)]; }

// The low bits of row and column pick one of the four letters, so any coordinate wraps into the
// cell: BGGR at row 3, column 2 reads letter 2, a G, and gives 1.
int bayerColor(BayerPattern pattern, int row, int column) {
  const char letter = kBayerRawValues[static_cast<int>(pattern)][(row & 1) * 2 + (column & 1)];
  return letter == 'R' ? 0 : letter == 'G' ? 1 : 2;
}

std::optional<XTransPattern::RGB> xTransRGBFromRawValue(std::uint8_t rawValue) {
  if (rawValue > 2) return std::nullopt;
  return static_cast<XTransPattern::RGB>(rawValue);
}

const char* description(XTransPattern::RGB color) {
  switch (color) {
    case XTransPattern::RGB::R: return "R";
    case XTransPattern::RGB::G: return "G";
    case XTransPattern::RGB::B: return "B";
  }
  // Reached only by a value outside the three enumerators, which a cast can produce.
  return "";
}

XTransPattern::XTransPattern(std::vector<RGB> sequence) : sequence_(std::move(sequence)) {
  // Tests the member because the parameter has already been moved from.
  if (sequence_.size() != 36) throw InvalidPatternError{};
}

XTransPattern XTransPattern::parse(std::string_view text) {
  std::vector<RGB> colors;
  colors.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case 'R': colors.push_back(RGB::R); break;
      case 'G': colors.push_back(RGB::G); break;
      case 'B': colors.push_back(RGB::B); break;
      default: throw InvalidValueError{};
    }
  }
  return XTransPattern(std::move(colors));
}

// Against this one, presets 2 to 6 have the row and column offsets (5, 0), (1, 1), (2, 1), (1, 0)
// and (3, 0).
const XTransPattern& XTransPattern::preset1() {
  static const XTransPattern p = parse("GGRGGBGGBGGRBRGRBGGGBGGRGGRGGBRBGBRG");
  return p;
}
const XTransPattern& XTransPattern::preset2() {
  static const XTransPattern p = parse("RBGBRGGGRGGBGGBGGRBRGRBGGGBGGRGGRGGB");
  return p;
}
const XTransPattern& XTransPattern::preset3() {
  static const XTransPattern p = parse("GBGGRGRGRBGBGBGGRGGRGGBGBGBRGRGRGGBG");
  return p;
}
const XTransPattern& XTransPattern::preset4() {
  static const XTransPattern p = parse("RGRBGBGBGGRGGRGGBGBGBRGRGRGGBGGBGGRG");
  return p;
}
const XTransPattern& XTransPattern::preset5() {
  static const XTransPattern p = parse("GGBGGRBRGRBGGGBGGRGGRGGBRBGBRGGGRGGB");
  return p;
}
const XTransPattern& XTransPattern::preset6() {
  static const XTransPattern p = parse("GGBGGRGGRGGBRBGBRGGGRGGBGGBGGRBRGRBG");
  return p;
}

std::vector<std::uint8_t> XTransPattern::rawBytes() const {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(sequence_.size());
  for (RGB c : sequence_) bytes.push_back(static_cast<std::uint8_t>(c));
  return bytes;
}

std::string XTransPattern::description() const {
  std::string text;
  text.reserve(sequence_.size());
  for (RGB c : sequence_) text += pelora::description(c);
  return text;
}

void XTransPattern::hashInto(Hasher& hasher) const {
  hasher.combineBits(sequence_.size());
  for (RGB c : sequence_) hasher.combineBits(static_cast<std::uint8_t>(c));
}

void SuperCCDPattern::hashInto(Hasher& hasher) const {
  for (int v : {fujiWidth, fujiLayout, rawWidth, rawHeight, leftMargin, topMargin}) hasher.combine(v);
  // Hashes the letters rather than the enum's number, so the hash does not depend on the
  // enumerators' order.
  hasher.combine(std::string_view(rawValue(bayerPattern)));
  for (int v : {diamondWidth, diamondHeight, finalWidth, finalHeight}) hasher.combine(v);
}

std::string RAWPattern::description() const {
  if (const auto* b = bayer()) return std::string("bayer ") + rawValue(*b);
  if (const auto* x = xTrans()) return "xtrans " + x->description();
  const auto& s = *superCCD();
  return "superCCD fuji_width=" + std::to_string(s.fujiWidth) + " layout=" + std::to_string(s.fujiLayout);
}

void RAWPattern::hashInto(Hasher& hasher) const {
  // The alternative's index goes in first, keeping the three kinds apart whatever their contents.
  hasher.combineBits(value.index());
  if (const auto* b = bayer())
    hasher.combine(std::string_view(rawValue(*b)));
  else if (const auto* x = xTrans())
    x->hashInto(hasher);
  else
    superCCD()->hashInto(hasher);
}

namespace {

// The letters of colour indices 0-3; indices outside that range, or bytes
// that are not ASCII, give no letter.
std::string lettersOf(const std::vector<int>& indices, const std::string& colorDescription) {
  std::string text;
  for (int index : indices) {
    if (index < 0 || index > 3 || static_cast<std::size_t>(index) >= colorDescription.size()) continue;
    // Read as unsigned because plain char may be signed, and a byte above 127 would then be
    // negative and pass the ASCII test.
    const unsigned char letter = static_cast<unsigned char>(colorDescription[static_cast<std::size_t>(index)]);
    if (letter == 0 || letter > 127) continue;
    text += static_cast<char>(letter);
  }
  return text;
}

// Compares indices, not letters: 1 and 3 count as two even when both stand for G. A table filled
// with a single index describes no mosaic.
bool hasTwoDistinct(const std::vector<int>& indices) { return std::set<int>(indices.begin(), indices.end()).size() >= 2; }

}  // namespace

std::optional<RAWPattern> deriveRAWPattern(const RAWPatternSource& s) {
  // Tested before the other cases, since these filter values would otherwise go on to the 2x2
  // reading below. A non-zero fujiWidth with other filters does go on.
  if (s.fujiWidth != 0 && (s.filters == 0x49494949u || s.filters == 0x94949494u || s.filters == 0x4B4B4B4Bu)) {
    SuperCCDPattern p;
    if (s.filters == 0x49494949u)
      p.bayerPattern = BayerPattern::GRBG;
    else if (s.filters == 0x94949494u)
      p.bayerPattern = BayerPattern::GBRG;
    else
      p.bayerPattern = (s.fujiWidth % 2 != 0) ? BayerPattern::GBRG : BayerPattern::GRBG;
    constexpr double halfRoot2 = 0.7071067811865476;
    p.fujiWidth = s.fujiWidth;
    p.fujiLayout = s.rawHeight >= s.rawWidth ? 1 : 0;
    p.rawWidth = s.rawWidth;
    p.rawHeight = s.rawHeight;
    p.leftMargin = s.leftMargin;
    p.topMargin = s.topMargin;
    p.diamondWidth = s.visibleWidth;
    p.diamondHeight = s.visibleHeight;
    // Dividing by the root of one half stretches by the root of two, for the grid turned by 45
    // degrees; adding 0.5 before the cast rounds positive sizes. A fujiWidth of 1472 gives 1471 /
    // 0.7071 + 0.5 = 2080.8, so 2080.
    p.finalWidth = static_cast<int>((p.fujiWidth - 1) / halfRoot2 + 0.5);
    p.finalHeight = static_cast<int>((p.diamondHeight - p.fujiWidth) / halfRoot2 + 0.5);
    return RAWPattern{p};
  }
  if (s.filters == 1) return std::nullopt;
  if (s.filters == 9) {
    std::vector<int> indices;
    for (const auto& row : s.xtrans)
      for (int index : row) indices.push_back(index);
    if (!hasTwoDistinct(indices)) return std::nullopt;
    const std::string text = lettersOf(indices, s.colorDescription);
    if (text.empty()) return std::nullopt;
    // A skipped index leaves fewer than 36 letters and throws InvalidPatternError; a letter other
    // than R, G or B throws InvalidValueError.
    return RAWPattern{XTransPattern::parse(text)};
  }
  const std::vector<int> indices{s.colorAt[0][0], s.colorAt[0][1], s.colorAt[1][0], s.colorAt[1][1]};
  if (!hasTwoDistinct(indices)) return std::nullopt;
  const std::string text = lettersOf(indices, s.colorDescription);
  if (text.empty()) return std::nullopt;
  // With "RGBG", indices 0, 1, 3, 2 become "RGGB". A skipped index or another arrangement matches
  // no cell and gives none, without throwing.
  if (auto bayer = bayerPatternFromRawValue(text)) return RAWPattern{*bayer};
  return std::nullopt;
}

void Codable<XTransPattern>::encode(Encoder& encoder, const XTransPattern& value) {
  encoder.encode(std::string_view(value.description()));
}

// Stored text passes the same checks as parse, so its errors reach the caller.
XTransPattern Codable<XTransPattern>::decode(const Decoder& decoder) {
  return XTransPattern::parse(decoder.decodeString());
}

}  // namespace pelora

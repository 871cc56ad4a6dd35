/*
 * Turns the big-endian bytes of an opcode list into owned records, and decodes those records into
 * lens-correction instructions on request. Construction only splits the bytes by the declared
 * sizes, so a record with bad parameters is still kept and fails later, alone, when its
 * instruction is asked for. The parsers check a block's total size first and then read fields
 * without further tests. Text reports compare version numbers as plain integers, and the encoder
 * writes the same layout back.
 */
#include "DNGOpcodeReader/DNGOpcodeList.h"

#include <bit>
#include <cstring>
#include <optional>

namespace pelora {

namespace {

// Big-endian reads that check every offset against the buffer, in 64-bit
// arithmetic: an offset past the end gives nothing.
class BigEndianReader {
 public:
  explicit BigEndianReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint64_t size() const { return bytes_.size(); }
  // The subtraction runs only once offset is known to be within the buffer, so it cannot wrap,
  // whereas offset + length could. With 20 bytes, offset 18 and length 4, the test is 4 <= 2 and
  // fails. An offset equal to the size with length 0 passes, which lets a record without
  // parameters end the list.
  bool holds(std::uint64_t offset, std::uint64_t length) const {
    return offset <= bytes_.size() && length <= bytes_.size() - offset;
  }
  std::optional<std::uint32_t> u32(std::uint64_t offset) const {
    if (!holds(offset, 4)) return std::nullopt;
    const std::uint8_t* p = bytes_.data() + offset;
    // Bytes are widened to unsigned before shifting; as a promoted int, a first byte of 0x80 or
    // more would be shifted into the sign bit.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
  }
  std::optional<double> f64(std::uint64_t offset) const {
    if (!holds(offset, 8)) return std::nullopt;
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | bytes_[offset + static_cast<std::uint64_t>(i)];
    return std::bit_cast<double>(bits);
  }
  std::optional<float> f32(std::uint64_t offset) const {
    auto bits = u32(offset);
    if (!bits) return std::nullopt;
    return std::bit_cast<float>(*bits);
  }

 private:
  // Borrowed, not owned: the caller's bytes must outlive the reader.
  std::span<const std::uint8_t> bytes_;
};

// A parameter block that does not fit its opcode.
struct Malformed {
  // Ends up as the error text of the unparseable instruction built in instructionOf.
  std::string error;
};

template <class T>
using Parsed = std::variant<T, Malformed>;

std::string sizeError(std::uint64_t size, const std::string& expected) {
  return "parameter block of " + std::to_string(size) + " bytes, expected " + expected;
}

// Reads `count` doubles from `offset`; the caller has checked the block holds them.
std::vector<double> doubles(const BigEndianReader& r, std::uint64_t offset, std::uint64_t count) {
  // The reserve and the unchecked dereferences both rely on the caller's size check; without it, a
  // plane count from the file would decide the allocation.
  std::vector<double> out;
  out.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) out.push_back(*r.f64(offset + 8 * i));
  return out;
}

// The size must match exactly: 4 bytes of count, 48 per plane (six doubles) and 16 for the centre,
// so 68 bytes for one plane and 164 for three. Shorter and longer blocks are both refused. A count
// of 0 with 20 bytes is accepted and gives no coefficients.
Parsed<Rectilinear1Instruction> parseRectilinear(const BigEndianReader& r) {
  const auto n = r.u32(0);
  if (!n) return Malformed{sizeError(r.size(), "at least 4")};
  const std::uint64_t expected = 20 + 48 * std::uint64_t{*n};
  if (r.size() != expected)
    return Malformed{sizeError(r.size(), std::to_string(expected) + " for " + std::to_string(*n) + " planes")};
  Rectilinear1Instruction out;
  out.mapPlanes = *n;
  out.coefficients = doubles(r, 4, 6 * std::uint64_t{*n});
  out.imageCenter = {*r.f64(4 + 48 * std::uint64_t{*n}), *r.f64(12 + 48 * std::uint64_t{*n})};
  return out;
}

// Needs 4 + 32 bytes per plane + 16, so 52 for one plane. Unlike the rectilinear parser it refuses
// a plane count of 0 and tolerates extra bytes after the centre.
Parsed<FisheyeInstruction> parseFisheye(const BigEndianReader& r) {
  const auto n = r.u32(0);
  if (!n) return Malformed{sizeError(r.size(), "at least 4")};
  if (*n == 0) return Malformed{"plane count 0"};
  // Widened before multiplying: 32 times a large 32-bit count would wrap and let a short block
  // pass.
  const std::uint64_t needed = 20 + 32 * std::uint64_t{*n};
  if (r.size() < needed)
    return Malformed{sizeError(r.size(), "at least " + std::to_string(needed) + " for " + std::to_string(*n) + " planes")};
  FisheyeInstruction out;
  for (std::uint64_t p = 0; p < *n; ++p) out.coefficientSets.push_back(doubles(r, 4 + 32 * p, 4));
  out.imageCenter = {*r.f64(4 + 32 * std::uint64_t{*n}), *r.f64(12 + 32 * std::uint64_t{*n})};
  return out;
}

// Five coefficients take bytes 0 to 39 and the centre 40 to 55; anything after that is ignored.
Parsed<VignetteRadialInstruction> parseVignette(const BigEndianReader& r) {
  if (r.size() < 56) return Malformed{sizeError(r.size(), "at least 56")};
  VignetteRadialInstruction out;
  out.coefficients = doubles(r, 0, 5);
  out.center = {*r.f64(40), *r.f64(48)};
  return out;
}

// The fixed part is ten integers (40 bytes), four doubles (32) and the plane count (4), 76 in
// total; the gain values start right after it. Surplus bytes are ignored.
Parsed<GainMapInstruction> parseGainMap(const BigEndianReader& r) {
  if (r.size() < 76) return Malformed{sizeError(r.size(), "at least 76")};
  GainMapInstruction g;
  g.top = *r.u32(0), g.left = *r.u32(4), g.bottom = *r.u32(8), g.right = *r.u32(12);
  g.plane = *r.u32(16), g.planes = *r.u32(20), g.rowPitch = *r.u32(24), g.colPitch = *r.u32(28);
  g.mapPointsV = *r.u32(32), g.mapPointsH = *r.u32(36);
  g.mapSpacingV = *r.f64(40), g.mapSpacingH = *r.f64(48), g.mapOriginV = *r.f64(56), g.mapOriginH = *r.f64(64);
  g.mapPlanes = *r.u32(72);
  // Up to 2^96: the product is checked against the block one factor at a
  // time, so no step can overflow 64 bits.
  const std::uint64_t available = (r.size() - 76) / 4;
  // Two 32-bit factors always fit in 64 bits; only the third could overflow, hence the division
  // below.
  const std::uint64_t grid = std::uint64_t{g.mapPointsV} * g.mapPointsH;
  // The zero test comes first to avoid dividing by zero; such a map has no values. Rounding down
  // loses nothing: with room for 12 values and 3 planes, a 2 x 2 grid passes (4 <= 4) and a 5 x 1
  // grid fails.
  const bool fits = g.mapPlanes == 0 || grid <= available / g.mapPlanes;
  if (!fits)
    return Malformed{"gain map of " + std::to_string(g.mapPointsV) + " x " + std::to_string(g.mapPointsH) + " x " +
                     std::to_string(g.mapPlanes) + " values does not fit " + std::to_string(r.size()) + " bytes"};
  const std::uint64_t count = grid * g.mapPlanes;
  g.gainValues.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) g.gainValues.push_back(*r.f32(76 + 4 * i));
  return g;
}

// Exact size again: 4 + 152 per plane (nineteen doubles) + 16 for the centre + 4 for the
// reciprocal flag, so 176 bytes for one plane. Any nonzero flag counts as true.
Parsed<Rectilinear2Instruction> parseRectilinear2(const BigEndianReader& r) {
  const auto n = r.u32(0);
  if (!n) return Malformed{sizeError(r.size(), "at least 4")};
  const std::uint64_t planes = *n;
  const std::uint64_t expected = 24 + 152 * planes;
  if (r.size() != expected)
    return Malformed{sizeError(r.size(), std::to_string(expected) + " for " + std::to_string(*n) + " planes")};
  Rectilinear2Instruction out;
  out.mapPlanes = *n;
  out.coefficients = doubles(r, 4, 19 * planes);
  out.imageCenter = {*r.f64(4 + 152 * planes), *r.f64(12 + 152 * planes)};
  out.useReciprocal = *r.u32(20 + 152 * planes) != 0;
  return out;
}

// Joins the two outcomes of a parser: the decoded payload becomes the instruction, while a failure
// keeps the opcode's identity beside the reason.
template <class T>
DNGOpcodeInstruction instructionOf(Parsed<T> parsed, const DNGOpcode& opcode) {
  if (auto* value = std::get_if<T>(&parsed)) return *value;
  return UnparsableOpcodeInstruction{opcode.id, DNGOpcode::name(opcode.id), std::get<Malformed>(parsed).error};
}

// Position is the opcode id minus 1, so the order must not change, and a new entry also needs the
// range test in DNGOpcode::name widened.
constexpr const char* kNames[] = {"WarpRectilinear",  "WarpFisheye",   "FixVignetteRadial", "FixBadPixelsConstant",
                                  "FixBadPixelsList", "TrimBounds",    "MapTable",          "MapPolynomial",
                                  "GainMap",          "DeltaPerRow",   "DeltaPerColumn",    "ScalePerRow",
                                  "ScalePerColumn",   "WarpRectilinear2"};

}  // namespace

std::string DNGVersion::format(std::uint32_t version) {
  return std::to_string(version >> 24) + "." + std::to_string((version >> 16) & 0xff) + "." +
         std::to_string((version >> 8) & 0xff) + "." + std::to_string(version & 0xff);
}

std::string DNGOpcode::name(std::uint32_t id) {
  if (id >= 1 && id <= 14) return kNames[id - 1];
  return "Unknown(" + std::to_string(id) + ")";
}

std::string DNGOpcode::introducedVersionText(std::uint32_t id) {
  if (id == 14) return DNGVersion::format(DNGVersion::v1_6);
  if (id >= 1 && id <= 13) return DNGVersion::format(DNGVersion::v1_3);
  return "Unknown";
}

DNGOpcodeList::DNGOpcodeList(std::span<const std::uint8_t> data) {
  const BigEndianReader r(data);
  const auto count = r.u32(0);
  if (!count) return;
  std::uint64_t position = 4;
  // The declared count is only an upper limit and never sizes an allocation. Bytes left after the
  // last counted record are ignored.
  for (std::uint32_t i = 0; i < *count; ++i) {
    if (!r.holds(position, 16)) break;
    DNGOpcode opcode;
    opcode.id = *r.u32(position);
    opcode.version = *r.u32(position + 4);
    opcode.flags = *r.u32(position + 8);
    opcode.parameterSize = *r.u32(position + 12);
    // A record whose parameters are cut short is dropped whole, which keeps data exactly
    // parameterSize bytes long.
    if (!r.holds(position + 16, opcode.parameterSize)) break;
    const auto* start = data.data() + position + 16;
    opcode.data.assign(start, start + opcode.parameterSize);
    opcodes.push_back(std::move(opcode));
    // The size is read from the stored record because opcode has been moved from. A first record
    // with 68 parameter bytes moves the position from 4 to 88.
    position += 16 + std::uint64_t{opcodes.back().parameterSize};
  }
}

DNGOpcodeInstruction DNGOpcode::instruction() const {
  const BigEndianReader r(data);
  switch (id) {
    case 1: return instructionOf(parseRectilinear(r), *this);
    case 2: return instructionOf(parseFisheye(r), *this);
    case 3: return instructionOf(parseVignette(r), *this);
    case 9: return instructionOf(parseGainMap(r), *this);
    case 14: return instructionOf(parseRectilinear2(r), *this);
    case 6:
    case 7:
    case 8:
    case 10:
    case 11: return UnsupportedOpcodeInstruction{id, name(id)};
    // Ids 4, 5, 12 and 13 land here too, although DNGOpcode::name knows them; their instruction
    // carries the id alone.
    default: return UnknownOpcodeInstruction{id};
  }
}

std::vector<DNGOpcodeInstruction> DNGOpcodeList::instructions() const {
  std::vector<DNGOpcodeInstruction> out;
  out.reserve(opcodes.size());
  for (const auto& opcode : opcodes) out.push_back(opcode.instruction());
  return out;
}

std::vector<std::string> DNGOpcode::flagDescriptions() const {
  if (flags == 0) return {"Required"};
  std::vector<std::string> out{isOptional() ? "Optional" : "Required"};
  if (canSkipForPreview()) out.emplace_back("Skip if preview");
  // Bits 0 and 1 are already described, so they are masked out. Flags of 7 give "Optional", "Skip
  // if preview" and "Unknown flags: 0x4".
  if (const std::uint32_t unknown = flags & ~3u) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", unknown);
    out.push_back(std::string("Unknown flags: 0x") + hex);
  }
  return out;
}

std::string DNGOpcode::compatibilityText(std::uint32_t currentVersion) const {
  // Integer order equals version order because the major number is the top byte: 0x01060000 (1.6)
  // is below 0x01070100 (1.7.1).
  if (currentVersion < version)
    return "\u26a0\ufe0f  Requires DNG " + DNGVersion::format(version) + ", current: " +
           DNGVersion::format(currentVersion) + " - " +
           (isOptional() ? "Can be safely skipped" : "\u274c REQUIRED - May cause processing failure");
  return "\u2705 Compatible with DNG " + DNGVersion::format(currentVersion);
}

bool DNGOpcode::shouldApply(std::uint32_t currentVersion, bool isPreview) const {
  // Tested before compatibility, so a preview leaves out even a supported or required opcode that
  // has this bit.
  if (isPreview && canSkipForPreview()) return false;
  if (isCompatible(currentVersion)) return true;
  return !isOptional();
}

std::string DNGOpcode::detailedDescription() const {
  std::string flagsText;
  // The separator depends on the text gathered so far, so none precedes the first entry.
  for (const auto& text : flagDescriptions()) flagsText += (flagsText.empty() ? "" : ", ") + text;
  return "DNG Opcode: " + name(id) + " (ID: " + std::to_string(id) + ")\n  Minimum DNG Version: " + versionText() +
         "\n  Introduced in DNG: " + introducedVersionText(id) + "\n  Flags: " + flagsText +
         "\n  Parameter Size: " + std::to_string(parameterSize) +
         " bytes\n  Compatibility: " + compatibilityText(DNGVersion::current);
}

std::string DNGOpcodeList::compatibilityReport(std::uint32_t currentVersion) const {
  std::size_t compatible = 0, optional = 0;
  for (const auto& opcode : opcodes) {
    if (opcode.version <= currentVersion)
      ++compatible;
    else if (opcode.isOptional())
      ++optional;
  }
  // Optional opcodes are counted only among the incompatible ones, so neither subtraction can go
  // below zero. Five opcodes with three compatible and one optional leave two incompatible, one of
  // them required.
  const std::size_t incompatible = opcodes.size() - compatible;
  const std::size_t required = incompatible - optional;
  std::string out = "DNG Opcode Compatibility Analysis (Current DNG Version: " + DNGVersion::format(currentVersion) +
                    ")\nTotal opcodes: " + std::to_string(opcodes.size()) +
                    "\nCompatible: " + std::to_string(compatible) + "\nIncompatible: " + std::to_string(incompatible);
  if (incompatible > 0)
    out += "\n  - Optional (can skip): " + std::to_string(optional) +
           "\n  - Required (may fail): " + std::to_string(required);
  if (required > 0)
    out += "\n\n\u26a0\ufe0f  WARNING: This file contains " + std::to_string(required) +
           " required opcode(s) that may not be fully supported!";
  return out;
}

// The size field and the bytes are written independently, so data must hold exactly parameterSize
// bytes; otherwise a reader would look for the next record at the wrong place.
std::vector<std::uint8_t> encodeDNGOpcodeList(const std::vector<DNGOpcode>& opcodes) {
  std::vector<std::uint8_t> out;
  auto u32 = [&](std::uint32_t v) {
    // The shift is signed so that the loop can end at -8.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
  };
  u32(static_cast<std::uint32_t>(opcodes.size()));
  for (const auto& opcode : opcodes) {
    u32(opcode.id);
    u32(opcode.version);
    u32(opcode.flags);
    u32(opcode.parameterSize);
    out.insert(out.end(), opcode.data.begin(), opcode.data.end());
  }
  return out;
}

}  // namespace pelora

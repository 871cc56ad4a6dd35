// DNG opcode lists as stored in a file's opcode-list tags: a big-endian
// count, then records of (id, version, flags, parameter size, parameters).
// Parsing never fails as a whole: truncation ends the list at the last
// complete record, and a malformed parameter block becomes an `unparseable`
// instruction that keeps the opcode's id and name. All size arithmetic is
// 64-bit and nothing is allocated before the bytes are known to be there.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "DNGOpcodeReader/DNGOpcodeInstruction.h"

namespace pelora {

// DNG versions as their four bytes, major first: 1.3.0.0 is 0x01030000.
namespace DNGVersion {
inline constexpr std::uint32_t v1_0 = 0x01000000;
inline constexpr std::uint32_t v1_1 = 0x01010000;
inline constexpr std::uint32_t v1_2 = 0x01020000;
inline constexpr std::uint32_t v1_3 = 0x01030000;
inline constexpr std::uint32_t v1_4 = 0x01040000;
inline constexpr std::uint32_t v1_5 = 0x01050000;
inline constexpr std::uint32_t v1_6 = 0x01060000;
inline constexpr std::uint32_t v1_7 = 0x01070000;
inline constexpr std::uint32_t v1_7_1 = 0x01070100;
// The version this system claims to support.
inline constexpr std::uint32_t current = v1_7_1;
// "1.7.1.0": the bytes from the most significant down, in decimal.
std::string format(std::uint32_t version);
}  // namespace DNGVersion

struct DNGOpcode {
  std::uint32_t id = 0;
  std::uint32_t version = 0;  // the DNG version the opcode requires
  std::uint32_t flags = 0;    // bit 0: optional; bit 1: may be skipped for previews
  std::uint32_t parameterSize = 0;
  std::vector<std::uint8_t> data;  // exactly `parameterSize` bytes

  bool operator==(const DNGOpcode&) const = default;

  // "WarpRectilinear" … "WarpRectilinear2" for ids 1…14, else "Unknown(<id>)".
  static std::string name(std::uint32_t id);
  // "1.3.0.0", "1.6.0.0" for WarpRectilinear2, "Unknown" outside 1…14.
  static std::string introducedVersionText(std::uint32_t id);

  std::string versionText() const { return DNGVersion::format(version); }
  bool isOptional() const { return (flags & 1u) != 0; }
  bool canSkipForPreview() const { return (flags & 2u) != 0; }
  // "Required" for flags 0; else "Optional" or "Required", then "Skip if
  // preview" for bit 1, then "Unknown flags: 0x<hex>" for the other bits.
  std::vector<std::string> flagDescriptions() const;
  bool isCompatible(std::uint32_t currentVersion) const { return currentVersion >= version; }
  // "✅ Compatible with DNG <current>", or "⚠️  Requires DNG <version>, current:
  // <current> - " followed by "Can be safely skipped" (optional) or
  // "❌ REQUIRED - May cause processing failure".
  std::string compatibilityText(std::uint32_t currentVersion) const;
  // False for a preview when bit 1 is set; true when supported; else true
  // only for a required opcode (attempted, and may fail).
  bool shouldApply(std::uint32_t currentVersion, bool isPreview) const;
  // Name, id, versions, flags, size and compatibility with DNGVersion::current, one per line.
  std::string detailedDescription() const;

  // The instruction of this opcode (see DNGOpcodeList::instructions).
  DNGOpcodeInstruction instruction() const;
};

struct DNGOpcodeList {
  std::vector<DNGOpcode> opcodes;

  DNGOpcodeList() = default;
  explicit DNGOpcodeList(std::vector<DNGOpcode> opcodes) : opcodes(std::move(opcodes)) {}
  // Parses the bytes of an opcode-list tag.
  explicit DNGOpcodeList(std::span<const std::uint8_t> data);

  bool operator==(const DNGOpcodeList&) const = default;

  // One per opcode, in list order: ids 1, 2, 3, 9, 14 decoded (or
  // `unparseable` with an error text); 6, 7, 8, 10, 11 `unsupported`; every
  // other id `unknown`.
  std::vector<DNGOpcodeInstruction> instructions() const;

  // Totals of opcodes the given version supports and, among the others,
  // how many are optional and required, with a warning line for required ones.
  std::string compatibilityReport(std::uint32_t currentVersion) const;
};

// The bytes of an opcode list holding `opcodes` (for tests and writers).
std::vector<std::uint8_t> encodeDNGOpcodeList(const std::vector<DNGOpcode>& opcodes);

}  // namespace pelora

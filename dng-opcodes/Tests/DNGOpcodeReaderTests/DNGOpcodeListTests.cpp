/*
 * Exercises the opcode list from raw bytes to instructions and on to its text reports. Helpers
 * build well-formed parameter blocks, which the tests then wrap in records, cut, pad or corrupt
 * before parsing. Structural damage must end the list early, while a bad block inside a complete
 * record must become an unparseable instruction with a reason. The fuzz tests pass their parsed
 * lists through one function that reads the decoded values, and the report tests check version and
 * flag handling.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "DNGOpcodeReader/DNGOpcodeList.h"
#include "OpcodeBytes.h"

namespace pelora {
namespace {

using testing::Bytes;
using testing::opcode;

// Six values make one rectilinear plane: four radial, then two tangential. A leading 1 with zeros
// maps each point to itself.
const std::vector<double> identityPlane{1, 0, 0, 0, 0, 0};

// The case name of the one instruction a single-opcode list makes.
std::string caseOf(const DNGOpcodeInstruction& instruction) {
  // The name comes from the payload's type, so this works for each alternative without looking at
  // its contents.
  return std::visit([](const auto& payload) { return std::string(std::decay_t<decltype(payload)>::caseName); },
                    instruction.value);
}

// Takes the block by value, so the caller's original stays intact for further rows. Growing it
// appends zero bytes.
std::vector<std::uint8_t> resized(std::vector<std::uint8_t> block, std::size_t size) {
  block.resize(size);
  return block;
}

TEST(DNGOpcodeList, ShortOrEmptyTagsGiveNoOpcodes) {
  // Three bytes cannot hold the four-byte record count, so there is not even a count to read.
  EXPECT_TRUE(DNGOpcodeList(std::vector<std::uint8_t>{0, 0, 1}).opcodes.empty());
  EXPECT_TRUE(DNGOpcodeList(Bytes().u32(0).data).opcodes.empty());
  EXPECT_TRUE(DNGOpcodeList(Bytes().u32(0).data).instructions().empty());
}

TEST(DNGOpcodeList, TruncationEndsTheListAtTheLastCompleteRecord) {
  auto two = encodeDNGOpcodeList({opcode(4, {1, 2, 3}), opcode(6, {})});
  // A truncated second header.
  auto cut = two;
  // Keeps the 4-byte count, the first record's 16-byte header and 3 parameter bytes, then 10 of
  // the 16 header bytes of the second.
  cut.resize(4 + 16 + 3 + 10);
  const DNGOpcodeList list(cut);
  ASSERT_EQ(list.opcodes.size(), 1u);
  EXPECT_EQ(list.opcodes[0], opcode(4, {1, 2, 3}));
  // A parameter size reaching past the end drops that record only.
  auto overlong = encodeDNGOpcodeList({opcode(4, {1}), opcode(9, std::vector<std::uint8_t>(8))});
  // The last record still claims 8 parameter bytes but 7 remain, so it is dropped while the record
  // before it survives.
  overlong.resize(overlong.size() - 1);
  EXPECT_EQ(DNGOpcodeList(overlong).opcodes.size(), 1u);
  // A count larger than the records present is no error; bytes after the
  // counted records are ignored.
  auto counted = encodeDNGOpcodeList({opcode(4, {}), opcode(5, {})});
  // The count is big-endian, so index 3 is its lowest byte and the whole count becomes 1, then 200
  // below.
  counted[3] = 1;
  EXPECT_EQ(DNGOpcodeList(counted).opcodes.size(), 1u);
  counted[3] = 200;
  EXPECT_EQ(DNGOpcodeList(counted).opcodes.size(), 2u);
}

TEST(DNGOpcodeList, ParameterBlocksBecomeInstructionsOrUnparseable) {
  struct Case {
    const char* what;
    std::uint32_t id;
    std::vector<std::uint8_t> block;
    const char* expected;
  };
  const auto rect1 = testing::rectilinearBlock({identityPlane});
  const auto fish1 = testing::fisheyeBlock({{1, 0, 0, 0}});
  const auto vignette = testing::vignetteBlock({0, 0, 0, 0, 0});
  const auto gain = testing::gainMapBlock(2, 2, 1, {1, 1, 1, 1});
  const auto rect2 = testing::rectilinear2Block({std::vector<double>(19, 0)}, 2);
  // Lengths in bytes for N planes: rectilinear needs exactly 20 + 48N and rectilinear2 exactly 24
  // + 152N, so one byte either way fails. Fisheye needs at least 20 + 32N, vignette at least 56,
  // and a gain map at least 76 plus 4 per value, so 2x2x1 needs 92. Those three accept trailing
  // bytes. Zero planes is valid for both rectilinear kinds but not for fisheye, even when padded.
  // The id alone picks the kind: a valid rectilinear block under id 4 stays unknown.
  const Case cases[] = {
      {"rectilinear N=1 at 68", 1, rect1, "rectilinear1"},
      {"rectilinear N=1 at 67", 1, resized(rect1, 67), "unparseable"},
      {"rectilinear N=1 at 69", 1, resized(rect1, 69), "unparseable"},
      {"rectilinear N=0 at 20", 1, testing::rectilinearBlock({}), "rectilinear1"},
      {"rectilinear of 3 bytes", 1, {0, 0, 0}, "unparseable"},
      {"fisheye N=0", 2, testing::fisheyeBlock({}), "unparseable"},
      {"fisheye N=0 padded", 2, resized(testing::fisheyeBlock({}), 200), "unparseable"},
      {"fisheye N=1 at 51", 2, resized(fish1, 51), "unparseable"},
      {"fisheye N=1 at 52", 2, fish1, "fisheye"},
      {"fisheye N=1 at 60", 2, resized(fish1, 60), "fisheye"},
      {"vignette at 55", 3, resized(vignette, 55), "unparseable"},
      {"vignette at 56", 3, vignette, "vignetteRadial"},
      {"vignette at 64", 3, resized(vignette, 64), "vignetteRadial"},
      {"gain map 2x2x1 at 92", 9, gain, "gainMap"},
      {"gain map 2x2x1 at 91", 9, resized(gain, 91), "unparseable"},
      {"gain map of 0 points at 76", 9, testing::gainMapBlock(0, 0, 1, {}), "gainMap"},
      {"gain map at 75", 9, resized(testing::gainMapBlock(0, 0, 1, {}), 75), "unparseable"},
      {"rectilinear2 N=1 at 176", 14, rect2, "rectilinear2"},
      {"rectilinear2 N=1 at 175", 14, resized(rect2, 175), "unparseable"},
      {"rectilinear2 N=1 at 177", 14, resized(rect2, 177), "unparseable"},
      {"rectilinear2 N=0 at 24", 14, testing::rectilinear2Block({}), "rectilinear2"},
      {"id 4", 4, rect1, "unknown"},
      {"id 6", 6, {}, "unsupported"},
      {"id 99", 99, vignette, "unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto instructions = DNGOpcodeList({opcode(c.id, c.block)}).instructions();
    ASSERT_EQ(instructions.size(), 1u);
    EXPECT_EQ(caseOf(instructions[0]), c.expected);
    if (const auto* bad = instructions[0].get<UnparsableOpcodeInstruction>()) {
      EXPECT_EQ(bad->id, c.id);
      EXPECT_EQ(bad->name, DNGOpcode::name(c.id));
      // An instruction may hold no error, but one that comes from parsing must give its reason.
      // ASSERT stops the test before the next line dereferences it.
      ASSERT_TRUE(bad->error);
      EXPECT_FALSE(bad->error->empty());
    }
  }
}

TEST(DNGOpcodeList, DecodedValuesKeepTheirFieldsInFileOrder) {
  // The records are encoded to bytes and parsed again, so list framing is covered along with the
  // blocks. Distinct values in each plane and centre make a swapped field visible.
  const auto list = DNGOpcodeList(encodeDNGOpcodeList({
      opcode(1, testing::rectilinearBlock({{1.5, 2, 3, 4, 5, 6}}, 0.25, 0.75)),
      opcode(14, testing::rectilinear2Block({std::vector<double>(19, 7)}, 2, 0.4, 0.6)),
      opcode(9, testing::gainMapBlock(1, 2, 1, {0.5f, 2.0f})),
      opcode(4, {}),
      opcode(6, {}),
  }));
  const auto instructions = list.instructions();
  // Unknown and unsupported records keep their place, so five records give five instructions and
  // the indexes below match the list.
  ASSERT_EQ(instructions.size(), 5u);
  const auto* rect = instructions[0].get<Rectilinear1Instruction>();
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->mapPlanes, 1u);
  EXPECT_EQ(rect->coefficients, (std::vector<double>{1.5, 2, 3, 4, 5, 6}));
  EXPECT_EQ(rect->imageCenter, (DNGInstructionPoint{0.25, 0.75}));
  const auto* rect2 = instructions[1].get<Rectilinear2Instruction>();
  ASSERT_TRUE(rect2);
  EXPECT_TRUE(rect2->useReciprocal);
  EXPECT_EQ(rect2->coefficients.size(), 19u);
  EXPECT_EQ(rect2->imageCenter, (DNGInstructionPoint{0.4, 0.6}));
  const auto* gain = instructions[2].get<GainMapInstruction>();
  ASSERT_TRUE(gain);
  EXPECT_EQ(gain->gainValues, (std::vector<float>{0.5f, 2.0f}));
  // The block was built with 1 vertical and 2 horizontal points, so a 2 here shows that the axes
  // were not exchanged.
  EXPECT_EQ(gain->mapPointsH, 2u);
  EXPECT_EQ(instructions[3], DNGOpcodeInstruction(UnknownOpcodeInstruction{4}));
  EXPECT_EQ(instructions[4], DNGOpcodeInstruction(UnsupportedOpcodeInstruction{6, "TrimBounds"}));
}

TEST(DNGOpcodeList, NamesAndIntroducingVersions) {
  EXPECT_EQ(DNGOpcode::name(1), "WarpRectilinear");
  EXPECT_EQ(DNGOpcode::name(14), "WarpRectilinear2");
  // Ids 0 and 15 lie just outside the named range, where a table lookup without bounds would go
  // wrong.
  EXPECT_EQ(DNGOpcode::name(15), "Unknown(15)");
  EXPECT_EQ(DNGOpcode::name(0), "Unknown(0)");
  EXPECT_EQ(DNGOpcode::introducedVersionText(13), "1.3.0.0");
  EXPECT_EQ(DNGOpcode::introducedVersionText(14), "1.6.0.0");
  EXPECT_EQ(DNGOpcode::introducedVersionText(15), "Unknown");
}

// ---------------------------------------------------------------- hostile input

// Every instruction of `data`, touching every decoded value, so a sanitizer
// sees any read the parser should not make.
void parseCompletely(const std::vector<std::uint8_t>& data) {
  // A failed ASSERT returns from this function and not from the calling test, so a caller that
  // loops has to check for fatal failures itself.
  for (const auto& instruction : DNGOpcodeList(data).instructions()) {
    (void)instruction.description();
    if (const auto* bad = instruction.get<UnparsableOpcodeInstruction>()) {
      ASSERT_TRUE(bad->error.has_value());
      ASSERT_FALSE(bad->error->empty());
    }
    if (const auto* gain = instruction.get<GainMapInstruction>()) {
      // Widening the first factor makes the whole product 64-bit. In 32 bits a 65536 by 65536 grid
      // would wrap to 0 and match an empty map.
      const std::uint64_t count = std::uint64_t{gain->mapPointsV} * gain->mapPointsH * gain->mapPlanes;
      ASSERT_EQ(gain->gainValues.size(), count);
    }
  }
}

// One valid record for each instruction kind that carries a decoded block, 716 bytes in all. The
// blocks differ in length, so cuts and edits fall on counts, floats, doubles and headers.
std::vector<std::uint8_t> fiveOpcodes() {
  return encodeDNGOpcodeList({
      opcode(1, testing::rectilinearBlock({identityPlane, identityPlane, identityPlane})),
      opcode(2, testing::fisheyeBlock({{1, 0, 0, 0}})),
      opcode(3, testing::vignetteBlock({0.1, 0, 0, 0, 0})),
      opcode(9, testing::gainMapBlock(3, 3, 3, std::vector<float>(27, 1.0f))),
      opcode(14, testing::rectilinear2Block({std::vector<double>(19, 0)}, 1)),
  });
}

TEST(DNGOpcodeListFuzz, EveryTruncationOfAValidListParses) {
  const auto full = fiveOpcodes();
  ASSERT_EQ(DNGOpcodeList(full).opcodes.size(), 5u);
  std::size_t previous = 0;
  // The bound is inclusive, so the sizes run from no bytes at all to the complete list.
  for (std::size_t size = 0; size <= full.size(); ++size) {
    // Copies just the kept bytes, so a read past the cut leaves the buffer instead of landing
    // unnoticed in the rest of the list.
    const std::vector<std::uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
    const DNGOpcodeList list(cut);
    EXPECT_GE(list.opcodes.size(), previous);  // records only complete as bytes arrive
    previous = list.opcodes.size();
    parseCompletely(cut);
  }
}

TEST(DNGOpcodeListFuzz, HugeCountsAndSizesAreUnparseableOrCutShort) {
  const std::uint32_t extremes[] = {0, 1, 2, 0x80000000u, 0xffffffffu};
  for (std::uint32_t value : extremes) {
    SCOPED_TRACE(value);
    // The list's count and a record's parameter size.
    parseCompletely(Bytes().u32(value).data);
    // Sizes 0 to 2 give a complete record whose block is too short for a plane count. The two
    // large sizes reach past the 64 bytes present and drop the record.
    parseCompletely(Bytes().u32(1).u32(1).u32(DNGVersion::v1_3).u32(0).u32(value).zeros(64).data);
    // Plane counts whose block lengths overflow 32 bits (48 N, 32 N, 152 N).
    for (std::uint32_t id : {1u, 2u, 14u}) {
      // With 0x80000000 planes a 32-bit length would wrap to 20 bytes for fisheye, which this
      // 204-byte block would satisfy, so the count must be judged without wrapping. For small
      // counts the test asks merely that parsing returns.
      const auto instruction = opcode(id, Bytes().u32(value).zeros(200).data).instruction();
      if (value >= 0x80000000u) {
        EXPECT_TRUE(instruction.get<UnparsableOpcodeInstruction>()) << id;
      }
    }
    // Gain grids whose product overflows 32 (or 64) bits.
    for (auto [v, h, planes] : {std::tuple{value, value, 1u}, std::tuple{65536u, 65536u, 1u},
                                std::tuple{value, value, value}, std::tuple{value, 1u, 1u}}) {
      // At 0x80000000 a square grid has 2^62 points and needs 2^64 bytes, which is 0 even in 64
      // bits and would pass for an empty map.
      Bytes block;
      block.u32(0).u32(0).u32(10).u32(10).u32(0).u32(1).u32(1).u32(1).u32(v).u32(h);
      block.f64(1).f64(1).f64(0).f64(0).u32(planes).zeros(16);
      const auto instruction = opcode(9, block.data).instruction();
      const double count = static_cast<double>(v) * h * planes;  // exact enough, never wraps
      // The 16 bytes after the header hold four floats. A 2x2x1 grid therefore just fits, 2x2x2
      // needs eight and fails, and a count of 0 is still a valid map.
      if (count > 4) {
        EXPECT_TRUE(instruction.get<UnparsableOpcodeInstruction>()) << v << "x" << h << "x" << planes;
      } else {
        EXPECT_TRUE(instruction.get<GainMapInstruction>()) << v << "x" << h << "x" << planes;
      }
    }
  }
}

TEST(DNGOpcodeListFuzz, RandomMutationsAlwaysParse) {
  // The seed is new on each run and shown with a failure. It fixes the sequence of edits, while
  // the clock decides just how far the run gets, so reusing the seed repeats the same inputs.
  const auto seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  const auto valid = fiveOpcodes();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  int rounds = 0;
  // Runs until both conditions are met: a full second has passed and at least 1000 rounds are
  // done, so a slow build still gets a useful number.
  while (std::chrono::steady_clock::now() < deadline || rounds < 1000) {
    auto bytes = valid;
    const int edits = 1 + static_cast<int>(random() % 8);
    for (int e = 0; e < edits; ++e) {
      const std::size_t at = random() % bytes.size();
      // Overwrites a byte at random, overwrites it with an extreme, cuts the list there, or
      // inserts a byte, which shifts each later field out of alignment.
      switch (random() % 4) {
        case 0: bytes[at] = static_cast<std::uint8_t>(random()); break;
        case 1: bytes[at] = (random() % 2) ? 0xff : 0x00; break;
        case 2: bytes.resize(at); break;
        default: bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(random())); break;
      }
      // A cut at position 0 empties the list, and the next edit would then take a remainder by
      // zero.
      if (bytes.empty()) break;
    }
    parseCompletely(bytes);
    // Stops at the first bad input, so the failure is not buried under later rounds.
    if (::testing::Test::HasFatalFailure()) return;
    ++rounds;
  }
}

// ---------------------------------------------------------------- the report

TEST(DNGOpcodeReport, CompatibilityTextsAndWhetherToApply) {
  // Flag bit 0 marks the opcode optional. Being both optional and too new for 1.3, it is skipped.
  auto newer = opcode(14, {}, 1, DNGVersion::v1_6);
  EXPECT_EQ(newer.compatibilityText(DNGVersion::v1_3),
            "\u26a0\ufe0f  Requires DNG 1.6.0.0, current: 1.3.0.0 - Can be safely skipped");
  EXPECT_FALSE(newer.shouldApply(DNGVersion::v1_3, false));
  EXPECT_EQ(newer.compatibilityText(DNGVersion::current), "\u2705 Compatible with DNG 1.7.1.0");
  // With the flag cleared the opcode is required, so it is applied even though the version is too
  // old, and the text warns instead.
  newer.flags = 0;
  EXPECT_EQ(newer.compatibilityText(DNGVersion::v1_3),
            "\u26a0\ufe0f  Requires DNG 1.6.0.0, current: 1.3.0.0 - \u274c REQUIRED - May cause processing failure");
  EXPECT_TRUE(newer.shouldApply(DNGVersion::v1_3, false));
  // Flags 3 sets both the optional bit and the preview bit, so the same opcode is applied in a
  // full render and skipped for a preview.
  auto previewSkippable = opcode(1, {}, 3);
  EXPECT_TRUE(previewSkippable.shouldApply(DNGVersion::current, false));
  EXPECT_FALSE(previewSkippable.shouldApply(DNGVersion::current, true));
}

TEST(DNGOpcodeReport, FlagTexts) {
  struct Case {
    std::uint32_t flags;
    std::vector<std::string> texts;
  };
  // Bit 0 chooses between Optional and Required, and bit 1 adds the preview text. Leftover bits
  // are joined into one hex value: 5 is 1 + 4 and reports 0x4.
  const Case cases[] = {
      {0, {"Required"}},
      {1, {"Optional"}},
      {2, {"Required", "Skip if preview"}},
      {3, {"Optional", "Skip if preview"}},
      {5, {"Optional", "Unknown flags: 0x4"}},
      {0xf8, {"Required", "Unknown flags: 0xf8"}},
  };
  for (const auto& c : cases) EXPECT_EQ(opcode(1, {}, c.flags).flagDescriptions(), c.texts) << c.flags;
}

TEST(DNGOpcodeReport, DetailedDescription) {
  const auto op = opcode(14, std::vector<std::uint8_t>(176), 3, DNGVersion::v1_6);
  EXPECT_EQ(op.detailedDescription(),
            "DNG Opcode: WarpRectilinear2 (ID: 14)\n  Minimum DNG Version: 1.6.0.0\n  Introduced in DNG: 1.6.0.0\n"
            "  Flags: Optional, Skip if preview\n  Parameter Size: 176 bytes\n  Compatibility: \u2705 Compatible "
            "with DNG 1.7.1.0");
  // Each byte is one part of the version, highest first: 01, 07, 01, 00.
  EXPECT_EQ(DNGVersion::format(0x01070100), "1.7.1.0");
}

TEST(DNGOpcodeReport, ListReport) {
  EXPECT_EQ(DNGOpcodeList().compatibilityReport(DNGVersion::current),
            "DNG Opcode Compatibility Analysis (Current DNG Version: 1.7.1.0)\nTotal opcodes: 0\nCompatible: 0\n"
            "Incompatible: 0");
  // Against 1.4 the first opcode is compatible and both 1.6 ones are not. Of those, flag 1 counts
  // as optional and flag 0 as required, and the warning counts the required one alone.
  const DNGOpcodeList list({opcode(1, {}, 0, DNGVersion::v1_3), opcode(14, {}, 1, DNGVersion::v1_6),
                            opcode(14, {}, 0, DNGVersion::v1_6)});
  EXPECT_EQ(list.compatibilityReport(DNGVersion::v1_4),
            "DNG Opcode Compatibility Analysis (Current DNG Version: 1.4.0.0)\nTotal opcodes: 3\nCompatible: 1\n"
            "Incompatible: 2\n  - Optional (can skip): 1\n  - Required (may fail): 1\n\n\u26a0\ufe0f  WARNING: This "
            "file contains 1 required opcode(s) that may not be fully supported!");
}

}  // namespace
}  // namespace pelora

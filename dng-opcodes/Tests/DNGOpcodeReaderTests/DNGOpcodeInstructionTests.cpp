/*
 * Checks the instruction values on their own, without parsing opcode bytes: their JSON form,
 * equality and hashing, printed descriptions, closeness to identity, and point and gain
 * arithmetic. One shared list of samples feeds the JSON, equality and description tests, which
 * pick entries by index. Several tests use values whose counts disagree with their data, since a
 * decoded value can carry such a mismatch.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Coding/CodingErrors.h"
#include "Coding/Hashing.h"
#include "DNGOpcodeReader/DNGOpcodeInstruction.h"

namespace pelora {
namespace {

// The order is part of the contract: other tests take index 4 as the gain map and indexes 0 to 7
// for descriptions, so new samples belong at the end. The last two entries differ in their error
// alone, which forces equality to compare that field.
std::vector<DNGOpcodeInstruction> everyCase() {
  GainMapInstruction gain;
  gain.top = 1, gain.left = 2, gain.bottom = 30, gain.right = 40, gain.plane = 0, gain.planes = 3;
  // The grid is 2 by 1 points with 1 map plane, so the two gain values fill it exactly.
  gain.rowPitch = 1, gain.colPitch = 1, gain.mapPointsV = 2, gain.mapPointsH = 1;
  gain.mapSpacingV = 0.5, gain.mapSpacingH = 1, gain.mapOriginV = 0, gain.mapOriginH = 0.25;
  gain.mapPlanes = 1, gain.gainValues = {1.5f, 0.25f};
  return {
      FisheyeInstruction{{{1, 0.1, 0, 0}, {1.01, 0, 0, 0}}, {0.5, 0.5}},
      Rectilinear1Instruction{1, {1, -0.02, 0.001, 0, 0, 0}, {0.4, 0.6}},
      Rectilinear2Instruction{1, std::vector<double>(19, 0.5), {0.5, 0.5}, true},
      VignetteRadialInstruction{{0.1, 0.2, 0.3, 0.4, 0.5}, {0.5, 0.5}},
      gain,
      UnknownOpcodeInstruction{99},
      UnsupportedOpcodeInstruction{6, "TrimBounds"},
      UnparsableOpcodeInstruction{1, "WarpRectilinear", std::nullopt},
      UnparsableOpcodeInstruction{1, "WarpRectilinear", "parameter block of 67 bytes, expected 68 for 1 planes"},
  };
}

TEST(DNGOpcodeInstruction, EveryCaseReadsBackFromJSON) {
  for (const auto& instruction : everyCase()) {
    const std::string json = encodeJSON(instruction);
    SCOPED_TRACE(json);
    EXPECT_EQ(decodeJSON<DNGOpcodeInstruction>(json), instruction);
    // Hashing is checked on the decoded copy too, because equal values must hash equally to work
    // as keys.
    EXPECT_EQ(hashValue(decodeJSON<DNGOpcodeInstruction>(json)), hashValue(instruction));
  }
}

TEST(DNGOpcodeInstruction, StoredFormUsesCaseKeysWithThePayloadUnderUnderscoreZero) {
  EXPECT_EQ(encodeJSON(DNGOpcodeInstruction(VignetteRadialInstruction{{0, 0, 0, 0, 0}, {0.5, 0.25}})),
            R"({"vignetteRadial":{"_0":{"coefficients":[0.0,0.0,0.0,0.0,0.0],"center":{"x":0.5,"y":0.25}}}})");
  // An absent error leaves its key out of the JSON rather than writing null.
  EXPECT_EQ(encodeJSON(DNGOpcodeInstruction(UnparsableOpcodeInstruction{3, "FixVignetteRadial", std::nullopt})),
            R"({"unparseable":{"_0":{"id":3,"name":"FixVignetteRadial"}}})");
}

TEST(DNGOpcodeInstruction, ObjectsWithoutExactlyOneCaseKeyFail) {
  const std::string gain = encodeJSON(everyCase()[4]);
  // Cuts the payload out of the encoded object: the prefix is 11 characters and the closing brace
  // is 1, hence the size less 12.
  const std::string gainPayload = gain.substr(std::string(R"({"gainMap":)").size(), gain.size() - 12);
  // The three objects hold two case keys, an unknown key, and a key spelled "unparsable" where the
  // stored form has "unparseable". Since foreign keys are not counted, the last two hold zero case
  // keys and fail with the same message as the first.
  for (const std::string& json : {std::string(R"({"fisheye":{"_0":{"coefficientSets":[],"imageCenter":{"x":0,"y":0}}},"gainMap":)") +
                                     gainPayload + "}",
                                 std::string(R"({"other":{}})"), std::string(R"({"unparsable":{"_0":{"id":1,"name":"x"}}})")}) {
    SCOPED_TRACE(json);
    try {
      decodeJSON<DNGOpcodeInstruction>(json);
      ADD_FAILURE() << "decoded";
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.kind(), DecodingError::Kind::typeMismatch);
      EXPECT_NE(std::string(error.what()).find("Invalid number of keys found, expected one."), std::string::npos)
          << error.what();
    }
  }
  // Keys that are no case are ignored.
  EXPECT_EQ(decodeJSON<DNGOpcodeInstruction>(R"({"extra":1,"gainMap":)" + gainPayload + "}"), everyCase()[4]);
  // A missing field of the payload fails the whole instruction.
  EXPECT_THROW(decodeJSON<DNGOpcodeInstruction>(R"({"unknown":{"_0":{}}})"), DecodingError);
}

TEST(DNGOpcodeInstruction, NonFiniteNumbersFailToEncode) {
  // JSON has no number for NaN, so encoding must throw instead of writing text that cannot be read
  // back. The exception's type is left open.
  EXPECT_ANY_THROW(encodeJSON(DNGOpcodeInstruction(VignetteRadialInstruction{{NAN, 0, 0, 0, 0}, {0.5, 0.5}})));
}

TEST(DNGOpcodeInstruction, EqualityAndHashing) {
  const auto cases = everyCase();
  // Compares each sample with each other one in both directions, so equality must hold on the
  // diagonal and nowhere else.
  for (std::size_t i = 0; i < cases.size(); ++i)
    for (std::size_t j = 0; j < cases.size(); ++j) EXPECT_EQ(cases[i] == cases[j], i == j) << i << " " << j;
  const DNGOpcodeInstruction plus = VignetteRadialInstruction{{0, 0, 0, 0, 0}, {0.5, 0.5}};
  // Negative zero equals zero but has a different bit pattern, so a hash taken over the raw bytes
  // would tell apart two values that compare equal.
  const DNGOpcodeInstruction minus = VignetteRadialInstruction{{-0.0, 0, 0, 0, 0}, {0.5, 0.5}};
  EXPECT_EQ(plus, minus);
  EXPECT_EQ(hashValue(plus), hashValue(minus));
  EXPECT_NE(hashValue(DNGOpcodeInstruction(UnparsableOpcodeInstruction{1, "a", std::nullopt})),
            hashValue(DNGOpcodeInstruction(UnparsableOpcodeInstruction{1, "a", ""})));
}

TEST(DNGOpcodeInstruction, Descriptions) {
  const auto cases = everyCase();
  EXPECT_EQ(cases[0].description(),
            "WarpFisheye Parameters:\n  Coefficient Sets: 2\n  Image DNGInstructionPoint: (0.5, 0.5)\n  Coefficients: "
            "[[1.0, 0.1, 0.0, 0.0], [1.01, 0.0, 0.0, 0.0]]");
  EXPECT_EQ(cases[1].description(),
            "WarpRectilinear Parameters:\n  Planes: 1\n  Coefficients: [1.0, -0.02, 0.001, 0.0, 0.0, 0.0]\n"
            "  Image DNGInstructionPoint: (0.4, 0.6)");
  // One plane takes 19 values: 15 radial, 2 tangential, then the minimum and maximum of the valid
  // range.
  EXPECT_EQ(DNGOpcodeInstruction(Rectilinear2Instruction{1, std::vector<double>(19, 0.5), {0.5, 0.5}, true})
                .description(),
            "WarpRectilinear2 Parameters:\n  Planes: 1\n  Image DNGInstructionPoint: (0.5, 0.5)\n  Use Reciprocal: "
            "true\n  Plane 0:\n    Radial coefficients (r0-r14): [0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, "
            "0.5, 0.5, 0.5, 0.5, 0.5]\n    Tangential coefficients (t0-t1): [0.5, 0.5]\n    Valid range (min, max): "
            "[0.5, 0.5]");
  EXPECT_EQ(cases[3].description(),
            "FixVignetteRadial Parameters:\n  DNGInstructionPoint: (0.5, 0.5)\n  Coefficients: [0.1, 0.2, 0.3, 0.4, "
            "0.5]");
  // Positions print horizontal first although the fields store vertical first: top 1 and left 2
  // become (2, 1), and the 2 by 1 grid prints as 1 × 2. Pitch keeps the row first. The plane range
  // ends at 0 + 3 − 1 = 2.
  EXPECT_EQ(cases[4].description(),
            "GainMap Parameters:\n  Area: (2, 1) to (40, 30)\n  Plane Range: 0 to 2\n  Pitch: Row=1, Col=1\n"
            "  Grid: 1 \u00d7 2 points\n  Spacing: (1.0, 0.5)\n  Origin: (0.25, 0.0)\n  Map Planes: 1\n"
            "  Gain Values: 2 entries");
  EXPECT_EQ(cases[5].description(), "UnknownOpcodeInstruction id: 99");
  EXPECT_EQ(cases[6].description(), "UnsupportedOpcodeInstruction TrimBounds (id: 6) ");
  EXPECT_EQ(cases[7].description(), "UnparsableOpcodeInstruction WarpRectilinear (id: 1) \n  (no error details))");
  EXPECT_EQ(DNGTrimBoundsParams({{0, 0}, {1, 1}}).description(),
            "TrimBounds Parameters:\n  Top-Left: (0.0, 0.0)\n  Bottom-Right: (1.0, 1.0)");
  EXPECT_EQ(DNGMapTableParams({{0, 0}, {1, 1}, 1, std::vector<std::uint16_t>(65536)}).description(),
            "MapTable Parameters:\n  Area: (0.0, 0.0) to (1.0, 1.0)\n  Planes: 1\n  Table Values: 65536 entries "
            "(65536 per plane)");
  EXPECT_EQ(DNGMapPolynomialParams({{0, 0}, {1, 1}, 2, 3, {1, 2}}).description(),
            "MapPolynomial Parameters:\n  Area: (0.0, 0.0) to (1.0, 1.0)\n  Planes: 2\n  Degree: 3\n"
            "  Coefficients: 2 entries");
}

TEST(DNGOpcodeInstruction, DescriptionsOfValuesShortOfTheirCountsStayInBounds) {
  // A decoded value claiming four billion planes with one plane's values.
  const DNGOpcodeInstruction huge = Rectilinear2Instruction{0xffffffffu, std::vector<double>(19, 0), {0, 0}, false};
  // Plane 1 would start at index 19, just past the values present, so printing has to stop by the
  // number of values and not by the claimed plane count.
  EXPECT_NE(huge.description().find("Plane 0:"), std::string::npos);
  EXPECT_EQ(huge.description().find("Plane 1:"), std::string::npos);
  GainMapInstruction empty;  // plane + planes − 1 wraps
  // With plane and planes both 0, the unsigned 32-bit sum 0 + 0 − 1 gives 4294967295.
  EXPECT_NE(DNGOpcodeInstruction(empty).description().find("Plane Range: 0 to 4294967295"), std::string::npos);
}

TEST(DNGOpcodeInstruction, DoublesPrintInTheirShortestRoundTripForm) {
  // The table pins both ends of the plain notation: 0.0001 stays plain while 1e-05 takes an
  // exponent of at least two digits, and 1e16 gains a plus sign. Whole numbers keep a trailing
  // ".0".
  const std::pair<double, const char*> cases[] = {
      {1, "1.0"},          {0.25, "0.25"},   {1e-05, "1e-05"},         {0.0001, "0.0001"}, {-2.5, "-2.5"},
      {0, "0.0"},          {100, "100.0"},   {1.5e-07, "1.5e-07"},     {1e16, "1e+16"},    {123456.75, "123456.75"},
      {0.1, "0.1"},        {1.004, "1.004"}, {NAN, "nan"},             {-INFINITY, "-inf"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(formatDNGDouble(value), text) << value;
}

TEST(DNGOpcodeInstruction, NearIdentityMeasures) {
  // Varies the first radial coefficient alone. Identity there is 1, so 1.004 deviates by 0.004 and
  // passes a tolerance of 0.005, while 1.006 does not.
  auto rect = [](double kr0) { return Rectilinear1Instruction{1, {kr0, 0, 0, 0, 0, 0}, {0.5, 0.5}}; };
  EXPECT_EQ(rect(1).maximumDeviationFromIdentity(), 0);
  EXPECT_TRUE(rect(1.004).isNearIdentity(0.005));
  EXPECT_FALSE(rect(1.006).isNearIdentity(0.005));
  // Three planes claimed, one present: plane 0 alone is measured.
  EXPECT_EQ((Rectilinear1Instruction{3, {1, 0.002, 0, 0, 0, 0}, {0.5, 0.5}}).maximumDeviationFromIdentity(), 0.002);
  // Vignette coefficients are measured from 0 and by magnitude, so −0.0049 counts as 0.0049. The
  // next line shows the limit is exclusive: a deviation equal to the tolerance is not near
  // identity.
  EXPECT_TRUE((VignetteRadialInstruction{{0.004, -0.0049, 0, 0, 0}, {0.5, 0.5}}).isNearIdentity(0.005));
  EXPECT_FALSE((VignetteRadialInstruction{{0, 0, 0.005, 0, 0}, {0.5, 0.5}}).isNearIdentity(0.005));
  std::vector<double> rect2(19, 0);
  rect2[0] = 1, rect2[17] = 0, rect2[18] = 100;  // the valid range does not count
  EXPECT_TRUE((Rectilinear2Instruction{1, rect2, {0.5, 0.5}, false}).isNearIdentity(0.005));
  // Index 16 is the second tangential coefficient, the last value that counts before the valid
  // range at 17 and 18.
  rect2[16] = 0.01;
  EXPECT_FALSE((Rectilinear2Instruction{1, rect2, {0.5, 0.5}, false}).isNearIdentity(0.005));
  // The expected value is computed as 1.2 − 1 because that double is not the same as 0.2, and the
  // comparison is exact.
  EXPECT_EQ((FisheyeInstruction{{{1, 0}, {1.2, 0, 0, 0}}, {0.5, 0.5}}).maximumDeviationFromIdentity(),
            std::abs(1.2 - 1));  // the short set is skipped
  EXPECT_EQ((FisheyeInstruction{{}, {0.5, 0.5}}).maximumDeviationFromIdentity(), 0);
}

TEST(DNGOpcodeInstruction, PointAndGainOperations) {
  const FisheyeInstruction fisheye{{{1, 0.1, 0, 0}}, {0.5, 0.5}};
  // At the centre the radius is 0, where a scale divided by the radius would be 0/0. The exact
  // comparison demands the centre itself.
  EXPECT_EQ(fisheye.warpedPoint({0.5, 0.5}), (DNGInstructionPoint{0.5, 0.5}));
  const auto moved = fisheye.warpedPoint({0.8, 0.5});
  // The point lies 0.3 right of the centre, so theta is about 0.29146 and x lands near 0.79393.
  // With no vertical offset y must stay put.
  const double theta = std::atan(0.3);
  EXPECT_NEAR(moved.x, 0.5 + (theta + 0.1 * theta * theta * theta), 1e-12);
  EXPECT_DOUBLE_EQ(moved.y, 0.5);
  // Too few values: the point is returned, nothing is read.
  EXPECT_EQ((FisheyeInstruction{{{1}}, {0.5, 0.5}}).warpedPoint({0.7, 0.1}), (DNGInstructionPoint{0.7, 0.1}));
  EXPECT_EQ((Rectilinear1Instruction{1, {2, 0}, {0, 0}}).warpedPoint({0.7, 0.1}), (DNGInstructionPoint{0.7, 0.1}));

  const Rectilinear1Instruction rect{1, {1, 0.5, 0, 0, 0.01, 0.02}, {0.5, 0.5}};
  const auto p = rect.warpedPoint({0.7, 0.4});
  // Here r² is 0.05 and the radial factor 1.025, which puts the point at about (0.7072, 0.3974).
  // Unequal offsets and unequal tangential terms make a swapped axis or coefficient show.
  const double dx = 0.2, dy = -0.1, r2 = dx * dx + dy * dy, f = 1 + 0.5 * r2;
  // Tangential terms as the DNG format defines them (Brown's model): kt0
  // with 2 dx dy on x and r² + 2dy² on y, kt1 the other way round.
  EXPECT_NEAR(p.x, 0.5 + f * dx + 2 * 0.01 * dx * dy + 0.02 * (r2 + 2 * dx * dx), 1e-15);
  EXPECT_NEAR(p.y, 0.5 + f * dy + 0.01 * (r2 + 2 * dy * dy) + 2 * 0.02 * dx * dy, 1e-15);

  const VignetteRadialInstruction zero{{0, 0, 0, 0, 0}, {0.5, 0.5}};
  for (double r : {0.0, 0.3, 1.0, 2.0}) EXPECT_EQ(zero.gain(r), 1);
  const VignetteRadialInstruction v{{0.5, 0.25, 0, 0, 0.125}, {0.5, 0.5}};
  // The first, second and fifth coefficients multiply r², r⁴ and r¹⁰. At 0.5 that is 1 + 0.125 +
  // 0.015625 + 0.125/1024, about 1.14075.
  EXPECT_DOUBLE_EQ(v.gain(0.5), 1 + 0.5 * 0.25 + 0.25 * 0.0625 + 0.125 * std::pow(0.5, 10));
  EXPECT_DOUBLE_EQ((VignetteRadialInstruction{{0.5}, {0.5, 0.5}}).gain(0.5), 1.125);  // missing ones count 0
}

}  // namespace
}  // namespace pelora

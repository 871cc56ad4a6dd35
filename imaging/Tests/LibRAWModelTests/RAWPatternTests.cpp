/*
 * Checks how colour filter patterns are read from text, printed, coded as JSON and derived from
 * the values a RAW decoder reports. The X-Trans tests hang on one 36-letter text: the first preset
 * is tied to it, and the other presets are tied to the first by row and column shifts. The
 * derivation tests fill a RAWPatternSource by hand and change a few fields between calls, so they
 * need no image file.
 */
#include <gtest/gtest.h>

#include "Coding/Coding.h"
#include "LibRAWModel/RAWPattern.h"

namespace pelora {
namespace {

constexpr const char* kPreset1 = "GGRGGBGGBGGRBRGRBGGGBGGRGGRGGBRBGBRG";

TEST(XTransPattern, ParsesAndPrintsItsText) {
  const auto p = XTransPattern::parse(kPreset1);
  EXPECT_EQ(p.description(), kPreset1);
  const auto bytes = p.rawBytes();
  ASSERT_EQ(bytes.size(), 36u);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 6), (std::vector<std::uint8_t>{1, 1, 0, 1, 1, 2}));
  EXPECT_EQ(XTransPattern::preset1(), p);
}

TEST(XTransPattern, RejectsBadTextsWithTheRightError) {
  std::string withX = kPreset1;
  withX[7] = 'X';
  EXPECT_THROW(XTransPattern::parse(withX), XTransPattern::InvalidValueError);
  EXPECT_THROW(XTransPattern::parse(std::string(kPreset1).substr(0, 35)), XTransPattern::InvalidPatternError);
  // Letters are checked before the length: this text is one letter short and also holds an X, and
  // the letter error wins. The same order makes the six lower-case letters below a value error,
  // while the empty text has no bad letter and fails on its length.
  EXPECT_THROW(XTransPattern::parse(withX.substr(0, 35)), XTransPattern::InvalidValueError);
  EXPECT_THROW(XTransPattern::parse("ggrggb"), XTransPattern::InvalidValueError);
  EXPECT_THROW(XTransPattern::parse(""), XTransPattern::InvalidPatternError);
  EXPECT_THROW(XTransPattern(std::vector<XTransPattern::RGB>(37, XTransPattern::RGB::G)),
               XTransPattern::InvalidPatternError);
}

TEST(XTransPattern, PresetsAreShiftsOfTheFirst) {
  struct Case {
    const XTransPattern& preset;
    int dr, dc;
  };
  // Row r, column col of a preset is row r + dr, column col + dc of the first, wrapped at 6. So
  // preset2, with dr = 5, starts with the base's last row, RBGBRG, and preset3 starts with row 1
  // read from column 1: GBGGRG.
  const Case cases[] = {{XTransPattern::preset2(), 5, 0}, {XTransPattern::preset3(), 1, 1},
                        {XTransPattern::preset4(), 2, 1}, {XTransPattern::preset5(), 1, 0},
                        {XTransPattern::preset6(), 0, 3}};
  const auto& base = XTransPattern::preset1().sequence();
  for (const auto& c : cases)
    for (int r = 0; r < 6; ++r)
      for (int col = 0; col < 6; ++col)
        EXPECT_EQ(c.preset.sequence()[r * 6 + col], base[((r + c.dr) % 6) * 6 + (col + c.dc) % 6]);
  EXPECT_NE(RAWPattern{XTransPattern::preset1()}, RAWPattern{XTransPattern::preset2()});
}

TEST(XTransPattern, CodesAsItsText) {
  EXPECT_EQ(encodeJSON(XTransPattern::preset1()), std::string("\"") + kPreset1 + "\"");
  EXPECT_EQ(decodeJSON<XTransPattern>(std::string("\"") + kPreset1 + "\""), XTransPattern::preset1());
  EXPECT_THROW(decodeJSON<XTransPattern>("\"GGR\""), XTransPattern::InvalidPatternError);
}

TEST(BayerPattern, RawValuesAreExact) {
  EXPECT_EQ(bayerPatternFromRawValue("GBRG"), BayerPattern::GBRG);
  EXPECT_EQ(bayerPatternFromRawValue("rggb"), std::nullopt);
  EXPECT_EQ(bayerPatternFromRawValue("RGG"), std::nullopt);
  // GRBG is the cell G R over B G, and the arguments are row, then column: (0, 1) is red, 0, and
  // (1, 0) is blue, 2.
  EXPECT_EQ(bayerColor(BayerPattern::GRBG, 0, 1), 0);
  EXPECT_EQ(bayerColor(BayerPattern::GRBG, 1, 0), 2);
  EXPECT_EQ(xTransRGBFromRawValue(3), std::nullopt);
}

TEST(RAWPattern, Texts) {
  EXPECT_EQ(RAWPattern{BayerPattern::RGGB}.description(), "bayer RGGB");
  SuperCCDPattern s;
  s.fujiWidth = 1472;
  EXPECT_EQ(RAWPattern{s}.description(), "superCCD fuji_width=1472 layout=0");
  EXPECT_EQ(RAWPattern{XTransPattern::preset1()}.description(), std::string("xtrans ") + kPreset1);
  EXPECT_NE(hashValue(RAWPattern{BayerPattern::RGGB}), hashValue(RAWPattern{BayerPattern::BGGR}));
}

RAWPatternSource bayerSource(std::array<std::array<int, 2>, 2> colorAt, std::string cdesc = "RGBG") {
  RAWPatternSource s;
  s.filters = 0x94949494u;
  s.colorAt = colorAt;
  s.colorDescription = std::move(cdesc);
  return s;
}

TEST(DeriveRAWPattern, Bayer) {
  // filters 0x94949494 without a Super CCD width follows the Bayer rule.
  EXPECT_EQ(deriveRAWPattern(bayerSource({{{0, 1}, {3, 2}}})), RAWPattern{BayerPattern::RGGB});
  // The entries index the colour description, so with RGBG the rows {1, 2} and {0, 3} read G B
  // over R G. Index 3 is the second green and counts as plain green.
  EXPECT_EQ(deriveRAWPattern(bayerSource({{{1, 2}, {0, 3}}})), RAWPattern{BayerPattern::GBRG});
  EXPECT_EQ(deriveRAWPattern(bayerSource({{{0, 1}, {3, 2}}}, "CMYG")), std::nullopt);  // four colours
  EXPECT_EQ(deriveRAWPattern(bayerSource({{{6, 6}, {6, 6}}})), std::nullopt);           // no mosaic
  auto none = bayerSource({{{0, 1}, {3, 2}}});
  none.filters = 1;
  EXPECT_EQ(deriveRAWPattern(none), std::nullopt);
}

TEST(DeriveRAWPattern, SuperCCD) {
  RAWPatternSource s;
  s.filters = 0x4B4B4B4Bu;
  s.fujiWidth = 1473;
  s.rawWidth = 4000;
  s.rawHeight = 3000;
  s.visibleHeight = 2944;
  auto p = deriveRAWPattern(s);
  ASSERT_TRUE(p && p->superCCD());
  EXPECT_EQ(p->superCCD()->bayerPattern, BayerPattern::GBRG);
  EXPECT_EQ(p->superCCD()->fujiLayout, 0);
  // With the same filter word, going from an odd to an even width moves the phase of the pattern
  // from GBRG to GRBG.
  s.fujiWidth = 1472;
  p = deriveRAWPattern(s);
  EXPECT_EQ(p->superCCD()->bayerPattern, BayerPattern::GRBG);
  EXPECT_EQ(p->superCCD()->finalWidth, 2080);
  EXPECT_EQ(p->superCCD()->finalHeight, 2082);
}

TEST(DeriveRAWPattern, XTrans) {
  RAWPatternSource s;
  s.filters = 9;
  s.colorDescription = "RGBG";
  // The enum's numbers 0, 1 and 2 serve as indices into RGBG, so the table spells out the preset.
  for (int i = 0; i < 36; ++i) s.xtrans[i / 6][i % 6] = static_cast<int>(XTransPattern::preset3().sequence()[i]);
  EXPECT_EQ(deriveRAWPattern(s), RAWPattern{XTransPattern::preset3()});
  for (auto& row : s.xtrans) row.fill(1);
  EXPECT_EQ(deriveRAWPattern(s), std::nullopt);
  // A table whose letters do not read as an X-Trans cell fails the unpack.
  s.xtrans[0][0] = 0;
  s.colorDescription = "RGBX";
  // Index 3 now picks the X, so the first row reads RXGGGG.
  s.xtrans[0][1] = 3;
  EXPECT_THROW(deriveRAWPattern(s), XTransPattern::InvalidValueError);
}

}  // namespace
}  // namespace pelora

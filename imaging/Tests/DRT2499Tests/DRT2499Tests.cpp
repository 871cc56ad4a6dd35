/*
 * Checks that fourteen positional constructor values reach the right fields with fixed ranges, and
 * that JSON decoding refuses a missing key or a malformed range yet accepts a value outside its
 * range.
 */
#include <gtest/gtest.h>

#include "Coding/JSON.h"
#include "DRT2499/DRT2499SceneInput.h"

namespace pelora {
namespace {

TEST(DRT2499SceneInput, ValuesInOrderWithFixedRanges) {
  DRT2499SceneInput input(1.2, 0.05, 0.05, 0.23, 0.0, 0.3, -0.02, 0.258, 0.652, 0.185, 1.0, 0.95592, 1.0, 1.5);
  EXPECT_EQ(input.den, 1.2);
  EXPECT_EQ(input.rot_bh, -0.02);
  EXPECT_EQ(input.bsat, 0.185);
  EXPECT_EQ(input.saturationIn, 1.5);
  EXPECT_EQ(input.denRange, (ClosedRange{0, 1.5}));
  EXPECT_EQ(input.saturationInRange, (ClosedRange{0, 2}));

  Json json = toJson(input);
  // Fourteen values plus one range for each give 14 + 14 = 28 keys.
  ASSERT_EQ(json.size(), 28u);
  EXPECT_EQ(json.begin().key(), "den");
  EXPECT_EQ(json["rot_ghRange"], Json::parse("[-0.5,0.5]"));
  EXPECT_EQ(fromJson<DRT2499SceneInput>(json), input);
  Json bad = json;
  // The lower bound 1 lies above the upper bound 0, so this range cannot be decoded.
  bad["att_rRange"] = Json::parse("[1,0]");
  EXPECT_THROW(fromJson<DRT2499SceneInput>(bad), DecodingError);
  bad = json;
  bad.erase("gsat");
  EXPECT_THROW(fromJson<DRT2499SceneInput>(bad), DecodingError);

  DRT2499SceneInput outside = input;
  outside.den = 3.0;
  EXPECT_NE(outside, input);
  EXPECT_EQ(fromJson<DRT2499SceneInput>(toJson(outside)).den, 3.0) << "ranges are descriptive";
}

}  // namespace
}  // namespace pelora

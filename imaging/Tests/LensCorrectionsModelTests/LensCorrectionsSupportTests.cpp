/*
 * Checks the JSON form of the support value: the preference is left out when absent, while the
 * options must be there and are read as a set.
 */
#include <gtest/gtest.h>

#include "LensCorrectionsModel/LensCorrectionsSupport.h"

namespace pelora {
namespace {

using LCT = LensCorrectionType;
const UUID kSupportProfile = *UUID::fromString("6F1C2D3E-4A5B-4C6D-8E7F-901A2B3C4D5E");

TEST(LensCorrectionsSupport, RoundTripsWithAndWithoutAPreference) {
  const LensCorrectionsSupport values[] = {
      {},
      {LCT::dng(), {LCT::dng(), LCT::embedded()}},
      {std::nullopt, {LCT::lensfun(kSupportProfile)}},
  };
  for (const auto& support : values) EXPECT_EQ(decodeJSON<LensCorrectionsSupport>(encodeJSON(support)), support);
  // Exact text is compared for no option or one only, because a hash set gives several options no
  // fixed order.
  EXPECT_EQ(encodeJSON(LensCorrectionsSupport{}), R"({"options":[]})");
  EXPECT_EQ(encodeJSON(LensCorrectionsSupport{LCT::dng(), {LCT::dng()}}),
            R"({"preference":{"dng":{}},"options":[{"dng":{}}]})");
}

TEST(LensCorrectionsSupport, ReadsOptionsAsASetAndRequiresThem) {
  auto support = decodeJSON<LensCorrectionsSupport>(
      R"({"preference":null,"options":[{"dng":{}},{"embedded":{}},{"dng":{}}],"other":1})");
  // The second `dng` collapses into the first, the null preference reads as absent and the unknown
  // key is ignored.
  EXPECT_EQ(support, (LensCorrectionsSupport{std::nullopt, {LCT::dng(), LCT::embedded()}}));
  EXPECT_THROW(decodeJSON<LensCorrectionsSupport>(R"({"preference":{"dng":{}}})"), DecodingError);
  EXPECT_THROW(decodeJSON<LensCorrectionsSupport>("[]"), DecodingError);
}

}  // namespace
}  // namespace pelora

/*
 * Checks the conversion between the document's colours and platform colours in both directions.
 * sRGB, Display P3 and the generic grey map directly with their components unchanged; another
 * space is first matched to sRGB through its colour profile. Not every platform colour can be
 * converted, so that direction returns an optional, and clear does not come back as the case it
 * started from.
 */
#include <gtest/gtest.h>

#include "BaseModel/ColorDocument.h"

namespace pelora {
namespace {

using CD = ColorDocument;

TEST(ColorDocumentPlatformColors, ToPlatformColors) {
  EXPECT_EQ(CD::darkGray().platformColor(), PlatformColor::genericGray(0.18, 1.0));
  EXPECT_EQ(CD::red().platformColor(), PlatformColor::make(NamedColorSpace::sRGB, {1, 0, 0, 1}));
  EXPECT_EQ(CD::rgbaf({CD::RGBColorSpace::displayP3, 0.2, 0.4, 0.6, 0.5}).platformColor(),
            PlatformColor::make(NamedColorSpace::displayP3, {0.2, 0.4, 0.6, 0.5}));
  EXPECT_EQ(CD::clear().platformColor(), PlatformColor::clear());
  // Two components, a grey level and an alpha, which is why it is read back as a grey.
  EXPECT_EQ(PlatformColor::clear().components, (std::vector<double>{0, 0}));
}

TEST(ColorDocumentPlatformColors, FromPlatformColors) {
  EXPECT_EQ(CD::fromPlatformColor(PlatformColor::make(NamedColorSpace::displayP3, {0.2, 0.4, 0.6, 0.5})),
            CD::rgbaf({CD::RGBColorSpace::displayP3, 0.2, 0.4, 0.6, 0.5}));
  EXPECT_EQ(CD::fromPlatformColor(PlatformColor::genericGray(0.46, 0.75)),
            CD::grayf({CD::GrayColorSpace::gamma22, 0.46, 0.75}));
  EXPECT_EQ(CD::fromPlatformColor(CD::red().platformColor()), CD::red());
  // The clear colour is a grey without alpha, so it comes back as such.
  EXPECT_EQ(CD::fromPlatformColor(PlatformColor::clear()), CD::grayf({CD::GrayColorSpace::gamma22, 0, 0}));

  // Any other space is matched to sRGB: linear grey 0.2140 is sRGB 0.5.
  const auto fromLinearGray = CD::fromPlatformColor(PlatformColor::make(NamedColorSpace::linearGray, {0.214041, 0.3}));
  // Guards both levels, the optional and the pointer to the RGB payload, which are dereferenced
  // below.
  ASSERT_TRUE(fromLinearGray && fromLinearGray->rgba());
  EXPECT_EQ(fromLinearGray->rgba()->colorSpace, CD::RGBColorSpace::sRGB);
  // The input is the sRGB curve undone at one half: ((0.5 + 0.055) / 1.055) ^ 2.4 = 0.21404. The
  // tolerance covers the rounding of that constant and of the conversion.
  EXPECT_NEAR(fromLinearGray->rgba()->red, 0.5, 1e-5);
  EXPECT_NEAR(fromLinearGray->rgba()->blue, 0.5, 1e-5);
  // Alpha is compared exactly because it is carried over and does not go through the curve.
  EXPECT_EQ(fromLinearGray->rgba()->alpha, 0.3);

  const auto fromLinearSRGB =
      CD::fromPlatformColor(PlatformColor::make(NamedColorSpace::linearSRGB, {0.214041, 0, 1, 1}));
  ASSERT_TRUE(fromLinearSRGB && fromLinearSRGB->rgba());
  // Red goes through the same curve as the grey above, while 1 is a fixed point of it and stays 1.
  EXPECT_NEAR(fromLinearSRGB->rgba()->red, 0.5, 1e-5);
  EXPECT_NEAR(fromLinearSRGB->rgba()->blue, 1, 1e-5);

  // Colours whose components cannot be read, or without a space, give none.
  EXPECT_EQ(CD::fromPlatformColor(PlatformColor{nullptr, {1, 0, 0, 1}}), std::nullopt);
  // sRGB needs four components with alpha, so three are refused and no opaque alpha is assumed.
  // The next colour would have to be matched first, and with one component that fails in the same
  // way.
  EXPECT_EQ(CD::fromPlatformColor(PlatformColor::make(NamedColorSpace::sRGB, {1, 0, 0})), std::nullopt);
  EXPECT_EQ(CD::fromPlatformColor(PlatformColor::make(NamedColorSpace::adobeRGB1998, {1})), std::nullopt);
}

// The colour lies inside sRGB too, where its red is about 0.12, so nothing is cut off on the way
// and the way back can restore it.
TEST(PlatformColor, MatchingKeepsAlphaAndRoundTrips) {
  const PlatformColor p3 = PlatformColor::make(NamedColorSpace::displayP3, {0.25, 0.5, 0.75, 0.4});
  const auto inSRGB = p3.matchedTo(ColorProfile::named(NamedColorSpace::sRGB));
  ASSERT_TRUE(inSRGB);
  EXPECT_EQ(inSRGB->components.back(), 0.4);
  const auto back = inSRGB->matchedTo(ColorProfile::named(NamedColorSpace::displayP3));
  ASSERT_TRUE(back);
  // Alpha was checked above, so only the three colour components are compared. The tolerance
  // allows for the rounding of two conversions.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(back->components[i], p3.components[i], 1e-4) << i;
  // A null profile gives no colour and must not be dereferenced.
  EXPECT_EQ(p3.matchedTo(nullptr), std::nullopt);
}

}  // namespace
}  // namespace pelora

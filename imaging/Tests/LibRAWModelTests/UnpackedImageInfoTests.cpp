/*
 * Checks the values that describe an unpacked RAW image and the two image steps driven by them,
 * orientation and white balance. The first tests compare plain values; the later ones build a
 * constant or two-pixel image, apply a step and look at the extent or read pixels back through an
 * ImageContext. Pixel positions take y as growing upwards.
 */
#include <gtest/gtest.h>

#include "ImageEngine/Image.h"
#include "ImageEngine/ImageContext.h"
#include "LibRAWModel/UnpackedImageInfo.h"

namespace pelora {
namespace {

TEST(RAWOrientation, FromRawValue) {
  EXPECT_EQ(rawOrientationFromRawValue(6), RAWOrientation::rotate90clockwise);
  // 1 means upright in EXIF but is not a value here, so the two numberings must not be mixed.
  for (int v : {1, 2, 4, 7, -1}) EXPECT_EQ(rawOrientationFromRawValue(v), std::nullopt) << v;
  EXPECT_EQ(rawValue(RAWOrientation::rotate180), 3);
  EXPECT_EQ(dngSDKStatusFromRawValue("failedToParse"), DNGSDKStatus::failedToParse);
  EXPECT_EQ(dngSDKStatusFromRawValue("FailedToParse"), std::nullopt);
  EXPECT_EQ(dngSDKStatusFromRawValue(""), std::nullopt);
  EXPECT_EQ(unpackedSpecialFormatFromRawValue("fujiSuperCCD"), UnpackedSpecialFormat::fujiSuperCCD);
}

TEST(UnpackedCameraInfo, Names) {
  UnpackedCameraInfo c{"Make", std::nullopt, "NMake", "NModel", std::nullopt};
  EXPECT_EQ(c.makeAndModel(), std::nullopt);
  EXPECT_EQ(c.normalizedMakeAndModel(), "NMake NModel");
  EXPECT_EQ(c.lookupNames(), (std::set<std::string>{"NModel", "NMake NModel"}));
  // An empty model is present, unlike nullopt, so the name is still joined and keeps its trailing
  // space.
  c.model = "";
  EXPECT_EQ(c.makeAndModel(), "Make ");
  // Make and model join to "A B", which is also the normalized model, so the set holds it once.
  // The bare model "B" is not a lookup name.
  const UnpackedCameraInfo same{"A", "B", "X", "A B", std::nullopt};
  EXPECT_EQ(same.lookupNames(), (std::set<std::string>{"A B", "X A B"}));
  EXPECT_TRUE(UnpackedCameraInfo{}.lookupNames().empty());
}

TEST(UnpackedImageInfo, SizesAndEquality) {
  UnpackedImageInfo info;
  info.rawVisibleFrame = {12, 8, 600, 400};
  EXPECT_EQ(info.nativeSize(), (Size{600, 400}));
  SuperCCDPattern s;
  s.finalWidth = 4000;
  s.finalHeight = 3000;
  info.rawPattern = RAWPattern{s};
  info.rawOrientation = RAWOrientation::rotate90clockwise;
  // A Super CCD pattern's final size takes over from the visible frame, which is still 600 by 400.
  // The quarter turn then swaps the two sides.
  EXPECT_EQ(info.nativeSize(), (Size{4000, 3000}));
  EXPECT_EQ(info.orientedNativeSize(), (Size{3000, 4000}));

  UnpackedImageInfo other = info;
  EXPECT_EQ(hashValue(other), hashValue(info));
  other.userCrop = Rect{0, 0, 10, 10};
  EXPECT_NE(other, info);
  other = info;
  // Negative zero equals zero but has different bits, so a hash taken straight from the bits would
  // break the rule that equal values hash alike.
  other.dngBaselineExposure = -0.0f;
  EXPECT_EQ(other, info);
  EXPECT_EQ(hashValue(other), hashValue(info));
}

ImagePtr testImage(const Rect& extent) {
  return Image::constant({0.25f, 0.5f, 0.125f, 1})->croppedTo(extent);
}

TEST(ApplyingRAWOrientation, TurnsTheExtent) {
  const ImagePtr image = testImage({10, 20, 300, 200});
  EXPECT_EQ(applyingRAWOrientation(image, RAWOrientation::up), image);
  EXPECT_EQ(applyingRAWOrientation(image, RAWOrientation::rotate180)->extent(), (Rect{10, 20, 300, 200}));
  // A quarter turn swaps the origin's x and y along with the sides, while the half turn above
  // keeps the rectangle as it was.
  EXPECT_EQ(applyingRAWOrientation(image, RAWOrientation::rotate90clockwise)->extent(), (Rect{20, 10, 200, 300}));
  EXPECT_EQ(applyingRAWOrientation(image, RAWOrientation::rotate90counterClockwise)->extent(),
            (Rect{20, 10, 200, 300}));
}

TEST(ApplyingRAWOrientation, MovesPixelsAsAQuarterTurn) {
  // A 2x1 image: left pixel red, right pixel blue. Turned clockwise, red is on top.
  Bitmap bitmap(PixelFormat::rgbaf, 2, 1);
  float* p = reinterpret_cast<float*>(bitmap.mutableData());
  const float pixels[8] = {1, 0, 0, 1, 0, 0, 1, 1};
  std::copy(pixels, pixels + 8, p);
  const ImagePtr turned = applyingRAWOrientation(Image::make(bitmap, nullptr), RAWOrientation::rotate90clockwise);
  ImageContext context;
  EXPECT_EQ(turned->extent(), (Rect{0, 0, 1, 2}));
  EXPECT_NEAR(context.readPixel(turned, {0.5, 1.5}).r, 1, 1e-6);  // top
  EXPECT_NEAR(context.readPixel(turned, {0.5, 0.5}).b, 1, 1e-6);  // bottom
}

TEST(ApplyingWhiteBalanceGains, FactorsRelativeToFirstGreen) {
  struct Case {
    WhiteBalanceGains gains;
    float r, g, b;
  };
  // Each gain is divided by the first green: {2, 2, 4, 2} becomes 1, 1, 2, so blue goes from 0.125
  // to 0.25. Where the first green is zero or NaN the pixel stays unchanged, and the second green
  // does not stand in for it. NaN is its own case because a test such as gain <= 0 is false for
  // it.
  const Case cases[] = {
      {{0, 1, 5, 1}, 0.25f, 0.5f, 0.125f},       // no white balance recorded
      {{2, 1, 1.5f, 1}, 0.5f, 0.5f, 0.1875f},
      {{2, 2, 4, 2}, 0.25f, 0.5f, 0.25f},
      {{2, 0, 4, 2}, 0.25f, 0.5f, 0.125f},       // first green not positive
      {{2, NAN, 4, 2}, 0.25f, 0.5f, 0.125f},
  };
  ImageContext context;
  for (const auto& c : cases) {
    const PixelF p = context.readPixel(applyingWhiteBalanceGains(testImage({0, 0, 1, 1}), c.gains), {0.5, 0.5});
    EXPECT_NEAR(p.r, c.r, 1e-6);
    EXPECT_NEAR(p.g, c.g, 1e-6);
    EXPECT_NEAR(p.b, c.b, 1e-6);
  }
}

}  // namespace
}  // namespace pelora

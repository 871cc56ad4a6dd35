/*
 * Checks how a display image turns a view's pixel size into a scale, a cache key and a bitmap. A
 * generator may round that scale, and the rounded value enters the key, so views of different
 * sizes can share one picture. cachedImage looks up, while generateImage goes through the cache
 * and runs the generator on a miss. The probe inside each generator counts those runs and selects
 * their outcome.
 */
#include <gtest/gtest.h>

#include "IssueReporting/IssueReporting.h"
#include "PassiveDisplayTesting.h"

namespace pelora {
namespace {


TEST(PassiveDisplayImage, ConfigurationCoversThePixelSizeWithoutEnlarging) {
  struct Case {
    Size native, pixels;
    double scale;
    Size outputSize;
  };
  const Case cases[] = {
      // The wider of the two factors: the picture covers the view in both directions.
      {{4000, 3000}, {200, 100}, 0.05, {200, 150}},
      {{3000, 4000}, {100, 200}, 0.05, {150, 200}},
      // A view larger than the photo never asks for more than full resolution.
      {{4000, 3000}, {8000, 5000}, 1, {4000, 3000}},
      {{4000, 3000}, {8000, 100}, 1, {4000, 3000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.pixels.width) + " x " + ::testing::PrintToString(c.pixels.height));
    // For the first case 200 / 4000 = 0.05 and 100 / 3000 ≈ 0.033; the larger, 0.05, gives 200 ×
    // 150, while 0.033 would leave the width short. Results above 1, such as 8000 / 4000 = 2,
    // become 1.
    EXPECT_DOUBLE_EQ(passiveDisplayDownscaleFactor(c.native, c.pixels), c.scale);
    const auto config = ProbeImage{ProbeGenerator{}, c.native}.displayImageConfig(c.pixels);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->outputOffset, (Size{0, 0}));
    EXPECT_DOUBLE_EQ(config->outputScale, c.scale);
    EXPECT_DOUBLE_EQ(config->outputSize.width, c.outputSize.width);
    EXPECT_DOUBLE_EQ(config->outputSize.height, c.outputSize.height);
  }
  // The generator's own scale decides the configuration, unrounded.
  const auto ladder = ProbeImage{ProbeGenerator{.powersOfTwo = true}, {4000, 3000}}.displayImageConfig({200, 100});
  // 0.05 lies between 1/32 and 1/16 and is rounded up to 0.0625, so the height is 3000 × 0.0625 =
  // 187.5 and keeps its fraction.
  EXPECT_DOUBLE_EQ(ladder->outputScale, 0.0625);
  EXPECT_DOUBLE_EQ(ladder->outputSize.height, 187.5);
}

TEST(PassiveDisplayImage, WithoutAGeneratorNothingIsAsked) {
  // The cache client keeps its test value: any request would be reported.
  const ProbeImage empty{std::nullopt, {4000, 3000}};
  EXPECT_FALSE(empty.displayImageConfig({200, 100}));
  EXPECT_FALSE(empty.cacheKey({200, 100}));
  EXPECT_FALSE(empty.cachedImage({200, 100}));
  EXPECT_FALSE(empty.generateImage({200, 100}));
}

TEST(PassiveDisplayImage, EqualityComparesSizesAndIdentitiesOnly) {
  const ProbeGenerator photo{.id = "photo"};
  // Differs in rounding and, through the default member, in its probe; only the id agrees.
  const ProbeGenerator sameIdentityOtherwiseDifferent{.id = "photo", .powersOfTwo = true};
  struct Case {
    ProbeImage a, b;
    bool equal;
  };
  const Case cases[] = {
      {{photo, {4000, 3000}}, {sameIdentityOtherwiseDifferent, {4000, 3000}}, true},
      {{photo, {4000, 3000}}, {photo, {4000, 2999}}, false},
      {{photo, {4000, 3000}}, {ProbeGenerator{.id = "other"}, {4000, 3000}}, false},
      {{std::nullopt, {10, 10}}, {std::nullopt, {10, 10}}, true},
      {{std::nullopt, {10, 10}}, {photo, {10, 10}}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal);
    EXPECT_EQ(c.b == c.a, c.equal);
  }
}

TEST(PassiveDisplayImage, SizesOfOneScaleShareOnePicture) {
  // Must outlive the requests below: it puts a real cache in place of the client's test value.
  WithPassiveCache cached;
  const ProbeGenerator generator{.powersOfTwo = true};
  const ProbeImage image{generator, {4000, 3000}};
  // 0.05 and 0.055 both become 0.0625; 0.2 becomes 0.25.
  ASSERT_EQ(image.cacheKey({200, 100}), image.cacheKey({220, 110}));
  EXPECT_EQ(image.cacheKey({200, 100}), PassiveDisplayImageCacheKey(std::string("photo"), 0.0625));
  EXPECT_NE(image.cacheKey({200, 100}), image.cacheKey({800, 600}));

  EXPECT_FALSE(image.cachedImage({220, 110}));
  const auto picture = image.generateImage({200, 100});
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width(), 250);  // 4000 × 0.0625
  EXPECT_EQ(picture->format(), PixelFormat::rgba8);
  // The second view finds the first view's picture at once.
  const auto found = image.cachedImage({220, 110});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->data(), picture->data());
  // Making a key asks the generator for its scale but does not count as a call; only generate
  // does.
  EXPECT_EQ(generator.probe->calls, 1);

  // Another scale of the same identity is a second entry.
  const auto larger = image.generateImage({800, 600});
  // 800 / 4000 = 0.2 becomes 0.25, and 4000 × 0.25 = 1000.
  EXPECT_EQ(larger->width(), 1000);
  EXPECT_EQ(generator.probe->calls, 2);
  EXPECT_EQ(cached.cache->usage().itemCount, 2);
}

TEST(PassiveDisplayImage, GenerationFailuresReachTheCallerAndKeepNothing) {
  WithPassiveCache cached;
  const ProbeGenerator generator;
  const ProbeImage image{generator, {400, 300}};
  // The probe is held by shared pointer, so a change here reaches the generator inside image, and
  // works though generator is const.
  generator.probe->outcome = GeneratorProbe::Outcome::nothing;
  EXPECT_THROW(image.generateImage({40, 30}), PassiveDisplayImageCache::FailedToCreateCIImageError);
  generator.probe->outcome = GeneratorProbe::Outcome::failure;
  EXPECT_THROW(image.generateImage({40, 30}), std::runtime_error);
  EXPECT_FALSE(image.cachedImage({40, 30}));
  generator.probe->outcome = GeneratorProbe::Outcome::picture;
  EXPECT_TRUE(image.generateImage({40, 30}));
  // Neither failure left an entry, so the third request had to run the generator again.
  EXPECT_EQ(generator.probe->calls, 3);
}

}  // namespace
}  // namespace pelora

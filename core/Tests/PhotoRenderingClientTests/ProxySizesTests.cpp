/*
 * Checks which reduced sizes a photo can be rendered at and which of them serves a requested
 * scale, for two families: proxies in the native domain and output images. The tests first pin the
 * candidate lists, ordered from small to large, and then the choice that select makes for the same
 * photo size and geometry. Photos are described by pixel size alone, so no image is rendered. Most
 * of them use 6000 by 4000, where the expected scales are easy to follow.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "PhotoRenderingClient/ProxySizes.h"

namespace pelora {
namespace {

// Hands out a reference to the shared default geometry, so a test that needs a crop must copy it
// first.
const GeometryTransform& noCrop() { return GeometryTransform::defaultValue(); }

TEST(NativeDomainProxySizeTests, CandidatesOfCommonSizes) {
  // A scale is the constraint's short edge over the photo's: 1024/4000 = 0.256 and 2560/4000 =
  // 0.64. The native entry closes the list at scale 1.
  const auto big = NativeDomainProxySize::candidates({6000, 4000}, noCrop());
  ASSERT_EQ(big.size(), 3u);
  EXPECT_EQ(big[0].constraint, NativeDomainProxyConstraint::shortEdge1024());
  EXPECT_EQ(big[0].outputSize, (Size{1536, 1024}));
  EXPECT_DOUBLE_EQ(big[0].scale, 0.256);
  EXPECT_EQ(big[1].constraint, NativeDomainProxyConstraint::shortEdge2560());
  EXPECT_EQ(big[1].outputSize, (Size{3840, 2560}));
  EXPECT_DOUBLE_EQ(big[1].scale, 0.64);
  EXPECT_EQ(big[2], (NativeDomainProxySize{NativeDomainProxyConstraint::native(), {6000, 4000}, {6000, 4000}, 1}));

  // A short edge of 2000 can't supply 2560, so only the 1024 proxy and native remain.
  const auto medium = NativeDomainProxySize::candidates({3000, 2000}, noCrop());
  ASSERT_EQ(medium.size(), 2u);
  EXPECT_EQ(medium[0].constraint, NativeDomainProxyConstraint::shortEdge1024());

  // The area test: (1024/1500)² ≈ 0.466 stays, (1024/1400)² ≈ 0.535 goes.
  EXPECT_EQ(NativeDomainProxySize::candidates({2250, 1500}, noCrop()).size(), 2u);
  const auto small = NativeDomainProxySize::candidates({2100, 1400}, noCrop());
  ASSERT_EQ(small.size(), 1u);
  EXPECT_EQ(small[0].constraint, NativeDomainProxyConstraint::native());
}

TEST(NativeDomainProxySizeTests, SelectByScale) {
  struct Case {
    double scale;
    NativeDomainProxyConstraint expected;
  } cases[] = {
      {0.2, NativeDomainProxyConstraint::shortEdge1024()},
      {0.5, NativeDomainProxyConstraint::shortEdge2560()},
      {1, NativeDomainProxyConstraint::native()},
      {0, NativeDomainProxyConstraint::shortEdge1024()},
      {NAN, NativeDomainProxyConstraint::native()},
      {1e9, NativeDomainProxyConstraint::native()},
  };
  // The smallest proxy that still covers the scale wins: 0.5 passes over 0.256 and takes 0.64.
  // Scales beyond 1 and NaN end at native, while 0 takes the smallest.
  for (const auto& c : cases)
    EXPECT_EQ(NativeDomainProxySize::select(c.scale, {6000, 4000}, noCrop()).constraint, c.expected) << c.scale;
}

TEST(NativeDomainProxySizeTests, ACropQuartersOutputsAndPicksLargerProxies) {
  GeometryTransform quarter = noCrop();
  // The central quarter of the frame: half the width and half the height.
  quarter.crop.crop.scaleAfterFit = 0.5;
  ASSERT_EQ(quarter.outputSize({6000, 4000}), (Size{3000, 2000}));
  const auto uncropped = NativeDomainProxySize::candidates({6000, 4000}, noCrop());
  const auto cropped = NativeDomainProxySize::candidates({6000, 4000}, quarter);
  ASSERT_EQ(cropped.size(), uncropped.size());
  // The crop shrinks the output area to a quarter but leaves the scale alone, because the scale
  // relates the proxy to the whole frame.
  for (std::size_t k = 0; k < cropped.size(); ++k) {
    EXPECT_NEAR(cropped[k].outputSize.width * cropped[k].outputSize.height * 4,
                uncropped[k].outputSize.width * uncropped[k].outputSize.height, 1e-6);
    EXPECT_NEAR(cropped[k].scale, uncropped[k].scale, 1e-12);
  }
  // Uncropped, 0.2 is served by the 1024 proxy. With half the width left, the same request needs
  // about 0.4 of the frame's resolution, which lies between 0.256 and 0.64.
  EXPECT_EQ(NativeDomainProxySize::select(0.2, {6000, 4000}, quarter).constraint,
            NativeDomainProxyConstraint::shortEdge2560());
}

TEST(OutputImageSizeTests, CandidatesAndSelection) {
  const auto big = OutputImageSize::candidates({6000, 4000}, noCrop());
  ASSERT_EQ(big.size(), 3u);
  EXPECT_EQ(big[0].outputSize, (Size{768, 512}));
  EXPECT_EQ(big[1].outputSize, (Size{1536, 1024}));
  EXPECT_EQ(big[2].outputSize, (Size{3072, 2048}));
  // Output images stop at a short edge of 2048 here, so even scale 1 gets 3072 by 2048 and not the
  // native size.
  EXPECT_EQ(OutputImageSize::select(1, {6000, 4000}, noCrop()).outputSize, (Size{3072, 2048}));

  // 2048 doesn't fit into a short edge of 1200, so native takes the last place.
  const auto medium = OutputImageSize::candidates({1800, 1200}, noCrop());
  ASSERT_EQ(medium.size(), 3u);
  EXPECT_EQ(medium[2].constraint.imageSize, ImageSize::native());

  // A short edge of exactly 512 counts as native too; otherwise the list would hold the same size
  // twice.
  for (const Size tiny : {Size{400, 300}, Size{512, 512}}) {
    const auto outputs = OutputImageSize::candidates(tiny, noCrop());
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].constraint.imageSize, ImageSize::native());
    EXPECT_EQ(NativeDomainProxySize::candidates(tiny, noCrop()).size(), 1u);
  }
}

}  // namespace
}  // namespace pelora

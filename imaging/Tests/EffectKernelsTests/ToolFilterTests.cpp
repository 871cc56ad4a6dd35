/*
 * Pins, for a table of picture sizes and sigmas, whether a blur is downscaled and by what factor,
 * then what isRealDownscale makes of two of those decisions.
 */
#include <gtest/gtest.h>

#include "EffectKernels/ToolFilter.h"

namespace pelora {
namespace {

TEST(BlurDownscaleDecision, FollowsAreaAndSigma) {
  struct Case {
    double width, height, sigma;
    BlurDownscaleDecision expected;
  };
  for (const Case& c : {Case{1000, 999, 100, {false, 1}}, Case{2000, 1000, 1.9, {false, 1}},
                        Case{2000, 1000, 5, {false, 1}}, Case{2000, 1000, 20, {false, 1}},
                        Case{2000, 1000, 50, {true, 0.5}}, Case{2000, 1000, 100, {true, 0.33}},
                        Case{3000, 2000, 5, {true, 1}}, Case{3000, 2000, 20, {true, 0.75}}}) {
    const BlurDownscaleDecision decision(c.width, c.height, c.sigma);
    EXPECT_EQ(decision, c.expected) << c.width << "x" << c.height << " sigma " << c.sigma;
  }
  // Sigma 5 at this size gives {true, 1}, a decision that is set yet shrinks nothing; sigma 20
  // gives factor 0.75.
  EXPECT_FALSE(BlurDownscaleDecision(3000, 2000, 5).isRealDownscale());
  EXPECT_TRUE(BlurDownscaleDecision(3000, 2000, 20).isRealDownscale());
}

}  // namespace
}  // namespace pelora

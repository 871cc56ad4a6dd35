/*
 * Tests film grain from its plan to its pixels. GrainPlan turns settings and image size into
 * numbers, a texture is made or fetched from a GrainTextureCache, and the grain_composite kernel
 * adds it to the optionally blurred image. The cache reaches the effect through a RenderContext
 * bound for the length of a closure, and a lookup happens while the output is being built, before
 * anything is rendered. The recurring rule is that caching, tiling and thread count must not
 * change one bit, so most of the pixel comparisons are exact.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stop_token>
#include <utility>
#include <vector>

#include "ImageEngine/BuiltinFilters.h"
#include "ImageEngine/ImageContext.h"
#include "ToolTestSupport.h"
#include "IssueReporting/IssueReporting.h"
#include "EffectKernels/Grain.h"
#include "EffectKernels/Sharpen.h"

namespace pelora {
namespace {

ImagePtr flat(int width, int height, float value) {
  Bitmap bitmap(PixelFormat::rgbaf, width, height);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<PixelF*>(bitmap.mutableView().row(y));
    for (int x = 0; x < width; ++x) row[x] = {value, value, value, 1};
  }
  return Image::make(bitmap, nullptr);
}

// Red, green and blue follow different formulas, so swapped channels would show, and red differs
// from column to column, so shifts would too. Red runs from 0 to just below 1.
ImagePtr ramp(int width, int height) {
  Bitmap bitmap(PixelFormat::rgbaf, width, height);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<PixelF*>(bitmap.mutableView().row(y));
    for (int x = 0; x < width; ++x) {
      const float v = static_cast<float>(x) / static_cast<float>(width);
      row[x] = {v, 0.5f * v + 0.1f, 0.3f, 1};
    }
  }
  return Image::make(bitmap, nullptr);
}

std::vector<PixelF> grainPixels(const ImagePtr& image, const Rect& rect, int threads = 0) {
  return testing::renderPixels(image, rect, threads);
}

// The texture the composite read (images below 1081 pixels are not convolved).
ImagePtr textureOf(const ImagePtr& output) {
  // Names the kernel before trusting the position of its inputs: input 1 is the texture. The
  // output must be a composite; settings that skip the grain give an image for which this helper
  // is no use.
  EXPECT_EQ(output->kernelApplication()->kernelName, "grain_composite");
  return output->inputs().at(1);
}

TEST(Grain, HostArithmetic) {
  const GrainPlan large = GrainPlan::make(GrainInput{}, 6000, 4000);
  EXPECT_EQ(large.inverseK, 1);
  EXPECT_EQ(large.blurSigma, 2.5);
  // Comes to about 0.23. It is written as an expression so that the expected value goes through
  // the same rounding as a computed one.
  EXPECT_EQ(large.sizeTerm, 0.5 * -0.36 + 0.41);
  EXPECT_EQ(large.strength, 1);
  EXPECT_TRUE(large.convolves);

  struct Case {
    double seed, fraction;
  };
  // The fraction is what remains after cutting toward zero, and it keeps the sign: -1.25 gives
  // -0.25, where rounding down would give 0.75. Seeds 3.25 and 0.25 therefore mean the same grain.
  for (const Case c : {Case{3.25, 0.25}, Case{0.25, 0.25}, Case{-1.25, -0.25}, Case{2.75, 0.75}, Case{4, 0}}) {
    EXPECT_EQ(GrainPlan::make(GrainInput{.seed = c.seed}, 100, 100).seedFraction, c.fraction) << c.seed;
  }
  // Fits √(0.05 / 0.1) ≈ 0.70711: below scale 0.1 the grain fades, and from 0.1 on the strength is
  // 1.
  EXPECT_NEAR(GrainPlan::make(GrainInput{.scale = 0.05}, 6000, 4000).strength, 0.70711, 1e-5);
  EXPECT_EQ(GrainPlan::make(GrainInput{.scale = 0.1}, 6000, 4000).strength, 1);

  struct Convolving {
    double width, height, scale;
    bool convolves;
  };
  // Two conditions must hold: the shorter side is above 1080, whichever side that is, and the
  // scale is at least 0.1. The pairs 1080 and 1081, 0.09 and 0.1 sit on either side of the limits.
  for (const Convolving c : {Convolving{1920, 1080, 0.5, false}, Convolving{1920, 1081, 0.5, true},
                             Convolving{1081, 4000, 0.1, true}, Convolving{4000, 3000, 0.09, false}}) {
    EXPECT_EQ(GrainPlan::make(GrainInput{.scale = c.scale}, c.width, c.height).convolves, c.convolves)
        << c.width << "×" << c.height << " at " << c.scale;
  }
  EXPECT_EQ(GrainPlan::make(GrainInput{.blur = 0}, 6000, 4000).blurSigma, 0);
}

TEST(Grain, FilterShapeAndNeutralSettings) {
  const ImagePtr image = ramp(80, 60);
  CIGrainFilter filter;
  EXPECT_EQ(filter.outputImage(), nullptr);
  EXPECT_EQ(GrainInput{}.apply(nullptr), nullptr);
  filter.setValue("input", 2.0);
  EXPECT_EQ(filter.input, GrainInput{});
  EXPECT_EQ(GrainInput{}.apply(Image::empty()), Image::empty());

  // No blur and no grain: the image itself.
  EXPECT_EQ((GrainInput{.blur = 0, .scale = 0}.apply(image)), image);
  // Grain scale 0: the blurred image without grain.
  const double sigma = GrainPlan::make(GrainInput{}, 80, 60).blurSigma;
  EXPECT_EQ(grainPixels(GrainInput{.scale = 0}.apply(image), image->extent()),
            grainPixels(gaussianBlurred(image, sigma), image->extent()));
  // Zero gains add nothing: exactly the base image.
  const GrainInput silent{.blur = 0, .gains = {0, 0, 0, 0}};
  EXPECT_EQ(grainPixels(silent.apply(image), image->extent()), grainPixels(image, image->extent()));
  const ImagePtr grained = GrainInput{.blur = 0}.apply(image);
  EXPECT_EQ(grained->extent(), image->extent());
}

TEST(Grain, GrainIsMeanCentredAndFollowsTheSeedsFraction) {
  const ImagePtr grey = flat(256, 256, 0.4f);
  // Shadow contrast 0 means exponent 1, so a grey of 0.4 gets the envelope 4 × 0.4 × 0.6 = 0.96,
  // close to the strongest grain possible. Blur is off to leave the grain as the sole change.
  const GrainInput settings{.blur = 0, .scale = 0.9, .shadowContrast = 0, .colorGrain = 0.5};
  const auto pixels = grainPixels(settings.apply(grey), grey->extent());
  double sum = 0, squares = 0;
  for (const PixelF& p : pixels) {
    // Green is measured because it takes the texture's green unmixed, whatever the colour grain
    // setting. Subtracting 0.4 leaves the grain alone.
    sum += p.g - 0.4;
    squares += (p.g - 0.4) * (p.g - 0.4);
    EXPECT_EQ(p.a, 1);
  }
  const double mean = sum / static_cast<double>(pixels.size());
  const double deviation = std::sqrt(squares / static_cast<double>(pixels.size()) - mean * mean);
  EXPECT_GT(deviation, 0.005);
  // A mean near zero shows that grain does not brighten or darken the picture. The lower bound on
  // the deviation keeps this from passing on an image without grain.
  EXPECT_LT(std::abs(mean), deviation / 5);

  GrainInput shifted = settings;
  shifted.seed = 3;  // same fraction as 0
  EXPECT_EQ(grainPixels(shifted.apply(grey), grey->extent()), pixels);
  shifted.seed = 0.5;
  EXPECT_NE(grainPixels(shifted.apply(grey), grey->extent()), pixels);
}

TEST(Grain, CachedTexturesAreReusedAndRenderLikeFreshOnes) {
  const ImagePtr image = ramp(300, 200);
  const GrainInput first{.seed = 3.25, .scale = 0.6, .colorGrain = 0.4};
  // Rendered before a context is bound, so this is the uncached reference for the comparisons
  // below.
  const auto fresh = grainPixels(first.apply(image), image->extent());

  const auto cache = std::make_shared<GrainTextureCache>(2);
  RenderContext context;
  context.set<GrainCacheKey>(cache);
  RenderContext::withValue(context, [&] {
    const ImagePtr output = first.apply(image);
    // The count is already 1 although no pixel has been rendered: the texture enters the cache
    // while the output is built.
    ASSERT_EQ(cache->count(), 1u);
    // The key holds the seed's fraction, 0.25 out of 3.25, then scale, extent and colour space.
    // Blur, gains, shadow contrast and colour grain are left out because they act on the texture
    // later, in the composite or on the base image.
    const GrainTextureCacheKey key{0.25, 0.6, image->extent(), nullptr};
    const ImagePtr stored = cache->image(key);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(textureOf(output), stored);
    // Stored losslessly: the cached grainPixels equals the uncached one exactly.
    EXPECT_EQ(grainPixels(output, image->extent()), fresh);

    // Settings outside the key reuse the texture; the seed's whole part too.
    for (GrainInput other : {GrainInput{.seed = 0.25, .blur = 0, .scale = 0.6},
                             GrainInput{.seed = 3.25, .scale = 0.6, .gains = {2, 1, 0.5, 1.5}},
                             GrainInput{.seed = 7.25, .scale = 0.6, .shadowContrast = 1, .colorGrain = 1}}) {
      EXPECT_EQ(textureOf(other.apply(image)), stored);
    }
    EXPECT_EQ(cache->count(), 1u);

    // The scale, the fraction or the extent make new ones (at most two kept).
    EXPECT_NE(textureOf(GrainInput{.seed = 0.25, .scale = 0.5}.apply(image)), stored);
    // Scale 0.5 and fraction -0.25 each add a texture. With room for two, the first one is pushed
    // out, but stored still owns it, so comparing against it remains valid.
    EXPECT_NE(textureOf(GrainInput{.seed = -0.25, .scale = 0.6}.apply(image)), stored);
    EXPECT_EQ(cache->count(), 2u);
    EXPECT_EQ(cache->image(key), nullptr);
    // Moving the image keeps its size and changes its origin, and that alone calls for another
    // texture: the key compares the whole rectangle.
    const ImagePtr moved = image->transformed(AffineTransform::translation(10, 0));
    const ImagePtr movedOutput = first.apply(moved);
    EXPECT_EQ(textureOf(movedOutput), cache->image({0.25, 0.6, moved->extent(), nullptr}));
    EXPECT_EQ(grainPixels(movedOutput, moved->extent()), grainPixels(GrainInput{first}.apply(moved), moved->extent()));
  });
  cache->removeAll();
  EXPECT_EQ(cache->count(), 0u);

  // Without a bound context nothing is cached and nothing is reported.
  EXPECT_EQ(grainPixels(first.apply(image), image->extent()), fresh);
  EXPECT_EQ(cache->count(), 0u);
}

// Above 1080 pixels the cache keeps the texture softened and re-sharpened,
// as the composite reads it, in floats: a render that finds it does not run
// the two convolutions again, and gives the bits of an uncached render.
TEST(Grain, LargeTexturesAreCachedConvolved) {
  // The shorter side, 1100, is above 1080 and the scale of 0.3 is above 0.1, so this plan
  // convolves.
  const ImagePtr image = ramp(1200, 1100);
  const GrainInput input{.seed = 0.5, .scale = 0.3, .colorGrain = 0.5};
  const auto fresh = grainPixels(input.apply(image), image->extent());
  const auto cache = std::make_shared<GrainTextureCache>(2);
  RenderContext context;
  context.set<GrainCacheKey>(cache);
  RenderContext::withValue(context, [&] {
    const ImagePtr output = input.apply(image);
    const ImagePtr stored = cache->image({0.5, 0.3, image->extent(), nullptr});
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(textureOf(output), stored);
    // 2.5 has the fraction 0.5 as well, and gains are not part of the key, so the convolved
    // texture is found again.
    EXPECT_EQ(textureOf(GrainInput{.seed = 2.5, .scale = 0.3, .gains = {1, 2, 1, 1}}.apply(image)), stored);
    EXPECT_EQ(grainPixels(output, image->extent()), fresh);
  });
  // The limit on bytes holds as well as the count: this one texture is over it.
  const auto small = std::make_shared<GrainTextureCache>(2, 1200 * 1100 * 16 - 1);
  context.set<GrainCacheKey>(small);
  RenderContext::withValue(context, [&] { input.apply(image); });
  EXPECT_EQ(small->count(), 0u);
}

// A texture made ahead holds the bits of the one a render makes, for the
// halves of a small extent and the convolved floats of a large one; the
// render that finds it makes none and gives the pixels of an uncached one.
TEST(Grain, TexturesMadeAheadAreThoseARenderMakes) {
  // The two sizes fall on either side of the 1080 limit, so both storage formats and both ways of
  // making a texture are run.
  for (const auto& [width, height] : {std::pair{300, 200}, std::pair{1200, 1100}}) {
    SCOPED_TRACE(width);
    const ImagePtr image = ramp(width, height);
    const GrainInput input{.seed = 2.25, .scale = 0.3, .colorGrain = 0.5};
    const GrainTextureCacheKey key{0.25, 0.3, image->extent(), nullptr};
    const auto fresh = grainPixels(input.apply(image), image->extent());
    const auto onDemand = std::make_shared<GrainTextureCache>(2);
    RenderContext demand;
    demand.set<GrainCacheKey>(onDemand);
    // The output is thrown away; building it is enough to fill the cache.
    RenderContext::withValue(demand, [&] { input.apply(image); });
    ASSERT_NE(onDemand->image(key), nullptr);

    const auto ahead = std::make_shared<GrainTextureCache>(2);
    // prepare returns how many textures it made. The second call finds the key present and makes
    // none.
    EXPECT_EQ(ahead->prepare({key}), 1u);
    EXPECT_EQ(ahead->prepare({key}), 0u);
    const ImagePtr made = ahead->image(key);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(grainPixels(made, image->extent()), grainPixels(onDemand->image(key), image->extent()));
    // Equal byte counts show that both paths store the same format; equal pixels alone would not,
    // since halves widen to floats without loss.
    EXPECT_EQ(ahead->bytes(), onDemand->bytes());
    RenderContext found;
    found.set<GrainCacheKey>(ahead);
    RenderContext::withValue(found, [&] {
      const ImagePtr output = input.apply(image);
      EXPECT_EQ(textureOf(output), made);
      EXPECT_EQ(grainPixels(output, image->extent()), fresh);
    });
    EXPECT_EQ(ahead->count(), 1u);
  }
}

// Made ahead, textures of other extents (another photo) give way, oldest
// first, but those of the extent asked for never do: the making stops at
// the first texture that has no room within the bytes or the count.
TEST(Grain, TexturesMadeAheadMakeRoomOnlyFromOtherExtents) {
  const Rect shown{0, 0, 100, 80}, other{0, 0, 90, 80};
  // Four half floats take 8 bytes per pixel, so a shown texture is 64,000 bytes and the limit
  // below is 192,000. An other texture is 90 × 80 × 8 = 57,600.
  const std::size_t texture = 100 * 80 * 8;
  const auto key = [](double seed, const Rect& extent) { return GrainTextureCacheKey{seed, 0.5, extent, nullptr}; };
  const auto cache = std::make_shared<GrainTextureCache>(4, 3 * texture);
  EXPECT_EQ(cache->prepare({key(0.1, other), key(0.2, other)}), 2u);
  // The two others hold 115,200 bytes. The first shown texture brings 179,200 and fits; the second
  // would make 243,200, so the older other goes, leaving 185,600; the third would make 249,600, so
  // the last other goes, leaving exactly 192,000. The fourth could now replace only textures of
  // its own extent, so making stops at 3.
  EXPECT_EQ(cache->prepare({key(0.1, shown), key(0.2, shown), key(0.3, shown), key(0.4, shown)}), 3u);
  EXPECT_EQ(cache->image(key(0.1, other)), nullptr);
  EXPECT_EQ(cache->image(key(0.2, other)), nullptr);
  for (double seed : {0.1, 0.2, 0.3}) EXPECT_NE(cache->image(key(seed, shown)), nullptr) << seed;
  EXPECT_EQ(cache->image(key(0.4, shown)), nullptr);
  // The count bounds them as well; a stop asked for makes nothing.
  const auto counted = std::make_shared<GrainTextureCache>(2, 100 * texture);
  // Here the bytes are ample and the count of 2 is what stops the third texture.
  EXPECT_EQ(counted->prepare({key(0.1, shown), key(0.2, shown), key(0.3, shown)}), 2u);
  std::stop_source stop;
  // The stop is requested before the call, so nothing is made and nothing is evicted either: the
  // count below is still 3.
  stop.request_stop();
  EXPECT_EQ(cache->prepare({key(0.5, other)}, stop.get_token()), 0u);
  EXPECT_EQ(cache->count(), 3u);
}

// A bound context that lacks the cache counts as a configuration mistake and is reported once,
// whereas no bound context at all stays silent. Either way the render goes on uncached with the
// same pixels.
TEST(Grain, AContextWithoutTheCacheReportsAndRendersUncached) {
  const ImagePtr image = ramp(64, 64);
  const auto fresh = grainPixels(GrainInput{}.apply(image), image->extent());
  RenderContext::withValue(RenderContext{}, [&] {
    ExpectedIssues issues("RenderContext key GrainCacheKey is not configured in the active scope.");
    EXPECT_EQ(grainPixels(GrainInput{}.apply(image), image->extent()), fresh);
    EXPECT_EQ(issues.matched(), 1);
  });
}

TEST(Grain, KeysCompareColourSpacesAndExtents) {
  const auto sRGB = ColorProfile::named(NamedColorSpace::sRGB);
  const auto p3 = ColorProfile::named(NamedColorSpace::displayP3);
  const GrainTextureCacheKey plain{0.25, 0.5, Rect{0, 0, 10, 10}, nullptr};
  const GrainTextureCacheKey withSpace{0.25, 0.5, Rect{0, 0, 10, 10}, sRGB};
  EXPECT_EQ(plain, plain);
  EXPECT_NE(plain, withSpace);
  // The profile is asked for a second time by name. The keys must still match, or textures would
  // be made again for each request of the same colour space.
  EXPECT_EQ(withSpace,
            (GrainTextureCacheKey{0.25, 0.5, Rect{0, 0, 10, 10}, ColorProfile::named(NamedColorSpace::sRGB)}));
  EXPECT_NE(withSpace, (GrainTextureCacheKey{0.25, 0.5, Rect{0, 0, 10, 10}, p3}));
  EXPECT_NE(plain, (GrainTextureCacheKey{0.25, 0.5, Rect{0, 0, 10, 11}, nullptr}));
  const GrainTextureCacheKey negativeZero{0.25, -0.0, Rect{0, 0, 10, 10}, nullptr};
  const GrainTextureCacheKey zero{0.25, 0.0, Rect{0, 0, 10, 10}, nullptr};
  EXPECT_EQ(negativeZero, zero);
  // Equal keys must hash alike, or a lookup with 0.0 could miss the texture stored under -0.0.
  EXPECT_EQ(std::hash<GrainTextureCacheKey>{}(negativeZero), std::hash<GrainTextureCacheKey>{}(zero));
}

// The composite's vector rows against the per-pixel arithmetic of its
// contract (the envelope tabulated as the kernel tabulates it): within a few
// units in the last place for every mix of colour, alpha and texture, clear
// and NaN pixels left as they are, and zero gains adding exactly nothing.
TEST(Grain, CompositeRowsMatchThePerPixelArithmetic) {
  constexpr int kSteps = 4096;
  constexpr std::size_t kCount = 4096;
  std::mt19937 random(14);
  std::uniform_real_distribution<float> colour(-0.2f, 1.4f), texture(-1, 1), unit(0, 1);
  // Splits one buffer into four consecutive planes of kCount floats. The returned row points into
  // storage, so that vector must not be resized or assigned again while the row is in use.
  const auto planes = [](std::vector<float>& storage) {
    storage.assign(4 * kCount, 0);
    float* p = storage.data();
    return PlanarRow{p, p + kCount, p + 2 * kCount, p + 3 * kCount, kCount};
  };
  std::vector<float> xs, ns, outs;
  const PlanarRow x = planes(xs), n = planes(ns), out = planes(outs);
  for (std::size_t i = 0; i < kCount; ++i) {
    // The order of the tests matters: pixel 35 is divisible by both 7 and 5 and is clear. Pixel 5
    // gets a random alpha, pixel 1 is opaque.
    const float a = i % 7 == 0 ? 0.0f : i % 5 == 0 ? unit(random) : 1.0f;
    // Colours are multiplied by alpha, the form the kernel expects; a clear pixel therefore has
    // zero colour as well.
    x.r[i] = colour(random) * a, x.g[i] = colour(random) * a, x.b[i] = colour(random) * a, x.a[i] = a;
    n.r[i] = texture(random), n.g[i] = texture(random), n.b[i] = texture(random), n.a[i] = 1;
  }
  // Pixel 3 is opaque, so the NaN really passes through the luminance and is not skipped as a
  // clear pixel.
  x.g[3] = std::nanf("");
  struct Setting {
    double colorGrain, gainRed, gainBase, shadowContrast;
  };
  // The third setting has a colour grain of 1.5, above its range, to exercise the clamp to 1; the
  // fourth has a base gain of 0, for which the result must be exact.
  for (const Setting& setting : {Setting{0, 1, 1, -0.5}, Setting{0.4, 1.3, 3, 0.7}, Setting{1.5, 0.2, 6, -1},
                                 Setting{0.7, 1, 0, 0}}) {
    const auto row = makeGrainCompositeKernel()->prepare(
        {setting.colorGrain, std::vector<double>{setting.gainRed, 0.8, 1.1, setting.gainBase}, setting.shadowContrast});
    const PlanarRow inputs[] = {x, n};
    row(inputs, out);
    // Narrowing to float before pow repeats the kernel's own rounding. With a contrast of -1 the
    // exponent is 0.5, which moves the peak of the envelope from luminance 0.5 down to 0.25.
    const double exponent = static_cast<float>(std::exp2(setting.shadowContrast));
    std::vector<float> table(kSteps + 2);
    for (int i = 0; i <= kSteps; ++i) {
      const double shaped = i == 0 ? 0.0 : std::pow(static_cast<double>(i) / kSteps, exponent);
      // 4s(1 - s) is 0 at black and white and 1 at s = 0.5, so grain disappears at both ends of
      // the range.
      table[static_cast<std::size_t>(i)] = static_cast<float>(4 * shaped * (1 - shaped));
    }
    // Luminance 1 gives t = 4096, and the interpolation then reads entry 4097. The repeated last
    // entry keeps that read inside the table.
    table[kSteps + 1] = table[kSteps];
    const float amount = static_cast<float>(0.1 * setting.gainBase);
    const float g[3] = {amount * static_cast<float>(setting.gainRed), amount * 0.8f, amount * 1.1f};
    const float k = static_cast<float>(std::clamp(setting.colorGrain, 0.0, 1.0));
    for (std::size_t i = 0; i < kCount; ++i) {
      float expected[4] = {x.r[i], x.g[i], x.b[i], x.a[i]};
      if (x.a[i] > 0) {
        // Divides by alpha to get the luminance of the uncovered colour; half-transparent grey
        // must get the envelope of the same grey when opaque.
        float Y = (0.2126f * x.r[i] + 0.7152f * x.g[i] + 0.0722f * x.b[i]) / x.a[i];
        // Written with > and < so that NaN fails the first test and becomes 0. std::clamp would
        // pass NaN on, and converting it to an index is undefined. At 0 the envelope is 0, so red
        // and blue of the NaN pixel stay as they were.
        Y = Y > 0 ? (Y < 1 ? Y : 1) : 0;
        const float t = Y * kSteps;
        const auto at = static_cast<std::size_t>(t);
        // Interpolates between two table entries, then scales by alpha so that the grain added to
        // a premultiplied colour follows its coverage.
        const float m = (table[at] + (table[at + 1] - table[at]) * (t - static_cast<float>(at))) * x.a[i];
        const float mono = n.g[i];
        // k blends from shared to separate grain: at 0 red uses the green texture value, at 1 its
        // own. Green has no such term, as it is the shared value.
        expected[0] += g[0] * m * (mono + k * (n.r[i] - mono));
        expected[1] += g[1] * m * mono;
        expected[2] += g[2] * m * (mono + k * (n.b[i] - mono));
      }
      const float got[4] = {out.r[i], out.g[i], out.b[i], out.a[i]};
      for (int c = 0; c < 4; ++c) {
        // NaN equals nothing, itself included, so it has to be checked apart from the numeric
        // comparisons.
        if (std::isnan(expected[c])) {
          ASSERT_TRUE(std::isnan(got[c])) << i;
        } else if (setting.gainBase == 0 || x.a[i] <= 0 || c == 3) {
          ASSERT_EQ(got[c], expected[c]) << "pixel " << i << " channel " << c;
        } else {
          // The tolerance is absolute up to magnitude 1 and relative above it, so small values
          // near zero are not held to an impossible precision.
          ASSERT_NEAR(got[c], expected[c], 4e-7f * std::max(1.0f, std::fabs(expected[c])))
              << "pixel " << i << " channel " << c;
        }
      }
    }
  }
}

TEST(Grain, RendersAlikeForAnyThreadCountAndTile) {
  // Above 1080 pixels the texture is softened and re-sharpened too.
  const ImagePtr image = ramp(1200, 1100);
  const ImagePtr output = GrainInput{.seed = 0.7, .scale = 0.3, .colorGrain = 1}.apply(image);
  const auto whole = grainPixels(output, image->extent(), 8);
  EXPECT_EQ(grainPixels(output, image->extent(), 1), whole);
  // Image coordinates count from the lower edge, bitmap rows from the top. The region spans y 200
  // to 500, so its first bitmap row is row 1100 - 500 = 600 of the whole image.
  const Rect part{300, 200, 400, 300};
  const auto piece = grainPixels(output, part, 3);
  for (int y = 0; y < 300; ++y) {
    // Every 37th column, eleven per row, is enough to catch a seam or a shift without 120,000
    // assertions.
    for (int x = 0; x < 400; x += 37) {
      // Bitmaps are top row first.
      const std::size_t inWhole = static_cast<std::size_t>((1100 - 200 - 300 + y) * 1200 + 300 + x);
      ASSERT_EQ(piece[static_cast<std::size_t>(y * 400 + x)], whole[inWhole]) << x << ", " << y;
    }
  }
}

}  // namespace
}  // namespace pelora

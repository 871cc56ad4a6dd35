/*
 * Checks how a display image becomes an output image for a given offset, scale and size, and how
 * the generators that supply display images behave. The placement tests put a DisplayImage over an
 * image with known pixels, ask for its output image, then look at the extent, the kinds of node in
 * the image graph and single pixels. The generator tests replace the random source with a constant
 * and move a test clock by hand, so colour and delay are fixed. Sameness of generators and configs
 * comes last.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "Concurrency/Cancellation.h"
#include "Concurrency/Task.h"
#include "Dependencies/BuiltinDependencies.h"
#include "DisplayImage/DisplayImageGenerators.h"
#include "ImageEngine/ImageContext.h"

namespace pelora {
namespace {

// An image whose pixel (x, y) (y up) has red x + 1 and green y + 1.
ImagePtr gradient(int width, int height) {
  // Floats, because the values go past 1. Row 0 is the top of the image, so with height 10 it
  // holds green 10 (y = 9) and row 9 holds green 1 (y = 0).
  Bitmap bitmap(PixelFormat::rgbaf, width, height);
  for (int row = 0; row < height; ++row) {
    auto* p = reinterpret_cast<float*>(bitmap.mutableData() + row * bitmap.rowBytes());
    for (int x = 0; x < width; ++x, p += 4) {
      p[0] = static_cast<float>(x + 1);
      p[1] = static_cast<float>(height - row);
      p[2] = 0;
      p[3] = 1;
    }
  }
  return Image::make(std::move(bitmap), nullptr);
}

// Depth-first search through the image and its inputs; the image itself counts. The result points
// into the graph, so it is valid only while the graph is held, and it is null when no node has the
// kind.
const Image* firstOfKind(const ImagePtr& image, Image::Kind kind) {
  if (image->kind() == kind) return image.get();
  for (const ImagePtr& input : image->inputs()) {
    if (const Image* found = firstOfKind(input, kind)) return found;
  }
  return nullptr;
}

DisplayImageConfig config(double scale, Size size = {1000, 1000}, Size offset = {}) {
  return {offset, scale, size};
}

TEST(DisplayImage, EqualScalesOnlyCropAndTranslate) {
  const DisplayImage image{2, gradient(20, 10)};
  const ImagePtr out = image.outputImage(config(2, {15, 8}, {3, 2}));
  EXPECT_EQ(out->extent(), (Rect{3, 2, 12, 6}));  // moved by (3, 2), cut at (15, 8)
  EXPECT_FALSE(firstOfKind(out, Image::Kind::lanczos));
  ImageContext context;
  EXPECT_EQ(context.readPixel(out, {3, 2}).r, 1.0f);  // the source's (0, 0), moved by (3, 2)
  // (7, 6) less the move of (3, 2) is the source's (4, 4), whose green is 4 + 1.
  EXPECT_EQ(context.readPixel(out, {7, 6}).g, 5.0f);
}

TEST(DisplayImage, MagnifyingANativeImageGivesSharpBlocks) {
  const DisplayImage image{1, gradient(4, 3)};
  const ImagePtr out = image.outputImage(config(4));
  EXPECT_EQ(out->extent(), (Rect{0, 0, 16, 12}));
  EXPECT_FALSE(firstOfKind(out, Image::Kind::lanczos));
  ImageContext context;
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 16; ++x) {
      // Sampled at pixel centres. Integer division gives the block: x = 7 falls in source column
      // 1, red 2. Exact equality holds only if no neighbour is blended in.
      const PixelF p = context.readPixel(out, {x + 0.5, y + 0.5});
      ASSERT_EQ(p.r, static_cast<float>(x / 4 + 1)) << x << "," << y;
      ASSERT_EQ(p.g, static_cast<float>(y / 4 + 1)) << x << "," << y;
    }
  }
  // The same factor over an image below native resolution is filtered.
  const ImagePtr filtered = DisplayImage{0.5, gradient(4, 3)}.outputImage(config(2));
  EXPECT_TRUE(firstOfKind(filtered, Image::Kind::lanczos));
}

TEST(DisplayImage, PlacementFloorsExtentAndOffset) {
  // 100.7 x 50.2 after scaling: cropped to whole pixels.
  const DisplayImage image{1, Image::constant({1, 1, 1, 1})->croppedTo({0, 0, 1007, 502})};
  EXPECT_EQ(image.outputImage(config(0.1))->extent(), (Rect{0, 0, 100, 50}));
  // Floor, not truncation: -3.2 goes to -4, so 46 of the 50 rows stay above y = 0, where
  // truncation would keep 47.
  const ImagePtr moved = image.outputImage(config(0.1, {1000, 1000}, {10.9, -3.2}));
  EXPECT_EQ(moved->extent(), (Rect{10, 0, 100, 46}));  // moved by (10, -4), cut at y = 0
}

TEST(DisplayImage, NothingToShowGivesTheEmptyImage) {
  const DisplayImage image{1, gradient(10, 10)};
  // Moved by 60, the image starts past the 50-wide output; moved by (-10, -20), its right edge
  // lies at x = 0. Touching the edge is not enough to show anything.
  EXPECT_EQ(image.outputImage(config(1, {50, 50}, {60, 0})), Image::empty());
  EXPECT_EQ(image.outputImage(config(1, {50, 50}, {-10, -20})), Image::empty());
  // A zero, NaN or negative image scale gives no usable factor, and the result is the empty image
  // rather than a failure.
  for (double imageScale : {0.0, std::nan(""), -1.0}) {
    EXPECT_EQ((DisplayImage{imageScale, gradient(10, 10)}.outputImage(config(1))), Image::empty());
  }
}

// The draw alone picks the colour: 0.2 gives red, 0.7 gives blue.
TEST(DisplayImageGenerators, SolidColorIsRedOrBlueAtRandom) {
  withDependencies(
      [](DependencyValues& values) { values.set<RandomNumberGenerator>(RandomNumberGenerator::constant(0.2)); },
      [] {
        const auto image = SolidColorDisplayImageGenerator({30, 20}).generate(config(1));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->imageScale, 1);
        EXPECT_EQ(image->ciImage->extent(), (Rect{0, 0, 30, 20}));
        EXPECT_EQ(ImageContext().readPixel(image->ciImage, {5, 5}).r, 1.0f);
      });
  withDependencies(
      [](DependencyValues& values) { values.set<RandomNumberGenerator>(RandomNumberGenerator::constant(0.7)); },
      [] {
        const auto image = SolidColorDisplayImageGenerator({30, 20}).generate(config(1));
        EXPECT_EQ(ImageContext().readPixel(image->ciImage, {5, 5}).b, 1.0f);
      });
}

TEST(DisplayImageGenerators, AsyncSolidColorWaitsOneSecondAndStopsWhenCancelled) {
  withDependencies(
      [](DependencyValues& values) { values.set<RandomNumberGenerator>(RandomNumberGenerator::constant(0.2)); },
      [] {
        auto clock = std::dynamic_pointer_cast<TestClock>(dependency<ContinuousClockKey>());
        ASSERT_TRUE(clock);
        const AsyncSolidColorDisplayImageGenerator generator({8, 8});
        EXPECT_FALSE(generator.generate(config(1)));

        Task<std::optional<DisplayImage>> task(
            [&](std::stop_token stop) { return generator.generateAsync(config(1), stop); });
        // Advancing before the task sleeps would start its second from the later time, and the
        // last millisecond would not wake it.
        clock->waitForSleepers(1);
        clock->advance(std::chrono::milliseconds(999));
        EXPECT_EQ(clock->sleeperCount(), 1u);
        clock->advance(std::chrono::milliseconds(1));
        const auto image = task.value();
        ASSERT_TRUE(image);
        EXPECT_EQ(image->ciImage->extent(), (Rect{0, 0, 8, 8}));

        Task<std::optional<DisplayImage>> cancelled(
            [&](std::stop_token stop) { return generator.generateAsync(config(1), stop); });
        // Wait for the sleep here too, so that the cancel interrupts a running wait and not a task
        // that has yet to start.
        clock->waitForSleepers(1);
        cancelled.cancel();
        EXPECT_THROW(cancelled.value(), CancellationError);
      });
}

TEST(DisplayImageGenerators, IdentityDecidesSameness) {
  const ImagePtr image = gradient(2, 2);
  // a and b share the image object and the scale; c differs in scale, and d holds equal pixels in
  // another image object.
  const StaticDisplayImageGenerator a(image, 1), b(image, 1), c(image, 2), d(gradient(2, 2), 1);
  EXPECT_TRUE(a == b);
  EXPECT_EQ(a.hashValue(), b.hashValue());
  EXPECT_FALSE(a == c);
  EXPECT_FALSE(a == d);
  EXPECT_EQ(a.generate(config(1))->ciImage, image);

  EXPECT_TRUE(SolidColorDisplayImageGenerator({4, 4}) == SolidColorDisplayImageGenerator({4, 4}));
  EXPECT_FALSE(SolidColorDisplayImageGenerator({4, 4}) == AsyncSolidColorDisplayImageGenerator({4, 4}));

  const DisplayImageGenerateFunction function = [](const DisplayImageConfig&) { return std::nullopt; };
  const CustomDisplayImageGenerator first(function), second(function);
  // The shared function does not count: a custom generator equals itself and not another built
  // from the same function.
  EXPECT_FALSE(first == second);
  EXPECT_TRUE(first == first);
  // A new generator at a freed one's address is still a new generator.
  std::optional<DisplayImageGeneratorIdentity> old;
  {
    auto freed = std::make_unique<CustomDisplayImageGenerator>(function);
    old = freed->identity();
  }
  auto fresh = std::make_unique<CustomDisplayImageGenerator>(function);
  EXPECT_FALSE(*old == fresh->identity());
}

TEST(DisplayImageGenerators, ConfigEqualityAndHash) {
  const DisplayImageConfig a{{1, 2}, 3, {4, 5}};
  DisplayImageConfig b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hashValue(), b.hashValue());
  b.outputSize.height = 6;
  EXPECT_NE(a, b);
  EXPECT_EQ((DisplayImageConfig{{1, 2}, 3, {5, 4}} == DisplayImageConfig{{1, 2}, 3, {4, 5}}), false);
}

}  // namespace
}  // namespace pelora

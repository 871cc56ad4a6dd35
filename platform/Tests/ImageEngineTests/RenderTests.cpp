#include <gtest/gtest.h>
#include <hwy/targets.h>
// oneTBB names members `emit`, which Qt's keyword macro of that name would
// erase wherever a Qt header comes first (a precompiled one included).
#pragma push_macro("emit")
#undef emit
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>
#pragma pop_macro("emit")

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "ImageEngine/BuiltinFilters.h"
#include "ImageEngine/Half.h"
#include "ImageEngine/ImageContext.h"
#include "ImageEngine/ImageNodes.h"
#include "ImageEngine/Kernel.h"
#include "ImageEngine/OutputRowEncoding.h"
#include "ImageEngine/PixelConversion.h"
#include "ImageEngine/Resampling.h"
#include "ImageEngine/TileBuffer.h"
#include "ParallelLoops/ParallelLoops.h"
#include "TestImages.h"

namespace pelora {
namespace {

using testing::floatImage;
using testing::noiseImage;
using testing::renderPixels;

ImageContext::Options threads(int count) {
  ImageContext::Options options;
  options.maximumThreads = count;
  options.workingFormat = PixelFormat::rgbaf;
  return options;
}

// A general kernel that copies its input and counts the pixels it computes
// in `computedPixels`.
std::atomic<std::int64_t> computedPixels{0};
const GeneralKernelRef& countingCopy() {
  static const GeneralKernelRef kernel = KernelRegistry::shared().add(GeneralKernel::make(
      "countingCopyForRenderTests", 1, {}, [](const KernelArguments&) {
        GeneralKernel::Processor processor;
        processor.regionOfInterest = [](std::size_t, const Rect& output) { return output; };
        processor.process = [](const TileView& out, std::span<const ConstTileView> in) {
          computedPixels += out.rect.width * out.rect.height;
          for (std::int64_t y = out.rect.y; y < out.rect.maxY(); ++y) {
            float* row = out.row(y);
            for (std::int64_t x = out.rect.x; x < out.rect.maxX(); ++x, row += 4) {
              const PixelF p = in[0].read(x, y);
              row[0] = p.r, row[1] = p.g, row[2] = p.b, row[3] = p.a;
            }
          }
        };
        return processor;
      }));
  return kernel;
}

// A graph that exercises every kind of node, with several tiles.
ImagePtr everyKindOfNode() {
  const ImagePtr noise = noiseImage(700, 530, 7);
  const auto& registry = KernelRegistry::shared();
  const ImagePtr graded =
      registry.colorKernel("gammaAdjust")->apply(noise, {0.8})->matchedFromWorkingSpace(ColorProfile::named(NamedColorSpace::displayP3));
  const ImagePtr rotated = graded->transformed(AffineTransform::rotation(0.3), true);
  const ImagePtr shrunk = noise->clampedToExtent()->lanczosScaled(0.37)->croppedTo({0, 0, 259, 196});
  const ImagePtr squeezed = graded->transformed(AffineTransform::scale(0.41, 0.77).concatenating(
                                                    AffineTransform::translation(3.3, -1.7)),
                                                true);
  const ImagePtr average = noise->areaAverage(noise->extent())->clampedToExtent();
  const ImagePtr minMax = noise->areaMinMax({10, 10, 300, 300})->transformed(AffineTransform::scale(60, 60));
  const ImagePtr blended = registry.compositeKernel("blendWithMask")
                               ->apply(Rect{0, 0, 700, 530}, {rotated, squeezed, shrunk}, {});
  return blended->composited(minMax)->composited(average->croppedTo({0, 0, 640, 480}))->insertingIntermediate();
}

// An intermediate that several nodes of one render read (a blur and the
// composite over it) is computed once for them all, though no cache keeps
// it, and they read exactly the pixels computing it for each would give;
// one read once passes through.
TEST(Render, AnIntermediateReadTwiceIsComputedOnceForTheRender) {
  auto& computed = computedPixels;
  const GeneralKernelRef& counting = countingCopy();
  const ImagePtr noise = noiseImage(300, 200, 3);
  const ImagePtr copy = counting->apply(noise->extent(), {noise}, {});
  const auto blurredOver = [](const ImagePtr& x) { return gaussianBlurred(x, 3)->croppedTo(x->extent())->composited(x); };
  // In floats whatever the working format: half floats would round what
  // the readers see.
  for (const PixelFormat format : {PixelFormat::rgbaf, PixelFormat::rgbah}) {
  ImageContext::Options options = threads(4);
  options.cacheIntermediates = false;
  options.workingFormat = format;
  const ImageContext context(options);
  const auto render = [&](const ImagePtr& image) {
    computed = 0;
    return context.createBitmap(image, noise->extent(), PixelFormat::rgbaf);
  };
  const Bitmap direct = render(blurredOver(copy));
  const std::int64_t directlyComputed = computed;
  const Bitmap shared = render(blurredOver(copy->insertingIntermediate(false)));
  EXPECT_EQ(computed, 300 * 200);
  EXPECT_GT(directlyComputed, 300 * 200);
  ASSERT_EQ(direct.byteCount(), shared.byteCount());
  EXPECT_EQ(std::memcmp(direct.data(), shared.data(), direct.byteCount()), 0);
  // Read once, it passes through.
  render(gaussianBlurred(copy->insertingIntermediate(false), 3));
  EXPECT_GT(computed, 300 * 200);
  }
  // One as large as a display's picture from the 2560 proxies (150 MiB of
  // floats) is still computed once.
  const ImagePtr large = counting->apply(Rect{0, 0, 3840, 2560}, {Image::constant({0.25f, 0.5f, 0.75f, 1})}, {})
                             ->insertingIntermediate(false);
  ImageContext::Options options = threads(4);
  options.cacheIntermediates = false;
  computed = 0;
  ImageContext(options).createBitmap(blurredOver(large), large->extent(), PixelFormat::rgba8);
  EXPECT_EQ(computed, 3840 * 2560);
}

// A composite of colour runs over one node (a look laid over the picture it
// was made from, at a partial opacity) computes that node once per tile, and
// each run goes on from it: the bits are those of compositing the two runs
// rendered on their own. The base is a general kernel, so both ways read it
// as premultiplied floats.
TEST(Render, ACompositeOfRunsOverOneNodeComputesTheNodeOnce) {
  auto& computed = computedPixels;
  const GeneralKernelRef& counting = countingCopy();
  const auto& registry = KernelRegistry::shared();
  const ImagePtr noise = noiseImage(300, 200, 5);  // partly transparent
  const ImagePtr base = counting->apply(noise->extent(), {noise}, {});
  const ImagePtr picture = registry.colorKernel("gammaAdjust")->apply(base, {0.8});
  std::vector<double> toning(20, 0.0);
  toning[0] = 0.9, toning[1] = 0.1, toning[5] = 1.1, toning[10] = 0.8, toning[15] = 0.6, toning[16] = 0.02;
  const ImagePtr look = registry.colorKernel("colorMatrix")->apply(registry.colorKernel("gammaAdjust")->apply(picture, {1.3}), {toning});
  ImageContext::Options options = threads(4);
  options.cacheIntermediates = false;
  const ImageContext context(options);
  const Rect bounds = noise->extent();
  const auto render = [&](const ImagePtr& image) {
    computed = 0;
    return renderPixels(context, image, bounds);
  };
  // Each input alone, then composited from float bitmaps of their pixels.
  const ImagePtr lookAlone = floatImage(300, 200, render(look));
  const ImagePtr pictureAlone = floatImage(300, 200, render(picture));
  const auto expected = render(lookAlone->composited(pictureAlone));
  // Both orders of the inputs, and a composite of the picture over itself.
  for (const auto& [image, reference] :
       {std::pair{look->composited(picture), expected},
        std::pair{picture->composited(look), render(pictureAlone->composited(lookAlone))},
        std::pair{picture->composited(picture), render(pictureAlone->composited(pictureAlone))}}) {
    const auto got = render(image);
    EXPECT_EQ(computed, 300 * 200);
    ASSERT_EQ(got.size(), reference.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(std::bit_cast<std::uint32_t>(got[i].r), std::bit_cast<std::uint32_t>(reference[i].r)) << i;
      ASSERT_EQ(std::bit_cast<std::uint32_t>(got[i].g), std::bit_cast<std::uint32_t>(reference[i].g)) << i;
      ASSERT_EQ(std::bit_cast<std::uint32_t>(got[i].b), std::bit_cast<std::uint32_t>(reference[i].b)) << i;
      ASSERT_EQ(std::bit_cast<std::uint32_t>(got[i].a), std::bit_cast<std::uint32_t>(reference[i].a)) << i;
    }
  }
}

// Stored pixels that a colour run or a composite reads in place (an
// intermediate its readers share, one kept in half floats, a whole-region
// blur's output under its crop) give the bits of reading the same values from a bitmap:
// each reader over the stored node, against that reader over a float
// bitmap of the stored values, on one thread and on eight, for bounds past
// the image's edges.
TEST(Render, StoredPixelsReadInPlaceGiveTheBitsOfTheirValues) {
  const auto& registry = KernelRegistry::shared();
  const ImagePtr noise = noiseImage(300, 200, 7);  // partly transparent
  const ImagePtr copy = countingCopy()->apply(noise->extent(), {noise}, {});
  const Rect bounds{-5, -3, 310, 207};
  // Read twice: by a colour run and by a composite over a blur, or by the
  // run alone over the blur.
  const auto readers = [&](const ImagePtr& x) {
    const ImagePtr run = registry.colorKernel("gammaAdjust")->apply(x, {0.8});
    return std::vector<ImagePtr>{run->composited(gaussianBlurred(x, 2)->croppedTo(x->extent())),
                                 gaussianBlurred(x, 2)->croppedTo(x->extent())->composited(x), run};
  };
  const auto halfRounded = [](std::vector<PixelF> pixels) {
    std::vector<std::uint16_t> halves(pixels.size() * 4);
    engine::floatsToHalves(&pixels[0].r, halves.data(), halves.size());
    engine::halvesToFloats(halves.data(), &pixels[0].r, halves.size());
    return pixels;
  };
  struct Case {
    const char* what;
    ImagePtr stored;
    PixelFormat workingFormat;
    bool half;
  };
  const Case cases[] = {
      {"an intermediate the render shares", copy->insertingIntermediate(false), PixelFormat::rgbaf, false},
      {"a kept intermediate in floats", copy->insertingIntermediate(true), PixelFormat::rgbaf, false},
      {"a kept intermediate in half floats", copy->insertingIntermediate(true), PixelFormat::rgbah, true},
      {"a whole-region blur's output", gaussianBlurred(copy, 8)->croppedTo(copy->extent()), PixelFormat::rgbaf, false},
  };
  for (const Case& c : cases) {
    std::vector<PixelF> values = renderPixels(ImageContext(threads(1)), c.stored, noise->extent());
    if (c.half) values = halfRounded(values);
    const std::vector<ImagePtr> expectedImages = readers(floatImage(300, 200, values));
    const std::vector<ImagePtr> images = readers(c.stored);
    for (const int count : {1, 8}) {
      ImageContext::Options options = threads(count);
      options.workingFormat = c.workingFormat;
      const ImageContext context(options);
      for (std::size_t k = 0; k < images.size(); ++k) {
        const ImageContext reference(threads(count));
        const std::vector<PixelF> expected = renderPixels(reference, expectedImages[k], bounds);
        // Twice: a kept intermediate is computed, then found in the cache.
        for (int pass = 0; pass < 2; ++pass) {
          const std::vector<PixelF> got = renderPixels(context, images[k], bounds);
          ASSERT_EQ(got.size(), expected.size());
          for (std::size_t i = 0; i < got.size(); ++i)
            for (int ch = 0; ch < 4; ++ch)
              ASSERT_EQ(std::bit_cast<std::uint32_t>((&got[i].r)[ch]), std::bit_cast<std::uint32_t>((&expected[i].r)[ch]))
                  << c.what << ", reader " << k << ", " << count << " threads, pass " << pass << ", pixel " << i
                  << " channel " << ch;
        }
      }
    }
  }
}

// Whatever the threads a render gets, and at background priority (in an
// arena of its own, on every worker or on a few), the bits are the same.
TEST(Render, OneThreadAndEightThreadsGiveIdenticalBits) {
  const ImagePtr image = everyKindOfNode();
  const Rect bounds{-20, -10, 720, 560};
  const auto background = [](int count) {
    ImageContext::Options options = threads(count);
    options.background = true;
    return options;
  };
  for (PixelFormat format : {PixelFormat::rgbaf, PixelFormat::rgba16}) {
    ImageContext one(threads(1));
    const Bitmap a = one.createBitmap(image, bounds, format, ColorProfile::named(NamedColorSpace::sRGB));
    for (const auto& [what, options] : {std::pair{"eight threads", threads(8)},
                                        std::pair{"background, every worker", background(0)},
                                        std::pair{"background, two threads", background(2)}}) {
      ImageContext other(options);
      const Bitmap b = other.createBitmap(image, bounds, format, ColorProfile::named(NamedColorSpace::sRGB));
      ASSERT_EQ(a.byteCount(), b.byteCount());
      EXPECT_EQ(std::memcmp(a.data(), b.data(), a.byteCount()), 0) << name(format) << ", " << what;
    }
  }
}

// A background render asked for while an interactive one is under way (the
// scopes of the look just pressed, an import's proxies) begins once that
// one has ended, so that the frame has the cores meanwhile.
std::atomic<bool> heldRowsReleased{false};
std::atomic<bool> heldRowBegun{false};
std::atomic<int> rowOrder{0};
std::atomic<int> lastHeldRow{0};
std::atomic<int> firstMarkedRow{0};
TEST(Render, ABackgroundRenderBeginsOnceTheInteractiveRenderUnderWayHasEnded) {
  static const ColorKernelRef held = KernelRegistry::shared().add(
      ColorKernel::make("heldUntilReleasedForRenderTests", {}, [](const KernelArguments&) {
        return ColorKernel::RowFunction([](const PlanarRow&) {
          heldRowBegun = true;
          while (!heldRowsReleased) std::this_thread::yield();
          lastHeldRow = ++rowOrder;
        });
      }));
  static const ColorKernelRef marked = KernelRegistry::shared().add(
      ColorKernel::make("markedForRenderTests", {}, [](const KernelArguments&) {
        return ColorKernel::RowFunction([](const PlanarRow&) {
          int none = 0;
          firstMarkedRow.compare_exchange_strong(none, ++rowOrder);
        });
      }));
  heldRowsReleased = false;
  heldRowBegun = false;
  rowOrder = 0;
  lastHeldRow = 0;
  firstMarkedRow = 0;
  // No bound on the wait here: the order is the point, on a busy machine too.
  const auto bound = detail::setLongestBackgroundWait(std::chrono::hours(1));
  const Rect bounds{0, 0, 32, 32};
  const ImagePtr source = noiseImage(32, 32, 3);
  ImageContext::Options interactive = threads(0), background = threads(0);
  interactive.interactive = true;
  background.background = true;
  const ImageContext frame(interactive), scopes(background);
  std::thread frameThread([&] {
    Bitmap pixels(PixelFormat::rgbaf, 32, 32);
    frame.render(held->apply(source, {}), bounds, pixels.mutableView());
  });
  while (!heldRowBegun) std::this_thread::yield();
  const int waitingBefore = detail::backgroundRendersWaiting();
  std::thread scopesThread([&] {
    Bitmap pixels(PixelFormat::rgbaf, 32, 32);
    scopes.render(marked->apply(source, {}), bounds, pixels.mutableView());
  });
  while (detail::backgroundRendersWaiting() == waitingBefore && firstMarkedRow == 0) std::this_thread::yield();
  EXPECT_EQ(firstMarkedRow.load(), 0) << "the background render began while the interactive one was under way";
  heldRowsReleased = true;
  frameThread.join();
  scopesThread.join();
  detail::setLongestBackgroundWait(bound);
  EXPECT_GT(lastHeldRow.load(), 0);
  EXPECT_GT(firstMarkedRow.load(), lastHeldRow.load());
}

// A background render asked for from within an interactive one (a step of
// a display frame that renders a picture nobody waits for) does not wait
// for the render it is part of.
TEST(Render, ABackgroundRenderInsideAnInteractiveOneDoesNotWaitForIt) {
  const auto bound = detail::setLongestBackgroundWait(std::chrono::hours(1));
  const Rect bounds{0, 0, 16, 16};
  const ImagePtr source = noiseImage(16, 16, 3);
  ImageContext::Options interactive = threads(0), background = threads(0);
  interactive.interactive = true;
  background.background = true;
  const ImageContext frame(interactive), scopes(background);
  Bitmap nested(PixelFormat::rgbaf, 16, 16), alone(PixelFormat::rgbaf, 16, 16);
  frame.execute([&] { scopes.render(source, bounds, nested.mutableView()); });
  scopes.render(source, bounds, alone.mutableView());
  detail::setLongestBackgroundWait(bound);
  EXPECT_EQ(detail::backgroundRendersWaiting(), 0);
  EXPECT_EQ(std::memcmp(nested.data(), alone.data(), nested.byteCount()), 0);
}

// An interactive render (the display's) is served before a busy loop of
// normal priority (an import decoding photo after photo): while chunks of
// the render are still to begin, oneTBB's workers begin next to none of the
// loop's (a chunk each as a render begins, the one they were about to take).
// In the calling thread's own arena, of normal priority too, the workers
// would be shared between the two, half of them on the loop.
std::atomic<int> slowRowsBegun{0};
TEST(Render, AnInteractiveRenderIsServedBeforeABusyLoop) {
  using Clock = std::chrono::steady_clock;
  const auto spin = [](std::chrono::microseconds length) {
    for (const auto until = Clock::now() + length; Clock::now() < until;) {
    }
  };
  static const ColorKernelRef slow = KernelRegistry::shared().add(
      ColorKernel::make("slowCopyForRenderTests", {}, [spin](const KernelArguments&) {
        return ColorKernel::RowFunction([spin](const PlanarRow&) {
          ++slowRowsBegun;
          spin(std::chrono::microseconds(10));
        });
      }));
  constexpr int kWidth = 1024, kHeight = 4096;
  const ImagePtr image = slow->apply(noiseImage(64, 64, 5)->clampedToExtent()->croppedTo({0, 0, kWidth, kHeight}), {});
  ImageContext::Options options = threads(0);
  options.interactive = true;
  const ImageContext context(options);
  Bitmap bitmap(PixelFormat::rgbaf, kWidth, kHeight);
  // A first render alone: how many row calls the render makes.
  slowRowsBegun = 0;
  context.render(image, {0, 0, kWidth, kHeight}, bitmap.mutableView());
  const int rows = slowRowsBegun.load();

  reserveParallelWorkers();
  tbb::task_arena busy(tbb::task_arena::automatic, 1, tbb::task_arena::priority::normal);
  const int workers = std::min(busy.max_concurrency() - 1, parallelWorkers().granted);
  if (workers < 2) GTEST_SKIP() << "oneTBB has fewer than two workers here";
  // The render's chunks (tiles of up to 16 rows) are all begun once this
  // many of its rows are: one tile to each thread may be under way.
  const int rowsBeforeTheLastTiles = rows - 16 * (workers + 1);
  ASSERT_GT(rowsBeforeTheLastTiles, rows / 2);
  std::atomic<bool> rendering{false};
  std::atomic<int> loopChunksBegunMeanwhile{0};
  std::mutex seenMutex;
  std::set<std::thread::id> seen;
  std::atomic<int> seenCount{0};
  std::atomic<bool> stop{false};
  std::thread loopThread([&] {
    const std::thread::id own = std::this_thread::get_id();
    const auto chunk = [&] {
      const std::thread::id me = std::this_thread::get_id();
      if (me != own) {
        const int begun = slowRowsBegun.load();
        if (rendering.load() && begun > 0 && begun < rowsBeforeTheLastTiles) ++loopChunksBegunMeanwhile;
        std::lock_guard lock(seenMutex);
        if (seen.insert(me).second) ++seenCount;
      }
      spin(std::chrono::microseconds(20));
    };
    // Batch after batch of independent chunks, as an import queues the
    // decodes of photo after photo.
    busy.execute([&] {
      while (!stop.load()) {
        tbb::task_group batch;
        for (int i = 0; i < 2048; ++i) batch.run(chunk);
        batch.wait();
      }
    });
  });
  // Every worker busy with the loop first.
  for (const auto until = Clock::now() + std::chrono::seconds(20); seenCount.load() < workers && Clock::now() < until;)
    std::this_thread::yield();
  const int busyWorkers = seenCount.load();
  // Three renders, so that a render that happened to meet an idle loop
  // does not hide the sharing.
  for (int i = 0; i < 3; ++i) {
    slowRowsBegun = 0;
    rendering = true;
    context.render(image, {0, 0, kWidth, kHeight}, bitmap.mutableView());
    rendering = false;
  }
  stop = true;
  loopThread.join();

  ASSERT_EQ(busyWorkers, workers) << "the loop never had every worker";
  // Shared, the loop's half of the workers would begin a 20 µs chunk for
  // about every two 10 µs rows of the render (a third to a half of its
  // rows); served first, a chunk each as a render begins, and a few more
  // where the system holds threads off the cores (a busy machine). A tenth
  // of the rows tells the two apart.
  const int renderRows = 3 * rowsBeforeTheLastTiles;
  EXPECT_LE(loopChunksBegunMeanwhile.load(), renderRows / 10)
      << "of " << workers << " workers, over three renders of " << rows << " rows";
}

// Renders rows first…end − 1 of `image` in strips of `stripRows` (small
// enough, for the caller, to take the per-pixel path) and expects each to
// hold the bits of the same rows of `whole`, its render of every row.
void expectStripsMatch(const ImageContext& context, const ImagePtr& image, const Bitmap& whole, PixelFormat output,
                       const ColorProfileRef& space, int first, int end, int stripRows) {
  const std::size_t rowBytes = static_cast<std::size_t>(whole.width()) * bytesPerPixel(output);
  for (int top = first; top < end; top += stripRows) {
    const int rows = std::min(stripRows, end - top);
    const Bitmap part =
        context.createBitmap(image, Rect{0, double(top), double(whole.width()), double(rows)}, output, space);
    for (int row = 0; row < rows; ++row) {
      // Bitmap row 0 is the top (y = height − 1).
      const std::byte* expected =
          whole.data() + static_cast<std::size_t>(whole.height() - top - rows + row) * whole.rowBytes();
      ASSERT_EQ(std::memcmp(part.data() + row * part.rowBytes(), expected, rowBytes), 0)
          << "row " << row << " of the strip at " << top;
    }
  }
}

// A run of channel-wise kernels over a large 8-bit, 16-bit or half-float
// bitmap takes its opaque rows from a code table; a small render of the same
// pixels (for an 8-bit bitmap, under 4096 pixels) takes the per-pixel path.
// Both give the same bits, NaN included (random half codes hold NaNs,
// infinities and negatives), and rows with a translucent pixel fall back to
// the per-pixel path.
TEST(Render, CodeTablesGiveThePerPixelBits) {
  constexpr int kWidth = 1100, kHeight = 1000;
  const auto& registry = KernelRegistry::shared();
  const std::vector<double> diagonal{1.3, 0, 0, 0, 0, 0.9, 0, 0, 0, 0, 1.1, 0, 0, 0, 0, 1, 0.01, -0.02, 0, 0};
  std::mt19937 random(46);
  for (PixelFormat format : {PixelFormat::rgba16, PixelFormat::rgba8, PixelFormat::rgbah}) {
    SCOPED_TRACE(name(format));
    Bitmap source(format, kWidth, kHeight);
    const std::uint32_t opaque = format == PixelFormat::rgba8 ? 255 : format == PixelFormat::rgbah ? 0x3C00 : 65535;
    for (int y = 0; y < kHeight; ++y) {
      std::byte* row = source.mutableView().row(y);
      for (int i = 0; i < 4 * kWidth; ++i) {
        std::uint32_t value = random();
        if (i % 4 == 3) value = (y % 3 == 0 && i / 4 == y % kWidth) ? value % opaque : opaque;
        if (format == PixelFormat::rgba8) {
          row[i] = static_cast<std::byte>(value);
        } else {
          const auto code = static_cast<std::uint16_t>(value);
          std::memcpy(row + 2 * i, &code, 2);
        }
      }
    }
    // The 8-bit case also matches from and to sRGB, channel-wise runs too.
    const ColorProfileRef space =
        format == PixelFormat::rgba8 ? ColorProfile::named(NamedColorSpace::sRGB) : ColorProfileRef{};
    ImagePtr image = registry.colorKernel("sRGBToneCurveToLinear")->apply(Image::make(std::move(source), space), {});
    image = registry.colorKernel("colorMatrix")->apply(image, {diagonal});
    image = registry.colorKernel("gammaAdjust")->apply(image, {0.8});
    image = registry.colorKernel("linearToSRGBToneCurve")->apply(image, {});
    const ImageContext context(threads(8));
    const Bitmap whole = context.createBitmap(image, {0, 0, kWidth, kHeight}, PixelFormat::rgbaf, space);
    const auto* top = dynamic_cast<const engine::ColorKernelImage*>(image.get());
    ASSERT_NE(top, nullptr);
    if (!space) ASSERT_EQ(top->tables.size(), 1U) << "the large render looks its pixels up";
    // Rows 300 to 499, in strips small enough for the per-pixel path.
    expectStripsMatch(context, image, whole, PixelFormat::rgbaf, space, 300, 500,
                      format == PixelFormat::rgba8 ? 3 : 200);
  }
}

// A small render from an 8-bit source (a 320 × 240 JPEG's proxy) looks its
// codes up as a large one does, as a table of 256 codes costs far less than
// its 76,800 pixels: into float and packed 10-bit outputs, and with or
// without alpha, the bits equal the per-pixel path's (strips under 4096
// pixels), and a row with a translucent pixel takes the per-pixel path.
TEST(Render, SmallEightBitRendersLookUpTheirCodes) {
  constexpr int kWidth = 320, kHeight = 240;
  const auto& registry = KernelRegistry::shared();
  std::mt19937 random(48);
  for (PixelFormat format : {PixelFormat::rgb8, PixelFormat::rgba8}) {
    SCOPED_TRACE(name(format));
    const int channels = format == PixelFormat::rgb8 ? 3 : 4;
    Bitmap source(format, kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
      auto* row = reinterpret_cast<std::uint8_t*>(source.mutableView().row(y));
      for (int i = 0; i < channels * kWidth; ++i) row[i] = static_cast<std::uint8_t>(random());
      if (channels == 4) {
        for (int x = 0; x < kWidth; ++x) row[4 * x + 3] = (y == 17 && x == 5) ? 128 : 255;
      }
    }
    ImagePtr image = registry.colorKernel("sRGBToneCurveToLinear")->apply(Image::make(std::move(source), nullptr), {});
    image = registry.colorKernel("gammaAdjust")->apply(image, {0.8});
    image = registry.colorKernel("linearToSRGBToneCurve")->apply(image, {});
    const auto* top = dynamic_cast<const engine::ColorKernelImage*>(image.get());
    ASSERT_NE(top, nullptr);
    const ImageContext context(threads(8));
    for (PixelFormat output : {PixelFormat::rgbaf, PixelFormat::rgb10}) {
      SCOPED_TRACE(name(output));
      const Bitmap whole = context.createBitmap(image, {0, 0, kWidth, kHeight}, output, nullptr);
      ASSERT_EQ(top->tables.size(), 1U) << "the small render looks its pixels up";
      expectStripsMatch(context, image, whole, output, nullptr, 0, kHeight, 12);  // strips of 3840 pixels
    }
  }
}

// A run whose lower kernels act on each channel alone (a source's decoding
// curve) under kernels that mix the channels takes the lower kernels from a
// code table on opaque rows of a large 8-bit, 16-bit or half-float bitmap,
// and runs the rest on the looked-up values. The bits equal the per-pixel
// path's (small renders of the same pixels), NaN included, for float and
// 16-bit outputs alike; rows with a translucent pixel take the per-pixel path.
TEST(Render, CodeTablesUnderMixingKernelsGiveThePerPixelBits) {
  constexpr int kWidth = 1100, kHeight = 1000;
  const auto& registry = KernelRegistry::shared();
  const std::vector<double> mixing{0.8, 0.15, 0.05, 0, 0.1, 0.85, 0.05, 0, 0.02, 0.1, 0.88, 0, 0, 0, 0, 1, 0.01, 0, -0.02, 0};
  std::mt19937 random(47);
  for (PixelFormat format : {PixelFormat::rgba16, PixelFormat::rgba8, PixelFormat::rgbah}) {
    SCOPED_TRACE(name(format));
    Bitmap source(format, kWidth, kHeight);
    const std::uint32_t opaque = format == PixelFormat::rgba8 ? 255 : format == PixelFormat::rgbah ? 0x3C00 : 65535;
    for (int y = 0; y < kHeight; ++y) {
      std::byte* row = source.mutableView().row(y);
      for (int i = 0; i < 4 * kWidth; ++i) {
        std::uint32_t value = random();
        if (i % 4 == 3) value = (y % 3 == 0 && i / 4 == y % kWidth) ? value % opaque : opaque;
        if (format == PixelFormat::rgba8) {
          row[i] = static_cast<std::byte>(value);
        } else {
          const auto code = static_cast<std::uint16_t>(value);
          std::memcpy(row + 2 * i, &code, 2);
        }
      }
    }
    ImagePtr bottom = registry.colorKernel("sRGBToneCurveToLinear")->apply(Image::make(std::move(source), nullptr), {});
    bottom = registry.colorKernel("gammaAdjust")->apply(bottom, {0.9});
    ImagePtr image = registry.colorKernel("colorMatrix")->apply(bottom, {mixing});
    image = registry.colorKernel("linearToSRGBToneCurve")->apply(image, {});
    const ImageContext context(threads(8));
    for (PixelFormat output : {PixelFormat::rgbaf, PixelFormat::rgba16}) {
      SCOPED_TRACE(name(output));
      const Bitmap whole = context.createBitmap(image, {0, 0, kWidth, kHeight}, output, nullptr);
      const auto* lower = dynamic_cast<const engine::ColorKernelImage*>(bottom.get());
      ASSERT_NE(lower, nullptr);
      ASSERT_EQ(lower->tables.size(), 1U) << "the large render looks its lower kernels up";
      // Rows 300 to 499, in strips small enough for the per-pixel path.
      expectStripsMatch(context, image, whole, output, nullptr, 300, 500, format == PixelFormat::rgba8 ? 3 : 200);
    }
  }
}

// A render with an encoding of its own runs it in place of the sRGB curve
// of the output: one that mixes channels (here, red and blue swapped) acts
// on every pixel, though the run over a large 8-bit bitmap would otherwise
// be looked up in per-channel tables (built from grey pixels, which no swap
// changes). Only RGBA8 destinations take an encoding.
TEST(Render, EncodedRendersRunTheirEncodingInPlaceOfTheSRGBCurve) {
  constexpr int kWidth = 1100, kHeight = 1000;
  Bitmap source(PixelFormat::rgba8, kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    auto* row = reinterpret_cast<std::uint8_t*>(source.mutableView().row(y));
    for (int x = 0; x < kWidth; ++x) {
      const std::uint8_t pixel[4] = {std::uint8_t(x), std::uint8_t(y * 3), std::uint8_t(x + 7 * y), 255};
      std::memcpy(row + 4 * x, pixel, 4);
    }
  }
  struct Swapped final : OutputRowEncoding {
    void encode(const PlanarRow& row) const override {
      std::swap_ranges(row.r, row.r + row.count, row.b);
      engine::encodeSRGBForCodes(row);
    }
  } swapped;
  const ColorProfileRef& srgb = ColorProfile::named(NamedColorSpace::sRGB);
  const ImagePtr image = Image::make(source, srgb);
  const ImageContext context(threads(8));
  Bitmap plain(PixelFormat::rgba8, kWidth, kHeight), encoded(PixelFormat::rgba8, kWidth, kHeight);
  context.render(image, {0, 0, kWidth, kHeight}, plain.mutableView(), srgb);
  context.renderEncoded(image, {0, 0, kWidth, kHeight}, encoded.mutableView(), swapped);
  int differing = 0;
  for (int y = 0; y < kHeight; ++y) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(plain.data() + y * plain.rowBytes());
    const auto* e = reinterpret_cast<const std::uint8_t*>(encoded.data() + y * encoded.rowBytes());
    for (int x = 0; x < kWidth; ++x) {
      differing += e[4 * x] != p[4 * x + 2] || e[4 * x + 1] != p[4 * x + 1] || e[4 * x + 2] != p[4 * x] ||
                   e[4 * x + 3] != p[4 * x + 3];
    }
  }
  EXPECT_EQ(differing, 0);
  Bitmap wide(PixelFormat::rgba16, 4, 4);
  try {
    context.renderEncoded(image, {0, 0, 4, 4}, wide.mutableView(), swapped);
    ADD_FAILURE() << "an RGBA16 destination took an encoding";
  } catch (const RenderError& error) {
    EXPECT_EQ(error.code, RenderError::Code::unsupportedFormat);
  }
}

// A colour run written straight into an integer bitmap (16-, 8- and 10-bit
// codes) gives the codes of its float render clamped (NaN to 0) and rounded
// to nearest even, in the vector body and the scalar tail of a row alike (an
// odd width), from planar and from interleaved rows, for opaque,
// translucent and clear pixels, NaN and infinities included; half and float
// outputs give the float render's bits.
TEST(Render, FusedOutputWriterGivesTheFloatRenderCodes) {
  constexpr int kWidth = 1037, kHeight = 300;
  std::mt19937 random(26);
  std::uniform_real_distribution<float> value(-0.5f, 1.5f);
  Bitmap source(PixelFormat::rgbaf, kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    auto* row = reinterpret_cast<float*>(source.mutableView().row(y));
    for (int x = 0; x < kWidth; ++x) {
      float* p = row + 4 * x;
      const float a = x % 7 == 0 ? value(random) * 0.6f + 0.3f : x % 29 == 0 ? 0.0f : 1.0f;
      for (int c = 0; c < 3; ++c) p[c] = value(random) * a;
      // Exact halfway codes, and values that are not numbers.
      if (x % 11 == 0) p[0] = (static_cast<float>(random() % 65535) + 0.5f) / 65535.0f * a;
      if (x % 13 == 0) p[1] = std::numeric_limits<float>::quiet_NaN();
      if (x % 17 == 0) p[2] = (x % 2 ? 1 : -1) * std::numeric_limits<float>::infinity();
      p[3] = a;
    }
  }
  const auto& registry = KernelRegistry::shared();
  const std::vector<double> matrix{0.9, 0.1, 0, 0, 0.05, 0.9, 0.05, 0, 0, 0.2, 0.8, 0, 0, 0, 0, 1, 0.01, 0, -0.01, 0};
  ImagePtr image = registry.colorKernel("colorMatrix")->apply(Image::make(std::move(source), nullptr), {matrix});
  image = registry.colorKernel("gammaAdjust")->apply(image, {1.1});
  const ImageContext context(threads(4));
  const Rect bounds{0, 0, kWidth, kHeight};
  const Bitmap floats = context.createBitmap(image, bounds, PixelFormat::rgbaf, nullptr);
  const auto codeOf = [](float x, float maximum) {
    const float c = std::isnan(x) ? 0.0f : std::fmin(std::fmax(x, 0.0f), 1.0f);
    return static_cast<std::uint32_t>(std::nearbyint(c * maximum));
  };
  // The run itself hands its rows over planar; a crop of it hands over
  // premultiplied float rows, which the row writer packs.
  const Rect part{0, 0, kWidth, kHeight - 1};
  const std::pair<ImagePtr, Rect> renders[] = {{image, bounds}, {image->croppedTo(part), part}};
  for (const auto& [rendered, area] : renders) {
    const Bitmap reference = context.createBitmap(rendered, area, PixelFormat::rgbaf, nullptr);
    for (PixelFormat format : {PixelFormat::rgba16, PixelFormat::rgba8, PixelFormat::rgb10}) {
      SCOPED_TRACE(name(format));
      const Bitmap fused = context.createBitmap(rendered, area, format, nullptr);
      for (int y = 0; y < reference.height(); ++y) {
        const auto* expected = reinterpret_cast<const float*>(reference.view().row(y));
        const std::byte* at = fused.view().row(y);
        for (int i = 0; i < 4 * kWidth; ++i) {
          const float x = expected[i];
          if (format == PixelFormat::rgb10) {
            if (i % 4 != 0) continue;
            const std::uint32_t word = codeOf(x, 1023) | codeOf(expected[i + 1], 1023) << 10 |
                                       codeOf(expected[i + 2], 1023) << 20 | 3u << 30;
            ASSERT_EQ(reinterpret_cast<const std::uint32_t*>(at)[i / 4], word) << "row " << y << " pixel " << i / 4;
            continue;
          }
          const std::uint32_t got = format == PixelFormat::rgba16 ? reinterpret_cast<const std::uint16_t*>(at)[i]
                                                                  : static_cast<std::uint32_t>(at[i]);
          ASSERT_EQ(got, codeOf(x, format == PixelFormat::rgba16 ? 65535.0f : 255.0f))
              << "row " << y << " value " << i << " from " << x;
        }
      }
    }
  }
  const Bitmap halves = context.createBitmap(image, bounds, PixelFormat::rgbah, nullptr);
  std::vector<std::uint16_t> expectedHalves(4 * kWidth);
  for (int y = 0; y < kHeight; ++y) {
    engine::floatsToHalves(reinterpret_cast<const float*>(floats.view().row(y)), expectedHalves.data(), 4 * kWidth);
    ASSERT_EQ(std::memcmp(halves.view().row(y), expectedHalves.data(), 8 * kWidth), 0) << "row " << y;
  }
}

// Into RGBA8 and RGBA16 sRGB the output's matching runs a curve made for
// integer codes, on wide vectors a cheaper one: every code is the one the
// matching kernel gives (a float render in sRGB, then quantised) or one next
// to it, and few differ at all; the curve's linear segment, 0, 1, NaN, the
// infinities and alpha give the same codes; other targets give the same
// codes throughout; and a pixel's code does not depend on the tiling (a
// region beyond the image moves the tiles' edges and hands some rows over
// whole). Checked over every 1024th float from 0 to 1 (several floats a
// 16-bit code), with an odd width for a row's tail.
TEST(Render, IntegerSRGBCodesAreTheMatchingsOrNextToThem) {
  constexpr int kWidth = 1031;
  std::vector<float> values;
  for (std::uint32_t bits = 0; bits <= std::bit_cast<std::uint32_t>(1.0f); bits += 1024)
    values.push_back(std::bit_cast<float>(bits));
  for (float v : {0.0f, -0.0f, 1.0f, 0.0031308f, std::nextafter(0.0031308f, 1.0f), 0.5f, -0.3f, 1.7f,
                  std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                  -std::numeric_limits<float>::infinity()})
    values.push_back(v);
  const int height = static_cast<int>((values.size() + 3 * kWidth - 1) / (3 * kWidth));
  Bitmap source(PixelFormat::rgbaf, kWidth, height);
  std::size_t next = 0;
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<float*>(source.mutableView().row(y));
    for (int x = 0; x < kWidth; ++x) {
      const float a = x % 9 == 0 ? 0.5f : x % 31 == 0 ? 0.0f : 1.0f;
      for (int c = 0; c < 3; ++c) row[4 * x + c] = values[next++ % values.size()] * a;
      row[4 * x + 3] = a;
    }
  }
  const ImagePtr image = Image::make(std::move(source), nullptr);
  const ColorProfileRef& srgb = ColorProfile::named(NamedColorSpace::sRGB);
  const ImageContext context(threads(4));
  // Encoded values of the linear segment (below 12.92 · 0.0031308), and 1.
  const auto exactPoint = [](float encoded) { return encoded < 0.0404f || encoded >= 1.0f; };
  const Rect bounds{0, 0, kWidth, static_cast<double>(height)}, beyond{-3, 0, kWidth + 3, static_cast<double>(height)};
  struct Case {
    PixelFormat format;
    float maximum;
    // Values closer to a rounding boundary than the curve's error may take
    // the next code: the curve is within 6e-4 of an 8-bit code and 0.14 of a
    // 16-bit one (7 and 1183 of about 1.4 million differed when written).
    std::size_t differingPerMillion;
  };
  const std::vector<std::int64_t> targets = hwy::SupportedAndGeneratedTargets();
  for (const Case& format : {Case{PixelFormat::rgba8, 255.0f, 100}, Case{PixelFormat::rgba16, 65535.0f, 2000}}) {
    SCOPED_TRACE(format.maximum);
    const auto codeOf = [&](float x) {
      const float c = std::isnan(x) ? 0.0f : std::fmin(std::fmax(x, 0.0f), 1.0f);
      return static_cast<int>(std::nearbyint(c * format.maximum));
    };
    const std::size_t codeBytes = format.format == PixelFormat::rgba8 ? 1 : 2;
    const auto codeAt = [&](const Bitmap& bitmap, int y, int i) {
      const std::byte* row = bitmap.view().row(y);
      if (codeBytes == 1) return static_cast<int>(std::to_integer<std::uint8_t>(row[i]));
      std::uint16_t code;
      std::memcpy(&code, row + 2 * i, 2);
      return static_cast<int>(code);
    };
    for (const std::int64_t target : targets) {
      hwy::SetSupportedTargetsForTest(target);
      SCOPED_TRACE(hwy::TargetName(target));
      const Bitmap inside = context.createBitmap(image, bounds, format.format, srgb);
      const Bitmap shifted = context.createBitmap(image, beyond, format.format, srgb);
      for (int y = 0; y < height; ++y) {
        ASSERT_EQ(std::memcmp(inside.view().row(y), shifted.view().row(y) + 4 * 3 * codeBytes, 4 * kWidth * codeBytes), 0)
            << "row " << y;
      }
      for (const Rect& area : {bounds, beyond}) {
        const Bitmap reference = context.createBitmap(image, area, PixelFormat::rgbaf, srgb);
        const Bitmap codes = context.createBitmap(image, area, format.format, srgb);
        std::size_t differing = 0, compared = 0;
        for (int y = 0; y < reference.height(); ++y) {
          const auto* expected = reinterpret_cast<const float*>(reference.view().row(y));
          for (int i = 0; i < 4 * reference.width(); ++i) {
            const int want = codeOf(expected[i]), got = codeAt(codes, y, i);
            const float alpha = expected[i + 3 - i % 4];
            const float encoded = i % 4 == 3 || alpha == 0 ? 0.0f : expected[i] / alpha;
            ++compared;
            if (got == want) continue;
            ++differing;
            ASSERT_LE(std::abs(got - want), 1) << "row " << y << " value " << i << " from " << expected[i];
            ASSERT_FALSE(i % 4 == 3) << "alpha at row " << y << " pixel " << i / 4;
            ASSERT_FALSE(std::isnan(expected[i]) || exactPoint(encoded)) << "row " << y << " value " << i;
          }
        }
        if (target > HWY_AVX2) {
          EXPECT_EQ(differing, 0u);
        }
        EXPECT_LT(differing, compared / 1000000 * format.differingPerMillion) << "codes next to the matching's";
        RecordProperty(std::string(hwy::TargetName(target)) + (area == bounds ? " run " : " crop ") +
                           std::to_string(codeBytes * 8),
                       differing);
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

// A kernel's variant for 8-bit codes runs where its pixels go straight into
// an RGBA8 bitmap, through nodes that pass values on unchanged (a crop, a
// clamp, an intermediate not kept, a move or a mirroring by whole pixels)
// and in tiles that reach past the image alike; its exact function runs for
// other outputs, below a node that changes values (a composite, a move by
// part of a pixel) and for an intermediate kept for later renders. Checked
// inside the image, a pixel in from its edges.
TEST(Render, EightBitVariantsRunOnlyWhereRowsBecomeEightBitCodes) {
  const ColorKernelRef kernel = ColorKernel::make("test_eightBitVariant", {}, [](const KernelArguments&) {
    const auto setting = [](float value) {
      return [value](const PlanarRow& row) {
        for (float* plane : {row.r, row.g, row.b}) std::fill(plane, plane + row.count, value);
      };
    };
    return ColorKernel::withEightBitVariant(setting(0.25f), setting(0.75f));
  });
  Bitmap grey(PixelFormat::rgbaf, 37, 9);
  for (int y = 0; y < 9; ++y) {
    auto* row = reinterpret_cast<float*>(grey.mutableView().row(y));
    for (int x = 0; x < 37; ++x) row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = 0.5f, row[4 * x + 3] = 1;
  }
  const ImagePtr source = Image::make(std::move(grey), nullptr);
  const ImagePtr varied = kernel->apply(source, {});
  const Rect extent{0, 0, 37, 9};
  const ImagePtr clear = Image::constant(PixelF{0, 0, 0, 0})->croppedTo(extent);
  struct Case {
    const char* name;
    ImagePtr image;
    PixelFormat format;
    Rect area;
    int expected;  // the code of every colour value inside the image
  };
  const Case cases[] = {
      {"straight into RGBA8", varied, PixelFormat::rgba8, extent, 191},
      {"past the image's edges", varied, PixelFormat::rgba8, Rect{-5, -2, 47, 13}, 191},
      {"through a crop and a clamp", varied->clampedToExtent()->croppedTo(extent), PixelFormat::rgba8, extent, 191},
      {"through an intermediate not kept", varied->insertingIntermediate(false), PixelFormat::rgba8, extent, 191},
      {"through a move", varied->transformed(AffineTransform::translation(3, -2)), PixelFormat::rgba8, extent, 191},
      {"through a mirroring", varied->transformed(AffineTransform{-1, 0, 0, 1, 37, 0}), PixelFormat::rgba8, extent,
       191},
      {"into RGBA16", varied, PixelFormat::rgba16, extent, 16384},
      {"below a move by half a pixel", varied->transformed(AffineTransform::translation(0.5, 0)), PixelFormat::rgba8,
       extent, 64},
      {"below a composite", varied->composited(clear), PixelFormat::rgba8, extent, 64},
      {"below a kept intermediate", varied->insertingIntermediate(true), PixelFormat::rgba8, extent, 64},
  };
  const ImageContext context(threads(4));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bitmap bitmap = context.createBitmap(c.image, c.area, c.format, nullptr);
    const PixelRect image = PixelRect::covering(c.image->extent());
    const PixelRect inside = PixelRect::covering(c.area).intersection(
        PixelRect{image.x + 1, image.y + 1, image.width - 2, image.height - 2});
    ASSERT_FALSE(inside.isEmpty());
    const auto originX = static_cast<int>(std::floor(c.area.x)), originY = static_cast<int>(std::floor(c.area.y));
    for (std::int64_t y = inside.y; y < inside.maxY(); ++y) {
      // Row 0 of the bitmap is the area's top row.
      const std::byte* row = bitmap.view().row(static_cast<int>(bitmap.height() - 1 - (y - originY)));
      for (std::int64_t x = inside.x; x < inside.maxX(); ++x) {
        for (int channel = 0; channel < 3; ++channel) {
          const std::size_t index = static_cast<std::size_t>(x - originX) * 4 + channel;
          int code;
          if (c.format == PixelFormat::rgba8) {
            code = std::to_integer<int>(row[index]);
          } else {
            std::uint16_t value;
            std::memcpy(&value, row + 2 * index, 2);
            code = value;
          }
          ASSERT_EQ(code, c.expected) << "pixel " << x << ", " << y;
        }
      }
    }
  }
  const Bitmap floats = context.createBitmap(varied, extent, PixelFormat::rgbaf, nullptr);
  EXPECT_EQ(reinterpret_cast<const float*>(floats.view().row(4))[4 * 20 + 1], 0.25f);
}

// A colour run reads a premultiplied half bitmap straight into its planes:
// the same bits as the same values held as floats, in the vector body and
// the scalar tail of a row (an odd width), for every kind of half (NaN,
// infinities, subnormals, negatives) and every kind of alpha (opaque,
// translucent, clear, negative). And a crop, a clamp, an intermediate that is
// not kept, or a mirroring, a crop and the mirroring back, between two
// kernels of a run changes no bit: the run goes on
// through them rather than rounding through premultiplied floats.
TEST(Render, HalfSourcesAndPassThroughNodesKeepTheRunsBits) {
  constexpr int kWidth = 1037, kHeight = 23;
  std::mt19937 random(37);
  Bitmap halves(PixelFormat::rgbah, kWidth, kHeight);
  Bitmap floats(PixelFormat::rgbaf, kWidth, kHeight);
  const std::uint16_t alphas[] = {0x3C00, 0x3C00, 0x3800, 0x0000, 0x2E66, 0x8000, 0xB400};
  for (int y = 0; y < kHeight; ++y) {
    auto* codes = reinterpret_cast<std::uint16_t*>(halves.mutableView().row(y));
    for (int i = 0; i < 4 * kWidth; ++i) {
      codes[i] = static_cast<std::uint16_t>(random());
      if (i % 4 == 3) codes[i] = (i / 4) % 41 == 0 ? codes[i] : alphas[(i / 4 + y) % std::size(alphas)];
    }
    engine::halvesToFloats(codes, reinterpret_cast<float*>(floats.mutableView().row(y)), 4 * kWidth);
  }
  const auto& registry = KernelRegistry::shared();
  const std::vector<double> matrix{0.9, 0.1, 0, 0, 0.05, 0.9, 0.05, 0, 0, 0.2, 0.8, 0, 0, 0, 0, 1, 0.01, 0, -0.01, 0};
  const auto first = [&](const ImagePtr& source) { return registry.colorKernel("colorMatrix")->apply(source, {matrix}); };
  const auto second = [&](const ImagePtr& input) { return registry.colorKernel("gammaAdjust")->apply(input, {1.1}); };
  ImageContext::Options options = threads(4);
  options.cacheIntermediates = false;
  const ImageContext context(options);
  // All but the top and bottom rows, so that the crop is a node of its own.
  const Rect area{0, 1, kWidth, kHeight - 2};
  const ImagePtr fromFloats = first(Image::make(std::move(floats), nullptr));
  const Bitmap expected = context.createBitmap(second(fromFloats), area, PixelFormat::rgbaf, nullptr);
  const ImagePtr fromHalves = first(Image::make(std::move(halves), nullptr));
  const AffineTransform flipY{1, 0, 0, -1, 0, kHeight};
  const std::pair<const char*, ImagePtr> cases[] = {
      {"half source", second(fromHalves)},
      {"crop", second(fromFloats->croppedTo(area))},
      {"clamp", second(fromFloats->clampedToExtent())},
      {"intermediate", second(fromFloats->insertingIntermediate())},
      {"mirrored, cropped and mirrored back",
       second(fromFloats->transformed(flipY, true)->croppedTo(area)->transformed(flipY, true))},
      {"half source, crop of a clamp", second(fromHalves->clampedToExtent()->croppedTo(area))},
  };
  for (const auto& [label, image] : cases) {
    const Bitmap got = context.createBitmap(image, area, PixelFormat::rgbaf, nullptr);
    int firstDifferentRow = -1;
    for (int y = expected.height() - 1; y >= 0; --y)
      if (std::memcmp(got.view().row(y), expected.view().row(y), 16 * kWidth) != 0) firstDifferentRow = y;
    EXPECT_EQ(firstDifferentRow, -1) << label;
  }
}

// Every half code read straight into planes, on every vector target, gives
// the scalar conversion's bits: alpha as it is (a signalling NaN keeps its
// quiet bit clear), colour times 1/alpha (0 for a clear pixel). Colour under
// a NaN alpha is left out: the vector body gives it 0 and the scalar tail NaN.
TEST(Render, HalfRowsReadEveryCodeAsTheScalarConversion) {
  constexpr std::size_t kCodes = 65536;
  const std::uint16_t alphas[] = {0x3C00, 0x3800, 0x0000, 0xB400};
  std::vector<std::uint16_t> pixels(4 * kCodes);
  std::vector<float> planes(4 * kCodes);
  const PlanarRow row{planes.data(), planes.data() + kCodes, planes.data() + 2 * kCodes, planes.data() + 3 * kCodes,
                      kCodes};
  const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    // Every code as colour under a few alphas, then every code as alpha.
    for (std::size_t pass = 0; pass <= std::size(alphas); ++pass) {
      for (std::size_t i = 0; i < kCodes; ++i) {
        const auto code = static_cast<std::uint16_t>(i);
        const std::uint16_t alpha = pass < std::size(alphas) ? alphas[pass] : code;
        const std::uint16_t colour = pass < std::size(alphas) ? code : 0x3555;
        pixels[4 * i] = colour, pixels[4 * i + 1] = static_cast<std::uint16_t>(colour ^ 0x8000);
        pixels[4 * i + 2] = colour, pixels[4 * i + 3] = alpha;
      }
      ASSERT_TRUE(engine::readSourceRowToPlanar(PixelFormat::rgbah, AlphaMode::premultiplied,
                                                reinterpret_cast<const std::byte*>(pixels.data()), row));
      for (std::size_t i = 0; i < kCodes; ++i) {
        const float a = halfBitsToFloat(pixels[4 * i + 3]), inverse = a != 0.0f ? 1.0f / a : 0.0f;
        ASSERT_EQ(bits(row.a[i]), bits(a)) << hwy::TargetName(target) << " alpha code " << pixels[4 * i + 3];
        if (std::isnan(a)) continue;
        for (int c = 0; c < 3; ++c) {
          const float* plane = c == 0 ? row.r : c == 1 ? row.g : row.b;
          ASSERT_EQ(bits(plane[i]), bits(halfBitsToFloat(pixels[4 * i + c]) * inverse))
              << hwy::TargetName(target) << " code " << pixels[4 * i + c] << " under alpha " << pixels[4 * i + 3];
        }
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

// Looking a row of codes up gives each colour its channel's table entry and
// alpha 1, in the vector body and the tail (an odd count), on every SIMD
// target, for 8- and 16-bit codes and halves with and without alpha; a row
// holding one code that is not opaque, wherever it falls, is refused with
// nothing written.
TEST(Render, CodeLookupReadsOpaqueRowsAndRefusesOthers) {
  constexpr std::size_t kCount = 203, kPadded = 208;
  std::vector<float> tables[3];
  for (int c = 0; c < 3; ++c) {
    tables[c].resize(65536);
    for (std::size_t i = 0; i < tables[c].size(); ++i) tables[c][i] = static_cast<float>(i) * (c + 1) + 0.25f * c;
  }
  const float* const tablePointers[3] = {tables[0].data(), tables[1].data(), tables[2].data()};
  struct Case {
    PixelFormat format;
    int channels, bytes;
    std::uint32_t opaque;
  };
  const Case cases[] = {{PixelFormat::rgba8, 4, 1, 255},     {PixelFormat::rgb8, 3, 1, 0},
                        {PixelFormat::rgba16, 4, 2, 65535},  {PixelFormat::rgb16, 3, 2, 0},
                        {PixelFormat::rgbah, 4, 2, 0x3C00},  {PixelFormat::rgbh, 3, 2, 0}};
  std::mt19937 random(48);
  for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(name(c.format)) + " on " + hwy::TargetName(target));
      const std::uint32_t range = c.bytes == 1 ? 256 : 65536;
      std::vector<std::uint32_t> codes(kCount * c.channels);
      for (std::size_t i = 0; i < codes.size(); ++i)
        codes[i] = (c.channels == 4 && i % 4 == 3) ? c.opaque : random() % range;
      const auto pack = [&](const std::vector<std::uint32_t>& values) {
        std::vector<std::byte> bytes(values.size() * c.bytes);
        for (std::size_t i = 0; i < values.size(); ++i) {
          if (c.bytes == 1) {
            bytes[i] = static_cast<std::byte>(values[i]);
          } else {
            const auto code = static_cast<std::uint16_t>(values[i]);
            std::memcpy(bytes.data() + 2 * i, &code, 2);
          }
        }
        return bytes;
      };
      alignas(64) float planes[4][kPadded];
      const PlanarRow row{planes[0], planes[1], planes[2], planes[3], kCount};
      ASSERT_TRUE(engine::lookUpCodesToPlanar(c.format, tablePointers, pack(codes).data(), row));
      for (std::size_t i = 0; i < kCount; ++i) {
        for (int k = 0; k < 3; ++k)
          ASSERT_EQ(planes[k][i], tables[k][codes[i * c.channels + k]]) << "pixel " << i << " channel " << k;
        ASSERT_EQ(planes[3][i], 1.0f) << "pixel " << i;
      }
      if (c.channels != 4) continue;
      for (const std::size_t at : {std::size_t{0}, std::size_t{17}, kCount - 1}) {
        std::vector<std::uint32_t> translucent = codes;
        translucent[4 * at + 3] = c.opaque - 1;
        for (auto& plane : planes) std::fill(std::begin(plane), std::end(plane), -7.0f);
        EXPECT_FALSE(engine::lookUpCodesToPlanar(c.format, tablePointers, pack(translucent).data(), row)) << at;
        EXPECT_EQ(planes[0][0], -7.0f) << "nothing written";
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

// Streaming stores (large outputs) write the same codes as ordinary ones,
// from an aligned start and from one that is not, on every SIMD target (a
// target whose vectors of codes are narrower than a register streams them in
// pieces), and write nothing past the row.
TEST(Render, StreamedRowsMatchStoredRows) {
  constexpr std::size_t kCount = 200, kPadded = 208;
  alignas(64) float planes[4][kPadded];
  std::mt19937 random(46);
  std::uniform_real_distribution<float> value(-0.2f, 1.2f);
  for (auto& plane : planes)
    for (float& v : plane) v = value(random);
  for (float& a : planes[3]) a = std::fabs(a);
  const PlanarRow row{planes[0], planes[1], planes[2], planes[3], kCount};
  for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    for (PixelFormat format : {PixelFormat::rgba16, PixelFormat::rgba8}) {
      const std::size_t bytes = kCount * bytesPerPixel(format);
      for (std::size_t offset : {0, 8, 16}) {
        alignas(64) std::byte streamed[kCount * 8 + 64], stored[kCount * 8 + 64];
        std::memset(streamed, 0x5a, sizeof streamed);
        engine::writePlanarRow(format, row, streamed + offset, true);
        engine::writePlanarRow(format, row, stored + offset, false);
        EXPECT_EQ(std::memcmp(streamed + offset, stored + offset, bytes), 0)
            << hwy::TargetName(target) << ' ' << name(format) << " offset " << offset;
        const std::byte* past = streamed + offset + bytes;
        const std::byte* end = streamed + sizeof streamed;
        EXPECT_TRUE(std::all_of(past, end, [](std::byte b) { return b == std::byte{0x5a}; }))
            << hwy::TargetName(target) << ' ' << name(format) << " offset " << offset << ": written past the row";
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

TEST(Render, ReductionsAreExact) {
  ImageContext context;
  const ImagePtr image = floatImage(2, 2, {{0.1f, 0.2f, 0.3f, 1}, {0.8f, 0.2f, 0.3f, 1}, {0.5f, 0.2f, 0.3f, 1},
                                           {0.4f, 0.2f, 0.3f, 0.5f}});
  const std::vector<PixelF> minMax = renderPixels(context, image->areaMinMax(image->extent()), {0, 0, 2, 1});
  EXPECT_FLOAT_EQ(minMax[0].r, 0.1f);
  EXPECT_FLOAT_EQ(minMax[1].r, 0.8f);
  EXPECT_FLOAT_EQ(minMax[0].a, 0.5f);
  EXPECT_FLOAT_EQ(minMax[1].a, 1.0f);
  const PixelF average = context.readPixel(image->areaAverage(image->extent()), {0, 0});
  EXPECT_NEAR(average.r, 0.45, 1e-7);
  EXPECT_NEAR(average.a, 0.875, 1e-7);
  // Pixels outside the extent count as clear.
  const PixelF wider = context.readPixel(image->areaAverage({0, 0, 4, 2}), {0, 0});
  EXPECT_NEAR(wider.r, 0.225, 1e-7);
  // A reduction beside the rendered area is neither computed nor read.
  const ImagePtr over = image->areaAverage(image->extent())->composited(image->transformed(
      AffineTransform::translation(5, 5)));
  EXPECT_FLOAT_EQ(context.readPixel(over, {5, 6}).r, 0.1f);
  EXPECT_THROW(context.readPixel(image->clampedToExtent()->areaAverage(Rect::infinite()), {0, 0}), RenderError);
}

TEST(Render, OutputFormatsQuantiseAndEncode) {
  ImageContext context;
  const ImagePtr image = floatImage(1, 1, {{0.5f, 1.5f, -0.25f, 1}});
  const ColorProfileRef& srgb = ColorProfile::named(NamedColorSpace::sRGB);
  {
    const Bitmap bitmap = context.createBitmap(image, image->extent(), PixelFormat::rgba8, srgb);
    const auto* p = reinterpret_cast<const std::uint8_t*>(bitmap.data());
    EXPECT_EQ(p[0], 188);  // sRGB(0.5) = 0.7354 · 255 = 187.5 → 188
    EXPECT_EQ(p[1], 255);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(p[3], 255);
  }
  {
    const Bitmap bitmap = context.createBitmap(image, image->extent(), PixelFormat::rgba16, nullptr);
    const auto* p = reinterpret_cast<const std::uint16_t*>(bitmap.data());
    EXPECT_EQ(p[0], 32768);  // 0.5 · 65535 = 32767.5, to even
    EXPECT_EQ(p[1], 65535);
    EXPECT_EQ(p[2], 0);
  }
  {
    const Bitmap bitmap = context.createBitmap(image, image->extent(), PixelFormat::rgbah, nullptr);
    const auto* p = reinterpret_cast<const std::uint16_t*>(bitmap.data());
    EXPECT_EQ(halfBitsToFloat(p[1]), 1.5f);
    EXPECT_EQ(halfBitsToFloat(p[2]), -0.25f);
  }
  {
    const Bitmap bitmap = context.createBitmap(image, image->extent(), PixelFormat::rgb10, nullptr);
    std::uint32_t word;
    std::memcpy(&word, bitmap.data(), 4);
    EXPECT_EQ(word & 0x3FF, 512u);  // 511.5 → 512
    EXPECT_EQ((word >> 10) & 0x3FF, 1023u);
    EXPECT_EQ((word >> 20) & 0x3FF, 0u);
    EXPECT_EQ(word >> 30, 3u);
  }
  // The working format is the default output format.
  EXPECT_EQ(context.createBitmap(image, image->extent(), std::nullopt).format(), PixelFormat::rgbah);
}

TEST(Render, ErrorsAreReported) {
  ImageContext context;
  const ImagePtr image = floatImage(2, 2, std::vector<PixelF>(4, {1, 1, 1, 1}));
  Bitmap small(PixelFormat::rgba8, 1, 1);
  struct Case {
    std::function<void()> call;
    RenderError::Code code;
  };
  const Case cases[] = {
      {[&] { context.render(image, {0, 0, 2, 2}, small.mutableView()); }, RenderError::Code::bitmapTooSmall},
      {[&] { context.render(nullptr, {0, 0, 1, 1}, small.mutableView()); }, RenderError::Code::missingImage},
      {[&] { context.createBitmap(image, {0, 0, 1, 1}, PixelFormat::rgb8); }, RenderError::Code::unsupportedFormat},
      {[&] { context.createBitmap(image->clampedToExtent(), Rect::infinite(), PixelFormat::rgba8); },
       RenderError::Code::infiniteRegion},
      {[&] { context.createBitmap(image->clampedToExtent(), {0, 0, 1e10, 1}, PixelFormat::rgba8); },
       RenderError::Code::tooLarge},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no error";
    } catch (const RenderError& error) {
      EXPECT_EQ(error.code, c.code);
    }
  }
}

TEST(Render, StoppedRenderThrowsCancelled) {
  ImageContext context;
  std::stop_source source;
  source.request_stop();
  try {
    context.createBitmap(noiseImage(600, 600, 1), {0, 0, 600, 600}, PixelFormat::rgba8, nullptr, source.get_token());
    ADD_FAILURE() << "not cancelled";
  } catch (const RenderError& error) {
    EXPECT_EQ(error.code, RenderError::Code::cancelled);
  }
}

// A colour kernel that counts the rows it processes.
struct CountingKernel {
  std::shared_ptr<std::atomic<int>> rows = std::make_shared<std::atomic<int>>(0);
  ColorKernelRef kernel = ColorKernel::make("countRows", {}, [counter = rows](const KernelArguments&) {
    return ColorKernel::RowFunction([counter](const PlanarRow&) { ++*counter; });
  });
};

TEST(Render, CachedIntermediatesAreReusedAcrossRenders) {
  CountingKernel counting;
  const ImagePtr image = counting.kernel->apply(noiseImage(64, 48, 3), {})->insertingIntermediate();
  ImageContext context;
  const auto first = renderPixels(context, image, image->extent());
  const int rowsAfterFirst = *counting.rows;
  EXPECT_EQ(rowsAfterFirst, 48);
  EXPECT_GT(context.cachedIntermediateBytes(), 0u);
  const auto second = renderPixels(context, image->croppedTo({8, 8, 20, 20}), {8, 8, 20, 20});
  EXPECT_EQ(*counting.rows, rowsAfterFirst);  // nothing recomputed
  context.clearCaches();
  EXPECT_EQ(context.cachedIntermediateBytes(), 0u);
  renderPixels(context, image, image->extent());
  EXPECT_EQ(*counting.rows, 2 * rowsAfterFirst);

  // Without caching the intermediate is only a marker.
  ImageContext::Options options;
  options.cacheIntermediates = false;
  ImageContext uncached(options);
  renderPixels(uncached, image, image->extent());
  renderPixels(uncached, image, image->extent());
  EXPECT_EQ(*counting.rows, 4 * rowsAfterFirst);
  EXPECT_EQ(uncached.cachedIntermediateBytes(), 0u);
}

TEST(Render, HalfWorkingFormatStoresIntermediatesAsHalves) {
  const ImagePtr image = floatImage(1, 1, {{0.1f, 0.2f, 0.3f, 1}})->insertingIntermediate();
  ImageContext::Options options;
  options.workingFormat = PixelFormat::rgbah;
  const PixelF half = ImageContext(options).readPixel(image, {0, 0});
  EXPECT_EQ(half.r, halfBitsToFloat(floatToHalfBits(0.1f)));
  options.workingFormat = PixelFormat::rgbaf;
  EXPECT_EQ(ImageContext(options).readPixel(image, {0, 0}).r, 0.1f);
}

TEST(Render, ResamplingKeepsFlatAreasFlat) {
  ImageContext context;
  const PixelF colour{0.25f, 0.5f, 0.75f, 1};
  const ImagePtr flat = floatImage(97, 61, std::vector<PixelF>(97 * 61, colour))->clampedToExtent();
  const ImagePtr variants[] = {
      flat->lanczosScaled(0.23),
      flat->lanczosScaled(1.7, 0.5),
      flat->transformed(AffineTransform::scale(0.3, 0.45), true),
      flat->transformed(AffineTransform::scale(0.3, 0.45), false),
      flat->transformed(AffineTransform::scale(2.5, 3).concatenating(AffineTransform::translation(0.3, 0.6))),
      flat->transformed(AffineTransform::rotation(0.7).concatenating(AffineTransform::scale(0.2, 0.2)), true),
  };
  for (const ImagePtr& image : variants) {
    for (const PixelF& p : renderPixels(context, image, {3, 3, 40, 30})) {
      ASSERT_NEAR(p.r, 0.25f, 2e-6);
      ASSERT_NEAR(p.g, 0.5f, 2e-6);
      ASSERT_NEAR(p.b, 0.75f, 2e-6);
      ASSERT_NEAR(p.a, 1.0f, 2e-6);
    }
  }
}

// The horizontal resampling pass against the plain per-channel loop it
// stands in for, on every SIMD target: the same bits (NaN, infinities and −0
// among the pixels), with the taps outside the source tile skipped, for
// outputs that read the tile whole, in part or not at all.
TEST(Render, HorizontalResamplingGivesThePlainLoopsBits) {
  constexpr std::int64_t kX = 10, kWidth = 61, kRows = 3;
  std::mt19937 random(31);
  std::uniform_real_distribution<float> value(-0.5f, 2);
  std::vector<float> source(kWidth * kRows * 4);
  for (float& v : source) v = value(random);
  const float special[] = {std::numeric_limits<float>::quiet_NaN(), INFINITY, -INFINITY, -0.0f, 1e30f};
  for (std::size_t i = 0; i < std::size(special); ++i) source[(i * 37 + 5) % source.size()] = special[i];
  const ConstTileView in{{kX, 0, kWidth, kRows}, source.data(), kWidth * 4};
  struct Case {
    engine::ResamplingFilter filter;
    double scale, offset;
  };
  const Case cases[] = {{engine::ResamplingFilter::lanczos3, 0.37, 0},
                        {engine::ResamplingFilter::lanczos3, 0.64, 0},
                        {engine::ResamplingFilter::mitchell, 0.41, 3.3},
                        {engine::ResamplingFilter::tent, 2.5, 0.3}};
  const auto targets = hwy::SupportedAndGeneratedTargets();
  for (const Case& c : cases) {
    const auto start = static_cast<std::int64_t>(std::floor(kX * c.scale + c.offset)) - 4;
    const auto count = static_cast<std::int64_t>(std::ceil(kWidth * c.scale)) + 8;
    const engine::AxisWeights w = engine::axisWeights(c.filter, c.scale, c.offset, start, count);
    std::vector<float> expected(count * kRows * 4);
    for (std::int64_t y = 0; y < kRows; ++y)
      for (std::int64_t o = 0; o < count; ++o) {
        float sum[4] = {0, 0, 0, 0};
        for (int k = 0; k < w.taps[o]; ++k) {
          const std::int64_t x = w.first[o] + k;
          if (x < kX || x >= kX + kWidth) continue;
          for (int ch = 0; ch < 4; ++ch) sum[ch] += w.weights[o * w.maxTaps + k] * in.pixel(x, y)[ch];
        }
        std::memcpy(&expected[(y * count + o) * 4], sum, sizeof sum);
      }
    for (const std::int64_t target : targets) {
      hwy::SetSupportedTargetsForTest(target);
      std::vector<float> out(count * kRows * 4, -1.0f);
      engine::horizontalPass(in, w, {{start, 0, count, kRows}, out.data(), count * 4});
      EXPECT_EQ(std::memcmp(out.data(), expected.data(), out.size() * sizeof(float)), 0)
          << hwy::TargetName(target) << ", scale " << c.scale;
    }
    hwy::SetSupportedTargetsForTest(0);
  }
}

// The vertical pass against the plain chain of each float, taps in order,
// on every SIMD target: a multiply-add fused where the target has one
// (AVX2 and wider), a multiply then an add elsewhere. Rows as wide as several
// blocks of four vectors and a tail, one just under a block, and a single
// pixel, with specials in the columns, for filters that shrink and enlarge.
TEST(Render, VerticalResamplingGivesThePlainChainsBits) {
  constexpr std::int64_t kY = 7, kRows = 70, kX = -3;
  std::mt19937 random(57);
  std::uniform_real_distribution<float> value(-0.5f, 2);
  struct Case {
    engine::ResamplingFilter filter;
    double scale, offset;
  };
  const Case cases[] = {{engine::ResamplingFilter::lanczos3, 0.37, 0},
                        {engine::ResamplingFilter::lanczos3, 0.766, 0},
                        {engine::ResamplingFilter::mitchell, 0.41, 3.3},
                        {engine::ResamplingFilter::tent, 2.5, 0.3}};
  const auto targets = hwy::SupportedAndGeneratedTargets();
  for (const std::int64_t width : {std::int64_t{37}, std::int64_t{15}, std::int64_t{1}}) {
    // Rows may be read up to a vector past their end: the last is padded.
    std::vector<float> source(static_cast<std::size_t>(width * kRows * 4 + 64), 0.0f);
    for (float& v : source) v = value(random);
    const float special[] = {std::numeric_limits<float>::quiet_NaN(), INFINITY, -INFINITY, -0.0f, 1e30f};
    for (std::size_t i = 0; i < std::size(special); ++i) source[(i * 97 + 11) % (width * kRows * 4)] = special[i];
    const ConstTileView in{{kX, kY, width, kRows}, source.data(), width * 4};
    for (const Case& c : cases) {
      const auto start = static_cast<std::int64_t>(std::floor(kY * c.scale + c.offset)) - 4;
      const auto count = static_cast<std::int64_t>(std::ceil(kRows * c.scale)) + 8;
      const engine::AxisWeights w = engine::axisWeights(c.filter, c.scale, c.offset, start, count);
      for (const std::int64_t target : targets) {
        const bool fused = target <= HWY_AVX2;
        std::vector<float> expected(static_cast<std::size_t>(count * width * 4));
        for (std::int64_t o = 0; o < count; ++o)
          for (std::int64_t i = 0; i < width * 4; ++i) {
            float sum = 0;
            for (int k = 0; k < w.taps[o]; ++k) {
              const std::int64_t y = w.first[o] + k;
              if (y < kY || y >= kY + kRows) continue;
              const float weight = w.weights[o * w.maxTaps + k], v = in.row(y)[i];
              if (fused) {
                sum = std::fma(weight, v, sum);
              } else {
                const float product = weight * v;
                sum = product + sum;
              }
            }
            expected[o * width * 4 + i] = sum;
          }
        hwy::SetSupportedTargetsForTest(target);
        std::vector<float> out(expected.size(), -1.0f);
        engine::verticalPass(in, w, {{kX, start, width, count}, out.data(), width * 4});
        hwy::SetSupportedTargetsForTest(0);
        // NaNs as NaNs: which one an operation gives is the machine's.
        for (std::size_t i = 0; i < out.size(); ++i)
          if (!(std::isnan(out[i]) && std::isnan(expected[i])))
            ASSERT_EQ(std::bit_cast<std::uint32_t>(out[i]), std::bit_cast<std::uint32_t>(expected[i]))
                << hwy::TargetName(target) << ", scale " << c.scale << ", width " << width << ", float " << i << ": "
                << out[i] << " for " << expected[i];
      }
    }
  }
}

// Lanczos weights, whose sines come tap to tap from a rotation, against the
// filter's formula with a sine per tap: the same taps, and each weight the
// formula's float or one float next to it, for scales that shrink and
// enlarge, with centres on a source pixel (x = 0 at a tap), just beside one
// and anywhere, at outputs far from 0.
TEST(Render, LanczosWeightsAreTheFormulasToTheirFloatRounding) {
  const auto sinc = [](double x) { return x == 0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x); };
  struct Case {
    double scale, offset;
    std::int64_t start, count;
  };
  const Case cases[] = {{0.766, 0, 0, 3000},     {0.5, 0, -40, 500},      {0.2452, 0, 1000, 1500}, {0.37, 3.3, -7, 300},
                        {1.0, 0.25, 0, 300},      {1.7, 0, 20000, 400},    {0.125, 0, 0, 800},      {0.999999, 1e-9, 5, 2000},
                        {0.0625, 0.5, -300, 200}, {0.7659999, 0, 900000, 600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    const engine::AxisWeights w = engine::axisWeights(engine::ResamplingFilter::lanczos3, c.scale, c.offset, c.start, c.count);
    const double squeeze = std::min(1.0, c.scale), reach = 3 / squeeze;
    ASSERT_EQ(w.maxTaps, static_cast<int>(std::ceil(2 * reach)) + 2);
    int nextToIt = 0;
    for (std::int64_t o = 0; o < c.count; ++o) {
      const double centre = (static_cast<double>(c.start + o) + 0.5 - c.offset) / c.scale - 0.5;
      const auto first = static_cast<std::int64_t>(std::ceil(centre - reach));
      const int taps = static_cast<int>(std::min<std::int64_t>(
          static_cast<std::int64_t>(std::floor(centre + reach)) - first + 1, w.maxTaps));
      ASSERT_EQ(w.first[o], first) << "output " << o;
      ASSERT_EQ(w.taps[o], taps) << "output " << o;
      std::vector<double> raw(static_cast<std::size_t>(taps));
      double sum = 0;
      for (int k = 0; k < taps; ++k) {
        const double x = std::fabs((static_cast<double>(first + k) - centre) * squeeze);
        raw[k] = x < 3 ? sinc(x) * sinc(x / 3) : 0;
        sum += raw[k];
      }
      for (int k = 0; k < taps; ++k) {
        const float expected = static_cast<float>(raw[k] / sum), got = w.weights[o * w.maxTaps + k];
        if (got == expected) continue;
        ++nextToIt;
        ASSERT_TRUE(got == std::nextafter(expected, INFINITY) || got == std::nextafter(expected, -INFINITY))
            << "output " << o << " tap " << k << ": " << got << " for " << expected;
      }
    }
    EXPECT_LT(nextToIt, c.count / 50) << "weights one float from the formula's";
  }
}

// Resampled images rendered in parts, from the weights a render keeps for
// its whole region and from those kept for earlier renders of other regions
// at the same scale, give the bits of the whole render, and a render at a
// scale just beside it takes weights of its own.
TEST(Render, ResampledPartsGiveTheWholeRendersBits) {
  const ImagePtr noise = noiseImage(640, 410, 5)->clampedToExtent();
  const ImagePtr images[] = {
      noise->lanczosScaled(0.766)->croppedTo({0, 0, 490, 314}),
      noise->transformed(AffineTransform::scale(0.41, 0.77).concatenating(AffineTransform::translation(3.3, -1.7)), true)
          ->croppedTo({0, 0, 262, 315}),
  };
  const ImageContext context(threads(6));
  for (const ImagePtr& image : images) {
    const Rect whole = image->extent();
    const Bitmap all = context.createBitmap(image, whole, PixelFormat::rgbaf);
    for (const Rect& part : {Rect{0, 0, 100, 80}, Rect{37, 51, 200, 190}, Rect{255, 1, 7, 300}, Rect{1, 200, 261, 5}}) {
      SCOPED_TRACE(part.x);
      const Bitmap piece = context.createBitmap(image, part, PixelFormat::rgbaf);
      for (int row = 0; row < piece.height(); ++row) {
        const int wholeRow = static_cast<int>(whole.maxY() - part.maxY()) + row;
        ASSERT_EQ(std::memcmp(piece.view().row(row), all.view().row(wholeRow) + static_cast<std::size_t>(part.x) * 16,
                              static_cast<std::size_t>(part.width) * 16),
                  0)
            << "row " << row;
      }
    }
  }
  // The same outputs at a scale a hair away differ from those at 0.766.
  const Rect area{0, 0, 300, 200};
  const Bitmap a = context.createBitmap(noise->lanczosScaled(0.766)->croppedTo(area), area, PixelFormat::rgbaf);
  const Bitmap b = context.createBitmap(noise->lanczosScaled(0.7661)->croppedTo(area), area, PixelFormat::rgbaf);
  EXPECT_NE(std::memcmp(a.data(), b.data(), a.byteCount()), 0);
}

// Large scratch blocks (here the resampling bands) are kept after a render
// and handed to the next: a render that fills them with NaN in between
// must leave no trace in a repeated render, whose edges read clear pixels
// outside its source.
TEST(Render, ReusedScratchBlocksCarryNoEarlierPixels) {
  ImageContext context(threads(4));
  const ImagePtr photo = noiseImage(900, 700, 11)->lanczosScaled(0.45);
  const Rect bounds{-3, -2, 420, 330};  // past the scaled extent on every side
  const Bitmap first = context.createBitmap(photo, bounds, PixelFormat::rgbaf);
  const ImagePtr poison = Image::constant({NAN, NAN, NAN, NAN})->croppedTo({0, 0, 1500, 1100})->lanczosScaled(0.45);
  const Bitmap poisoned = context.createBitmap(poison, {0, 0, 600, 450}, PixelFormat::rgbaf);
  EXPECT_TRUE(std::isnan(reinterpret_cast<const float*>(poisoned.data())[0]));
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  EXPECT_GT(engine::pooledScratchBytes(), 0u) << "the bands were kept";
#endif
  const Bitmap again = context.createBitmap(photo, bounds, PixelFormat::rgbaf);
  ASSERT_EQ(first.byteCount(), again.byteCount());
  EXPECT_EQ(std::memcmp(first.data(), again.data(), first.byteCount()), 0);
}

TEST(Render, NearestSamplingMagnifiesIntoSharpBlocks) {
  ImageContext context(threads(3));
  // 2 x 2 pixels, top row first: red green / blue white.
  const std::vector<PixelF> source{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
  const ImagePtr image = floatImage(2, 2, source);
  const ImagePtr nearest = image->transformed(AffineTransform::scale(3, 3), Image::Sampling::nearest);
  EXPECT_EQ(nearest->extent(), (Rect{0, 0, 6, 6}));
  const std::vector<PixelF> pixels = renderPixels(context, nearest, nearest->extent());
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) {
      const PixelF& expected = source[(y / 3) * 2 + x / 3];
      const PixelF& p = pixels[y * 6 + x];
      ASSERT_EQ(p.r, expected.r) << x << "," << y;
      ASSERT_EQ(p.g, expected.g) << x << "," << y;
      ASSERT_EQ(p.b, expected.b) << x << "," << y;
    }
  }
  // Linear sampling of the same transform blends across the block edges,
  // and the two kinds never merge into one transform.
  const ImagePtr linear = image->transformed(AffineTransform::scale(3, 3));
  EXPECT_NE(renderPixels(context, linear, linear->extent())[2].g, 0.0f);
  const ImagePtr twice = nearest->transformed(AffineTransform::translation(1, 0));
  EXPECT_EQ(twice->inputs()[0], nearest);
}

// Flips of a bitmap, of colour kernels over a clamp (which a row flip
// renders straight into the tile through a backward view) and of a
// composite (rendered into a buffer first) mirror their source exactly; two
// row flips around a crop give back the source.
TEST(Render, WholePixelFlipsMirrorExactly) {
  ImageContext context(threads(3));
  const auto& registry = KernelRegistry::shared();
  const ImagePtr noise = noiseImage(37, 23, 5);
  const ImagePtr graded = registry.colorKernel("gammaAdjust")
                              ->apply(noise->clampedToExtent(), {0.8})
                              ->croppedTo(noise->extent());
  const ImagePtr sources[] = {noise, graded, noiseImage(37, 23, 6)->composited(graded)};
  for (const ImagePtr& image : sources) {
    const std::vector<PixelF> source = renderPixels(context, image, image->extent());
    struct Case {
      double a, d;
    };
    for (const Case& c : {Case{1, -1}, Case{-1, 1}, Case{-1, -1}}) {
      // Mirrored about the image's own centre lines, then moved by whole pixels.
      const AffineTransform t{c.a, 0, 0, c.d, (c.a < 0 ? 37.0 : 0.0) + 3, (c.d < 0 ? 23.0 : 0.0) - 2};
      const ImagePtr flipped = image->transformed(t);
      EXPECT_EQ(flipped->extent(), (Rect{3, -2, 37, 23}));
      const std::vector<PixelF> pixels = renderPixels(context, flipped, flipped->extent());
      for (int y = 0; y < 23; ++y) {
        for (int x = 0; x < 37; ++x) {
          const int sx = c.a < 0 ? 36 - x : x, sy = c.d < 0 ? 22 - y : y;
          const PixelF& expected = source[sy * 37 + sx];
          const PixelF& p = pixels[y * 37 + x];
          ASSERT_TRUE(p.r == expected.r && p.g == expected.g && p.b == expected.b && p.a == expected.a)
              << c.a << "," << c.d << " at " << x << "," << y;
        }
      }
      // A part of the flipped image reads the matching part of the source.
      const std::vector<PixelF> part = renderPixels(context, flipped, {10, 5, 4, 3});
      EXPECT_EQ(part.front().r, pixels[(21 - 1 - 7) * 37 + (10 - 3)].r);  // top row y = 7, column x = 10
    }
    const AffineTransform rows{1, 0, 0, -1, 0, 23};
    const ImagePtr twice = image->transformed(rows)->croppedTo({0, 0, 37, 22})->transformed(rows);
    const std::vector<PixelF> back = renderPixels(context, twice, {0, 1, 37, 22});
    ASSERT_EQ(std::memcmp(back.data(), source.data(), back.size() * sizeof(PixelF)), 0);
  }
}

TEST(Render, StrongReductionsReadTheSourceInBands) {
  // 4000 × 4000 to 40 × 40: each output tile reads its footprint band by band.
  const ImagePtr large = Image::constant({0.2f, 0.4f, 0.6f, 1})->croppedTo({0, 0, 4000, 4000});
  ImageContext context;
  for (bool highQuality : {false, true}) {
    const ImagePtr small = large->transformed(AffineTransform::scale(0.01, 0.01), highQuality);
    const auto pixels = renderPixels(context, small, {0, 0, 40, 40});
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const int x = static_cast<int>(i % 40), y = static_cast<int>(i / 40);
      if (x < 2 || y < 2 || x > 37 || y > 37) continue;  // edges meet the clear outside
      ASSERT_NEAR(pixels[i].g, 0.4f, 1e-5) << x << "," << y;
      ASSERT_NEAR(pixels[i].a, 1.0f, 1e-5) << x << "," << y;
    }
  }
}

TEST(Render, DownsamplingAveragesInsteadOfAliasing) {
  // A one-pixel checkerboard shrunk by 4 is mid-grey, not a pattern.
  std::vector<PixelF> pixels;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) pixels.push_back((x + y) % 2 ? PixelF{1, 1, 1, 1} : PixelF{0, 0, 0, 1});
  const ImagePtr board = floatImage(64, 64, pixels)->clampedToExtent();
  ImageContext context;
  for (bool highQuality : {false, true}) {
    const ImagePtr small = board->transformed(AffineTransform::scale(0.25, 0.25), highQuality);
    for (const PixelF& p : renderPixels(context, small, {2, 2, 12, 12})) ASSERT_NEAR(p.r, 0.5f, 0.02f);
  }
}

}  // namespace
}  // namespace pelora

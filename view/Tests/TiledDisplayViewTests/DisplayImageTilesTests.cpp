#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "TiledDisplayView/DisplayImageView.h"
#include "TiledDisplayView/DisplayImageTiles.h"

namespace pelora {
namespace {

// Deterministic noise with hard edges, so resampling differs from pixel to pixel.
ImagePtr noise(int width, int height) {
  Bitmap bitmap(PixelFormat::rgba8, width, height);
  std::uint32_t state = 12345;
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint8_t*>(bitmap.mutableData() + y * bitmap.rowBytes());
    for (int x = 0; x < 4 * width; ++x) {
      state = state * 1664525u + 1013904223u;
      row[x] = (x % 4 == 3) ? 255 : static_cast<std::uint8_t>(state >> 24);
    }
  }
  return Image::make(std::move(bitmap), ColorProfile::named(NamedColorSpace::sRGB));
}

struct Step {
  const char* name;
  double imageScale;
  double outputScale;
  Size offset;
  Size outputSize;
};

// Every frame drawn from tiles holds exactly the pixels of rendering the
// output image, while the tiles are reused across pans and dropped on a
// change of scale; so does one buffer drawn again and again, each time told
// the picture it held (outside which it is clear), as a display recycles
// its frames.
TEST(DisplayImageTiles, FramesEqualTheRenderedOutputImage) {
  const ImagePtr image = noise(300, 200);
  const std::vector<Step> steps{
      {"magnified", 0.64, 1, {-100.7, -50.2}, {500, 300}},
      {"panned left", 0.64, 1, {-180.7, -50.2}, {500, 300}},
      {"panned up", 0.64, 1, {-180.7, 30.9}, {500, 300}},
      {"partly out", 0.64, 1, {400, 250}, {500, 300}},
      {"wholly out", 0.64, 1, {600, 0}, {500, 300}},
      {"smaller surface", 0.64, 1, {-20, -20}, {321, 123}},
      {"reduced", 1, 0.5625, {13.5, 7.25}, {500, 300}},
      {"back to the magnified scale", 0.64, 1, {-150.5, -40}, {500, 300}},
      {"nearest", 1, 2.5, {-333, -111}, {500, 300}},
      {"one to one", 1, 1, {5, 5}, {500, 300}},
      {"no scale", 1, 0, {0, 0}, {500, 300}},
  };
  for (const auto& [format, space] :
       {std::pair{PixelFormat::rgba8, ColorProfile::named(NamedColorSpace::sRGB)},
        std::pair{PixelFormat::rgbah, ColorProfile::named(NamedColorSpace::extendedLinearSRGB)}}) {
    DisplayImageTiles tiles(displayImageRenderContext(), std::size_t{8} << 20);
    Bitmap recycled(format, 500, 300);
    std::optional<Rect> recycledPicture = Rect{};
    for (const Step& step : steps) {
      const DisplayImage display{step.imageScale, image};
      const DisplayImageConfig config{step.offset, step.outputScale, step.outputSize};
      Bitmap fromTiles(format, 500, 300);
      Bitmap rendered(format, 500, 300);
      std::memset(fromTiles.mutableData(), 0x5a, fromTiles.byteCount());  // all of it is written
      std::memset(rendered.mutableData(), 0, rendered.byteCount());
      tiles.draw(display, config, fromTiles.mutableView(), space);
      recycledPicture = tiles.draw(display, config, recycled.mutableView(), space, nullptr, recycledPicture);
      const ImagePtr output = display.outputImage(config);
      if (!output->extent().isEmpty()) {
        displayImageRenderContext().render(output, {0, 0, 500, 300}, rendered.mutableView(), space);
      }
      const std::size_t pixelBytes = 500 * bytesPerPixel(format);  // rows may be padded
      int differingRows = 0, differingRecycledRows = 0;
      for (int row = 0; row < 300; ++row) {
        const std::size_t at = row * rendered.rowBytes();
        differingRows += std::memcmp(fromTiles.data() + at, rendered.data() + at, pixelBytes) != 0;
        differingRecycledRows += std::memcmp(recycled.data() + at, rendered.data() + at, pixelBytes) != 0;
      }
      EXPECT_EQ(differingRows, 0) << step.name;
      EXPECT_EQ(differingRecycledRows, 0) << step.name << ", recycled";
    }
  }
}

TEST(DisplayImageTiles, APanResamplesOnlyWhatComesIntoView) {
  DisplayImageTiles tiles(displayImageRenderContext(), std::size_t{64} << 20);
  const DisplayImage display{0.5, noise(1000, 800)};
  Bitmap frame(PixelFormat::rgba8, 600, 400);
  auto draw = [&](double x) {
    tiles.draw(display, {{x, -200}, 1, {600, 400}}, frame.mutableView(), ColorProfile::named(NamedColorSpace::sRGB));
    return tiles.pixelsRendered();
  };
  const std::int64_t first = draw(-300);
  EXPECT_GE(first, 600 * 400);
  EXPECT_EQ(draw(-300), first);      // the same frame again: nothing new
  EXPECT_EQ(draw(-310), first);      // within the tiles in view
  const std::int64_t panned = draw(-600);  // a new column of tiles
  EXPECT_GT(panned, first);
  EXPECT_LE(panned - first, 2 * 256 * 512);
  // Back and forth between two scales: the pixels of both stay ready.
  const DisplayImageConfig zoomedOut{{50, 20}, 0.25, {600, 400}};
  tiles.draw(display, zoomedOut, frame.mutableView(), ColorProfile::named(NamedColorSpace::sRGB));
  const std::int64_t both = tiles.pixelsRendered();
  EXPECT_GT(both, panned);
  EXPECT_EQ(draw(-600), both);
  tiles.draw(display, zoomedOut, frame.mutableView(), ColorProfile::named(NamedColorSpace::sRGB));
  EXPECT_EQ(tiles.pixelsRendered(), both);
  // A third scale takes the place of the older one.
  tiles.draw(display, {{0, 0}, 0.75, {600, 400}}, frame.mutableView(), ColorProfile::named(NamedColorSpace::sRGB));
  const std::int64_t third = tiles.pixelsRendered();
  tiles.draw(display, zoomedOut, frame.mutableView(), ColorProfile::named(NamedColorSpace::sRGB));
  EXPECT_EQ(tiles.pixelsRendered(), third);
  EXPECT_GT(draw(-600), third);

  // Over budget, tiles out of view go first.
  DisplayImageTiles small(displayImageRenderContext(), 1);
  small.draw(display, {{-300, -200}, 1, {600, 400}}, frame.mutableView(), ColorProfile::named(NamedColorSpace::sRGB));
  const std::size_t inView = small.tileCount();
  small.draw(display, {{-1200, -200}, 1, {600, 400}}, frame.mutableView(), ColorProfile::named(NamedColorSpace::sRGB));
  EXPECT_LE(small.tileCount(), inView + 3);
}

}  // namespace
}  // namespace pelora

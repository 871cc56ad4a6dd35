#include <gtest/gtest.h>

#include <cmath>

#include "LibRAW/ComputeDevice.h"
#include "LibRAW/Demosaic.h"
#include "LibRAW/UnpackedImage.h"
#include "PreviewFixtureGenerator/DNGWriter.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

TEST(ComputeDevice, TextureSizeLimits) {
  EXPECT_NO_THROW(validateTextureSize(16384, 100, ComputeDevice{}));
  try {
    validateTextureSize(16385, 100, ComputeDevice{});
    FAIL();
  } catch (const TextureSizeError& e) {
    EXPECT_EQ(e.width, 16385);
    EXPECT_EQ(e.height, 100);
    EXPECT_EQ(e.limit, 16384);
  }
  const ComputeDevice small{.threadCount = 1, .isSmallerFamily = true};
  EXPECT_NO_THROW(validateTextureSize(100, 8192, small));
  try {
    validateTextureSize(8193, 10, small);
    FAIL();
  } catch (const TextureSizeError& e) {
    EXPECT_EQ(e.limit, 8192);
  }
}

TEST(ComputeDevice, LibraryErrorDescription) {
  const MetalLibInitializationError error("file not found", "LIBRAW_METALLIB");
  EXPECT_EQ(error.description(), "Metal failed to initialize in context:\nLIBRAW_METALLIB\n\nOriginal error: file not found");
}

TEST(ProcessColorData, KernelInputs) {
  const auto perChannel = makeColorDataKernelInputs(3, 4, BlackLevels{BlackLevels::PerChannel{512, 512, 512, 1024}}, 16383);
  EXPECT_EQ(perChannel.whiteLevel, 16383.0f);
  EXPECT_EQ(perChannel.blackLevels[0], 512.0f / 16383);
  EXPECT_EQ(perChannel.blackLevels[3], 1024.0f / 16383);
  BlackLevels::XTransPatternLevels pattern{std::vector<std::uint32_t>(36, 1000)};
  pattern.values[0] += 35;  // the remainder of the mean is dropped
  const auto xtrans = makeColorDataKernelInputs(3, 4, BlackLevels{pattern}, 16383);
  for (float level : xtrans.blackLevels) EXPECT_EQ(level, 1000.0f / 16383);
}

TEST(ProcessColorData, RemovesBlackScalesToWhiteAndEncodes) {
  // Two pixels of four samples: black, and white less black in every channel.
  const std::uint16_t data[8] = {100, 100, 100, 7, 1100, 1100, 600, 7};
  const Bitmap texture =
      processColorData(data, 3, 4, BlackLevels{BlackLevels::PerChannel{100, 100, 100, 100}}, 1100, 2, 1, ComputeDevice{});
  const auto* p = reinterpret_cast<const std::uint16_t*>(texture.data());
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[3], 65535);
  EXPECT_EQ(p[4], 65535);
  EXPECT_EQ(p[6], encodeSRGB16(0.5f));
}

TEST(ConvertUInt16ImageToTexture, KernelsByName) {
  const std::uint16_t grey[2] = {1000, 2000};
  EXPECT_THROW(convertUInt16ImageToTexture("noSuchKernel", grey, 2, 1, 1, ComputeDevice{}), TextureCreationError);
  const Bitmap texture = convertUInt16ImageToTexture("monochromeUInt16_to_rgba16Unorm", grey, 2, 1, 1, ComputeDevice{});
  const auto* p = reinterpret_cast<const std::uint16_t*>(texture.data());
  EXPECT_EQ((std::vector<std::uint16_t>(p, p + 8)), (std::vector<std::uint16_t>{1000, 1000, 1000, 65535, 2000, 2000, 2000, 65535}));
}

TEST(Demosaic, PassListsAndPatterns) {
  EXPECT_EQ(DemosaicBayer::kernelNames(),
            (std::vector<std::string>{"demosaic_prepare_from_MosaicUInt16", "passthroughBayer", "hotPixel", "debayer0",
                                      "debayer1", "debayer2", "debayer3", "debayer4", "fixOnePixel", "demosaic_finalize"}));
  EXPECT_EQ(DemosaicXtrans::kernelNames(),
            (std::vector<std::string>{"demosaic_prepare_from_MosaicUInt16", "passthroughXtrans", "fixBlackPixelsXtrans",
                                      "demosaicXtrans1", "demosaicXtransCleanUp", "demosaicXtrans2", "demosaicXtrans3",
                                      "demosaicXtrans4", "demosaicXtrans5", "demosaic_finalize"}));
  EXPECT_EQ(DemosaicBayer::patternFromRawValue(4), std::nullopt);
  EXPECT_EQ(DemosaicBayer::patternFromRawValue(1), DemosaicBayer::Pattern::GBRG);
  SuperCCDPattern s;
  s.finalWidth = 2080;
  s.finalHeight = 2082;
  EXPECT_EQ(DemosaicSuperCCD::cropOffset(s, 2078, 2079), (std::pair<int, int>{1, 1}));
}

TEST(Demosaic, RejectsWrongLevelsAndPatternsBeforeAnyWork) {
  const std::vector<std::uint16_t> mosaic(64 * 64, 1000);
  const BlackLevels xtransLevels{BlackLevels::XTransPatternLevels{std::vector<std::uint32_t>(36, 0)}};
  EXPECT_THROW(demosaicOnGPU(nullptr, xtransLevels, 16383, RAWPattern{BayerPattern::RGGB}, 64, 64, {}, {}),
               DemosaicBayer::InvalidBlackLevelsError);
  EXPECT_THROW(demosaicOnGPU(nullptr, xtransLevels, 16383, RAWPattern{SuperCCDPattern{}}, 64, 64, {}, {}),
               DemosaicSuperCCD::InvalidBlackLevelsError);
  for (std::size_t n : {35u, 37u})
    EXPECT_THROW(DemosaicXtrans(mosaic.data(), xtransLevels, 16383, std::vector<std::uint8_t>(n, 1), 64, 64, {}, {}),
                 DemosaicXtransError);
}

TEST(Demosaic, KeepsTheMosaicsExactSize) {
  const std::vector<std::uint16_t> mosaic(1001 * 777, 4000);
  const BlackLevels levels{BlackLevels::PerChannel{}};
  for (const RAWPattern& pattern : {RAWPattern{BayerPattern::GRBG}, RAWPattern{XTransPattern::preset1()}}) {
    const Bitmap texture = demosaicOnGPU(mosaic.data(), levels, 16383, pattern, 1001, 777, {3, 1, 997, 775}, {});
    EXPECT_EQ(texture.width(), 1001);
    EXPECT_EQ(texture.height(), 777);
    // Margins are black and opaque; the visible area holds the image.
    const auto* first = reinterpret_cast<const std::uint16_t*>(texture.data());
    EXPECT_EQ((std::vector<std::uint16_t>(first, first + 4)), (std::vector<std::uint16_t>{0, 0, 0, 65535}));
    const auto* inside = reinterpret_cast<const std::uint16_t*>(texture.data() + 400 * texture.rowBytes()) + 4 * 500;
    EXPECT_GT(inside[1], 0);
    EXPECT_EQ(inside[3], 65535);
  }
}

// ---------------------------------------------------------------- quality

double decodeSRGB(std::uint16_t code) {
  const double e = code / 65535.0;
  return e <= 0.04045 ? e / 12.92 : std::pow((e + 0.055) / 1.055, 2.4);
}

void smoothScene(int x, int y, double rgb[3]) {
  rgb[0] = 0.35 + 0.25 * std::sin(x / 23.0 + y / 41.0);
  rgb[1] = 0.45 + 0.2 * std::cos(x / 31.0 - y / 19.0);
  rgb[2] = 0.3 + 0.2 * std::sin((x + y) / 27.0);
}

struct Decoded {
  Bitmap texture;
  UnpackedImageInfo info;
};

VisibleArea visibleArea(const UnpackedImageInfo& info) {
  const Rect& f = info.rawVisibleFrame;
  return {static_cast<int>(f.x), static_cast<int>(f.y), static_cast<int>(f.width), static_cast<int>(f.height)};
}

Decoded decode(const std::filesystem::path& file, int threads) {
  UnpackedImage image(file);
  const auto info = image.unpackedInfo();
  const auto mosaic = image.rawMosaicData();
  return {demosaicOnGPU(mosaic.data, mosaic.blackLevels, mosaic.maxValue, *info.rawPattern, mosaic.width,
                        mosaic.height, visibleArea(info), ComputeDevice{.threadCount = threads}),
          info};
}

// PSNR (peak 1) of the visible area against the scene, in linear light.
// Scene coordinates count from the writer's active area at (left, top).
double psnr(const Decoded& d, int left, int top, void (*scene)(int, int, double*)) {
  const Rect f = d.info.rawVisibleFrame;
  double sum = 0;
  std::size_t n = 0;
  for (int y = static_cast<int>(f.y); y < static_cast<int>(f.maxY()); ++y) {
    const auto* row = reinterpret_cast<const std::uint16_t*>(d.texture.data() + static_cast<std::size_t>(y) * d.texture.rowBytes());
    for (int x = static_cast<int>(f.x); x < static_cast<int>(f.maxX()); ++x) {
      double rgb[3];
      scene(x - left, y - top, rgb);
      for (int c = 0; c < 3; ++c) {
        const double e = decodeSRGB(row[x * 4 + c]) - rgb[c];
        sum += e * e;
        ++n;
      }
    }
  }
  return 10 * std::log10(1 / (sum / static_cast<double>(n)));
}

bool samePixels(const Bitmap& a, const Bitmap& b) {
  return a.width() == b.width() && a.height() == b.height() && std::equal(a.data(), a.data() + a.byteCount(), b.data());
}

TEST(DemosaicQuality, BayerInEveryPhaseAndMarginMatchesTheScene) {
  testing::TemporaryDirectory directory;
  for (const char* cfa : {"RGGB", "GRBG", "GBRG", "BGGR"})
    for (auto [left, top] : {std::pair{1, 1}, std::pair{0, 3}}) {
      testing::DNGDescription d;
      d.width = 300;
      d.height = 200;
      d.cfa = cfa;
      d.leftMargin = left;
      d.topMargin = top;
      d.rightMargin = 2;
      d.bottomMargin = 1;
      d.scene = smoothScene;
      const auto file = directory.path() / "bayer.dng";
      testing::writeDNG(file, d);
      const Decoded one = decode(file, 1), many = decode(file, 8);
      EXPECT_GE(psnr(one, left, top, smoothScene), 40) << cfa << " " << left << "," << top;
      EXPECT_TRUE(samePixels(one.texture, many.texture)) << cfa;
    }
}

TEST(DemosaicQuality, XTransMatchesTheScene) {
  testing::TemporaryDirectory directory;
  testing::DNGDescription d;
  d.width = 300;
  d.height = 198;
  d.cfa = XTransPattern::preset1().description();
  d.leftMargin = 1;
  d.topMargin = 2;
  d.scene = smoothScene;
  const auto file = directory.path() / "xtrans.dng";
  testing::writeDNG(file, d);
  const Decoded one = decode(file, 1), many = decode(file, 8);
  ASSERT_TRUE(one.info.rawPattern && one.info.rawPattern->xTrans());
  EXPECT_EQ(one.info.rawVisibleFrame, (Rect{1, 2, 300, 198}));
  EXPECT_GE(psnr(one, 1, 2, smoothScene), 38);
  EXPECT_TRUE(samePixels(one.texture, many.texture));
}

TEST(DemosaicQuality, AFlatFieldStaysFlat) {
  testing::TemporaryDirectory directory;
  for (const std::string& cfa : {std::string("GBRG"), XTransPattern::preset1().description()}) {
    testing::DNGDescription d;
    d.width = 120;
    d.height = 96;
    d.cfa = cfa;
    // LibRaw moves odd Bayer margins to even ones without moving the black
    // pattern's phase, so the Bayer case keeps even margins.
    d.leftMargin = cfa.size() == 4 ? 2 : 1;
    d.topMargin = cfa.size() == 4 ? 4 : 3;
    d.blackPattern = cfa.size() == 4 ? std::vector<std::uint16_t>{250, 260, 270, 280} : std::vector<std::uint16_t>{};
    d.scene = [](int, int, double rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 0.4; };
    const auto file = directory.path() / "flat.dng";
    testing::writeDNG(file, d);
    const Decoded decoded = decode(file, 0);
    const Rect f = decoded.info.rawVisibleFrame;
    double lo = 1, hi = 0;
    for (int y = static_cast<int>(f.y); y < static_cast<int>(f.maxY()); ++y) {
      const auto* row = reinterpret_cast<const std::uint16_t*>(decoded.texture.data() + static_cast<std::size_t>(y) * decoded.texture.rowBytes());
      for (int x = static_cast<int>(f.x); x < static_cast<int>(f.maxX()); ++x)
        for (int c = 0; c < 3; ++c) {
          lo = std::min(lo, decodeSRGB(row[x * 4 + c]));
          hi = std::max(hi, decodeSRGB(row[x * 4 + c]));
        }
    }
    EXPECT_LE(hi - lo, 1e-4) << cfa;
    EXPECT_NEAR(lo, 0.4, 2e-4) << cfa;
  }
}

}  // namespace
}  // namespace pelora

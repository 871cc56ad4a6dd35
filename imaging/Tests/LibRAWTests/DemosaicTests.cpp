/*
 * Checks the path from RAW samples to a 16-bit RGBA texture, from size limits and single kernels
 * up to whole demosaic runs. The quality tests paint a known smooth scene into a mosaic, as a DNG
 * file or directly in a Super CCD layout, demosaic it and measure the error against the scene in
 * linear light. Runs with different thread counts must agree byte for byte, and one test pins the
 * texture bytes by hash on each SIMD target. The helpers between the tests supply scenes, mosaics,
 * decoding and error measures.
 */
#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cmath>

#include "LibRAW/ComputeDevice.h"
#include "LibRAW/Demosaic.h"
#include "LibRAW/UnpackedImage.h"
#include "PreviewFixtureGenerator/DNGWriter.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

TEST(ComputeDevice, TextureSizeLimits) {
  // The limit itself is allowed and one more is not, for either side. The try blocks take the
  // place of EXPECT_THROW because the fields of the error are checked too.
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
  const KernelLibraryInitializationError error("file not found", "LIBRAW_KERNELS");
  EXPECT_EQ(error.description(), "The kernel library failed to initialize in context:\nLIBRAW_KERNELS\n\nOriginal error: file not found");
}

TEST(ProcessColorData, KernelInputs) {
  const auto perChannel = makeColorDataKernelInputs(3, 4, BlackLevels{BlackLevels::PerChannel{512, 512, 512, 1024}}, 16383);
  EXPECT_EQ(perChannel.whiteLevel, 16383.0f);
  // Black levels are handed to the kernel as fractions of the white level, in the same 0 to 1
  // scale as the samples.
  EXPECT_EQ(perChannel.blackLevels[0], 512.0f / 16383);
  EXPECT_EQ(perChannel.blackLevels[3], 1024.0f / 16383);
  BlackLevels::XTransPatternLevels pattern{std::vector<std::uint32_t>(36, 1000)};
  // X-Trans levels collapse to one integer mean for every channel: the sum is 36035, and 36035 /
  // 36 gives 1000 with 35 left over.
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
  // With black 100 and white 1100 the usable range is 1000. The first pixel gives 0, a sample of
  // 1100 gives 1 and is stored as 65535, and 600 gives 500 / 1000 = 0.5 before the sRGB encoding.
  // The fourth sample, 7, does not reach the output: alpha is 65535.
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
  // The grey value is copied to all three colours unscaled and without a transfer curve, so 1000
  // stays 1000.
  EXPECT_EQ((std::vector<std::uint16_t>(p, p + 8)), (std::vector<std::uint16_t>{1000, 1000, 1000, 65535, 2000, 2000, 2000, 65535}));
}

TEST(Demosaic, PassListsAndPatterns) {
  // The order of the names is checked as well as their presence, so adding, renaming or moving a
  // pass means changing these lists.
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
  // The offset is half the surplus on each axis, rounded down: (2080 - 2078) / 2 = 1 and (2082 -
  // 2079) / 2 = 1.
  EXPECT_EQ(DemosaicSuperCCD::cropOffset(s, 2078, 2079), (std::pair<int, int>{1, 1}));
}

TEST(Demosaic, RejectsWrongLevelsAndPatternsBeforeAnyWork) {
  const std::vector<std::uint16_t> mosaic(64 * 64, 1000);
  const BlackLevels xtransLevels{BlackLevels::XTransPatternLevels{std::vector<std::uint32_t>(36, 0)}};
  // The null mosaic is part of the check: the levels must be refused before a single sample is
  // read.
  EXPECT_THROW(demosaicOnGPU(nullptr, xtransLevels, 16383, RAWPattern{BayerPattern::RGGB}, 64, 64, {}, {}),
               DemosaicBayer::InvalidBlackLevelsError);
  EXPECT_THROW(demosaicOnGPU(nullptr, xtransLevels, 16383, RAWPattern{SuperCCDPattern{}}, 64, 64, {}, {}),
               DemosaicSuperCCD::InvalidBlackLevelsError);
  // A pattern needs exactly 36 entries, so both neighbours of that count are tried.
  for (std::size_t n : {35u, 37u})
    EXPECT_THROW(DemosaicXtrans(mosaic.data(), xtransLevels, 16383, std::vector<std::uint8_t>(n, 1), 64, 64, {}, {}),
                 DemosaicXtransError);
}

TEST(Demosaic, KeepsTheMosaicsExactSize) {
  // Neither 1001 nor 777 is a multiple of the 2-wide Bayer cell or the 6-wide X-Trans cell, so a
  // result rounded to whole cells would show up in the size.
  const std::vector<std::uint16_t> mosaic(1001 * 777, 4000);
  const BlackLevels levels{BlackLevels::PerChannel{}};
  for (const RAWPattern& pattern : {RAWPattern{BayerPattern::GRBG}, RAWPattern{XTransPattern::preset1()}}) {
    const Bitmap texture = demosaicOnGPU(mosaic.data(), levels, 16383, pattern, 1001, 777, {3, 1, 997, 775}, {});
    EXPECT_EQ(texture.width(), 1001);
    EXPECT_EQ(texture.height(), 777);
    // Margins are black and opaque; the visible area holds the image.
    const auto* first = reinterpret_cast<const std::uint16_t*>(texture.data());
    EXPECT_EQ((std::vector<std::uint16_t>(first, first + 4)), (std::vector<std::uint16_t>{0, 0, 0, 65535}));
    // Row 400, column 500 lies well inside the visible area. Rows are found through rowBytes, and
    // the 4 steps over the channels of one pixel.
    const auto* inside = reinterpret_cast<const std::uint16_t*>(texture.data() + 400 * texture.rowBytes()) + 4 * 500;
    EXPECT_GT(inside[1], 0);
    EXPECT_EQ(inside[3], 65535);
  }
}

// ---------------------------------------------------------------- quality

double decodeSRGB(std::uint16_t code) {
  const double e = code / 65535.0;
  // The inverse of the sRGB curve, linear near black. Errors must be taken after this step because
  // the scenes are defined in linear light.
  return e <= 0.04045 ? e / 12.92 : std::pow((e + 0.055) / 1.055, 2.4);
}

void smoothDemosaicScene(int x, int y, double rgb[3]) {
  // The channels stay within 0.1 to 0.6, 0.25 to 0.65 and 0.1 to 0.5, so nothing clips at black or
  // white. The waves are over a hundred pixels long, which keeps the error a matter of phase and
  // levels and not of fine detail.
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

// Runs a file through unpacking and demosaicing with the given thread count. The file must yield a
// RAW pattern, since the optional is dereferenced without a check.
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
      // Subtracting the writer's margins, not the reported frame's origin, keeps the scene aligned
      // even when LibRaw reports a frame that starts elsewhere.
      scene(x - left, y - top, rgb);
      for (int c = 0; c < 3; ++c) {
        const double e = decodeSRGB(row[x * 4 + c]) - rgb[c];
        sum += e * e;
        ++n;
      }
    }
  }
  // n counts channel samples, three per pixel. 40 dB means a mean square error of 0.0001, or about
  // 0.01 of full scale. A perfect match gives infinity and passes a lower bound; an empty frame
  // gives 0 / 0, a NaN, and fails it.
  return 10 * std::log10(1 / (sum / static_cast<double>(n)));
}

bool samePixels(const Bitmap& a, const Bitmap& b) {
  // The sizes must be compared first: std::equal takes its length from a alone and would read past
  // the end of a smaller b.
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
      d.scene = smoothDemosaicScene;
      const auto file = directory.path() / "bayer.dng";
      testing::writeDNG(file, d);
      // One thread against eight: how the work is split must not affect any pixel.
      const Decoded one = decode(file, 1), many = decode(file, 8);
      EXPECT_GE(psnr(one, left, top, smoothDemosaicScene), 40) << cfa << " " << left << "," << top;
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
  d.scene = smoothDemosaicScene;
  const auto file = directory.path() / "xtrans.dng";
  testing::writeDNG(file, d);
  const Decoded one = decode(file, 1), many = decode(file, 8);
  ASSERT_TRUE(one.info.rawPattern && one.info.rawPattern->xTrans());
  // Here the frame comes back with the writer's own margins, odd left margin included.
  EXPECT_EQ(one.info.rawVisibleFrame, (Rect{1, 2, 300, 198}));
  EXPECT_GE(psnr(one, 1, 2, smoothDemosaicScene), 38);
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
    // Four different black levels over a flat scene: if they were subtracted in the wrong phase,
    // neighbouring photosites would differ and the field would no longer be flat.
    d.blackPattern = cfa.size() == 4 ? std::vector<std::uint16_t>{250, 260, 270, 280} : std::vector<std::uint16_t>{};
    d.scene = [](int, int, double rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 0.4; };
    const auto file = directory.path() / "flat.dng";
    testing::writeDNG(file, d);
    const Decoded decoded = decode(file, 0);
    const Rect f = decoded.info.rawVisibleFrame;
    // The bounds start inverted so that the first sample replaces both. If the frame were empty,
    // lo would stay at 1 and fail the check against 0.4.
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

// The passes' results on a busy mosaic (a scene, fine texture, hot and dead
// photosites, clipped highlights, margins) are pinned by a hash of the
// texture: speed work must not change a single value.
std::uint64_t fnv1a(const Bitmap& texture) {
  // The start value, the multiplier and the xor-before-multiply order are baked into the pinned
  // hashes: a change to any of them makes all five stale. The hash runs over raw bytes, so alpha
  // counts too, and so does the byte order of the 16-bit samples.
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < texture.byteCount(); ++i) h = (h ^ static_cast<std::uint8_t>(texture.data()[i])) * 1099511628211ull;
  return h;
}

std::vector<std::uint16_t> busyMosaic(int width, int height) {
  std::vector<std::uint16_t> m(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::uint32_t seed = 12345;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The unsigned arithmetic wraps modulo 2^32, which is well defined, so the sequence is the
      // same on each machine. The generator steps once per photosite in row order; changing the
      // loop order would change the mosaic and with it the hashes.
      seed = seed * 1664525u + 1013904223u;
      double rgb[3];
      smoothDemosaicScene(x, y, rgb);
      // The scene channel goes by (x + 2y) % 3 whatever the filter pattern, so one mosaic serves
      // all the cases. On top come 7 by 5 blocks of 900 and noise of 0 to 255 from the generator's
      // top byte.
      double v = 400 + 12000 * rgb[(x + 2 * y) % 3] + ((x / 7 + y / 5) % 2 ? 900 : 0) + (seed >> 24);
      if (seed % 997 == 0) v = 16383;        // hot
      if (seed % 991 == 0) v = 0;            // dead
      // Set last so that it overrides hot and dead sites. 17000 lies above the white level of
      // 16383 that the pinned test passes in.
      if (x > 200 && x < 260 && y > 100) v = 17000;  // clipped
      m[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
          static_cast<std::uint16_t>(std::min(v, 65535.0));
    }
  return m;
}

TEST(DemosaicQuality, ResultsArePinned) {
  const int width = 437, height = 311;
  const auto mosaic = busyMosaic(width, height);
  const BlackLevels levels{BlackLevels::PerChannel{400, 410, 420, 430}};
  // The margins are uneven: 3 columns on each side, 2 rows above and 4 below.
  const VisibleArea visible{3, 2, 431, 305};
  const std::pair<RAWPattern, std::uint64_t> cases[] = {
      {RAWPattern{BayerPattern::RGGB}, 0xad04dfbdfb00543bull},
      {RAWPattern{BayerPattern::GRBG}, 0xfeb6fb08e09d70beull},
      {RAWPattern{BayerPattern::GBRG}, 0x920a3735ccfbd165ull},
      {RAWPattern{BayerPattern::BGGR}, 0x1f62a70dc50d8ef6ull},
      {RAWPattern{XTransPattern::preset1()}, 0xef0940c7690565d2ull},
  };
  // On every SIMD target this machine runs.
  for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
    // Forces Highway's dispatch to this one target, so slower code paths the machine would
    // normally pass over are run as well.
    hwy::SetSupportedTargetsForTest(target);
    for (const auto& [pattern, hash] : cases)
      for (int threads : {1, 3}) {
        const Bitmap texture = demosaicOnGPU(mosaic.data(), levels, 16383, pattern, width, height, visible, {.threadCount = threads});
        // The message prints the hash that was found, which is the value to pin after an intended
        // change of results.
        EXPECT_EQ(fnv1a(texture), hash) << pattern.description() << " " << hwy::TargetName(target) << " " << std::hex << fnv1a(texture);
      }
  }
  // Zero lifts the restriction for the tests that follow. The loops use EXPECT, which does not
  // return early, so a mismatch still reaches this line.
  hwy::SetSupportedTargetsForTest(0);
}

// ------------------------------------------------------------- Super CCD

// A Super CCD-like mosaic laid out as LibRaw lays out Fujifilm's: `width`
// photosites of the turned grid per raw row in layout 1, twice that in layout
// 0, margins around them. The tests place each photosite with LibRaw's own
// formulas (raw site to diamond site, diamond site to upright point), apart
// from the code under test.
struct SuperCCDMosaic {
  int fujiWidth = 0, layout = 0, rows = 0, left = 3, top = 2;
  int rawWidth = 0, rawHeight = 0;
  std::vector<std::uint16_t> raw;
  SuperCCDPattern pattern;

  SuperCCDMosaic(int w, int layout, int rows) : fujiWidth(w), layout(layout), rows(rows) {
    // The margins are 3 columns on the left, 2 on the right and 2 rows above and below. Width 151
    // with 200 rows in layout 0 gives a raw size of 307 by 204.
    rawWidth = (layout == 0 ? 2 * w : w) + left + 2;
    rawHeight = rows + 2 * top;
    raw.assign(static_cast<std::size_t>(rawWidth) * static_cast<std::size_t>(rawHeight), 0);
    // LibRaw's filter word for a Super CCD width: 0x94949494 when odd.
    RAWPatternSource source;
    source.filters = (w & 1) != 0 ? 0x94949494u : 0x49494949u;
    source.fujiWidth = w;
    source.rawWidth = rawWidth;
    source.rawHeight = rawHeight;
    source.leftMargin = left;
    source.topMargin = top;
    // The box around the diamond sites. For width 151 and 200 rows in layout 0, the sites run over
    // columns 0 to 350 and rows 0 to 349, so 351 by 350. Layout 1 needs twice the rows for the
    // same box, hence the shift.
    source.visibleWidth = (rows >> layout) + w;
    source.visibleHeight = source.visibleWidth - 1;
    pattern = *deriveRAWPattern(source)->superCCD();
  }
  int columns() const { return layout == 0 ? 2 * fujiWidth : fujiWidth; }
  // LibRaw's diamond site of visible photosite (row, col).
  std::pair<int, int> diamondSite(int row, int col) const {
    // In layout 1, successive raw rows step alternately in c and r. In layout 0, successive
    // columns do. With width 151 in layout 0, photosites (0, 0), (0, 1) and (0, 2) land on sites
    // (150, 0), (150, 1) and (149, 1).
    if (layout != 0) return {fujiWidth - 1 - col + (row >> 1), col + ((row + 1) >> 1)};
    return {fujiWidth - 1 + row - (col >> 1), row + ((col + 1) >> 1)};
  }
  // The colour (0 red, 1 green, 2 blue) LibRaw gives a diamond site.
  int colour(int r, int c) const {
    const char* cell = (fujiWidth & 1) != 0 ? "RGGB" : "GBRG";
    // The parities of r and c pick a letter from the 2 by 2 cell. For width 151, site (150, 0) is
    // red and (150, 1) is green.
    const char l = cell[(r & 1) * 2 + (c & 1)];
    return l == 'R' ? 0 : l == 'G' ? 1 : 2;
  }
  std::uint16_t& at(int row, int col) {
    // Row and column count visible photosites; the margins are added here, so margin samples keep
    // their zero.
    return raw[static_cast<std::size_t>(row + top) * static_cast<std::size_t>(rawWidth) + static_cast<std::size_t>(col + left)];
  }
};

void smoothSceneAt(double x, double y, double rgb[3]) {
  // The same scene as smoothDemosaicScene, but at fractional positions, because turned photosites
  // fall between whole pixels.
  rgb[0] = 0.35 + 0.25 * std::sin(x / 23.0 + y / 41.0);
  rgb[1] = 0.45 + 0.2 * std::cos(x / 31.0 - y / 19.0);
  rgb[2] = 0.3 + 0.2 * std::sin((x + y) / 27.0);
}

struct SuperCCDCase {
  int fujiWidth, layout, rows;
};
// Odd and even widths in both layouts. The width's parity sets the filter phase, and layout 1 has
// twice the rows, so the diamonds are of similar size.
const SuperCCDCase kSuperCCDCases[] = {{151, 0, 200}, {150, 0, 201}, {151, 1, 400}, {150, 1, 402}};

TEST(SuperCCD, TheDiamondHoldsEveryPhotositeOnceInItsColour) {
  for (const auto& k : kSuperCCDCases) {
    SuperCCDMosaic m(k.fujiWidth, k.layout, k.rows);
    ASSERT_EQ(m.pattern.fujiLayout, k.layout);
    // Every photosite a value of its own: its index plus one.
    for (int row = 0; row < m.rows; ++row)
      for (int col = 0; col < m.columns(); ++col) m.at(row, col) = static_cast<std::uint16_t>(row * m.columns() + col + 1);
    const SuperCCDGeometry geometry(SuperCCDKernelParameters::from(m.pattern), m.pattern.bayerPattern);
    const auto diamond = superCCDDiagonalToDiamond(m.raw.data(), geometry, ComputeDevice{.threadCount = 2});
    const int dw = m.pattern.diamondWidth, dh = m.pattern.diamondHeight;
    ASSERT_EQ(diamond.size(), static_cast<std::size_t>(dw * dh));
    const char* cell = m.pattern.bayerPattern == BayerPattern::GBRG ? "GBRG" : "GRBG";
    const auto patternColour = [&](int x, int y) {
      const char l = cell[(y & 1) * 2 + (x & 1)];
      return l == 'R' ? 0 : l == 'G' ? 1 : 2;
    };
    std::vector<int> seen(static_cast<std::size_t>(m.rows * m.columns()), 0);
    for (int y = 0; y < dh; ++y)
      for (int x = 0; x < dw; ++x) {
        // The value comes from a photosite of the colour the pattern gives
        // this site, also in the corners no photosite reaches.
        const int id = diamond[static_cast<std::size_t>(y * dw + x)] - 1;
        ASSERT_GE(id, 0) << k.fujiWidth << " " << k.layout;
        const auto [r, c] = m.diamondSite(id / m.columns(), id % m.columns());
        ASSERT_EQ(m.colour(r, c), patternColour(x, y)) << k.fujiWidth << " " << k.layout << " at " << x << "," << y;
        // Counts only a value sitting at its own site. Copies that fill the empty corners have the
        // right colour but another position, so they are left out of the count.
        if (r - geometry.shiftY == y && c - geometry.shiftX == x) ++seen[static_cast<std::size_t>(id)];
      }
    // Every photosite is in the diamond where LibRaw puts it (the shifted
    // texture loses at most its last row and column).
    int missing = 0;
    for (int id = 0; id < m.rows * m.columns(); ++id) {
      const auto [r, c] = m.diamondSite(id / m.columns(), id % m.columns());
      // The shift can push a site over any side of the texture. Such a photosite must have been
      // seen zero times, the others exactly once.
      const bool inTexture = r - geometry.shiftY < dh && c - geometry.shiftX < dw && r >= geometry.shiftY && c >= geometry.shiftX;
      EXPECT_EQ(seen[static_cast<std::size_t>(id)], inTexture ? 1 : 0);
      missing += inTexture ? 0 : 1;
    }
    EXPECT_LE(missing, m.rows + m.columns()) << k.fujiWidth << " " << k.layout;
  }
}

TEST(DemosaicQuality, SuperCCDTurnsUprightAndMatchesTheScene) {
  constexpr double s = 0.7071067811865476;
  constexpr std::uint32_t black = 256, white = 16383;
  for (const auto& k : kSuperCCDCases) {
    SuperCCDMosaic m(k.fujiWidth, k.layout, k.rows);
    for (int row = 0; row < m.rows; ++row)
      for (int col = 0; col < m.columns(); ++col) {
        const auto [r, c] = m.diamondSite(row, col);
        // The upright point LibRaw's rotation samples this site from.
        const double x = (c - r + m.fujiWidth - 1) * s, y = (c + r - m.fujiWidth + 1) * s;
        double rgb[3];
        smoothSceneAt(x, y, rgb);
        // Encodes linear light between black and white: 0.4 becomes 256 + 0.4 * 16127, rounded to
        // 6707.
        m.at(row, col) = static_cast<std::uint16_t>(std::lround(black + rgb[m.colour(r, c)] * (white - black)));
      }
    const BlackLevels levels{BlackLevels::PerChannel{black, black, black, black}};
    // The width and height given have no effect on a Super CCD result.
    const Bitmap one = demosaicOnGPU(m.raw.data(), levels, white, RAWPattern{m.pattern}, 7, 5, {}, {.threadCount = 1});
    const Bitmap many = demosaicOnGPU(m.raw.data(), levels, white, RAWPattern{m.pattern}, 7, 5, {}, {.threadCount = 8});
    ASSERT_EQ(one.width(), m.pattern.finalWidth);
    ASSERT_EQ(one.height(), m.pattern.finalHeight);
    EXPECT_TRUE(samePixels(one, many));
    double sum = 0, worstEdge = 0;
    std::size_t n = 0;
    for (int y = 0; y < one.height(); ++y) {
      const auto* row = reinterpret_cast<const std::uint16_t*>(one.data() + static_cast<std::size_t>(y) * one.rowBytes());
      for (int x = 0; x < one.width(); ++x) {
        double rgb[3];
        smoothSceneAt(x, y, rgb);
        // A border of 3 pixels is kept out of the PSNR and judged by its worst single error
        // instead, so that one dark corner pixel cannot hide in the average.
        const bool edge = x < 3 || y < 3 || x >= one.width() - 3 || y >= one.height() - 3;
        for (int c = 0; c < 3; ++c) {
          const double e = decodeSRGB(row[x * 4 + c]) - rgb[c];
          if (edge) {
            worstEdge = std::max(worstEdge, std::fabs(e));
          } else {
            sum += e * e;
            ++n;
          }
        }
        // Opacity is checked everywhere, border included.
        EXPECT_EQ(row[x * 4 + 3], 65535);
      }
    }
    const double psnr = 10 * std::log10(1 / (sum / static_cast<double>(n)));
    EXPECT_GE(psnr, 40) << k.fujiWidth << " " << k.layout;
    // The corners of the diamond no photosite reaches leave no dark edges.
    EXPECT_LE(worstEdge, 0.05) << k.fujiWidth << " " << k.layout;
  }
}

TEST(DemosaicQuality, SuperCCDCropsAboutTheCentre) {
  SuperCCDMosaic m(151, 0, 200);
  for (int row = 0; row < m.rows; ++row)
    for (int col = 0; col < m.columns(); ++col) m.at(row, col) = static_cast<std::uint16_t>(1000 + 7 * ((row * 13 + col * 5) % 300));
  const std::uint16_t* data = m.raw.data();
  const auto whole = DemosaicSuperCCD(data, 0, 0, 0, 0, 16383, m.pattern, m.pattern.finalWidth, m.pattern.finalHeight, {})
                         .demosaic();
  const auto cropped =
      DemosaicSuperCCD(data, 0, 0, 0, 0, 16383, m.pattern, m.pattern.finalWidth - 2, m.pattern.finalHeight - 3, {})
          .demosaic();
  ASSERT_EQ(cropped.width(), m.pattern.finalWidth - 2);
  ASSERT_EQ(cropped.height(), m.pattern.finalHeight - 3);
  // Offset (1, 1): the cropped image's pixel (x, y) is the whole one's (x + 1, y + 1).
  for (int y = 0; y < cropped.height(); y += 17) {
    const auto* a = reinterpret_cast<const std::uint16_t*>(cropped.data() + static_cast<std::size_t>(y) * cropped.rowBytes());
    // One row down and one pixel, 4 samples, to the right. The cropped row is 2 pixels narrower,
    // so the comparison ends inside the whole image's row.
    const auto* b = reinterpret_cast<const std::uint16_t*>(whole.data() + static_cast<std::size_t>(y + 1) * whole.rowBytes()) + 4;
    ASSERT_TRUE(std::equal(a, a + 4 * cropped.width(), b)) << y;
  }
}

}  // namespace
}  // namespace pelora

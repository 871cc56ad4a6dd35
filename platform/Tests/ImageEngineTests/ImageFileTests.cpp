#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <QColorSpace>
#include <QImage>
#include <QImageWriter>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <future>
#include <variant>

#include "ImageEngine/ImageContext.h"
#include "ImageEngine/Half.h"
#include "ImageEngine/ImageFile.h"
#include "ImageEngine/ImageFileKind.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "Logging/Logger.h"
#include "TestSupport/FileModes.h"
#include "TestSupport/SpecialFiles.h"
#include "TestSupport/TestSupport.h"
#include "UserFiles/UserFiles.h"

namespace pelora {
namespace {

ImageContext::Options floats() {
  ImageContext::Options options;
  options.workingFormat = PixelFormat::rgbaf;
  return options;
}

TEST(ImageFile, SixteenBitPNGWithStraightAlphaAndAProfile) {
  testing::TemporaryDirectory directory;
  const auto path = directory.path() / "p3.png";
  QImage image(1, 2, QImage::Format_RGBA64);
  image.setPixelColor(0, 0, QColor::fromRgba64(60000, 30000, 0, 32768));  // top row
  image.setPixelColor(0, 1, QColor::fromRgba64(0, 65535, 0, 65535));
  image.setColorSpace(QColorSpace::DisplayP3);
  ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));

  const ImagePtr read = readImageFile(path);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->extent(), (Rect{0, 0, 1, 2}));
  ASSERT_TRUE(read->colorSpace());
  EXPECT_EQ(read->colorSpace()->model(), ColorModel::rgb);
  ImageContext context(floats());
  // Back out in the file's own space: the stored values, premultiplied.
  const PixelF top = context.readPixel(read, {0, 1}, read->colorSpace());
  const float alpha = 32768.0f / 65535;
  EXPECT_NEAR(top.a, alpha, 1e-6);
  EXPECT_NEAR(top.r, 60000.0f / 65535 * alpha, 2e-3);
  EXPECT_NEAR(top.g, 30000.0f / 65535 * alpha, 2e-3);
  const PixelF bottom = context.readPixel(read, {0, 0}, read->colorSpace());
  EXPECT_NEAR(bottom.g, 1.0f, 2e-3);
  EXPECT_NEAR(bottom.r, 0.0f, 2e-3);
  // Display P3 green is outside sRGB: in the working space red goes negative.
  EXPECT_NEAR(context.readPixel(read, {0, 0}).r, -0.2247, 2e-3);
}

TEST(ImageFile, GreyJPEGIsGreyGamma) {
  testing::TemporaryDirectory directory;
  const auto path = directory.path() / "grey.jpg";
  QImage image(8, 8, QImage::Format_Grayscale8);
  image.fill(128);
  ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "JPEG", 100));
  const ImagePtr read = readImageFile(path);
  ASSERT_TRUE(read);
  ASSERT_TRUE(read->colorSpace());
  EXPECT_EQ(read->colorSpace()->model(), ColorModel::gray);
  ImageContext context(floats());
  const PixelF p = context.readPixel(read, {4, 4}, read->colorSpace());
  EXPECT_NEAR(p.r, 128.0 / 255, 2.0 / 255);
  EXPECT_EQ(p.r, p.b);
}

TEST(ImageFile, CameraJPEGsKeepTheirEmbeddedProfile) {
  testing::TemporaryDirectory directory;
  const struct {
    const char* name;
    std::vector<std::uint8_t> icc;
    NamedColorSpace equivalent;
  } cases[] = {{"sRGB IEC61966-2.1", testing::cameraSRGBProfile(), NamedColorSpace::sRGB},
               {"Display P3", testing::displayP3Profile(), NamedColorSpace::displayP3}};
  for (const auto& c : cases) {
    const auto path = directory.path() / "photo.jpg";
    testing::JPEGFixture f;
    f.width = 16;
    f.height = 16;
    f.quality = 100;
    f.icc = c.icc;
    f.scene = [](int, int, std::uint8_t rgb[3]) { rgb[0] = 40, rgb[1] = 200, rgb[2] = 90; };
    testing::writeJPEG(path, f);
    const ImagePtr read = readImageFile(path);
    ASSERT_TRUE(read && read->colorSpace()) << c.name;
    EXPECT_EQ(read->colorSpace()->name(), c.name);
    EXPECT_EQ(read->colorSpace()->iccData(), c.icc);
    // Its pixels convert as those of the named space the profile describes.
    ImageContext context(floats());
    const PixelF viaProfile = context.readPixel(read, {8, 8});
    const ImagePtr asNamed = Image::make(
        [&] {
          Bitmap bitmap(PixelFormat::rgba8, 1, 1);
          const PixelF stored = context.readPixel(read, {8, 8}, read->colorSpace());
          const float values[4] = {stored.r, stored.g, stored.b, 1};
          for (int k = 0; k < 4; ++k) {
            bitmap.mutableData()[k] = std::byte(static_cast<std::uint8_t>(std::lround(values[k] * 255)));
          }
          return bitmap;
        }(),
        ColorProfile::named(c.equivalent));
    const PixelF viaNamed = context.readPixel(asNamed, {0, 0});
    EXPECT_NEAR(viaProfile.r, viaNamed.r, 2e-3) << c.name;
    EXPECT_NEAR(viaProfile.g, viaNamed.g, 2e-3) << c.name;
    EXPECT_NEAR(viaProfile.b, viaNamed.b, 2e-3) << c.name;
  }
}

TEST(ImageFile, SixteenBitTIFF) {
  testing::TemporaryDirectory directory;
  const auto path = directory.path() / "rgb16.tif";
  {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_TRUE(tiff);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 2);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    std::uint16_t row[6] = {65535, 0, 0, 0, 32768, 65535};
    ASSERT_GE(TIFFWriteScanline(tiff, row, 0, 0), 0);
    TIFFClose(tiff);
  }
  const ImagePtr read = readImageFile(path);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->colorSpace(), ColorProfile::named(NamedColorSpace::sRGB));
  ImageContext context(floats());
  const PixelF right = context.readPixel(read, {1, 0}, ColorProfile::named(NamedColorSpace::sRGB));
  EXPECT_NEAR(right.g, 32768.0 / 65535, 1e-5);
  EXPECT_NEAR(right.b, 1, 1e-5);
}

TEST(ImageFile, TiledTIFF) {
  testing::TemporaryDirectory directory;
  const auto path = directory.path() / "tiled.tif";
  constexpr std::uint32_t kWidth = 20, kHeight = 18, kTile = 16;
  {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_TRUE(tiff);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, kTile);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, kTile);
    // Red rises along x, green along y (top row first), blue is a 16-bit fine step.
    std::vector<std::uint16_t> tile(kTile * kTile * 3);
    for (std::uint32_t y0 = 0; y0 < kHeight; y0 += kTile) {
      for (std::uint32_t x0 = 0; x0 < kWidth; x0 += kTile) {
        for (std::uint32_t r = 0; r < kTile; ++r) {
          for (std::uint32_t c = 0; c < kTile; ++c) {
            std::uint16_t* p = &tile[(r * kTile + c) * 3];
            p[0] = static_cast<std::uint16_t>((x0 + c) * 1000);
            p[1] = static_cast<std::uint16_t>((y0 + r) * 1000);
            p[2] = 1;
          }
        }
        ASSERT_GE(TIFFWriteTile(tiff, tile.data(), x0, y0, 0, 0), 0);
      }
    }
    TIFFClose(tiff);
  }
  const ImagePtr read = readImageFile(path);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->extent(), (Rect{0, 0, kWidth, kHeight}));
  ImageContext context(floats());
  const auto& srgb = ColorProfile::named(NamedColorSpace::sRGB);
  for (int x : {0, 15, 16, 19}) {
    for (int row : {0, 15, 16, 17}) {
      const PixelF p = context.readPixel(read, {static_cast<double>(x), kHeight - 1.0 - row}, srgb);
      EXPECT_NEAR(p.r, x * 1000 / 65535.0, 1e-5) << x << "," << row;
      EXPECT_NEAR(p.g, row * 1000 / 65535.0, 1e-5) << x << "," << row;
      EXPECT_NEAR(p.b, 1 / 65535.0, 1e-6) << x << "," << row;
    }
  }
}

// Grey files keep their grey space, with or without alpha: the pixel in the
// working space is the stored grey decoded by the file's profile (a pure
// power curve here), else by grey gamma 2.2.
TEST(ImageFile, GreyFilesKeepTheirGreySpaceWithAlpha) {
  using testing::PNGFixture;
  using testing::TIFFFixture;
  const std::vector<std::uint8_t> linear = testing::grayGammaProfile(1.0);
  const std::vector<std::uint8_t> gamma18 = testing::grayGammaProfile(1.8);
  struct Case {
    const char* name;
    std::variant<PNGFixture, TIFFFixture> file;
    double grey, alpha, gamma;  // the stored values and the profile's power
    bool greyAlpha;             // whether the grey has an alpha to read
  };
  auto png = [](int bits, bool alpha, std::vector<double> samples, std::vector<std::uint8_t> icc) {
    PNGFixture f;
    f.bitDepth = bits;
    f.alpha = alpha;
    f.width = static_cast<int>(samples.size()) / (alpha ? 2 : 1);
    f.samples = std::move(samples);
    f.icc = std::move(icc);
    return f;
  };
  auto tiff = [](int bits, std::vector<double> samples, std::vector<std::uint8_t> icc, bool planar) {
    TIFFFixture f;
    f.bitsPerSample = bits;
    f.photometric = TIFFFixture::Photometric::minIsBlack;
    f.extraSamples = 1;
    f.planar = planar;
    f.samples = std::move(samples);
    f.icc = std::move(icc);
    return f;
  };
  PNGFixture shaded = png(8, false, {0, 0.5019608}, {});
  shaded.transparentShade = 0;
  PNGFixture shadedLinear = png(16, false, {1.0, 0.5303}, linear);
  shadedLinear.transparentShade = 1.0;
  const Case cases[] = {
      {"16-bit PNG, grey and alpha, linear profile", png(16, true, {0.5303, 1}, linear), 0.5303, 1, 1, true},
      {"16-bit PNG, grey and alpha, no profile", png(16, true, {0.3476, 0.5}, {}), 0.3476, 0.5, 2.2, true},
      {"8-bit PNG, grey and alpha, gamma 1.8", png(8, true, {0.6, 0.2}, gamma18), 0.6, 0.2, 1.8, true},
      {"8-bit PNG, grey with a transparent shade", shaded, 0.5019608, 1, 2.2, true},
      {"16-bit PNG, grey with a transparent shade, linear", shadedLinear, 0.5303, 1, 1, true},
      {"16-bit PNG, grey without alpha, linear", png(16, false, {0.5303}, linear), 0.5303, 1, 1, false},
      {"16-bit TIFF, grey and alpha, no profile", tiff(16, {0.3476, 0.5}, {}, false), 0.3476, 0.5, 2.2, true},
      {"8-bit TIFF, grey and alpha, linear profile", tiff(8, {0.6, 0.4}, linear, false), 0.6, 0.4, 1, true},
      {"16-bit planar TIFF, grey and alpha, gamma 1.8", tiff(16, {0.25, 0.75}, gamma18, true), 0.25, 0.75, 1.8, true},
  };
  testing::TemporaryDirectory directory;
  ImageContext context(floats());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = directory.path() / (c.file.index() == 0 ? "grey.png" : "grey.tif");
    if (c.file.index() == 0) {
      testing::writePNG(path, std::get<PNGFixture>(c.file));
    } else {
      testing::writeTIFF(path, std::get<TIFFFixture>(c.file));
    }
    const ImagePtr read = readImageFile(path);
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->colorSpace());
    EXPECT_EQ(read->colorSpace()->model(), ColorModel::gray);
    // The last pixel holds the grey under test (the first may be the shade).
    const double x = read->extent().width - 1;
    const PixelF p = context.readPixel(read, {x, 0});
    const double expected = std::pow(c.grey, c.gamma) * c.alpha;
    EXPECT_NEAR(p.r, expected, 2e-4);
    EXPECT_NEAR(p.g, expected, 2e-4);
    EXPECT_NEAR(p.b, expected, 2e-4);
    EXPECT_NEAR(p.a, c.alpha, 2e-3);
    if (c.file.index() == 0 && std::get<PNGFixture>(c.file).transparentShade) {
      EXPECT_EQ(context.readPixel(read, {0, 0}).a, 0.0f);
    }
  }
}

// Every 16-bit layout keeps its low bits: 0.497490 would read 0.498039 at 8.
TEST(ImageFile, SixteenBitTIFFLayoutsKeepSixteenBits) {
  using testing::TIFFFixture;
  using P = TIFFFixture::Photometric;
  constexpr int kWidth = 3, kHeight = 5;
  // A distinct 16-bit value per sample and position, near 0.497490.
  auto stored = [](int x, int y, int sample) { return (32603 + 1000 * sample + 37 * x + 11 * y) / 65535.0; };
  struct Case {
    const char* name;
    TIFFFixture layout;  // samples, size and depth are set below
  };
  const Case cases[] = {
      {"RGB, planar strips", {.planar = true, .rowsPerStrip = 2}},
      {"RGB, planar tiles", {.planar = true, .tileSize = 16}},
      {"RGBA, planar, deflate, big-endian",
       {.extraSamples = 1, .planar = true, .rowsPerStrip = 3, .bigEndian = true, .compressed = true}},
      {"RGBA and an unspecified extra sample", {.extraSamples = 2, .associatedAlpha = true}},
      {"grey and alpha, contiguous", {.photometric = P::minIsBlack, .extraSamples = 1, .rowsPerStrip = 5}},
      {"grey and alpha, tiles, big-endian",
       {.photometric = P::minIsBlack, .extraSamples = 1, .associatedAlpha = true, .tileSize = 16, .bigEndian = true}},
      {"grey, white is zero", {.photometric = P::minIsWhite, .rowsPerStrip = 2, .compressed = true}},
      {"RGB, contiguous, deflate, big-endian", {.rowsPerStrip = 4, .bigEndian = true, .compressed = true}},
  };
  testing::TemporaryDirectory directory;
  ImageContext context(floats());
  for (const auto& [name, layout] : cases) {
    SCOPED_TRACE(name);
    const int colorChannels = layout.photometric == P::rgb ? 3 : 1;
    const int samples = colorChannels + layout.extraSamples;
    TIFFFixture fixture = layout;
    fixture.width = kWidth;
    fixture.height = kHeight;
    fixture.bitsPerSample = 16;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        for (int s = 0; s < samples; ++s) fixture.samples.push_back(stored(x, y, s));
    const auto path = directory.path() / "layout.tif";
    testing::writeTIFF(path, fixture);
    const ImagePtr read = readImageFile(path);
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->colorSpace());
    for (int y : {0, kHeight - 1}) {
      for (int x : {0, kWidth - 1}) {
        // Back out in the file's own space: the stored values, premultiplied.
        const PixelF p = context.readPixel(read, {double(x), kHeight - 1.0 - y}, read->colorSpace());
        const double alpha = layout.extraSamples > 0 ? stored(x, y, colorChannels) : 1;
        const double premultiply = layout.associatedAlpha ? 1 : alpha;
        auto colour = [&](int channel) {
          if (layout.photometric == P::minIsWhite) return 1 - stored(x, y, 0);
          return stored(x, y, colorChannels == 1 ? 0 : channel) * premultiply;
        };
        EXPECT_NEAR(p.r, colour(0), 1e-5) << x << "," << y;
        EXPECT_NEAR(p.g, colour(1), 1e-5) << x << "," << y;
        EXPECT_NEAR(p.b, colour(2), 1e-5) << x << "," << y;
        EXPECT_NEAR(p.a, alpha, 1e-6) << x << "," << y;
      }
    }
  }
}

// Floating-point samples are linear light with their range kept: they reach
// the working space (extended linear sRGB) unchanged.
TEST(ImageFile, FloatingPointTIFFs) {
  using testing::TIFFFixture;
  using P = TIFFFixture::Photometric;
  using K = TIFFFixture::Kind;
  struct Case {
    const char* name;
    TIFFFixture layout;         // samples and size are set below
    std::vector<double> pixel;  // grey or RGB, then alpha
  };
  const Case cases[] = {
      {"32-bit RGB", {.bitsPerSample = 32, .kind = K::floatingPoint}, {-0.25, 0.5, 3.0}},
      {"32-bit RGB, planar tiles, predictor",
       {.bitsPerSample = 32, .kind = K::floatingPoint, .planar = true, .tileSize = 16, .compressed = true},
       {0.1, 7.5, -0.001}},
      {"half RGB, big-endian", {.bitsPerSample = 16, .kind = K::floatingPoint, .bigEndian = true}, {-0.25, 0.5, 3.0}},
      {"half RGBA, associated alpha",
       {.bitsPerSample = 16, .kind = K::floatingPoint, .extraSamples = 1, .associatedAlpha = true},
       {0.25, 1.5, 0.125, 0.5}},
      {"32-bit grey", {.bitsPerSample = 32, .kind = K::floatingPoint, .photometric = P::minIsBlack}, {2.5}},
      {"half grey and alpha, planar, predictor",
       {.bitsPerSample = 16, .kind = K::floatingPoint, .photometric = P::minIsBlack, .extraSamples = 1,
        .planar = true, .compressed = true},
       {2.5, 0.5}},
  };
  testing::TemporaryDirectory directory;
  ImageContext context(floats());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TIFFFixture fixture = c.layout;
    fixture.width = 2;
    fixture.height = 2;
    for (int i = 0; i < 4; ++i) fixture.samples.insert(fixture.samples.end(), c.pixel.begin(), c.pixel.end());
    const auto path = directory.path() / "float.tif";
    testing::writeTIFF(path, fixture);
    const ImagePtr read = readImageFile(path);
    ASSERT_TRUE(read);
    const bool gray = c.layout.photometric != P::rgb;
    EXPECT_EQ(read->colorSpace(), ColorProfile::named(gray ? NamedColorSpace::extendedLinearGray
                                                            : NamedColorSpace::extendedLinearSRGB));
    const PixelF p = context.readPixel(read, {1, 1});
    const double alpha = c.layout.extraSamples > 0 ? c.pixel.back() : 1;
    const double premultiply = c.layout.associatedAlpha ? 1 : alpha;
    auto colour = [&](int channel) {
      const float stored = static_cast<float>(c.pixel[gray ? 0 : channel]);
      return (c.layout.bitsPerSample == 16 ? toFloat(toHalf(stored)) : stored) * premultiply;
    };
    EXPECT_NEAR(p.r, colour(0), 1e-6);
    EXPECT_NEAR(p.g, colour(1), 1e-6);
    EXPECT_NEAR(p.b, colour(2), 1e-6);
    EXPECT_NEAR(p.a, alpha, 1e-6);
  }
}

// The sRGB colour (0...255, not rounded) a colour shows in a named space.
std::array<double, 3> shownIn(NamedColorSpace space, const std::array<double, 3>& rgb) {
  Bitmap bitmap(PixelFormat::rgbf, 1, 1);
  for (int c = 0; c < 3; ++c) {
    const auto value = static_cast<float>(rgb[static_cast<std::size_t>(c)]);
    std::memcpy(bitmap.mutableData() + 4 * c, &value, 4);
  }
  ImageContext context(floats());
  const PixelF p = context.readPixel(Image::make(bitmap, ColorProfile::named(space)), {0, 0},
                                     ColorProfile::named(NamedColorSpace::sRGB));
  return {p.r * 255.0, p.g * 255.0, p.b * 255.0};
}

// sRGB (0...255) of a grey sample read as grey gamma 2.2, or decoded by a
// pure power `gamma` from each stored value.
double greyShown(double stored, double gamma = 2.2) {
  return encodeTransfer(TransferFunction::sRGB, 1, std::pow(stored, gamma)) * 255;
}
std::array<double, 3> shownWithGamma(const std::array<double, 3>& rgb, double gamma) {
  return {greyShown(rgb[0], gamma), greyShown(rgb[1], gamma), greyShown(rgb[2], gamma)};
}
std::vector<std::array<double, 3>> greysShown(const std::vector<double>& levels, double gamma = 2.2) {
  std::vector<std::array<double, 3>> shown;
  for (double v : levels) shown.push_back({greyShown(v, gamma), greyShown(v, gamma), greyShown(v, gamma)});
  return shown;
}

// Each kind of image a camera, scanner or editor writes, read in the
// colours it holds: CIELab in every encoding through the D50 white of ICC
// (white stays white, greys neutral), CMYK of either depth as its inks'
// light or through its profile, CMYK JPEGs (stored inverted, as YCCK), grey
// and RGB of 12 and 32 bits scaled, low-depth grey read as grey gamma 2.2 in
// every format, and a PNG's gAMA, cHRM, sRGB and iCCP by libpng's precedence.
TEST(ImageFile, ImageKindsReadInTheirColours) {
  using testing::PNGFixture;
  using testing::TIFFFixture;
  using P = TIFFFixture::Photometric;
  using Colour = std::array<double, 3>;
  struct Case {
    std::string name;
    std::variant<TIFFFixture, PNGFixture, testing::JPEGFixture> file;
    std::vector<Colour> shown;  // sRGB 0...255 of each pixel of the top row
    double tolerance = 1;
  };
  // L*a*b* each 8-bit encoding holds exactly: white, two neutral greys,
  // a green and a blue.
  const std::vector<Colour> lab = {
      {100, 0, 0}, {128 * 100.0 / 255, 0, 0}, {64 * 100.0 / 255, 0, 0}, {128 * 100.0 / 255, -40, 30}, {60, 20, -50}};
  std::vector<Colour> labShown, labD65Shown;
  const std::array<double, 2> d65 = {0.3127, 0.3290};
  for (const Colour& c : lab) labShown.push_back(testing::labToSRGB(c));
  for (const Colour& c : lab) labD65Shown.push_back(testing::labToSRGB(c, d65));
  const auto labTIFF = [&](P photometric, int bits, bool planar) {
    TIFFFixture f{.width = static_cast<int>(lab.size()), .bitsPerSample = bits, .photometric = photometric,
                  .planar = planar};
    for (const Colour& c : lab) f.samples.insert(f.samples.end(), c.begin(), c.end());
    return f;
  };
  // Inks every depth holds exactly (multiples of 0.2): none, black alone,
  // cyan alone, and all four.
  const std::vector<std::array<double, 4>> inks = {{0, 0, 0, 0}, {0, 0, 0, 0.4}, {1, 0, 0, 0}, {0.2, 0.6, 0, 0.2}};
  const auto inkShown = [&](double blackShare) {
    std::vector<Colour> shown;
    for (const auto& i : inks)
      shown.push_back({255 * (1 - i[0]) * (1 - blackShare * i[3]), 255 * (1 - i[1]) * (1 - blackShare * i[3]),
                       255 * (1 - i[2]) * (1 - blackShare * i[3])});
    return shown;
  };
  const auto inkTIFF = [&](int bits, TIFFFixture layout, bool alpha = false) {
    layout.width = static_cast<int>(inks.size());
    layout.bitsPerSample = bits;
    layout.photometric = P::inks;
    layout.extraSamples = alpha ? 1 : 0;
    for (const auto& i : inks) {
      layout.samples.insert(layout.samples.end(), i.begin(), i.end());
      if (alpha) layout.samples.push_back(1);
    }
    return layout;
  };
  TIFFFixture profiled = inkTIFF(8, {});
  profiled.icc = testing::halfBlackInkProfile();
  // Grey of every depth: levels that 1, 2 and 4 bits hold.
  const std::vector<double> levels = {0, 1.0 / 3, 2.0 / 3, 1};
  const std::vector<Colour> levelsShown = greysShown(levels);
  const auto greyTIFF = [&](int bits, std::vector<double> samples) {
    return TIFFFixture{.width = static_cast<int>(samples.size()), .bitsPerSample = bits,
                       .photometric = P::minIsBlack, .samples = std::move(samples)};
  };
  const auto greyPNG = [&](int bits) {
    return PNGFixture{.width = static_cast<int>(levels.size()), .bitDepth = bits, .samples = levels};
  };
  const auto rgbPNG = [](PNGFixture f) {
    f.gray = false;
    f.width = 2;
    f.samples = {0.5, 0.25, 1, 0.8, 0.1, 0};
    return f;
  };
  const std::array<double, 8> srgbChromaticities = {0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06};
  const std::array<double, 8> adobeChromaticities = {0.3127, 0.3290, 0.64, 0.33, 0.21, 0.71, 0.15, 0.06};
  const double adobeGamma = 563.0 / 256;
  const std::vector<double> twelveBits = {1, 2048 / 4095.0, 1000 / 4095.0, 0};
  const std::vector<Colour> twelveBitShown = greysShown(twelveBits);
  // RGB as stored, sRGB.
  const Colour first = {0.5, 0.25, 1}, second = {0.8, 0.1, 0};
  const std::vector<Colour> asStored = {{127.5, 63.75, 255}, {204, 25.5, 0}};
  const testing::JPEGFixture inkJPEG{.width = 16, .height = 16, .red = 200, .green = 100, .blue = 50, .cmyk = true};
  testing::JPEGFixture profiledJPEG = inkJPEG;
  profiledJPEG.icc = testing::halfBlackInkProfile();
  // The profile's colours of the inks the JPEG stores.
  const auto jpegInks = testing::cmykInks({200 / 255.0, 100 / 255.0, 50 / 255.0});
  Colour halfBlack;
  for (std::size_t c = 0; c < 3; ++c)
    halfBlack[c] = 255 * (1 - std::lround(jpegInks[c] * 255) / 255.0) * (1 - std::lround(jpegInks[3] * 255) / 510.0);

  const std::vector<Case> cases = {
      {"CIELab, 8 bits", labTIFF(P::cieLab, 8, false), labShown},
      {"CIELab, 16 bits, planar", labTIFF(P::cieLab, 16, true), labShown},
      {"CIELab, 8 bits, relative to D65",
       [&] {
         TIFFFixture f = labTIFF(P::cieLab, 8, false);
         f.whitePoint = d65;
         return f;
       }(),
       labD65Shown},
      {"ICCLab, 8 bits", labTIFF(P::iccLab, 8, false), labShown},
      {"ICCLab, 16 bits", labTIFF(P::iccLab, 16, false), labShown},
      {"CMYK, 8 bits", inkTIFF(8, {}), inkShown(1)},
      {"CMYK, 16 bits, planar, deflate", inkTIFF(16, {.planar = true, .compressed = true}), inkShown(1)},
      {"CMYK and alpha, 16 bits, tiles", inkTIFF(16, {.tileSize = 16}, true), inkShown(1)},
      {"CMYK, 8 bits, with its profile", profiled, inkShown(0.5)},
      {"CMYK JPEG", inkJPEG, {{200, 100, 50}}, 2},
      {"CMYK JPEG, with its profile", profiledJPEG, {halfBlack}, 2},
      {"grey, 12 bits", greyTIFF(12, twelveBits), twelveBitShown},
      {"grey, 12 bits, tiles",
       [&] {
         TIFFFixture f = greyTIFF(12, twelveBits);
         f.tileSize = 16;
         return f;
       }(),
       twelveBitShown},
      {"grey, 32-bit integers", greyTIFF(32, levels), levelsShown},
      {"RGB, 32-bit integers, big-endian",
       TIFFFixture{.width = 2, .bitsPerSample = 32, .bigEndian = true, .samples = {0.5, 0.25, 1, 0.8, 0.1, 0}},
       asStored},
      {"grey, 4 bits", greyTIFF(4, levels), levelsShown},
      {"grey, 2 bits", greyTIFF(2, levels), levelsShown},
      {"grey, 8 bits", greyTIFF(8, levels), levelsShown},
      {"grey PNG, 2 bits", greyPNG(2), levelsShown},
      {"grey PNG, 4 bits", greyPNG(4), levelsShown},
      {"grey PNG, 16 bits", greyPNG(16), levelsShown},
      {"PNG, gAMA 1, interlaced", rgbPNG({.height = 9, .gamma = 1.0, .interlaced = true}),
       {shownWithGamma(first, 1), shownWithGamma(second, 1)}},
      {"grey PNG, 16 bits, gAMA 1, interlaced",
       PNGFixture{.width = 4, .height = 9, .bitDepth = 16, .samples = levels, .gamma = 1.0, .interlaced = true},
       greysShown(levels, 1)},
      {"PNG, gAMA 1/1.8, sRGB's cHRM", rgbPNG({.gamma = 1 / 1.8, .chromaticities = srgbChromaticities}),
       {shownWithGamma(first, 1.8), shownWithGamma(second, 1.8)}},
      {"PNG, gAMA and cHRM of Adobe RGB", rgbPNG({.gamma = 1 / adobeGamma, .chromaticities = adobeChromaticities}),
       {shownIn(NamedColorSpace::adobeRGB1998, first), shownIn(NamedColorSpace::adobeRGB1998, second)}},
      {"PNG, gAMA 1/2.2", rgbPNG({.gamma = 1 / 2.2}), asStored},
      {"PNG, sRGB", rgbPNG({.srgb = true}), asStored},
      // Darks show grey gamma 2.2 and sRGB apart by levels.
      {"grey PNG, 16 bits, sRGB",
       PNGFixture{.width = 4, .bitDepth = 16, .samples = {0.02, 0.1, 0.5, 1}, .srgb = true},
       {{5.1, 5.1, 5.1}, {25.5, 25.5, 25.5}, {127.5, 127.5, 127.5}, {255, 255, 255}}},
      {"grey PNG, iCCP over gAMA 1/2.2",
       PNGFixture{.width = 4, .samples = levels, .icc = testing::grayGammaProfile(1.0), .gamma = 1 / 2.2},
       greysShown(levels, 1)},
  };
  testing::TemporaryDirectory directory;
  ImageContext context(floats());
  const auto& srgb = ColorProfile::named(NamedColorSpace::sRGB);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::path path;
    int width = 0, height = 0;
    if (const auto* tiff = std::get_if<TIFFFixture>(&c.file)) {
      path = directory.path() / "kind.tif";
      testing::writeTIFF(path, *tiff);
      width = tiff->width, height = tiff->height;
    } else if (const auto* png = std::get_if<PNGFixture>(&c.file)) {
      path = directory.path() / "kind.png";
      PNGFixture fixture = *png;
      // Every row as the first.
      const std::size_t rowSamples = static_cast<std::size_t>(fixture.width) * (fixture.gray ? 1 : 3);
      const std::vector<double> row = fixture.samples;
      for (int y = 1; y < fixture.height && row.size() == rowSamples; ++y)
        fixture.samples.insert(fixture.samples.end(), row.begin(), row.end());
      testing::writePNG(path, fixture);
      width = fixture.width, height = fixture.height;
    } else {
      const auto& jpeg = std::get<testing::JPEGFixture>(c.file);
      path = directory.path() / "kind.jpg";
      testing::writeJPEG(path, jpeg);
      width = jpeg.width, height = jpeg.height;
    }
    ImagePtr read;
    try {
      read = readImageFileOrThrow(path);
    } catch (const std::exception& error) {
      ADD_FAILURE() << "not read: " << error.what();
      continue;
    }
    ASSERT_TRUE(read);
    EXPECT_EQ(read->extent(), (Rect{0, 0, double(width), double(height)}));
    for (std::size_t x = 0; x < c.shown.size(); ++x) {
      for (int y : {0, height - 1}) {
        const PixelF p = context.readPixel(read, {double(x), double(height - 1 - y)}, srgb);
        const Colour got = {p.r * 255.0, p.g * 255.0, p.b * 255.0};
        for (std::size_t k = 0; k < 3; ++k)
          EXPECT_NEAR(got[k], std::clamp(c.shown[x][k], 0.0, 255.0), c.tolerance)
              << "pixel " << x << ", row " << y << ", channel " << k;
        EXPECT_NEAR(p.a, 1, 1e-6);
      }
    }
  }
}

std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The CRC-32 of PNG chunks (ISO 3309), over a chunk's type and data.
std::uint32_t pngCRC(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= static_cast<std::uint8_t>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

// Files that are no image the readers decode give nothing, or, read to
// throw, the reason in our words, for every kind (libpng's, libjpeg's,
// libtiff's and libheif's only go to the log) and for what the file is
// instead of an image; never the file's path nor a library's names for its
// internals.
TEST(ImageFile, UnreadableFilesGiveNothingOrTheirReason) {
  testing::TemporaryDirectory directory;
  const auto at = [&](const char* name) { return directory.path() / name; };
  writeBytes(at("notes.png"), "not an image");
  writeBytes(at("empty.jpg"), "");
  QImage image(64, 64, QImage::Format_RGB32);
  image.fill(Qt::red);
  for (const char* format : {"PNG", "JPG"})
    ASSERT_TRUE(image.save(QString::fromStdString(at(format).string()), format));
  const std::string png = fileBytes(at("PNG"));
  const std::string jpeg = fileBytes(at("JPG"));
  writeBytes(at("cut.png"), png.substr(0, 60));
  const auto data = png.find("IDAT");
  ASSERT_NE(data, std::string::npos);
  writeBytes(at("cut-data.png"), png.substr(0, data + 20));
  const std::size_t length = (std::size_t{static_cast<std::uint8_t>(png[data - 4])} << 24) |
                             (std::size_t{static_cast<std::uint8_t>(png[data - 3])} << 16) |
                             (std::size_t{static_cast<std::uint8_t>(png[data - 2])} << 8) |
                             std::size_t{static_cast<std::uint8_t>(png[data - 1])};
  // The image data's checksum no longer matches.
  std::string damaged = png;
  damaged[data + 4 + length] = static_cast<char>(damaged[data + 4 + length] ^ 0x55);
  writeBytes(at("damaged.png"), damaged);
  // The image data damaged, its checksum made to match (zlib finds it), and
  // damaged inside its compressed blocks.
  {
    std::string deflated = png;
    deflated[data + 4] = '\x0F';  // zlib's header: no deflate stream
    const std::uint32_t crc = pngCRC(std::string_view(deflated).substr(data, 4 + length));
    for (int i = 0; i < 4; ++i) deflated[data + 4 + length + i] = static_cast<char>(crc >> (24 - 8 * i));
    writeBytes(at("deflate.png"), deflated);
    std::string blocks = png;
    blocks[data + 6] = static_cast<char>(blocks[data + 6] ^ 0x55);
    writeBytes(at("blocks.png"), blocks);
  }
  // The header's checksum no longer matches.
  std::string header = png;
  header[29] = static_cast<char>(header[29] ^ 0x55);
  writeBytes(at("header.png"), header);
  writeBytes(at("cut.jpg"), jpeg.substr(0, 100));
  // Well-known kinds no reader here decodes, by their signatures.
  writeBytes(at("a.jxl"), std::string("\xFF\x0A\xFA\x7F\x01\x90\x08\x06\x01\x00\x48\x01", 12));
  writeBytes(at("boxed.jxl"), std::string("\0\0\0\x0CJXL \r\n\x87\n\0\0\0\x14ftypjxl ", 24));
  writeBytes(at("a.webp"), std::string("RIFF\x24\0\0\0WEBPVP8 ", 16));
  writeBytes(at("a.gif"), "GIF89a\x01\0\x01\0");
  // A frame of 9-bit samples, which no baseline decoder takes.
  std::string precision = jpeg;
  const auto frame = precision.find("\xFF\xC0");
  ASSERT_NE(frame, std::string::npos);
  precision[frame + 4] = 9;
  writeBytes(at("precision.jpg"), precision);
  // The extended process with 12-bit samples, which this libjpeg does not
  // decode, and the lossless process, which it does not know.
  std::string twelve = jpeg;
  twelve[frame + 1] = '\xC1';
  twelve[frame + 4] = 12;
  writeBytes(at("twelve.jpg"), twelve);
  std::string lossless = jpeg;
  lossless[frame + 1] = '\xC3';
  writeBytes(at("lossless.jpg"), lossless);
  // Four inks, as prepress software writes them.
  testing::JPEGFixture inks;
  inks.width = inks.height = 16;
  inks.cmyk = true;
  testing::writeJPEG(at("inks.jpg"), inks);
  // A quantisation table numbered 5, of 4 tables at most.
  std::string table = jpeg;
  const auto quantisation = table.find("\xFF\xDB");
  ASSERT_NE(quantisation, std::string::npos);
  table[quantisation + 4] = 5;
  writeBytes(at("table.jpg"), table);
  // A progressive JPEG cut before its first scan, and one cut inside its
  // scans: neither is a picture of the photo (the scans missing would be
  // libjpeg's grey).
  {
    QImageWriter writer(QString::fromStdString(at("progressive.jpg").string()), "JPEG");
    writer.setProgressiveScanWrite(true);
    ASSERT_TRUE(writer.write(image));
  }
  const std::string progressive = fileBytes(at("progressive.jpg"));
  const auto scan = progressive.find("\xFF\xDA");
  ASSERT_NE(scan, std::string::npos);
  ASSERT_NE(progressive.find("\xFF\xC2"), std::string::npos);
  writeBytes(at("progressive-header.jpg"), progressive.substr(0, scan));
  writeBytes(at("progressive-scans.jpg"), progressive.substr(0, scan + (progressive.size() - scan) / 2));
  // Cut right before its last scan, every scan before it whole, and whole
  // but for its end marker: only the scans missing refuse it.
  writeBytes(at("progressive-between.jpg"), progressive.substr(0, progressive.rfind("\xFF\xDA")));
  writeBytes(at("progressive-no-end.jpg"), progressive.substr(0, progressive.size() - 2));
  // A baseline JPEG of noise cut inside its rows, as a copy that paused
  // leaves it, and the same file whole but for its end marker: only the
  // rows missing refuse it.
  {
    QImage noise(256, 256, QImage::Format_RGB32);
    std::uint32_t state = 7;
    for (int y = 0; y < noise.height(); ++y)
      for (int x = 0; x < noise.width(); ++x) {
        state = state * 1664525u + 1013904223u;
        noise.setPixel(x, y, state >> 8);
      }
    ASSERT_TRUE(noise.save(QString::fromStdString(at("rows.jpg").string()), "JPG"));
  }
  const std::string rows = fileBytes(at("rows.jpg"));
  ASSERT_GT(rows.size(), 20000u);
  writeBytes(at("rows-cut.jpg"), rows.substr(0, rows.size() * 3 / 5));
  writeBytes(at("rows-no-end.jpg"), rows.substr(0, rows.size() - 2));
  // A planar, compressed TIFF whose strips are garbage.
  testing::TIFFFixture fixture;
  fixture.width = fixture.height = 32;
  fixture.bitsPerSample = 16;
  fixture.planar = fixture.compressed = true;
  fixture.rowsPerStrip = 8;
  fixture.samples.assign(32 * 32 * 3, 0.5);
  testing::writeTIFF(at("garbled.tif"), fixture);
  {
    std::fstream file(at("garbled.tif"), std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(8);
    const std::string noise(64, '\xA5');
    file.write(noise.data(), static_cast<std::streamsize>(noise.size()));
  }

  // A TIFF whose directory (written after the pixels) the file no longer
  // holds, and a BigTIFF cut the same way.
  fixture.planar = fixture.compressed = false;
  fixture.bitsPerSample = 8;
  testing::writeTIFF(at("whole.tif"), fixture);
  writeBytes(at("cut.tif"), fileBytes(at("whole.tif")).substr(0, 2000));
  fixture.bigTIFF = true;
  testing::writeTIFF(at("whole-big.tif"), fixture);
  writeBytes(at("cut-big.tif"), fileBytes(at("whole-big.tif")).substr(0, 2000));
  // A whole TIFF whose strips are compressed with JPEG 2000 (34712), a
  // compression libtiff has no codec for: its Compression entry rewritten.
  {
    std::string bytes = fileBytes(at("whole.tif"));
    const auto number = [&](std::size_t at, int size) {
      std::uint32_t value = 0;
      for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
      return value;
    };
    const std::uint32_t directory = number(4, 4);
    bool rewritten = false;
    for (std::uint32_t entry = 0; entry < number(directory, 2); ++entry) {
      const std::size_t at = directory + 2 + 12 * entry;
      if (number(at, 2) != 259) continue;
      bytes[at + 8] = static_cast<char>(34712 & 0xFF);
      bytes[at + 9] = static_cast<char>(34712 >> 8);
      rewritten = true;
    }
    ASSERT_TRUE(rewritten);
    writeBytes(at("jpeg2000.tif"), bytes);
  }
  // A TIFF of 262 bytes whose header claims 4,000 × 4,000 pixels of 65,535
  // samples each in one strip: a damaged header, not a want of memory.
  {
    std::string bytes("II\x2A\0\x08\0\0\0", 8);
    const auto put = [&](std::uint64_t value, int size) {
      for (int i = 0; i < size; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
    };
    const std::uint16_t kShort = 3, kLong = 4;
    const std::vector<std::array<std::uint32_t, 3>> entries = {
        {256, kLong, 4000}, {257, kLong, 4000}, {258, kShort, 8},    {259, kShort, 1},     {262, kShort, 1},
        {273, kLong, 200},  {277, kShort, 65535}, {278, kLong, 4000}, {279, kLong, 62}};
    put(entries.size(), 2);
    for (const auto& [tag, type, value] : entries) {
      put(tag, 2);
      put(type, 2);
      put(1, 4);
      put(value, 4);
    }
    put(0, 4);
    bytes.resize(262, '\x55');
    writeBytes(at("samples.tif"), bytes);
  }
  // Sound TIFFs of kinds Pelora does not read, written with libtiff.
  const auto writeKind = [&](const char* name, std::uint16_t photometric, std::uint16_t bits, std::uint16_t format,
                             std::uint16_t samples) {
    TIFF* tiff = TIFFOpen(at(name).c_str(), "w");
    ASSERT_TRUE(tiff);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 2);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, format);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    if (photometric == PHOTOMETRIC_SEPARATED && samples != 4) TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_MULTIINK);
    if (photometric == PHOTOMETRIC_PALETTE) {
      std::vector<std::uint16_t> map(std::size_t{1} << bits, 0);
      TIFFSetField(tiff, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
    }
    std::vector<std::uint8_t> row(2 * samples * bits / 8, 0);
    ASSERT_GE(TIFFWriteScanline(tiff, row.data(), 0, 0), 0);
    TIFFClose(tiff);
  };
  writeKind("double.tif", PHOTOMETRIC_MINISBLACK, 64, SAMPLEFORMAT_IEEEFP, 1);
  writeKind("integer64.tif", PHOTOMETRIC_RGB, 64, SAMPLEFORMAT_UINT, 3);
  writeKind("signed.tif", PHOTOMETRIC_MINISBLACK, 16, SAMPLEFORMAT_INT, 1);
  writeKind("float-inks.tif", PHOTOMETRIC_SEPARATED, 32, SAMPLEFORMAT_IEEEFP, 4);
  writeKind("itulab.tif", PHOTOMETRIC_ITULAB, 8, SAMPLEFORMAT_UINT, 3);
  writeKind("multi-ink.tif", PHOTOMETRIC_SEPARATED, 8, SAMPLEFORMAT_UINT, 6);
  writeKind("palette16.tif", PHOTOMETRIC_PALETTE, 16, SAMPLEFORMAT_UINT, 1);
  // A YCbCr TIFF compressed as JPEG, its second strip overwritten with
  // zeros as a fuzzer leaves one: libtiff's RGBA reader would go on past the
  // strip it fails on and give a picture of flat green.
  {
    testing::TIFFFixture ycbcr = testing::rgbaReaderQuadrantTIFFs()[5].fixture;
    ASSERT_EQ(ycbcr.photometric, testing::TIFFFixture::Photometric::ycbcr);
    testing::writeTIFF(at("zeroed.tif"), ycbcr);
    TIFF* tiff = TIFFOpen(at("zeroed.tif").c_str(), "r");
    ASSERT_TRUE(tiff);
    const std::uint64_t offset = TIFFGetStrileOffset(tiff, 1), count = TIFFGetStrileByteCount(tiff, 1);
    TIFFClose(tiff);
    std::string bytes = fileBytes(at("zeroed.tif"));
    ASSERT_LE(offset + count, bytes.size());
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), count, '\0');
    writeBytes(at("zeroed.tif"), bytes);
  }
  // A tiled TIFF whose tiles are far wider and taller than the image:
  // refused before a buffer of a tile's claimed bytes is made.
  fixture.bigTIFF = false;
  fixture.tileSize = 16;
  testing::writeTIFF(at("tile.tif"), fixture);
  testing::rewriteTIFFTag(at("tile.tif"), 322, 16384);
  testing::rewriteTIFFTag(at("tile.tif"), 323, 16384);
  // HEIC files cut inside their image data and inside their header.
  testing::writeHEIC(at("whole.heic"), {.width = 256, .height = 192, .textured = true});
  const std::string heic = fileBytes(at("whole.heic"));
  writeBytes(at("cut.heic"), heic.substr(0, heic.size() / 2));
  writeBytes(at("header.heic"), heic.substr(0, 300));
  // Kinds Pelora does not read, and text.
  writeBytes(at("a.bmp"), std::string("BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x02\0\0\0\x02\0\0\0\x01\0\x18\0", 30) +
                              std::string(40, '\0'));
  writeBytes(at("a.svg"), "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"/>\n");
  writeBytes(at("b.svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>");
  writeBytes(at("clip.heic"), std::string("\0\0\0\x18" "ftypmp42\0\0\0\0mp42isom" "\0\0\0\x08" "free", 32));
  writeBytes(at("movie.heic"), std::string("\0\0\0\x14" "ftypqt  \0\0\0\0qt  " "\0\0\0\x08" "wide", 28));
  writeBytes(at("phone.heic"), std::string("\0\0\0\x14" "ftyp3gp4\0\0\0\0" "3gp4" "\0\0\0\x08" "free", 28));
  writeBytes(at("notes.heic"), "a line of text\nand another\n");

  struct Case {
    std::filesystem::path path;
    std::string reason;
  };
  const Case cases[] = {
      {at("missing.png"), "No such file or directory"},
      {at("empty.jpg"), "the file is empty"},
      {at("notes.png"), "the file holds text, not an image"},
      {at("notes.heic"), "the file holds text, not an image"},
      {at("cut.png"), "the PNG file ends before its image data does"},
      {at("cut-data.png"), "the PNG file ends before its image data does"},
      {at("damaged.png"), "the PNG image data is damaged"},
      {at("deflate.png"), "the PNG image data is damaged"},
      {at("blocks.png"), "the PNG image data is damaged"},
      {at("header.png"), "the PNG file is damaged"},
      {at("cut.jpg"), "the JPEG file ends before its image data does"},
      {at("progressive-header.jpg"), "the JPEG file ends before its image data does"},
      {at("progressive-scans.jpg"), "the JPEG file ends before its image data does"},
      {at("progressive-between.jpg"), "the JPEG file ends before its image data does"},
      {at("rows-cut.jpg"), "the JPEG file ends before its image data does"},
      {at("precision.jpg"), "the JPEG file is damaged"},
      {at("twelve.jpg"), "the JPEG image is of a kind Pelora does not read (12-bit)"},
      {at("lossless.jpg"), "the JPEG image is of a kind Pelora does not read (lossless)"},
      {at("table.jpg"), "the JPEG file is damaged"},
      {at("garbled.tif"), "the TIFF image data is damaged"},
      {at("cut.tif"), "the TIFF file ends before its image data does"},
      {at("cut-big.tif"), "the TIFF file ends before its image data does"},
      {at("jpeg2000.tif"), "the TIFF image is compressed in a way Pelora does not read"},
      {at("samples.tif"), "the TIFF file is damaged"},
      {at("zeroed.tif"), "the TIFF image data is damaged"},
      {at("double.tif"), "the TIFF image is of a kind Pelora does not read (64-bit floating-point samples)"},
      {at("integer64.tif"), "the TIFF image is of a kind Pelora does not read (64-bit integer samples)"},
      {at("signed.tif"), "the TIFF image is of a kind Pelora does not read (signed integer samples)"},
      {at("float-inks.tif"), "the TIFF image is of a kind Pelora does not read (floating-point CMYK samples)"},
      {at("itulab.tif"), "the TIFF image is of a kind Pelora does not read (ITU L*a*b* colours)"},
      {at("multi-ink.tif"), "the TIFF image is of a kind Pelora does not read (inks other than CMYK)"},
      {at("palette16.tif"), "the TIFF image is of a kind Pelora does not read (16-bit palette indices)"},
      {at("tile.tif"), "the TIFF image data is damaged"},
      {at("cut.heic"), "the HEIF file ends before its image data does"},
      {at("header.heic"), "the HEIF file ends before its image data does"},
      {at("a.jxl"), "the file is a JPEG XL image, a kind Pelora does not read"},
      {at("boxed.jxl"), "the file is a JPEG XL image, a kind Pelora does not read"},
      {at("a.webp"), "the file is a WebP image, a kind Pelora does not read"},
      {at("a.gif"), "the file is a GIF image, a kind Pelora does not read"},
      {at("a.bmp"), "the file is a BMP image, a kind Pelora does not read"},
      {at("a.svg"), "the file is an SVG image, a kind Pelora does not read"},
      {at("b.svg"), "the file is an SVG image, a kind Pelora does not read"},
      {at("clip.heic"), "the file is an MPEG-4 video, a kind Pelora does not read"},
      {at("movie.heic"), "the file is a QuickTime movie, a kind Pelora does not read"},
      {at("phone.heic"), "the file is a 3GPP video, a kind Pelora does not read"},
  };
  LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.filename().string());
    EXPECT_EQ(readImageFile(c.path), nullptr);
    try {
      readImageFileOrThrow(c.path);
      ADD_FAILURE() << "read";
    } catch (const ImageFileError& error) {
      EXPECT_EQ(error.what(), c.reason);
    } catch (const std::exception& error) {
      ADD_FAILURE() << "not a reason of the file's: " << error.what();
    }
  }
  // The libraries' own words go to the log, with the file's name only.
  const auto lines = log.messages("PhotoEditor", "ImageFile");
  for (const char* line : {"damaged.png: libpng: IDAT: CRC error", "twelve.jpg: libjpeg: Unsupported JPEG data precision 12"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  for (const auto& line : lines) EXPECT_EQ(line.find(directory.path().string()), std::string::npos) << line;
  // The whole files read, and the JPEGs that lack only their end marker.
  for (const char* name : {"whole.tif", "whole-big.tif", "whole.heic", "progressive.jpg", "progressive-no-end.jpg",
                           "rows.jpg", "rows-no-end.jpg", "inks.jpg"})
    EXPECT_TRUE(readImageFile(at(name))) << name;
}

// A 20 × 20 grey 16-bit TIFF in deflated tiles of 16 × 16 with horizontal
// differencing, as libtiff's own test suite holds one: tiles 2 and 3, the
// last row, reach 12 rows past the picture.
void writeDeflatedTiles(const std::filesystem::path& path) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  ASSERT_TRUE(tiff);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 20);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 20);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
  TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
  std::vector<std::uint16_t> tile(16 * 16);
  for (std::uint32_t y0 = 0; y0 < 20; y0 += 16)
    for (std::uint32_t x0 = 0; x0 < 20; x0 += 16) {
      for (std::uint32_t i = 0; i < tile.size(); ++i)
        tile[i] = static_cast<std::uint16_t>(((x0 + i % 16) * 977 + (y0 + i / 16) * 3119) & 0xFFFF);
      ASSERT_GE(TIFFWriteTile(tiff, tile.data(), x0, y0, 0, 0), 0);
    }
  TIFFClose(tiff);
}

// Whether libtiff decodes every tile of the file whole, as its own reading
// (tiffinfo -D) does: the judge of damage.
bool libtiffDecodesEveryTile(const std::filesystem::path& path) {
  TIFFErrorHandler errors = TIFFSetErrorHandler(nullptr);
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  bool decoded = tiff != nullptr;
  if (tiff) {
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(TIFFTileSize(tiff)));
    for (ttile_t tile = 0; tile < TIFFNumberOfTiles(tiff); ++tile)
      decoded = decoded && TIFFReadEncodedTile(tiff, tile, buffer.data(), static_cast<tmsize_t>(buffer.size())) >= 0;
    TIFFClose(tiff);
  }
  TIFFSetErrorHandler(errors);
  return decoded;
}

// A tile that libtiff cannot decode refuses the file, though the picture
// covers only its leading rows, which a deflate stream gives before it
// fails: a tile of the picture's last row or its corner whose stream is
// damaged past those rows (its checksum, its last bytes) is damage, as
// libtiff's own reading finds it; the sound file reads.
TEST(ImageFile, ATileDamagedPastThePicturesEdgeRefusesTheFile) {
  testing::TemporaryDirectory directory;
  const auto sound = directory.path() / "sound.tif";
  writeDeflatedTiles(sound);
  ASSERT_TRUE(libtiffDecodesEveryTile(sound));
  const ImagePtr read = readImageFile(sound);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->extent(), (Rect{0, 0, 20, 20}));
  const std::string bytes = fileBytes(sound);
  struct Case {
    const char* name;
    ttile_t tile;
    std::uint64_t fromEnd;  // bytes before the end of the tile's data; 0: its middle
  };
  const Case cases[] = {
      {"bottom-checksum.tif", 2, 1}, {"corner-checksum.tif", 3, 1}, {"bottom-checksum-start.tif", 2, 4},
      {"corner-checksum-start.tif", 3, 4}, {"bottom-middle.tif", 2, 0}, {"corner-middle.tif", 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TIFF* tiff = TIFFOpen(sound.c_str(), "r");
    ASSERT_TRUE(tiff);
    const std::uint64_t offset = TIFFGetStrileOffset(tiff, c.tile), count = TIFFGetStrileByteCount(tiff, c.tile);
    TIFFClose(tiff);
    ASSERT_GT(count, c.fromEnd);
    const std::uint64_t at = offset + (c.fromEnd == 0 ? count / 2 : count - c.fromEnd);
    std::string damaged = bytes;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
    const auto path = directory.path() / c.name;
    writeBytes(path, damaged);
    ASSERT_FALSE(libtiffDecodesEveryTile(path));
    LogCapture log;
    try {
      readImageFileOrThrow(path);
      ADD_FAILURE() << "read as a picture";
    } catch (const ImageFileError& error) {
      EXPECT_STREQ(error.what(), "the TIFF image data is damaged");
    }
    // libtiff's words go to the log.
    bool logged = false;
    for (const auto& line : log.messages("PhotoEditor", "ImageFile"))
      logged = logged || line.starts_with(std::string(c.name) + ": libtiff: ZIPDecode: Decoding error");
    EXPECT_TRUE(logged);
  }
}

// An RGB TIFF of four samples that declares no ExtraSamples, as netpbm
// writes RGBA, has its fourth sample as (straight) alpha; a tiled or striped
// TIFF of GDAL's sparse layout, whose empty tiles or strips are left out
// (offset and byte count 0), is named as a layout Pelora does not read,
// not called damaged.
TEST(ImageFile, UndeclaredAlphaIsReadAndSparseLayoutsAreNamed) {
  testing::TemporaryDirectory directory;
  const auto rgba = directory.path() / "rgba.tif";
  {
    TIFF* tiff = TIFFOpen(rgba.c_str(), "w");
    ASSERT_TRUE(tiff);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 2);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    std::uint8_t row[8] = {255, 0, 0, 255, 0, 0, 255, 64};
    ASSERT_GE(TIFFWriteScanline(tiff, row, 0, 0), 0);
    TIFFClose(tiff);
  }
  const ImagePtr read = readImageFile(rgba);
  ASSERT_TRUE(read);
  ImageContext context(floats());
  const auto& srgb = ColorProfile::named(NamedColorSpace::sRGB);
  const PixelF opaque = context.readPixel(read, {0, 0}, srgb), faint = context.readPixel(read, {1, 0}, srgb);
  EXPECT_NEAR(opaque.a, 1, 1e-4);
  EXPECT_NEAR(opaque.r, 1, 1e-4);
  EXPECT_NEAR(faint.a, 64 / 255.0, 1e-4);
  // Straight alpha: the colour is the stored one, premultiplied by its alpha.
  EXPECT_NEAR(faint.b, 64 / 255.0, 2e-3);

  const auto sparse = [&](const char* name, bool tiled) {
    const auto path = directory.path() / name;
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    EXPECT_TRUE(tiff);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 32);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 32);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    std::vector<std::uint8_t> block(16 * 16, 200);
    if (tiled) {
      TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
      TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
      EXPECT_GE(TIFFWriteEncodedTile(tiff, 0, block.data(), static_cast<tmsize_t>(block.size())), 0);
    } else {
      TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 8);
      EXPECT_GE(TIFFWriteEncodedStrip(tiff, 0, block.data(), 8 * 32), 0);
    }
    TIFFClose(tiff);  // the other tiles or strips left out
    return path;
  };
  const struct {
    std::filesystem::path path;
    const char* reason;
  } cases[] = {
      {sparse("sparse-tiles.tif", true), "the TIFF image is of a kind Pelora does not read (sparse tiles)"},
      {sparse("sparse-strips.tif", false), "the TIFF image is of a kind Pelora does not read (sparse strips)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.filename().string());
    try {
      readImageFileOrThrow(c.path);
      ADD_FAILURE() << "read";
    } catch (const ImageFileError& error) {
      EXPECT_STREQ(error.what(), c.reason);
    }
  }
}

// A file handed by its bare name, whose name is then its path, is read to
// its end though libtiff names it in a message (a tile width that is no
// multiple of 16 is warned of under the file's name): a read that never
// ends aborts the test rather than hanging it.
TEST(ImageFile, ATIFFHandedByItsBareNameIsReadToItsEnd) {
  testing::TemporaryDirectory directory;
  testing::TIFFFixture fixture;
  fixture.width = 24;
  fixture.height = 20;
  fixture.tileSize = 16;
  fixture.samples.assign(24 * 20 * 3, 0.5);
  testing::writeTIFF(directory.path() / "d0.tif", fixture);
  testing::rewriteTIFFTag(directory.path() / "d0.tif", 322, 24);
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(directory.path());
  LogCapture log;
  auto ended = std::async(std::launch::async, [] {
    try {
      return readImageFileOrThrow("d0.tif") ? std::string("read") : std::string("nothing");
    } catch (const std::exception& error) {
      return std::string(error.what());
    }
  });
  if (ended.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    std::fprintf(stderr, "The read of a TIFF handed by its bare name never ended.\n");
    std::abort();
  }
  std::filesystem::current_path(before);
  EXPECT_FALSE(ended.get().empty());
  const auto lines = log.messages("PhotoEditor", "ImageFile");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "d0.tif: libtiff: d0.tif: Nonstandard tile width 24, convert file"),
            lines.end());
}

// What stands in an image file's place and is no file (a FIFO, a folder, a
// loop of links), or a file that may not be read, is said at once in a
// sentence of its own, by every reader and by the judges of what a file
// is; nothing waits on a FIFO.
TEST(ImageFile, WhatStandsInAnImagesPlaceIsSaidAtOnce) {
  PELORA_RUN_WHERE_FILE_MODES_BIND();
  testing::TemporaryDirectory directory;
  for (const char* name : {"a.jpg", "a.png", "a.tif", "a.heic"}) {
    const std::filesystem::path path = directory.path() / name;
    testing::forEachPhotoStandIn(path, [&](testing::SpecialFile kind) {
      // The reasons of the judges stay the ones they gave before.
      const char* reason = kind == testing::SpecialFile::symlinkLoop  ? "Too many levels of symbolic links"
                           : kind == testing::SpecialFile::unreadable ? "Permission denied"
                                                                      : "it is not a file";
      const auto error = testing::readWithoutWaiting(path, [&] { readImageFileOrThrow(path); });
      EXPECT_EQ(testing::whatOf(error), testing::standInSentence(name, kind));
      try {
        if (error) std::rethrow_exception(error);
      } catch (const PhotoFileError& failure) {
        EXPECT_EQ(failure.cause.path, path.string());
      } catch (...) {
        ADD_FAILURE() << "not a PhotoFileError";
      }
      testing::readWithoutWaiting(path, [&] { EXPECT_EQ(readImageFile(path), nullptr); });
      testing::readWithoutWaiting(path, [&] { EXPECT_EQ(unreadableFileReason(path), reason); });
      testing::readWithoutWaiting(path, [&] { EXPECT_EQ(readableImageKind(path), std::nullopt); });
      testing::readWithoutWaiting(path, [&] { EXPECT_FALSE(tiffEndsBeforeItsData(path)); });
    });
  }
}

// BigTIFF files (64-bit offsets) read as classic ones do, in either byte
// order, their samples as they stand.
TEST(ImageFile, BigTIFFsRead) {
  testing::TemporaryDirectory directory;
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
    testing::TIFFFixture fixture;
    fixture.width = 3;
    fixture.height = 2;
    fixture.bitsPerSample = 16;
    fixture.photometric = testing::TIFFFixture::Photometric::minIsBlack;
    fixture.bigTIFF = true;
    fixture.bigEndian = bigEndian;
    fixture.samples = {0, 0.25, 0.5, 0.75, 1, 0.125};
    const auto path = directory.path() / (bigEndian ? "mm.tif" : "ii.tif");
    testing::writeTIFF(path, fixture);
    ASSERT_EQ(fileBytes(path).substr(2, 2), bigEndian ? std::string("\0\x2B", 2) : std::string("\x2B\0", 2));
    const ImagePtr read = readImageFileOrThrow(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->extent(), (Rect{0, 0, 3, 2}));
    ImageContext context(floats());
    const auto& grey = ColorProfile::named(NamedColorSpace::genericGrayGamma2_2);
    // The top row first: (1, 1) in the engine's coordinates is the file's
    // second pixel of its first row.
    EXPECT_NEAR(context.readPixel(read, {1, 1}, grey).r, 0.25, 1e-4);
    EXPECT_NEAR(context.readPixel(read, {2, 0}, grey).r, 0.125, 1e-4);
  }
}

// The layouts libtiff's RGBA reader serves come as their pixels are stored,
// whatever the file's Orientation says: turning the picture is left to the
// one place that applies the orientation.
TEST(ImageFile, TIFFsOfTheRGBAReaderComeAsStoredWhateverTheirOrientation) {
  testing::TemporaryDirectory directory;
  for (auto& tiff : testing::rgbaReaderQuadrantTIFFs()) {
    for (const int orientation : {0, 1, 2, 3, 4, 5, 6, 7, 8}) {
      SCOPED_TRACE(::testing::Message() << tiff.layout << ", orientation " << orientation);
      tiff.fixture.orientation = orientation;
      const auto path = directory.path() / "stored.tif";
      testing::writeTIFF(path, tiff.fixture);
      const ImagePtr read = readImageFileOrThrow(path);
      ASSERT_TRUE(read);
      EXPECT_EQ(read->extent(), (Rect{0, 0, 64, 48}));
      const auto colours = testing::quadrantColours(read);
      EXPECT_LE(testing::largestDifference(colours, testing::shownQuadrants(tiff.quadrants, 1)), 12)
          << ::testing::PrintToString(colours);
    }
  }
}

}  // namespace
}  // namespace pelora

/*
 * Writes small PNG, JPEG and TIFF files into a temporary directory, reads them back through
 * readImageFile and compares single pixels with the stored samples. Qt writes the ordinary files,
 * while libtiff and libpng are called directly for tiles, 16-bit scanlines and a transparent
 * shade. Pixels are mostly read in the file's own colour space, so that the stored numbers come
 * back without a gamut change. Image coordinates start at the bottom row while the files store the
 * top row first, so the tests flip y.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <QColorSpace>
#include <QImage>
#include <fstream>

#include "ImageEngine/ImageContext.h"
#include "ImageEngine/ImageFile.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

// A half float has 11 significant bits, a step of about 5e-4 just below 1, which is too coarse for
// the 1e-5 tolerances used here.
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
  // The file holds straight alpha, so the expected colours are multiplied by it: red is 60000 /
  // 65535 × 0.5, about 0.458.
  const float alpha = 32768.0f / 65535;
  EXPECT_NEAR(top.a, alpha, 1e-6);
  EXPECT_NEAR(top.r, 60000.0f / 65535 * alpha, 2e-3);
  EXPECT_NEAR(top.g, 30000.0f / 65535 * alpha, 2e-3);
  // y = 0 is the second row of the file; its pure green, unlike the top pixel, shows up a vertical
  // flip.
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
  // A flat shade loses next to nothing in JPEG compression, so two levels of tolerance are enough.
  image.fill(128);
  ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "JPEG", 100));
  const ImagePtr read = readImageFile(path);
  ASSERT_TRUE(read);
  ASSERT_TRUE(read->colorSpace());
  EXPECT_EQ(read->colorSpace()->model(), ColorModel::gray);
  ImageContext context(floats());
  const PixelF p = context.readPixel(read, {4, 4}, read->colorSpace());
  EXPECT_NEAR(p.r, 128.0 / 255, 2.0 / 255);
  // Grey is spread to the colour channels unchanged, hence the exact comparison.
  EXPECT_EQ(p.r, p.b);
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
    // Closing writes the TIFF directory, so it has to come before the file is read.
    TIFFClose(tiff);
  }
  const ImagePtr read = readImageFile(path);
  ASSERT_TRUE(read);
  // No profile was written, and such an RGB file is taken as sRGB.
  EXPECT_EQ(read->colorSpace(), ColorProfile::named(NamedColorSpace::sRGB));
  ImageContext context(floats());
  const PixelF right = context.readPixel(read, {1, 0}, ColorProfile::named(NamedColorSpace::sRGB));
  // 32768 / 65535 is about 0.50001, whereas a reduction to 8 bits would give 128 / 255, about
  // 0.502, and fail.
  EXPECT_NEAR(right.g, 32768.0 / 65535, 1e-5);
  EXPECT_NEAR(right.b, 1, 1e-5);
}

TEST(ImageFile, TiledTIFF) {
  testing::TemporaryDirectory directory;
  const auto path = directory.path() / "tiled.tif";
  // Neither side is a multiple of the tile, so there are 2 × 2 tiles; the right ones hold 4
  // columns of the image and the lower ones 2 rows. TIFF requires tile sides to be multiples of
  // 16.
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
            // The padding outside the image is filled too; its largest sample, 31 × 1000, still
            // fits 16 bits.
            p[0] = static_cast<std::uint16_t>((x0 + c) * 1000);
            p[1] = static_cast<std::uint16_t>((y0 + r) * 1000);
            p[2] = 1;
          }
        }
        // libtiff takes the pixel position of the tile here, not its index.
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
  // Samples lie on both sides of the seam between 15 and 16 and at the outer edges, where a
  // misplaced tile or counted padding would show.
  for (int x : {0, 15, 16, 19}) {
    for (int row : {0, 15, 16, 17}) {
      // Row 0 is read at y = 17. Subtracting 1.0 moves the unsigned height to floating point
      // before the row is taken off.
      const PixelF p = context.readPixel(read, {static_cast<double>(x), kHeight - 1.0 - row}, srgb);
      EXPECT_NEAR(p.r, x * 1000 / 65535.0, 1e-5) << x << "," << row;
      EXPECT_NEAR(p.g, row * 1000 / 65535.0, 1e-5) << x << "," << row;
      // One 16-bit step is about 1.5e-5, so a loss of the low byte would exceed the tolerance.
      EXPECT_NEAR(p.b, 1 / 65535.0, 1e-6) << x << "," << row;
    }
  }
}

TEST(ImageFile, GreyPNGWithATransparentShade) {
  testing::TemporaryDirectory directory;
  const auto path = directory.path() / "grey-trns.png";
  {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(file);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, 3, 1, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color_16 transparent{};
    // For a grey PNG the tRNS chunk names one shade that is fully transparent, here black; the
    // other shades stay opaque.
    transparent.gray = 0;
    png_set_tRNS(png, info, nullptr, 0, &transparent);
    // Writes the chunks that precede the pixels, so the transparent shade must be set by now.
    png_write_info(png, info);
    png_byte row[3] = {0, 128, 255};
    png_write_row(png, row);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // libpng does not close a file handed to png_init_io.
    std::fclose(file);
  }
  const ImagePtr read = readImageFile(path);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->extent(), (Rect{0, 0, 3, 1}));
  ImageContext context(floats());
  const auto& srgb = ColorProfile::named(NamedColorSpace::sRGB);
  const PixelF clear = context.readPixel(read, {0, 0}, srgb);
  EXPECT_EQ(clear.a, 0.0f);
  const PixelF middle = context.readPixel(read, {1, 0}, srgb);
  EXPECT_NEAR(middle.a, 1.0f, 1e-6);
  EXPECT_NEAR(middle.r, 128.0 / 255, 1e-4);
  EXPECT_NEAR(middle.b, 128.0 / 255, 1e-4);
  const PixelF white = context.readPixel(read, {2, 0}, srgb);
  EXPECT_NEAR(white.g, 1.0f, 1e-4);
  EXPECT_NEAR(white.a, 1.0f, 1e-6);
}

TEST(ImageFile, UnreadableFilesGiveNothing) {
  testing::TemporaryDirectory directory;
  EXPECT_EQ(readImageFile(directory.path() / "missing.png"), nullptr);
  // A directory exists but cannot be decoded, and gives null like the missing file.
  EXPECT_EQ(readImageFile(directory.path()), nullptr);
  const auto text = directory.path() / "notes.png";
  std::ofstream(text) << "not an image";
  EXPECT_EQ(readImageFile(text), nullptr);
  // A PNG cut short after its header.
  const auto full = directory.path() / "full.png";
  QImage image(64, 64, QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(QString::fromStdString(full.string()), "PNG"));
  std::ifstream in(full, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  const auto cut = directory.path() / "cut.png";
  // The PNG signature and header chunk take 8 + 25 = 33 bytes, so 60 leave the dimensions readable
  // but not the picture. The result must be null, not a partly filled image.
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, 60);
  EXPECT_EQ(readImageFile(cut), nullptr);
}

}  // namespace
}  // namespace pelora

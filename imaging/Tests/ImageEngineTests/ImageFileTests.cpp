#include <gtest/gtest.h>
#include <tiffio.h>

#include <QColorSpace>
#include <QImage>
#include <fstream>

#include "ImageEngine/ImageContext.h"
#include "ImageEngine/ImageFile.h"
#include "TestSupport/TestSupport.h"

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

TEST(ImageFile, UnreadableFilesGiveNothing) {
  testing::TemporaryDirectory directory;
  EXPECT_EQ(readImageFile(directory.path() / "missing.png"), nullptr);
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
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, 60);
  EXPECT_EQ(readImageFile(cut), nullptr);
}

}  // namespace
}  // namespace pelora

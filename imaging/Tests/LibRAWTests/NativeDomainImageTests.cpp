/*
 * Decodes DNGs written to a temporary directory and checks the resulting image's extent,
 * orientation, colour and log messages. writeFile turns a scene function into a file,
 * LibRAWNativeDomainImage opens it, and makeCIImage takes either the app's own mosaic road or
 * LibRaw's processing, as the options and the file's data decide. render then reads the image back
 * as floats, which mean and psnrAgainst compare with the scene that was written. Tests that look
 * at the log to learn which road ran must create their LogCapture before makeCIImage, since the
 * messages come from that call.
 */
#include <gtest/gtest.h>

#include <libraw/libraw.h>

#include <cmath>

#include "ImageEngine/Image.h"
#include "ImageEngine/ImageAllocation.h"
#include "ImageEngine/ImageContext.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "LibRAW/LibRAW.h"
#include "LibRAW/LibRAWNativeDomainImage.h"
#include "Logging/Logger.h"
#include "PreviewFixtureGenerator/DNGWriter.h"
#include "TestSupport/PeakMemory.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

// The margins in these cases are even on both sides, so scaling the frame's offset and centring
// the frame give the same rectangle: 12 is the left offset and also (4024 - 4000) / 2.
TEST(CropRect, ScalesTheFrameOrCentresIt) {
  // A texture already as large as the frame is used whole: the 12, 8 offset must not be applied a
  // second time.
  EXPECT_EQ(cropRect({0, 0, 4000, 3000}, 1, {12, 8, 4000, 3000}), (Rect{0, 0, 4000, 3000}));
  EXPECT_EQ(cropRect({0, 0, 4024, 3016}, 1, {12, 8, 4000, 3000}), (Rect{12, 8, 4000, 3000}));
  EXPECT_EQ(cropRect({0, 0, 2012, 1508}, 0.5, {12, 8, 4000, 3000}), (Rect{6, 4, 2000, 1500}));
  // Odd visible sizes at half size: whole pixels inside the texture.
  EXPECT_EQ(cropRect({0, 0, 1000, 750}, 0.5, {1, 1, 2001, 1501}), (Rect{0, 0, 1000, 750}));
  // Halving gives an origin of 1.5 and a size of 1000.5 x 750.5; both are cut down to whole
  // pixels, so the crop ends at 1001 x 751, inside the 1003 x 753 texture.
  EXPECT_EQ(cropRect({0, 0, 1003, 753}, 0.5, {3, 3, 2001, 1501}), (Rect{1, 1, 1000, 750}));
}

// The release callback has to run exactly once for each image handed in, whether the call throws
// or returns, or LibRaw's buffer would leak or be freed twice. The running count shows which call
// broke the rule.
TEST(LibRAWNativeDomainImage, MemImagesOfOtherColourCountsFailAndAreReleased) {
  const std::vector<std::uint16_t> samples(4 * 4 * 4, 1000);
  int releases = 0;
  EXPECT_THROW(LibRAWNativeDomainImage::textureFromMemImage({4, 4, 4, 16, samples.data(), [&] { ++releases; }}, false, {}),
               LibRAWNativeDomainImage::MemImageHasInvalidChannelsError);
  EXPECT_EQ(releases, 1);
  EXPECT_THROW(LibRAWNativeDomainImage::textureFromMemImage({0, 4, 3, 16, samples.data(), [&] { ++releases; }}, false, {}),
               LibRAWNativeDomainImage::MemImageHasInvalidSize);
  EXPECT_EQ(releases, 2);
  // An image 8193 wide with three channels would need 24579 samples and the buffer holds 64, so
  // the size has to be refused before a sample is read.
  EXPECT_THROW(LibRAWNativeDomainImage::textureFromMemImage({8193, 1, 3, 16, samples.data(), [&] { ++releases; }}, false,
                                                            {.threadCount = 0, .isSmallerFamily = true}),
               TextureSizeError);
  EXPECT_EQ(releases, 3);
  const Bitmap texture =
      LibRAWNativeDomainImage::textureFromMemImage({4, 4, 3, 16, samples.data(), [&] { ++releases; }}, false, {});
  EXPECT_EQ(texture.width(), 4);
  // The callback has already run while the texture is still alive, so the texture must not depend
  // on the samples' buffer after the call.
  EXPECT_EQ(releases, 4);
}

// With all channels equal and no detail, the expected mean is 0.3 whatever the crop, scale,
// rotation or demosaic.
void greyScene(int, int, double rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 0.3; }

// The channels stay between 0.1 and 0.65, so nothing clips, and each wave is over 100 pixels long,
// far wider than a colour filter cell. A large error therefore points to wrong colours or a
// shifted pattern rather than to lost detail.
void smoothNativeScene(int x, int y, double rgb[3]) {
  rgb[0] = 0.35 + 0.25 * std::sin(x / 23.0 + y / 41.0);
  rgb[1] = 0.45 + 0.2 * std::cos(x / 31.0 - y / 19.0);
  rgb[2] = 0.3 + 0.2 * std::sin((x + y) / 27.0);
}

// The visible picture is 240 x 180 whatever the margins; the raw area adds them, so the defaults
// give 2 + 240 + 4 by 2 + 180, or 246 x 182. Tests match both sizes.
std::filesystem::path writeFile(const testing::TemporaryDirectory& directory, const char* name,
                                 void (*scene)(int, int, double*), const std::string& cfa = "RGGB", int orientation = 1,
                                 int left = 2, int top = 2) {
  testing::DNGDescription d;
  d.width = 240;
  d.height = 180;
  d.cfa = cfa;
  d.orientation = orientation;
  d.leftMargin = left;
  d.topMargin = top;
  d.rightMargin = 4;
  d.scene = scene;
  const auto file = directory.path() / name;
  testing::writeDNG(file, d);
  return file;
}

std::vector<float> render(const ImagePtr& image) {
  ImageContext context;
  const Bitmap bitmap = context.createBitmap(image, image->extent(), PixelFormat::rgbaf);
  const auto* p = reinterpret_cast<const float*>(bitmap.data());
  // The samples are copied out because the bitmap, and the memory p points to, ends with this
  // function.
  return std::vector<float>(p, p + 4 * static_cast<std::size_t>(bitmap.width()) * static_cast<std::size_t>(bitmap.height()));
}

// Steps through RGBA floats, so channel 2 reads elements 2, 6, 10 and so on. An empty image gives
// 0 / 0, a NaN that fails the EXPECT_NEAR checks.
double mean(const std::vector<float>& pixels, int channel) {
  double sum = 0;
  for (std::size_t i = static_cast<std::size_t>(channel); i < pixels.size(); i += 4) sum += pixels[i];
  return sum / static_cast<double>(pixels.size() / 4);
}

TEST(LibRAWNativeDomainImage, FullSizeCustomDemosaicsOnceAndCropsToTheFrame) {
  testing::TemporaryDirectory directory;
  LibRAWNativeDomainImage image(writeFile(directory, "a.dng", greyScene), {false, LibRAWDemosaic::custom});
  EXPECT_EQ(image.gpuDemosaicPattern(), RAWPattern{BayerPattern::RGGB});
  LogCapture capture;
  const ImagePtr first = image.makeCIImage({});
  const ImagePtr second = image.makeCIImage({});
  // The texture is 182 high and the frame starts 2 from the top, so its mirrored origin is 182 - 2
  // - 180 = 0.
  EXPECT_EQ(first->extent(), (Rect{2, 0, 240, 180}));  // the frame's offset mirrored in the texture's height
  EXPECT_EQ(second->extent(), first->extent());
  int created = 0;
  for (const auto& m : capture.messages("PhotoEditor", "LibRAW"))
    if (m.starts_with("Created texture from mosaiced data 246x182 pattern: bayer RGGB in ")) ++created;
  // Two images but one message: the second makeCIImage has to reuse the first one's texture.
  EXPECT_EQ(created, 1);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(mean(render(first), c), 0.3, 1e-3);
}

TEST(LibRAWNativeDomainImage, MosaicAndLibRAWRoadsAgreeOnGrey) {
  testing::TemporaryDirectory directory;
  const auto file = writeFile(directory, "grey.dng", greyScene);
  LibRAWNativeDomainImage custom(file, {false, LibRAWDemosaic::custom});
  LibRAWNativeDomainImage builtin(file, {false, LibRAWDemosaic::builtin});
  LogCapture capture;
  const ImagePtr a = custom.makeCIImage({}), b = builtin.makeCIImage({});
  EXPECT_EQ(a->extent().size(), b->extent().size());
  const auto pa = render(a), pb = render(b);
  // A ratio shows a gain or black level applied on one road only, per channel, without relying on
  // the scene's value.
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(mean(pa, c) / mean(pb, c), 1, 0.01) << c;
  const auto messages = capture.messages("PhotoEditor", "LibRAW");
  EXPECT_NE(std::find_if(messages.begin(), messages.end(), [](const auto& m) { return m.starts_with("Processed full image "); }),
            messages.end());
  EXPECT_NE(std::find_if(messages.begin(), messages.end(), [](const auto& m) { return m.starts_with("Generated full memimage "); }),
            messages.end());
}

TEST(LibRAWNativeDomainImage, HalfSizeGoesThroughLibRAWAndSaysHalf) {
  testing::TemporaryDirectory directory;
  LibRAWNativeDomainImage image(writeFile(directory, "h.dng", greyScene, "GBRG", 6), {true, LibRAWDemosaic::custom});
  // Half size overrides the request for the custom demosaic: no pattern is offered, although the
  // file has a Bayer mosaic.
  EXPECT_EQ(image.gpuDemosaicPattern(), std::nullopt);
  LogCapture capture;
  const ImagePtr result = image.makeCIImage({});
  // Half of 240 x 180, turned a quarter.
  EXPECT_EQ(result->extent().size(), (Size{90, 120}));
  const auto messages = capture.messages("PhotoEditor", "LibRAW");
  EXPECT_NE(std::find_if(messages.begin(), messages.end(), [](const auto& m) { return m.starts_with("Processed half image "); }),
            messages.end());
  EXPECT_NE(std::find_if(messages.begin(), messages.end(), [](const auto& m) { return m.starts_with("Generated half memimage "); }),
            messages.end());
  EXPECT_EQ(messages.back().find("Make CIImage completed in "), 0u);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(mean(render(result), c), 0.3, 0.01);
}

TEST(LibRAWNativeDomainImage, OrientsTheFullSizeImage) {
  testing::TemporaryDirectory directory;
  LibRAWNativeDomainImage image(writeFile(directory, "o.dng", greyScene, "RGGB", 6), {false, LibRAWDemosaic::custom});
  EXPECT_EQ(image.unpackedImageInfo().rawOrientation, RAWOrientation::rotate90clockwise);
  EXPECT_EQ(image.makeCIImage({})->extent().size(), (Size{180, 240}));
}

// Gives the error in decibels against a peak of 1: a mean squared error of 0.0001 is 40 dB. Pixel
// i is compared with the scene at (i % width, i / width), so the image must be upright and cropped
// exactly to the visible frame.
double psnrAgainst(const ImagePtr& image, void (*scene)(int, int, double*)) {
  const auto pixels = render(image);
  const int width = static_cast<int>(image->extent().width);
  double sum = 0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < pixels.size() / 4; ++i) {
    double rgb[3];
    scene(static_cast<int>(i) % width, static_cast<int>(i) / width, rgb);
    for (int c = 0; c < 3; ++c) {
      const double e = pixels[i * 4 + static_cast<std::size_t>(c)] - rgb[c];
      sum += e * e;
      ++n;
    }
  }
  return 10 * std::log10(1 / (sum / static_cast<double>(n)));
}

// LibRaw's own one-pass Markesteijn demosaic of a file, linear, in camera
// colours: the visible area, rows top down, three floats a pixel.
std::vector<float> libRAWOnePassXTrans(const std::filesystem::path& file, int& width, int& height) {
  libraw_data_t* data = libraw_init(0);
  EXPECT_EQ(libraw_open_file(data, file.c_str()), 0);
  EXPECT_EQ(libraw_unpack(data), 0);
  auto& p = data->params;
  // Linear gamma, unit multipliers, no automatic brightening and no colour conversion keep the
  // samples proportional to the scene; LibRaw's defaults would change them and make the comparison
  // meaningless.
  p.gamm[0] = p.gamm[1] = 1;
  for (float& m : p.user_mul) m = 1;
  p.no_auto_bright = 1;
  p.output_color = 0;
  p.output_bps = 16;
  p.user_qual = 1;
  EXPECT_EQ(libraw_dcraw_process(data), 0);
  int error = 0;
  libraw_processed_image_t* image = libraw_dcraw_make_mem_image(data, &error);
  std::vector<float> pixels;
  // On failure the caller's width and height keep their values and no pixels are returned; the
  // caller starts them at 0, so its size assertions stop the test.
  if (image) {
    width = image->width;
    height = image->height;
    const auto* samples = reinterpret_cast<const std::uint16_t*>(image->data);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3; ++i)
      pixels.push_back(samples[i] / 65535.0f);
    // The processed image is an allocation of its own, which closing the handle does not free.
    libraw_dcraw_clear_mem(image);
  }
  libraw_close(data);
  return pixels;
}

TEST(LibRAWNativeDomainImage, XTransIsAsGoodAsLibRAWsOwnOnePassDemosaic) {
  testing::TemporaryDirectory directory;
  const auto file = writeFile(directory, "x.dng", smoothNativeScene, XTransPattern::preset1().description(), 1, 1, 2);
  LibRAWNativeDomainImage custom(file, {false, LibRAWDemosaic::custom});
  const double ours = psnrAgainst(custom.makeCIImage({}), smoothNativeScene);

  int width = 0, height = 0;
  const auto theirs = libRAWOnePassXTrans(file, width, height);
  ASSERT_EQ(width, 240);
  ASSERT_EQ(height, 180);
  double sum = 0;
  // LibRaw's result has three floats a pixel, not the four of render, so psnrAgainst cannot be
  // used here.
  for (std::size_t i = 0; i < theirs.size() / 3; ++i) {
    double rgb[3];
    smoothNativeScene(static_cast<int>(i) % width, static_cast<int>(i) / width, rgb);
    for (int c = 0; c < 3; ++c) sum += std::pow(theirs[i * 3 + static_cast<std::size_t>(c)] - rgb[c], 2);
  }
  const double libraw = 10 * std::log10(1 / (sum / static_cast<double>(theirs.size())));
  // Without this floor, a badly written file would spoil both decodes alike and the relative check
  // below would still pass.
  EXPECT_GE(libraw, 35) << "LibRaw's decode checks the writer";
  // One decibel allows about 26% more mean squared error than LibRaw's.
  EXPECT_GE(ours, libraw - 1) << ours << " dB against LibRaw's " << libraw << " dB";
}

TEST(LibRAWNativeDomainImage, AMissingFileFailsToOpen) {
  testing::TemporaryDirectory directory;
  const auto file = directory.path() / "missing.dng";
  EXPECT_THROW(LibRAWNativeDomainImage(file, {}), LibRAWError);
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

TEST(LibRAWNativeDomainImage, AFileWithoutMosaicUploadsLibRAWsColourData) {
  testing::TemporaryDirectory directory;
  const auto file = directory.path() / "lossy.dng";
  testing::writeLossyDNG(file, {.width = 512, .height = 384, .tileSize = 256});
  LibRAWNativeDomainImage image(file, {false, LibRAWDemosaic::custom});
  EXPECT_EQ(image.gpuDemosaicPattern(), std::nullopt);
  LogCapture capture;
  const ImagePtr result = image.makeCIImage({});
  EXPECT_EQ(result->extent().size(), image.unpackedImageInfo().orientedNativeSize());
  const auto messages = capture.messages("PhotoEditor", "LibRAW");
  // At 256 pixels a tile, the second row of tiles reaches down to 512; the texture must stop at
  // the picture's 384 rows.
  EXPECT_NE(std::find_if(messages.begin(), messages.end(),
                         [](const auto& m) { return m.starts_with("Created texture from color data 512x384 channels: 3 in "); }),
            messages.end());
}

// A raw file whose header claims 900 megaphotosites over 90 KB of data
// (within LibRaw's own limit on one allocation): the unpack refuses it before
// LibRaw allocates for it, the texture is never made, and the error names
// the size.
TEST(LibRAWNativeDomainImage, ARawClaimingMoreThanTheDecodeLimitGivesTheClearError) {
  testing::TemporaryDirectory directory;
  const auto file = writeFile(directory, "claims.dng", greyScene);
  testing::rewriteTIFFImageSize(file, 30000, 30000);

  // The peak is reset before the baseline is read, so that memory used by earlier tests cannot
  // hide an allocation made here.
  const bool measured = testing::resetPeakResidentMemory();
  const std::int64_t before = testing::peakResidentMemory();
  // Each pass opens the file afresh, so the second error comes from its own attempt and is not the
  // first one repeated.
  for (const bool unpackOnly : {true, false}) {
    SCOPED_TRACE(unpackOnly ? "unpack" : "texture");
    try {
      if (unpackOnly) {
        UnpackedImage(file).unpackIfNeeded();
      } else {
        LibRAWNativeDomainImage(file, {false, LibRAWDemosaic::custom}).makeCIImage(ComputeDevice{});
      }
      ADD_FAILURE() << "decoded";
    } catch (const ImageAllocationError& error) {
      EXPECT_EQ(error.reason(), ImageAllocationError::Reason::overLimit);
      // 30000 x 30000 pixels at 8 bytes each are 7.2 billion bytes, which is 6.71 when divided by
      // 2^30.
      EXPECT_NE(std::string(error.what()).find("30000 \u00d7 30000 pixels need 6.71 GB"), std::string::npos)
          << error.what();
    }
  }
  // Skipping only here lets the error checks above run on systems that cannot measure the peak.
  if (!measured) GTEST_SKIP() << "the system does not let the peak memory be measured";
  // The bound is 100 MiB over both passes; a filled raw buffer of 16-bit samples alone would take
  // 1.8 billion bytes.
  EXPECT_LT(testing::peakResidentMemory() - before, std::int64_t{100} << 20);
}

}  // namespace
}  // namespace pelora

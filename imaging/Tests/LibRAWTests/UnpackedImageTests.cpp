#include <gtest/gtest.h>

#include <fstream>

#include "LibRAW/LibRAW.h"
#include "LibRAW/UnpackedImage.h"
#include "Logging/Logger.h"
#include "PreviewFixtureGenerator/DNGWriter.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

LibRAWSnapshot rggbSnapshot() {
  LibRAWSnapshot s;
  s.make = "Sony";
  s.model = "ILCE-7RM6";
  s.normalizedMake = "Sony";
  s.normalizedModel = "ILCE-7RM6";
  s.camMul = {2, 1, 1.5f, 1};
  s.preMul = {2.1f, 1, 1.4f, 1};
  s.rgbCam = {{{1.5f, -0.5f, 0, 0}, {-0.2f, 1.3f, -0.1f, 0}, {0, -0.4f, 1.4f, 0}}};
  s.rawWidth = 10240;
  s.rawHeight = 7168;
  s.width = 10000;
  s.height = 7000;
  s.leftMargin = 12;
  s.topMargin = 8;
  s.pattern.filters = 0x94949494u;
  s.pattern.colorAt = {{{0, 1}, {3, 2}}};
  s.pattern.colorDescription = "RGBG";
  return s;
}

TEST(MakeUnpackedImageInfo, TakesLibRAWsFacts) {
  LibRAWSnapshot s = rggbSnapshot();
  s.insetCrops[0] = LibRAWSnapshot::InsetCrop{0xFFFF, 4, 100, 100};
  s.insetCrops[1] = LibRAWSnapshot::InsetCrop{2, 4, 100, 80};
  s.flip = 6;
  const UnpackedImageInfo info = makeUnpackedImageInfo(s);
  EXPECT_EQ(info.camera.makeAndModel(), "Sony ILCE-7RM6");
  EXPECT_EQ(info.camera.specialFormat, std::nullopt);
  EXPECT_EQ(info.asShotWhiteBalanceGains, (WhiteBalanceGains{2, 1, 1.5f, 1}));
  EXPECT_EQ(info.nativeToSRGBMatrix.x, (Float4{1.5f, -0.5f, 0, 0}));
  EXPECT_EQ(info.rawVisibleFrame, (Rect{12, 8, 10004, 6672}));  // corrected for this sensor
  EXPECT_EQ(info.rawCrop, std::nullopt);
  EXPECT_EQ(info.userCrop, (Rect{2, 4, 100, 80}));
  EXPECT_EQ(info.rawOrientation, RAWOrientation::rotate90clockwise);
  EXPECT_EQ(info.rawPattern, RAWPattern{BayerPattern::RGGB});
  EXPECT_EQ(info.dngSDKStatus, std::nullopt);

  s.rawWidth = 10016;
  s.rawHeight = 6600;  // not in the table
  EXPECT_EQ(makeUnpackedImageInfo(s).rawVisibleFrame, (Rect{12, 8, 10000, 7000}));
  for (int flip : {1, 2, 4, 7}) {
    s.flip = flip;
    EXPECT_EQ(makeUnpackedImageInfo(s).rawOrientation, RAWOrientation::up);
  }
}

TEST(MakeUnpackedImageInfo, WhiteBalanceBaselineAndMonochrome) {
  LibRAWSnapshot s = rggbSnapshot();
  s.asShotWBApplied = 1;
  s.camMul = {2, 0.5f, 1.5f, 0};
  EXPECT_EQ(makeUnpackedImageInfo(s).asShotWhiteBalanceGains, (WhiteBalanceGains{4, 1, 3, 0}));
  EXPECT_TRUE(makeUnpackedImageInfo(s).hasPreAppliedWhiteBalance);
  s.camMul = {2, 0, 1.5f, 0};
  EXPECT_EQ(makeUnpackedImageInfo(s).asShotWhiteBalanceGains, (WhiteBalanceGains{2, 0, 1.5f, 0}));

  s.baselineExposure = -999;
  EXPECT_EQ(makeUnpackedImageInfo(s).dngBaselineExposure, 0);
  s.baselineExposure = -998;
  EXPECT_EQ(makeUnpackedImageInfo(s).dngBaselineExposure, -998);

  s.colors = 1;
  const auto mono = makeUnpackedImageInfo(s);
  EXPECT_TRUE(mono.isMonochrome);
  EXPECT_EQ(mono.d65WhiteBalanceGains, WhiteBalanceGains::identity());
  EXPECT_EQ(mono.nativeToSRGBMatrix, Float4x3::identity());

  s.pattern.fujiWidth = 1472;
  EXPECT_EQ(makeUnpackedImageInfo(s).camera.specialFormat, UnpackedSpecialFormat::fujiSuperCCD);
  s.decoderName = "fuji_compressed_load_raw()";
  EXPECT_EQ(makeUnpackedImageInfo(s).camera.specialFormat, UnpackedSpecialFormat::fujiCompressed);
}

TEST(MakeBlackLevels, Rules) {
  using PC = BlackLevels::PerChannel;
  LibRAWSnapshot s = rggbSnapshot();
  s.black = 100;
  s.cblack[0] = 1, s.cblack[1] = 2, s.cblack[2] = 3, s.cblack[3] = 4;
  EXPECT_EQ(makeBlackLevels(s), (BlackLevels{PC{101, 102, 103, 104}}));

  // A 2x2 pattern lands on the channels of the file's own layout.
  s.cblack = {};
  s.cblack[4] = s.cblack[5] = 2;
  s.cblack[6] = 10, s.cblack[7] = 20, s.cblack[8] = 30, s.cblack[9] = 40;
  EXPECT_EQ(makeBlackLevels(s), (BlackLevels{PC{110, 120, 140, 130}}));  // RGGB
  s.pattern.colorAt = {{{1, 2}, {0, 3}}};                                 // GBRG
  EXPECT_EQ(makeBlackLevels(s), (BlackLevels{PC{130, 110, 120, 140}}));
  s.pattern.colorAt = {{{1, 2}, {0, 1}}};  // greens not told apart
  EXPECT_EQ(makeBlackLevels(s), (BlackLevels{PC{130, 110, 120, 140}}));

  s.black = 0;
  s.cblack = {};
  s.phaseOneTBlack = 256;
  EXPECT_EQ(makeBlackLevels(s), (BlackLevels{PC{256, 256, 256, 256}}));

  s.cblack[4] = s.cblack[5] = 6;
  for (int i = 0; i < 36; ++i) s.cblack[6 + i] = static_cast<std::uint32_t>(i);
  const auto levels = makeBlackLevels(s);
  const auto* xtrans = std::get_if<BlackLevels::XTransPatternLevels>(&levels.value);
  ASSERT_NE(xtrans, nullptr);
  ASSERT_EQ(xtrans->values.size(), 36u);
  EXPECT_EQ(xtrans->values[35], 35u);
}

std::filesystem::path writeGrey(const std::filesystem::path& file, testing::DNGDescription d) {
  d.scene = [](int, int, double rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 0.25; };
  testing::writeDNG(file, d);
  return file;
}

TEST(UnpackedImage, ReportsThePatternAtItsVisibleOrigin) {
  // LibRaw may move an odd ActiveArea origin to an even one; the pattern it
  // reports must then be the writer's cell seen from that origin.
  testing::TemporaryDirectory directory;
  struct Case {
    const char* cfa;
    int left, top;
  };
  const Case cases[] = {{"RGGB", 1, 1}, {"GRBG", 0, 3}, {"GBRG", 1, 1}, {"BGGR", 0, 3}, {"GBRG", 2, 0}};
  for (const auto& c : cases) {
    testing::DNGDescription d;
    d.width = 34;
    d.height = 26;
    d.cfa = c.cfa;
    d.leftMargin = c.left;
    d.topMargin = c.top;
    d.rightMargin = 2;
    UnpackedImage image(writeGrey(directory.path() / "phase.dng", d));
    const auto info = image.unpackedInfo();
    const int dx = static_cast<int>(info.rawVisibleFrame.x) - c.left, dy = static_cast<int>(info.rawVisibleFrame.y) - c.top;
    ASSERT_GE(dx, 0);
    ASSERT_GE(dy, 0);
    std::string expected;
    for (int p = 0; p < 4; ++p) expected += c.cfa[((p / 2 + dy) % 2) * 2 + (p % 2 + dx) % 2];
    EXPECT_EQ(info.rawPattern, RAWPattern{*bayerPatternFromRawValue(expected)}) << c.cfa << " " << c.left << "," << c.top;
    EXPECT_LE(info.rawVisibleFrame.maxX(), c.left + 34);
    EXPECT_LE(info.rawVisibleFrame.maxY(), c.top + 26);
    const auto mosaic = image.rawMosaicData();
    EXPECT_EQ(mosaic.width, c.left + 36);
    EXPECT_EQ(mosaic.height, c.top + 26);
    EXPECT_EQ(mosaic.maxValue, 16383u);
  }
}

TEST(UnpackedImage, GivesEachChannelTheBlackLevelOfItsPositions) {
  testing::TemporaryDirectory directory;
  testing::DNGDescription d;
  d.width = 34;
  d.height = 26;
  d.cfa = "GBRG";
  d.topMargin = 2;
  d.blackPattern = {500, 510, 520, 530};  // G, B, R, G
  UnpackedImage image(writeGrey(directory.path() / "black.dng", d));
  // LibRaw counts the green beside blue as its second green.
  EXPECT_EQ(image.rawMosaicData().blackLevels, (BlackLevels{BlackLevels::PerChannel{520, 530, 510, 500}}));
}

TEST(UnpackedImage, UnpacksOnceAndLogsIt) {
  testing::TemporaryDirectory directory;
  testing::DNGDescription d;
  d.width = 16;
  d.height = 16;
  UnpackedImage image(writeGrey(directory.path() / "a.dng", d));
  EXPECT_EQ(image.unpackCount(), 0);
  LogCapture capture;
  image.unpackIfNeeded();
  image.unpackIfNeeded();
  (void)image.unpackedInfo();
  EXPECT_EQ(image.unpackCount(), 1);
  const auto messages = capture.messages("PhotoEditor", "LibRAW");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].starts_with("Unpacked image ")) << messages[0];
}

// Makes the first IFD claim a much larger image than the file holds, so
// reading its pixels runs past the end of the file.
void claimLargerImage(const std::filesystem::path& file) {
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  const auto read = [&](std::streamoff at, int bytes) {
    std::uint32_t v = 0;
    f.seekg(at);
    f.read(reinterpret_cast<char*>(&v), bytes);
    return v;
  };
  const std::uint32_t ifd = read(4, 4);
  const std::uint32_t count = read(ifd, 2);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::streamoff entry = ifd + 2 + 12 * i;
    const std::uint32_t tag = read(entry, 2), type = read(entry + 2, 2);
    if (tag != 256 && tag != 257) continue;
    const std::uint32_t size = 8000;  // within the decode limit: LibRaw itself fails
    f.seekp(entry + 8);
    f.write(reinterpret_cast<const char*>(&size), type == 3 ? 2 : 4);
  }
}

TEST(UnpackedImage, AFailedUnpackRepeatsItsFirstError) {
  testing::TemporaryDirectory directory;
  testing::DNGDescription d;
  d.width = 64;
  d.height = 64;
  const auto file = writeGrey(directory.path() / "cut.dng", d);
  claimLargerImage(file);
  UnpackedImage image(file);
  int first = 0;
  try {
    image.unpackIfNeeded();
    FAIL() << "the unpack should fail";
  } catch (const LibRAWError& error) {
    first = error.err;
  }
  EXPECT_LT(first, -100000);
  try {
    (void)image.unpackedInfo();
    FAIL();
  } catch (const LibRAWError& error) {
    EXPECT_EQ(error.err, first);
  }
  EXPECT_THROW(image.rawMosaicData(), LibRAWError);
  EXPECT_EQ(image.unpackCount(), 1);
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

TEST(UnpackedImage, ReadsCamerasFiles) {
  PELORA_REQUIRE_SHARED_FIXTURES(fixtures);
  struct Case {
    const char* file;
    const char* make;
    const char* model;
    std::optional<RAWPattern> pattern;
    Rect frame;
  };
  const Case cases[] = {
      {"exiftool/Nikon.nef", "Nikon", "D70", RAWPattern{BayerPattern::BGGR}, {0, 0, 3039, 2014}},
      {"exiftool/DNG.dng", "Canon", "EOS 350D", RAWPattern{BayerPattern::RGGB}, {42, 14, 3474, 2314}},
      {"exiv2/IMG_1361.dng", "Apple", "iPhone13,3 back camera", std::nullopt, {0, 0, 4032, 3024}},
  };
  for (const auto& c : cases) {
    const auto path = fixtures / c.file;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is missing";
    const RawFileIdentification identification(path);
    EXPECT_EQ(identification.normalizedMake, c.make) << c.file;
    EXPECT_EQ(identification.normalizedModel, c.model) << c.file;
    UnpackedImage image(path);
    const auto info = image.unpackedInfo();
    EXPECT_EQ(info.rawPattern, c.pattern) << c.file;
    EXPECT_EQ(info.rawVisibleFrame, c.frame) << c.file;
  }
  // A Super CCD file cut short: named, but its data fails to unpack.
  const auto raf = fixtures / "exiftool/FujiFilm.raf";
  if (!std::filesystem::exists(raf)) return;
  EXPECT_EQ(RawFileIdentification(raf).normalizedModel, "S5Pro");
  UnpackedImage image(raf);
  EXPECT_THROW(image.unpackedInfo(), LibRAWError);
}

}  // namespace
}  // namespace pelora

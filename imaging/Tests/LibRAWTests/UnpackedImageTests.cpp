#include <gtest/gtest.h>

#include <libraw/libraw.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ImageFileFixtures/ImageFileFixtures.h"
#include "ImportEngineFixtures/ImportEngineFixtures.h"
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

// LibRaw's own unpack of the file, for comparison.
struct PlainLibRAW {
  libraw_data_t* data = libraw_init(0);
  explicit PlainLibRAW(const std::filesystem::path& file) {
    EXPECT_EQ(libraw_open_file(data, file.c_str()), LIBRAW_SUCCESS);
    EXPECT_EQ(libraw_unpack(data), LIBRAW_SUCCESS);
  }
  ~PlainLibRAW() { libraw_close(data); }
};

template <class T>
bool sameBytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// LibRaw's processing of an unpacked handle (as the half-size road asks for
// it), as bytes.
std::vector<std::uint8_t> processed(libraw_data_t* data) {
  data->params.half_size = 1;
  data->params.output_bps = 16;
  data->params.output_color = 0;
  data->params.no_auto_bright = 1;
  data->params.user_qual = 11;
  EXPECT_EQ(libraw_dcraw_process(data), LIBRAW_SUCCESS);
  int error = 0;
  libraw_processed_image_t* image = libraw_dcraw_make_mem_image(data, &error);
  if (!image) return {};
  std::vector<std::uint8_t> bytes(image->data, image->data + image->data_size);
  libraw_dcraw_clear_mem(image);
  return bytes;
}

TEST(UnpackedImage, ReadsUncompressedDNGsItselfAndLeavesLibRAWAsItsOwnUnpackWould) {
  testing::TemporaryDirectory directory;
  std::vector<std::uint16_t> curve(16384);
  for (std::size_t i = 0; i < curve.size(); ++i) curve[i] = static_cast<std::uint16_t>(i / 2 + (i * i) / 40000);
  struct Case {
    const char* name;
    testing::DNGDescription d;
  };
  std::vector<Case> cases;
  const auto add = [&](const char* name, int width, int height, auto&& configure) {
    testing::DNGDescription d;
    d.width = width;
    d.height = height;
    configure(d);
    cases.push_back({name, d});
  };
  add("plain", 40, 30, [](auto&) {});
  add("margins and a 2x2 black pattern", 34, 26, [](auto& d) {
    d.cfa = "GBRG";
    d.leftMargin = 3, d.topMargin = 1, d.rightMargin = 2, d.bottomMargin = 2;
    d.blackPattern = {500, 510, 520, 530};
  });
  add("X-Trans with a 6x6 black pattern", 60, 48, [](auto& d) {
    d.cfa = XTransPattern::preset1().description();
    for (int i = 0; i < 36; ++i) d.blackPattern.push_back(static_cast<std::uint16_t>(240 + i));
  });
  add("big-endian through a linearisation table", 38, 22, [&](auto& d) {
    d.bigEndian = true;
    d.linearizationTable = curve;
  });
  add("black from masked areas", 40, 30, [](auto& d) {
    d.topMargin = 4;
    d.maskedAreas = {{0, 0, 4, 40}};
  });
  add("a plane of the pixel memory", 1500, 1400, [](auto& d) { d.leftMargin = 2; });
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.d.scene = [](int x, int y, double rgb[3]) {
      rgb[0] = 0.1 + 0.8 * ((x * 7 + y * 3) % 101) / 100.0;
      rgb[1] = 0.1 + 0.8 * ((x * 5 + y * 11) % 97) / 96.0;
      rgb[2] = 0.1 + 0.8 * ((x * 13 + y * 2) % 89) / 88.0;
    };
    const auto file = directory.path() / "direct.dng";
    testing::writeDNG(file, c.d);
    UnpackedImage image(file);
    image.unpackIfNeeded();
    const PlainLibRAW plain(file);
    auto& ours = *static_cast<libraw_data_t*>(image.libRAWData());
    const libraw_data_t& theirs = *plain.data;
    // Read here, not by LibRaw: LibRaw owns no raw buffer.
    EXPECT_EQ(ours.rawdata.raw_alloc, nullptr);
    ASSERT_NE(ours.rawdata.raw_image, nullptr);
    ASSERT_TRUE(sameBytes(ours.sizes, theirs.sizes));
    bool sameRows = true;
    for (int row = 0; row < theirs.sizes.raw_height; ++row)
      sameRows = sameRows && std::memcmp(ours.rawdata.raw_image + row * theirs.sizes.raw_pitch / 2,
                                         theirs.rawdata.raw_image + row * theirs.sizes.raw_pitch / 2,
                                         theirs.sizes.raw_width * 2) == 0;
    EXPECT_TRUE(sameRows);
    EXPECT_TRUE(sameBytes(ours.color, theirs.color));
    EXPECT_TRUE(sameBytes(ours.idata, theirs.idata));
    EXPECT_TRUE(sameBytes(ours.rawdata.color, theirs.rawdata.color));
    EXPECT_TRUE(sameBytes(ours.rawdata.sizes, theirs.rawdata.sizes));
    EXPECT_TRUE(sameBytes(ours.rawdata.iparams, theirs.rawdata.iparams));
    EXPECT_TRUE(sameBytes(ours.rawdata.ioparams, theirs.rawdata.ioparams));
    EXPECT_EQ(ours.progress_flags, theirs.progress_flags);
    EXPECT_EQ(ours.process_warnings, theirs.process_warnings);
    if (!c.d.maskedAreas.empty()) {
      EXPECT_GT(theirs.color.black_stat[4], 0u);
    }
    if (!c.d.linearizationTable.empty()) {
      EXPECT_NE(theirs.color.curve[1000], 1000);
    }
    // LibRaw's processing runs on it as on its own unpack. (Its half-size
    // processing of X-Trans reads memory it never wrote and differs from
    // run to run by itself, so only Bayer files are compared.)
    if (theirs.idata.filters == 9) continue;
    plain.data->params.use_dngsdk = ours.params.use_dngsdk;
    plain.data->params.raw_processing_options = ours.params.raw_processing_options;
    EXPECT_EQ(processed(&ours), processed(plain.data));
  }
}

TEST(UnpackedImage, IdentifiesTheFileAsItsUnpackDoesWithoutUnpacking) {
  testing::TemporaryDirectory directory;
  testing::DNGDescription d;
  d.width = 34;
  d.height = 26;
  d.cfa = "GRBG";
  d.leftMargin = 1, d.topMargin = 3;
  d.orientation = 6;
  d.blackPattern = {500, 510, 520, 530};
  UnpackedImage image(writeGrey(directory.path() / "a.dng", d));
  const std::uint64_t unpacks = libRAWUnpackCount();
  const UnpackedImageInfo identified = image.identifiedInfo();
  EXPECT_EQ(image.unpackCount(), 0);
  EXPECT_EQ(libRAWUnpackCount(), unpacks);
  EXPECT_EQ(identified, image.unpackedInfo());
  EXPECT_EQ(image.identifiedInfo(), identified);  // the same after the unpack
  EXPECT_EQ(libRAWUnpackCount(), unpacks + 1);
}

TEST(UnpackedImage, UnpacksOnceAndLogsIt) {
  testing::TemporaryDirectory directory;
  testing::DNGDescription d;
  // LibRaw takes a picture narrower than 22 photosites for no RAW image.
  d.width = 32;
  d.height = 32;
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
  // The file ends long before the image its header claims.
  std::string first;
  try {
    image.unpackIfNeeded();
    FAIL() << "the unpack should fail";
  } catch (const RAWDataDamagedError& error) {
    first = error.what();
  }
  EXPECT_EQ(first, "The file could not be read as an image: the RAW file ends before its image data does.");
  try {
    (void)image.unpackedInfo();
    FAIL();
  } catch (const RAWDataDamagedError& error) {
    EXPECT_EQ(error.what(), first);
  }
  EXPECT_THROW(image.rawMosaicData(), RAWDataDamagedError);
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
    bool damaged;
  };
  const Case cases[] = {
      {"exiftool/Nikon.nef", "Nikon", "D70", RAWPattern{BayerPattern::BGGR}, {0, 0, 3039, 2014}, true},
      {"exiftool/DNG.dng", "Canon", "EOS 350D", RAWPattern{BayerPattern::RGGB}, {42, 14, 3474, 2314}, true},
      {"exiv2/IMG_1361.dng", "Apple", "iPhone13,3 back camera", std::nullopt, {0, 0, 4032, 3024}, true},
  };
  for (const auto& c : cases) {
    const auto path = fixtures / c.file;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is missing";
    const RawFileIdentification identification(path);
    EXPECT_EQ(identification.normalizedMake, c.make) << c.file;
    EXPECT_EQ(identification.normalizedModel, c.model) << c.file;
    UnpackedImage image(path);
    const auto identified = image.identifiedInfo();
    EXPECT_EQ(identified.rawPattern, c.pattern) << c.file;
    EXPECT_EQ(identified.rawVisibleFrame, c.frame) << c.file;
    if (c.damaged) {
      // The samples keep the metadata and cut the image data.
      EXPECT_THROW(image.unpackedInfo(), RAWDataDamagedError) << c.file;
      continue;
    }
    const auto info = image.unpackedInfo();
    EXPECT_EQ(info.rawPattern, c.pattern) << c.file;
    EXPECT_EQ(info.rawVisibleFrame, c.frame) << c.file;
    // What a photo's metadata takes from the opening is what the unpack says.
    EXPECT_EQ(identified, info) << c.file;
  }
  // A Super CCD file cut short: named, but its data fails to unpack.
  const auto raf = fixtures / "exiftool/FujiFilm.raf";
  if (!std::filesystem::exists(raf)) return;
  EXPECT_EQ(RawFileIdentification(raf).normalizedModel, "S5Pro");
  UnpackedImage image(raf);
  EXPECT_THROW(image.unpackedInfo(), RAWDataDamagedError);
}

// Files whose image data is cut off: LibRaw's report of the damage (or the
// flat mosaic it leaves) fails the unpack with a sentence saying so, where
// it would otherwise give a pink or black picture.
TEST(UnpackedImage, DamagedImageDataFailsTheUnpack) {
  PELORA_REQUIRE_SHARED_FIXTURES(fixtures);
  struct Case {
    const char* file;
    const char* text;
  };
  for (const Case& c : {Case{"exiftool/Nikon.nef", "The file could not be read as an image: the RAW image data is corrupt at byte 1378."},
                        Case{"exiftool/CanonRaw.cr3", "The file could not be read as an image: the RAW image data is corrupt at byte 11682."},
                        Case{"exiftool/DNG.dng", "The file could not be read as an image: the RAW file holds no image data."},
                        // A CR2 whose RAW image directory was taken out: LibRaw names
                        // the camera but supports no such file.
                        Case{"exiftool/CanonRaw.cr2", "The file could not be read as an image: the RAW file holds no image data."},
                        // A tiled ProRAW DNG whose tiles all lie past its end.
                        Case{"exiv2/IMG_1361.dng",
                             "The file could not be read as an image: the RAW file ends before its image data does."}}) {
    const auto path = fixtures / c.file;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is missing";
    UnpackedImage image(path);
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        image.unpackedInfo();
        ADD_FAILURE() << c.file << " unpacked";
      } catch (const RAWDataDamagedError& error) {
        EXPECT_STREQ(error.what(), c.text) << c.file;
      }
    }
  }
}

// A lossy DNG (JPEG tiles) cut short, as a copy interrupted after 200 kB
// leaves it, and one whose tile data is garbage within the file: LibRaw
// gives up on both with its data error (or stops at the first tile it cannot
// start, the rest black); the unpack says which it is.
TEST(UnpackedImage, ALossyDNGCutShortOrDamagedSaysWhich) {
  testing::TemporaryDirectory directory;
  const auto whole = directory.path() / "whole.dng";
  testing::writeLossyDNG(whole, {.width = 512, .height = 512, .tileSize = 256});
  ASSERT_GT(std::filesystem::file_size(whole), 400'000u);
  EXPECT_NO_THROW(UnpackedImage(whole).unpackedInfo());

  const auto copy = [&](const char* name) {
    const auto path = directory.path() / name;
    std::filesystem::copy_file(whole, path);
    return path;
  };
  const auto cut = copy("cut.dng");
  std::filesystem::resize_file(cut, 200'000);
  // The first tile, right after the directory, overwritten with garbage;
  // the file as long as before.
  const auto garbled = copy("garbled.dng");
  {
    std::fstream file(garbled, std::ios::binary | std::ios::in | std::ios::out);
    std::string head(4096, '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    const std::size_t firstTile = head.find("\xFF\xD8\xFF");
    ASSERT_NE(firstTile, std::string::npos);
    file.seekp(static_cast<std::streamoff>(firstTile));
    const std::string noise(4000, '\x5A');
    file.write(noise.data(), static_cast<std::streamsize>(noise.size()));
  }
  const struct {
    std::filesystem::path file;
    RAWDataDamagedError::Kind kind;
    const char* text;
  } cases[] = {
      {cut, RAWDataDamagedError::Kind::endsEarly,
       "The file could not be read as an image: the RAW file ends before its image data does."},
      {garbled, RAWDataDamagedError::Kind::damaged, "The file could not be read as an image: the RAW image data is damaged."},
  };
  for (const auto& c : cases) {
    UnpackedImage image(c.file);
    try {
      image.unpackedInfo();
      ADD_FAILURE() << c.file << " unpacked";
    } catch (const RAWDataDamagedError& error) {
      EXPECT_EQ(error.kind, c.kind) << c.file;
      EXPECT_STREQ(error.what(), c.text) << c.file;
    }
  }
}

// A tiled lossy DNG whose directory is damaged in one field, so that LibRaw's
// opening gives up on it as a file it does not support, after it has read
// the DNG version and the tile layout (and deleted the stream it read them
// from). The identification still tells the version; the unpack fails with
// the opening's result, every time, without LibRaw unpacking anything or
// the tile tables being read from the stream that is gone.
TEST(UnpackedImage, ADNGLibRAWGivesUpOpeningFailsItsUnpackWithASentence) {
  testing::TemporaryDirectory directory;
  const auto whole = directory.path() / "whole.dng";
  testing::writeLossyDNG(whole, {.width = 512, .height = 512, .tileSize = 256});
  const struct {
    const char* name;
    std::uint16_t tag;
    std::uint32_t value;
  } cases[] = {{"compression.dng", 259, 9999}, {"samples.dng", 277, 7}, {"width.dng", 256, 5}};
  for (const auto& c : cases) {
    const auto path = directory.path() / c.name;
    std::filesystem::copy_file(whole, path);
    testing::rewriteTIFFTag(path, c.tag, c.value);
    EXPECT_EQ(LibRAWIdentifier(path).dngVersion(), 17039360u) << c.name;
    const std::uint64_t unpacksBefore = libRAWUnpackCount();
    UnpackedImage image(path);
    EXPECT_EQ(image.identifiedInfo().rawWidth, c.tag == 256 ? 5 : 512) << c.name;
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        image.unpackedInfo();
        ADD_FAILURE() << c.name << " unpacked";
      } catch (const LibRAWError& error) {
        EXPECT_EQ(error.err, LIBRAW_FILE_UNSUPPORTED) << c.name;
        EXPECT_STREQ(error.what(), "The file could not be read as an image: the file is not a RAW file of a kind Pelora reads.")
            << c.name;
      }
    }
    EXPECT_THROW(image.rawMosaicData(), LibRAWError) << c.name;
    EXPECT_THROW(image.rawColorData(), LibRAWError) << c.name;
    EXPECT_EQ(image.unpackCount(), 0) << c.name;
    EXPECT_EQ(libRAWUnpackCount(), unpacksBefore) << c.name;
  }
}

// A DNG whose file ends inside its image data: the unpack says so, where
// LibRaw gives only its read error.
TEST(UnpackedImage, AFileEndingInsideItsImageDataFailsTheUnpackSayingSo) {
  testing::TemporaryDirectory directory;
  const auto path = directory.path() / "cut.dng";
  testing::writeImportDNG(path, 64, 48, 1);
  testing::cutDNGImageData(path);
  UnpackedImage image(path);
  try {
    image.unpackedInfo();
    ADD_FAILURE() << "unpacked";
  } catch (const RAWDataDamagedError& error) {
    EXPECT_EQ(error.kind, RAWDataDamagedError::Kind::endsEarly);
    EXPECT_STREQ(error.what(), "The file could not be read as an image: the RAW file ends before its image data does.");
  }
}

// An uncompressed NEF cut short, whose decoder takes the file's end for
// data without a word (a picture of stripes), fails the unpack saying it
// ends early, wherever it was cut; the whole file unpacks.
TEST(UnpackedImage, AnUncompressedRAWFileCutShortFailsTheUnpackSayingSo) {
  testing::TemporaryDirectory directory;
  const auto sound = directory.path() / "sound.nef";
  testing::writeUncompressedNEF(sound, 640, 480);
  {
    UnpackedImage image(sound);
    const UnpackedImageInfo info = image.unpackedInfo();
    EXPECT_EQ(info.rawWidth, 640);
    EXPECT_EQ(info.rawHeight, 480);
  }
  const auto size = std::filesystem::file_size(sound);
  const struct {
    const char* name;
    std::uintmax_t bytes;
  } cuts[] = {{"two-percent.nef", size / 50}, {"half.nef", size / 2}, {"a-byte-short.nef", size - 1}};
  for (const auto& cut : cuts) {
    SCOPED_TRACE(cut.name);
    const auto path = directory.path() / cut.name;
    std::filesystem::copy_file(sound, path);
    std::filesystem::resize_file(path, cut.bytes);
    UnpackedImage image(path);
    try {
      image.unpackedInfo();
      ADD_FAILURE() << "unpacked";
    } catch (const RAWDataDamagedError& error) {
      EXPECT_EQ(error.kind, RAWDataDamagedError::Kind::endsEarly);
      EXPECT_STREQ(error.what(), "The file could not be read as an image: the RAW file ends before its image data does.");
    }
  }
}

// A Canon CRW cut short, its root directory no longer where its last bytes
// say: refused as ending early by every opening of LibRaw (and by the
// folder index's reading), not as a file of a kind Pelora does not read;
// the whole file opens.
TEST(UnpackedImage, ACRWCutShortSaysItEndsEarly) {
  testing::TemporaryDirectory directory;
  const auto whole = directory.path() / "whole.crw";
  testing::writeCRW(whole, 1'000'000'000);
  EXPECT_FALSE(rawEndsBeforeItsData(whole));
  EXPECT_EQ(RawFileIdentification(whole).normalizedMake, "Canon");
  const auto size = std::filesystem::file_size(whole);
  for (const std::uintmax_t bytes : {size - 1, size - 4, size / 2, std::uintmax_t{26}}) {
    SCOPED_TRACE(bytes);
    const auto path = directory.path() / ("cut-" + std::to_string(bytes) + ".crw");
    std::filesystem::copy_file(whole, path);
    std::filesystem::resize_file(path, bytes);
    EXPECT_TRUE(rawEndsBeforeItsData(path));
    for (const auto& open : std::vector<std::function<void()>>{[&] { LibRAWIdentifier identifier(path); },
                                                               [&] { UnpackedImage(path).unpackedInfo(); }}) {
      try {
        open();
        ADD_FAILURE() << "opened";
      } catch (const RAWDataDamagedError& error) {
        EXPECT_STREQ(error.what(), "The file could not be read as an image: the RAW file ends before its image data does.");
      }
    }
  }
}

}  // namespace
}  // namespace pelora

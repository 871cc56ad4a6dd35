#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "ImageFileFixtures/ImageFileFixtures.h"
#include "LibRAW/LibRAW.h"
#include "PreviewFixtureGenerator/DNGWriter.h"
#include "LibRAW/LibRAWNativeDomainImage.h"
#include "TestSupport/FileModes.h"
#include "TestSupport/SpecialFiles.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

TEST(LibRAWResult, OnlyBelowTheFatalRangeFails) {
  EXPECT_NO_THROW(checkLibRAWResult(0));
  EXPECT_NO_THROW(checkLibRAWResult(-2));
  EXPECT_NO_THROW(checkLibRAWResult(-100000));
  try {
    checkLibRAWResult(-100001);
    FAIL();
  } catch (const LibRAWError& error) {
    EXPECT_EQ(error.err, -100001);
  }
}

// The sentence the user reads says why in a photographer's words for the
// codes a photographer meets, else in LibRaw's own, or the system's for an
// error number.
TEST(LibRAWResult, AFatalErrorSaysWhy) {
  EXPECT_STREQ(LibRAWError(-100008).what(), "The file could not be read as an image: the RAW image data is damaged.");
  EXPECT_STREQ(LibRAWError(-100007).what(),
               "The file could not be read as an image: there is not enough memory to decode it.");
  EXPECT_STREQ(LibRAWError(-100009).what(), "The file could not be read as an image: input/output error.");
  EXPECT_STREQ(LibRAWError(ENOENT).what(), "The file could not be read as an image: no such file or directory.");
  EXPECT_EQ(LibRAWError::reason(-2), "the file is not a RAW file of a kind Pelora reads");
}

TEST(LibRAW, IdentityAndCameraList) {
  EXPECT_FALSE(LibRAW::version().empty());
  EXPECT_GE(LibRAW::versionNumber(), 0x001400);
  EXPECT_EQ(LibRAW::sourceRevision().size(), 40u);
  const auto cameras = LibRAW::supportedCameras();
  ASSERT_FALSE(cameras.empty());
  const auto makes = LibRAW::supportedMakes();
  const auto models = LibRAW::supportedModels();
  for (const auto& name : cameras) {
    const auto space = name.find(' ');
    EXPECT_TRUE(makes.contains(name.substr(0, space))) << name;
    if (space != std::string::npos) {
      EXPECT_TRUE(models.contains(name.substr(space + 1))) << name;
    }
  }
}

TEST(LibRAWIdentifier, ReadsADNGsVersionAndNames) {
  testing::TemporaryDirectory directory;
  const auto file = directory.path() / "shot.dng";
  testing::DNGDescription d;
  d.width = 64;
  d.height = 48;
  d.make = "Canon";
  d.model = "EOS 5D Mark IV";
  d.scene = [](int, int, double rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 0.5; };
  testing::writeDNG(file, d);

  const auto identification = RawFileIdentification(file);
  EXPECT_EQ(identification.filename, "shot.dng");
  EXPECT_EQ(identification.dngVersion, 17039360u);
  EXPECT_EQ(identification.normalizedMake, "Canon");
  EXPECT_EQ(identification.normalizedModel, "EOS 5D Mark IV");
}

TEST(LibRAWIdentifier, AJPEGOpensWithNothingToReport) {
  testing::TemporaryDirectory directory;
  const auto file = directory.path() / "photo.jpg";
  QImage image(32, 32, QImage::Format_RGB32);
  image.fill(Qt::gray);
  ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "JPEG"));
  const LibRAWIdentifier identifier(file);
  EXPECT_EQ(identifier.dngVersion(), std::nullopt);
  EXPECT_EQ(identifier.normalizedMakeAndModel().normalizedMake, std::nullopt);
  EXPECT_EQ(identifier.normalizedMakeAndModel().normalizedModel, std::nullopt);
  EXPECT_EQ(identifier.cameraXYZMatrix(), std::nullopt);
}

// A JPEG told by its first bytes is one LibRaw identifies nothing in: the
// cameras' and editors' kinds, and the shared fixtures' photos.
TEST(LibRAWIdentifier, APlainJPEGIsToldWithoutLibRAWAsLibRAWWouldTellIt) {
  testing::TemporaryDirectory directory;
  std::vector<std::filesystem::path> jpegs;
  const auto scene = [](int x, int y, std::uint8_t rgb[3]) {
    rgb[0] = static_cast<std::uint8_t>(x * 7);
    rgb[1] = static_cast<std::uint8_t>(y * 5);
    rgb[2] = static_cast<std::uint8_t>((x ^ y) * 3);
  };
  const std::vector<testing::JPEGFixture> kinds{
      {.width = 64, .height = 48, .dateTimeOriginal = "2026:03:01 10:00:00", .scene = scene},
      {.width = 40, .height = 30, .orientation = 6, .thumbnailWidth = 16, .thumbnailHeight = 12},
      {.width = 32, .height = 32, .gpsLatitude = 48.5, .gpsLongitude = -3.25},
      {.width = 24, .height = 24, .cmyk = true},
  };
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    jpegs.push_back(directory.path() / ("photo" + std::to_string(i) + ".jpg"));
    testing::writeJPEG(jpegs.back(), kinds[i]);
  }
  jpegs.push_back(directory.path() / "no-exif.jpg");
  QImage image(32, 32, QImage::Format_RGB32);
  image.fill(Qt::gray);
  ASSERT_TRUE(image.save(QString::fromStdString(jpegs.back().string()), "JPEG"));
  if (const auto fixtures = testing::sharedFixturesDirectory()) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(*fixtures)) {
      auto extension = entry.path().extension().string();
      for (auto& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (entry.is_regular_file() && (extension == ".jpg" || extension == ".jpeg")) jpegs.push_back(entry.path());
    }
  }
  for (const auto& jpeg : jpegs) {
    EXPECT_TRUE(libRAWFindsNothingInJPEG(jpeg)) << jpeg;
    const LibRAWIdentifier identifier(jpeg);
    EXPECT_EQ(identifier.dngVersion(), std::nullopt) << jpeg;
    EXPECT_EQ(identifier.normalizedMakeAndModel().normalizedMake, std::nullopt) << jpeg;
    EXPECT_EQ(identifier.normalizedMakeAndModel().normalizedModel, std::nullopt) << jpeg;
  }
}

// Where LibRaw looks for RAW data in a file that begins as a JPEG, or the
// file is no JPEG, LibRaw is asked.
TEST(LibRAWIdentifier, AFileWhereLibRAWLooksForRAWDataIsLeftToLibRAW) {
  testing::TemporaryDirectory directory;
  const auto write = [&](const std::string& name, const std::string& bytes) {
    const auto path = directory.path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  };
  const std::string padding(64, '\0');
  // An EXIF block of 16 bytes, then a marker or not.
  const std::string exif("\xFF\xD8\xFF\xE1\x00\x10" "Exif\0\0MM\0*\0\0\0\x08", 20);
  EXPECT_TRUE(libRAWFindsNothingInJPEG(write("marked.jpg", exif + std::string("\xFF\xD9", 2) + padding)));
  EXPECT_FALSE(libRAWFindsNothingInJPEG(write("unmarked.jpg", exif + std::string("\x00\x01", 2) + padding)));
  EXPECT_FALSE(libRAWFindsNothingInJPEG(write("phase-one.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10IIII", 10) + padding)));
  EXPECT_FALSE(libRAWFindsNothingInJPEG(write("short.jpg", "\xFF\xD8\xFF")));
  EXPECT_FALSE(libRAWFindsNothingInJPEG(write("notes.jpg", "Not an image" + padding)));
  EXPECT_FALSE(libRAWFindsNothingInJPEG(directory.path() / "missing.jpg"));
  // As large as a Raspberry Pi camera's JPEG with its sensor data, or larger.
  for (const std::uintmax_t size : {std::uintmax_t{6404096 - 1}, std::uintmax_t{6404096}}) {
    const auto path = directory.path() / ("large" + std::to_string(size) + ".jpg");
    testing::writeJPEG(path, {.width = 16, .height = 16});
    std::filesystem::resize_file(path, size);
    EXPECT_EQ(libRAWFindsNothingInJPEG(path), size < 6404096) << size;
  }
  const auto dng = directory.path() / "a.dng";
  testing::DNGDescription description;
  description.width = 64;
  description.height = 48;
  description.scene = [](int, int, double rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 0.5; };
  testing::writeDNG(dng, description);
  EXPECT_FALSE(libRAWFindsNothingInJPEG(dng));
}

TEST(LibRAWIdentifier, AMissingFileIsAFatalError) {
  EXPECT_THROW(LibRAWIdentifier("/nonexistent/photo.dng"), LibRAWError);
}

// LibRaw calls a file that ends before it has read what it needs an
// input/output error; a file that reads to its end says what is wrong with
// it instead.
TEST(LibRAWIdentifier, AFileThatEndsEarlySaysSoRatherThanBlameTheDisk) {
  testing::TemporaryDirectory directory;
  const auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(directory.path() / name, std::ios::binary) << bytes;
    return directory.path() / name;
  };
  const struct {
    std::filesystem::path file;
    const char* sentence;
  } cases[] = {
      {write("empty.dng", ""), "The file could not be read as an image: the file is empty."},
      {write("short.dng", "not an image"), "The file could not be read as an image: the file holds text, not an image."},
      {write("header.dng", std::string("II*\0\x08\0\0\0\x20\0", 10)),
       "The file could not be read as an image: the RAW file ends before its image data does."},
  };
  for (const auto& c : cases) {
    try {
      LibRAWIdentifier identifier(c.file);
      ADD_FAILURE() << c.file << " opened";
    } catch (const RAWDataDamagedError& error) {
      EXPECT_STREQ(error.what(), c.sentence) << c.file;
    }
  }
}

// Files LibRaw 0.20 faults on while it opens them: an X-Trans DNG whose
// colour filter pattern of 36 cells is no longer laid out 6 × 6 (its
// repeat's first number changed, or the type of its repeat changed so that
// LibRaw reads the numbers elsewhere) and one whose pattern stands under
// Kodak's tag, which LibRaw reads out of bounds; a CR3 whose box says its
// 64-bit size is 0, past which LibRaw reads for ever. They are refused as
// damaged before LibRaw sees them; the sound DNG opens.
TEST(LibRAWIdentifier, FilesLibRAWWouldFaultOnAreRefusedAsDamaged) {
  testing::TemporaryDirectory directory;
  testing::DNGDescription d;
  d.width = d.height = 36;
  d.cfa = "GGRGGBGGBGGRBRGRBGGGBGGRGGRGGBRBGBRG";
  d.scene = [](int, int, double rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 0.5; };
  const auto sound = directory.path() / "sound.dng";
  testing::writeDNG(sound, d);
  EXPECT_EQ(LibRAWIdentifier(sound).dngVersion(), 17039360u);
  // Rewrites 16 bits of the entry of `tag` in IFD 0 (little-endian) at
  // `field` bytes into it.
  const auto changed = [&](const char* name, std::uint16_t tag, int field, std::uint16_t value) {
    std::ifstream in(sound, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto number = [&](std::size_t at) {
      return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
             static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
    };
    const std::size_t ifd = number(4) | number(6) << 16;
    for (std::size_t i = 0, count = number(ifd); i < count; ++i) {
      const std::size_t entry = ifd + 2 + 12 * i;
      if (number(entry) != tag) continue;
      bytes[entry + field] = static_cast<char>(value & 0xFF);
      bytes[entry + field + 1] = static_cast<char>(value >> 8);
    }
    const auto path = directory.path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  };
  // ftyp of Canon's brand; moov, trak, mdia; an hdlr of size 1 whose 64-bit
  // size is 0; mdat.
  const auto cr3 = directory.path() / "zero.cr3";
  const auto box = [](const std::string& type, const std::string& payload) {
    const auto size = static_cast<std::uint32_t>(8 + payload.size());
    return std::string{char(size >> 24), char(size >> 16), char(size >> 8), char(size)} + type + payload;
  };
  const std::string hdlr = std::string("\0\0\0\x01hdlr", 8) + std::string(8, '\0') + "vide" + std::string(13, '\0');
  std::ofstream(cr3, std::ios::binary) << box("ftyp", std::string("crx \0\0\0\x01" "crx isom", 16))
                                       << box("moov", box("trak", box("mdia", box("mdhd", std::string(24, '\0')) + hdlr)))
                                       << box("mdat", std::string(64, '\0'));
  for (const auto& file : {changed("seven-rows.dng", 33421, 8, 7), changed("repeat-type.dng", 33421, 2, 13),
                           changed("kodak.dng", 33422, 0, 64777), cr3}) {
    try {
      LibRAWIdentifier identifier(file);
      ADD_FAILURE() << file << " opened";
    } catch (const RAWDataDamagedError& error) {
      EXPECT_EQ(error.kind, RAWDataDamagedError::Kind::damaged) << file;
      EXPECT_STREQ(error.what(), "The file could not be read as an image: the RAW image data is damaged.") << file;
    }
  }
}

// What stands in a RAW file's place and is no file (a FIFO, a folder, a
// loop of links), or a file that may not be read, is said at once by every
// opening of LibRaw, the guard's before it: nothing waits on a FIFO.
TEST(LibRAWIdentifier, WhatStandsInARAWFilesPlaceIsSaidAtOnce) {
  PELORA_RUN_WHERE_FILE_MODES_BIND();
  testing::TemporaryDirectory directory;
  const auto path = directory.path() / "IMG_0001.DNG";
  testing::forEachPhotoStandIn(path, [&](testing::SpecialFile kind) {
    const std::string sentence = testing::standInSentence("IMG_0001.DNG", kind);
    EXPECT_EQ(testing::whatOf(testing::readWithoutWaiting(path, [&] { LibRAWIdentifier identifier(path); })),
              sentence);
    EXPECT_EQ(testing::whatOf(testing::readWithoutWaiting(
                  path, [&] { LibRAWNativeDomainImage image(path, {false, LibRAWDemosaic::custom}); })),
              sentence);
    testing::readWithoutWaiting(path, [&] { EXPECT_FALSE(libRAWFaultsOpening(path)); });
    testing::readWithoutWaiting(path, [&] { EXPECT_FALSE(libRAWFindsNothingInJPEG(path)); });
    testing::readWithoutWaiting(path, [&] { EXPECT_FALSE(readsToItsEnd(path)); });
  });
}

}  // namespace
}  // namespace pelora

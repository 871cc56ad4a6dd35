#include <gtest/gtest.h>
#include <tiffio.h>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CameraMetadata/MetadataFields.h"
#include "ImageEngine/ImageFile.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "ImageIOMetadataBackend/ImageIOMetadataBackend.h"
#include "ImageIOMetadataBackend/TIFFFirstPage.h"
#include "TestSupport/FileModes.h"
#include "TestSupport/SpecialFiles.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace F = MetadataFields;
namespace P = ImageIOProperty;
using Group = ImageIOPropertyGroup;
using List = std::vector<ImageIOScalar>;

// The value a field's decoder takes from one group dictionary.
template <class V>
std::optional<V> decoded(const MetadataField<V>& field, const ImageIOPropertyDictionary& dictionary) {
  auto readable = imageIOReadable(field);
  if (!readable) ADD_FAILURE() << field.name << " is not readable";
  auto entry = readable->entry(dictionary);
  if (!entry) return std::nullopt;
  return std::any_cast<V>(entry->value);
}

ImageIOPropertyDictionary dict(std::initializer_list<std::pair<const std::string_view, ImageIOPropertyValue>> items) {
  ImageIOPropertyDictionary made;
  for (const auto& [key, value] : items) made.emplace(std::string(key), value);
  return made;
}

TEST(ImageIOMetadataBackend, RawValuesBecomeFieldValues) {
  // Texts are trimmed; an empty one is absent.
  EXPECT_EQ(decoded(F::CameraMake, dict({{P::tiffMake, std::string("  Canon\n")}})), "Canon");
  EXPECT_EQ(decoded(F::CameraMake, dict({{P::tiffMake, std::string("   ")}})), std::nullopt);
  EXPECT_EQ(decoded(F::CameraMake, dict({{P::tiffMake, std::int64_t(5)}})), std::nullopt);
  // ISO: the first of the ratings.
  EXPECT_EQ(decoded(F::ISO, dict({{P::exifISOSpeedRatings, List{std::int64_t(200), std::int64_t(400)}}})), 200);
  EXPECT_EQ(decoded(F::ISO, dict({{P::exifISOSpeedRatings, List{}}})), std::nullopt);
  EXPECT_EQ(decoded(F::ISO, dict({{P::exifISOSpeedRatings, std::int64_t(200)}})), std::nullopt);
  // Flash: bit 0 of the flash word.
  EXPECT_EQ(decoded(F::Flash, dict({{P::exifFlash, std::int64_t(16)}})), false);
  EXPECT_EQ(decoded(F::Flash, dict({{P::exifFlash, std::int64_t(1)}})), true);
  EXPECT_EQ(decoded(F::Flash, dict({{P::exifFlash, std::int64_t(25)}})), true);
  // Orientation 1...8 only.
  EXPECT_EQ(decoded(F::Orientation, dict({{P::orientation, std::int64_t(0)}})), std::nullopt);
  EXPECT_EQ(decoded(F::Orientation, dict({{P::orientation, std::int64_t(9)}})), std::nullopt);
  EXPECT_EQ(decoded(F::Orientation, dict({{P::orientation, std::int64_t(6)}})), ImageOrientation::right);
  EXPECT_EQ(decoded(F::Orientation, dict({{P::orientation, 6.0}})), ImageOrientation::right);
  // Integers must be exact; reals take integers; rationals are reals.
  EXPECT_EQ(decoded(F::FocalLength35mm, dict({{P::exifFocalLenIn35mmFilm, 50.0}})), 50);
  EXPECT_EQ(decoded(F::FocalLength35mm, dict({{P::exifFocalLenIn35mmFilm, 50.5}})), std::nullopt);
  EXPECT_EQ(decoded(F::Aperture, dict({{P::exifFNumber, std::int64_t(8)}})), 8.0);
  EXPECT_EQ(decoded(F::Aperture, dict({{P::exifFNumber, std::string("2.8")}})), std::nullopt);
  EXPECT_EQ(decoded(F::DateTimeOriginal, dict({{P::exifDateTimeOriginal, std::string("2021:07:04 13:05:09")}})),
            (DateTimeOriginalValue{2021, 7, 4, 13, 5, 9}));
  EXPECT_EQ(decoded(F::DateTimeOriginal, dict({{P::exifDateTimeOriginal, std::string("yesterday")}})), std::nullopt);
  EXPECT_EQ(decoded(F::OffsetTimeOriginal, dict({{P::exifOffsetTimeOriginal, std::string("+02:00")}}))
                ->secondsFromGMT(Date()),
            7200);
  EXPECT_EQ(decoded(F::Rating, dict({{P::iptcStarRating, std::int64_t(4)}})), 4);
}

TEST(ImageIOMetadataBackend, GPSPositionSignsByReference) {
  struct Case {
    ImageIOPropertyDictionary gps;
    std::optional<GPS> expected;
  };
  const Case cases[] = {
      {dict({{P::gpsLatitude, 48.1}, {P::gpsLatitudeRef, std::string("S")}, {P::gpsLongitude, 11.5},
             {P::gpsLongitudeRef, std::string("W")}}),
       GPS{-48.1, -11.5, std::nullopt}},
      {dict({{P::gpsLatitude, 48.1}, {P::gpsLatitudeRef, std::string("s")}, {P::gpsLongitude, 11.5},
             {P::gpsLongitudeRef, std::string("E")}}),
       GPS{48.1, 11.5, std::nullopt}},
      {dict({{P::gpsLatitude, 48.1}, {P::gpsLongitude, 11.5}, {P::gpsAltitude, 120.0},
             {P::gpsAltitudeRef, std::int64_t(1)}}),
       GPS{48.1, 11.5, -120.0}},
      {dict({{P::gpsLatitude, 48.1}, {P::gpsLongitude, 11.5}, {P::gpsAltitude, 120.0},
             {P::gpsAltitudeRef, std::int64_t(0)}}),
       GPS{48.1, 11.5, 120.0}},
      {dict({{P::gpsLatitude, 48.1}, {P::gpsLongitude, 11.5}, {P::gpsAltitudeRef, std::int64_t(1)}}),
       GPS{48.1, 11.5, std::nullopt}},
      {dict({{P::gpsLatitude, 48.1}, {P::gpsAltitude, 120.0}}), std::nullopt},
      {dict({{P::gpsLatitude, std::string("48.1")}, {P::gpsLongitude, 11.5}}), std::nullopt},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(decoded(F::GPSPosition, cases[i].gps), cases[i].expected) << "case " << i;
}

TEST(ImageIOMetadataBackend, ServesReadableFieldsOfExactlyTheListedContentTypes) {
  ImageIOMetadataBackend backend;
  EXPECT_EQ(backend.name(), "ImageIO");
  EXPECT_TRUE(backend.supports(F::CameraMake, UTType::jpeg()));
  EXPECT_TRUE(backend.supports(F::ImageWidth, UTType("com.adobe.raw-image")));
  EXPECT_TRUE(backend.supports(F::Rating, UTType::heic()));
  EXPECT_FALSE(backend.supports(F::LensID, UTType::jpeg()));
  // A type that merely conforms to a listed one, or a parent, is not listed.
  EXPECT_FALSE(backend.supports(F::CameraMake, UTType::image()));
  EXPECT_FALSE(backend.supports(F::CameraMake, UTType::rawImage()));
  EXPECT_FALSE(backend.supports(F::CameraMake, UTType::xmp()));
  EXPECT_FALSE(backend.supports(F::CameraMake, UTType("com.example.unknown")));
}

// A file no reader opens fails with the sentence that the views show, saying
// what is wrong with the file where the file system or its first bytes tell.
TEST(ImageIOMetadataBackend, AFileThatIsNoImageCannotBeOpened) {
  testing::TemporaryDirectory folder;
  const auto at = [&](const char* name) { return folder.path() / name; };
  for (const char* name : {"notes.txt", "fake.jpg", "fake.dng", "fake.heic"}) std::ofstream(at(name)) << "not an image\n";
  std::ofstream(at("empty.jpg")).close();
  {
    std::ofstream noise(at("noise.dng"), std::ios::binary);
    for (int i = 0; i < 8192; ++i) noise.put(static_cast<char>((i * 131) % 256));
  }
  // A TIFF that ends before its directory, which libtiff writes last.
  testing::TIFFFixture tiff;
  tiff.width = tiff.height = 32;
  tiff.samples.assign(32 * 32 * 3, 0.5);
  testing::writeTIFF(at("whole.tif"), tiff);
  std::filesystem::copy_file(at("whole.tif"), at("cut.tif"));
  std::filesystem::resize_file(at("cut.tif"), 1000);
  std::ofstream(at("clip.heic"), std::ios::binary)
      << std::string("\0\0\0\x18" "ftypmp42\0\0\0\0mp42isom" "\0\0\0\x08" "free", 32);
  // A TGA begins with no mark of its own: its name alone tells what it is.
  std::ofstream(at("art.tga"), std::ios::binary)
      << std::string("\0\0\x02", 3) + std::string(9, '\0') + "\x02\0\x02\0\x18\0" + std::string(12, '\x40');
  const std::string lead = "The file could not be read as an image: ";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"notes.txt", lead + "the file holds text, not an image."},
      {"fake.jpg", lead + "the file holds text, not an image."},
      {"fake.dng", lead + "the file holds text, not an image."},
      {"fake.heic", lead + "the file holds text, not an image."},
      {"empty.jpg", lead + "the file is empty."},
      {"noise.dng", lead + "the file is not a RAW file of a kind Pelora reads."},
      {"cut.tif", lead + "the TIFF file ends before its image data does."},
      {"clip.heic", lead + "the file is an MPEG-4 video, a kind Pelora does not read."},
      {"art.tga", lead + "the file is a TGA image, a kind Pelora does not read."},
      {"missing.jpg", lead + "no such file or directory."},
  };
  for (const auto& c : cases) {
    const URL url = URL::fileURL(at(c.name).string());
    try {
      ImageIOMetadataBackend().read({F::CameraMake}, url);
      ADD_FAILURE() << c.name << " was read";
    } catch (const ImageIOMetadataError& error) {
      EXPECT_EQ(error, ImageIOMetadataError::cannotOpen(url));
      EXPECT_EQ(error.what(), c.text) << c.name;
    }
  }
}

// Files whose properties exiv2 reads but whose headers the image readers
// refuse (layouts and kinds they do not read) are refused with the import's
// reason, the decode's own; the sound files they are made from read.
TEST(ImageIOMetadataBackend, WhatTheImageReadersRefuseByItsHeadersIsRefusedWithTheirReason) {
  testing::TemporaryDirectory folder;
  const auto at = [&](const char* name) { return folder.path() / name; };
  const auto bytesOf = [](const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  testing::TIFFFixture tiff;
  tiff.width = tiff.height = 32;
  tiff.samples.assign(32 * 32 * 3, 0.5);
  testing::writeTIFF(at("whole.tif"), tiff);
  std::filesystem::copy_file(at("whole.tif"), at("jpeg2000.tif"));
  testing::rewriteTIFFTag(at("jpeg2000.tif"), 259, 34712);  // JPEG 2000
  {
    TIFF* signedSamples = TIFFOpen(at("signed.tif").c_str(), "w");
    ASSERT_TRUE(signedSamples);
    TIFFSetField(signedSamples, TIFFTAG_IMAGEWIDTH, 2);
    TIFFSetField(signedSamples, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(signedSamples, TIFFTAG_BITSPERSAMPLE, 32);
    TIFFSetField(signedSamples, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(signedSamples, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_INT);
    TIFFSetField(signedSamples, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    std::int32_t row[2] = {-5, 7};
    ASSERT_GE(TIFFWriteScanline(signedSamples, row, 0, 0), 0);
    TIFFClose(signedSamples);
  }
  {
    TIFF* sparse = TIFFOpen(at("sparse.tif").c_str(), "w");
    ASSERT_TRUE(sparse);
    TIFFSetField(sparse, TIFFTAG_IMAGEWIDTH, 32);
    TIFFSetField(sparse, TIFFTAG_IMAGELENGTH, 32);
    TIFFSetField(sparse, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(sparse, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(sparse, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(sparse, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(sparse, TIFFTAG_TILELENGTH, 16);
    std::vector<std::uint8_t> tile(16 * 16, 90);
    ASSERT_GE(TIFFWriteEncodedTile(sparse, 0, tile.data(), static_cast<tmsize_t>(tile.size())), 0);
    TIFFClose(sparse);
  }
  testing::writeJPEG(at("whole.jpg"), {.width = 16, .height = 16});
  const std::string jpeg = bytesOf(at("whole.jpg"));
  const auto frame = jpeg.find("\xFF\xC0");
  ASSERT_NE(frame, std::string::npos);
  std::string twelve = jpeg, lossless = jpeg;
  twelve[frame + 1] = '\xC1';
  twelve[frame + 4] = 12;
  lossless[frame + 1] = '\xC3';
  std::ofstream(at("twelve.jpg"), std::ios::binary) << twelve;
  std::ofstream(at("lossless.jpg"), std::ios::binary) << lossless;
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {
      {"jpeg2000.tif", "the TIFF image is compressed in a way Pelora does not read"},
      {"signed.tif", "the TIFF image is of a kind Pelora does not read (signed integer samples)"},
      {"sparse.tif", "the TIFF image is of a kind Pelora does not read (sparse tiles)"},
      {"twelve.jpg", "the JPEG image is of a kind Pelora does not read (12-bit)"},
      {"lossless.jpg", "the JPEG image is of a kind Pelora does not read (lossless)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The import's decode refuses the file so.
    try {
      readImageFileOrThrow(at(c.name));
      ADD_FAILURE() << "decoded";
    } catch (const ImageFileError& error) {
      EXPECT_STREQ(error.what(), c.reason);
    }
    const URL url = URL::fileURL(at(c.name).string());
    try {
      ImageIOMetadataBackend().read({F::ImageWidth, F::CameraMake}, url);
      ADD_FAILURE() << "read";
    } catch (const ImageIOMetadataError& error) {
      EXPECT_EQ(error.reason, c.reason);
    }
  }
  for (const char* name : {"whole.tif", "whole.jpg"}) {
    SCOPED_TRACE(name);
    const auto values = ImageIOMetadataBackend().read({F::ImageWidth}, URL::fileURL(at(name).string()));
    EXPECT_TRUE(values.value(F::ImageWidth).has_value());
  }
}

// What stands in an image's place and is no file (a FIFO, a folder, a loop
// of links), or a file that may not be read, cannot be opened, which is
// said at once whichever reader its name chooses: nothing waits on a FIFO.
TEST(ImageIOMetadataBackend, WhatStandsInAnImagesPlaceCannotBeOpenedAtOnce) {
  PELORA_RUN_WHERE_FILE_MODES_BIND();
  testing::TemporaryDirectory folder;
  const std::string lead = "The file could not be read as an image: ";
  for (const char* name : {"a.jpg", "a.heic", "a.dng", "a.tif"}) {
    const auto path = folder.path() / name;
    testing::forEachPhotoStandIn(path, [&](testing::SpecialFile kind) {
      const URL url = URL::fileURL(path.string());
      const auto error = testing::readWithoutWaiting(path, [&] { ImageIOMetadataBackend().read({F::CameraMake}, url); });
      const std::string reason = kind == testing::SpecialFile::symlinkLoop  ? "too many levels of symbolic links."
                                 : kind == testing::SpecialFile::unreadable ? "permission denied."
                                                                            : "it is not a file.";
      EXPECT_EQ(testing::whatOf(error), lead + reason);
      // The first page of a TIFF, which the metadata reader looks at too.
      if (path.extension() == ".tif")
        EXPECT_EQ(testing::readWithoutWaiting(path, [&] { EXPECT_FALSE(tiffFirstPage(path)); }), nullptr);
    });
  }
}

// exiv2 does not open BigTIFF files: libtiff gives their size, orientation
// and camera.
TEST(ImageIOMetadataBackend, ReadsABigTIFFsSizeAndCamera) {
  testing::TemporaryDirectory folder;
  const auto path = folder.path() / "big.tif";
  testing::TIFFFixture tiff;
  tiff.width = 40;
  tiff.height = 24;
  tiff.bigTIFF = true;
  tiff.make = "Pelora";
  tiff.model = "Survey Camera";
  tiff.samples.assign(40 * 24 * 3, 0.5);
  testing::writeTIFF(path, tiff);
  const auto values = ImageIOMetadataBackend().read({F::ImageWidth, F::ImageHeight, F::CameraMake, F::CameraModel},
                                                     URL::fileURL(path.string()));
  EXPECT_EQ(values.value(F::ImageWidth), 40);
  EXPECT_EQ(values.value(F::ImageHeight), 24);
  EXPECT_EQ(values.value(F::CameraMake), "Pelora");
  EXPECT_EQ(values.value(F::CameraModel), "Survey Camera");
}

TEST(ImageIOMetadataBackend, ReadsSizeAndOrientationOfAGeneratedJPEG) {
  testing::TemporaryDirectory folder;
  const auto path = folder.path() / "a.jpg";
  testing::writeJPEG(path, {.width = 24, .height = 16, .orientation = 6, .thumbnailWidth = 8, .thumbnailHeight = 6});
  auto values = ImageIOMetadataBackend().read({F::ImageWidth, F::ImageHeight, F::Orientation, F::CameraMake, F::LensID},
                                              URL::fileURL(path.string()));
  EXPECT_EQ(values.value(F::ImageWidth), 24);
  EXPECT_EQ(values.value(F::ImageHeight), 16);
  EXPECT_EQ(values.value(F::Orientation), ImageOrientation::right);
  EXPECT_EQ(values.value(F::CameraMake), std::nullopt);
  EXPECT_FALSE(values.hasValue(F::LensID));
}

// A JPEG's metadata is read from its head up to its first scan, however
// many segments come before its EXIF; files with XMP, read at the same
// time as files without, keep every property.
TEST(ImageIOMetadataBackend, JPEGsAreReadWholeFromTheirHeadsAlsoSideBySide) {
  testing::TemporaryDirectory folder;
  const auto scene = [](int x, int y, std::uint8_t rgb[3]) { rgb[0] = rgb[1] = rgb[2] = std::uint8_t(x * 8 + y); };
  const testing::JPEGFixture camera{.width = 32, .height = 24, .orientation = 6,
                                    .dateTimeOriginal = "2021:07:08 09:10:11", .scene = scene};
  std::vector<std::filesystem::path> paths;
  for (int i = 0; i < 12; ++i) {
    const auto path = folder.path() / ("photo" + std::to_string(i) + ".jpg");
    testing::writeJPEG(path, camera);
    if (i % 3 == 1) testing::writeXMPOrientation(path, 3);  // EXIF's Orientation still wins
    if (i % 3 == 2) {
      // Four APP15 segments of 60,000 bytes between the start and the EXIF:
      // the metadata ends far beyond a first read of the file.
      std::ifstream in(path, std::ios::binary);
      std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
      std::vector<char> padding;
      for (int segment = 0; segment < 4; ++segment) {
        const std::size_t length = 60'000;
        padding.insert(padding.end(), {char(0xFF), char(0xEF), char(length >> 8), char(length & 0xFF)});
        padding.insert(padding.end(), length - 2, char(segment));
      }
      bytes.insert(bytes.begin() + 2, padding.begin(), padding.end());
      std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
    }
    paths.push_back(path);
  }
  // Cut inside its EXIF, before any scan: read as the file is, or refused.
  const auto cut = folder.path() / "cut.jpg";
  testing::writeJPEG(cut, camera);
  std::filesystem::resize_file(cut, 200);

  const std::vector<AnyMetadataField> fields{F::ImageWidth, F::ImageHeight, F::Orientation, F::DateTimeOriginal,
                                             F::CameraMake};
  std::vector<std::thread> readers;
  std::atomic<int> wrong{0};
  for (int reader = 0; reader < 8; ++reader)
    readers.emplace_back([&] {
      for (int round = 0; round < 10; ++round)
        for (const auto& path : paths) {
          const MetadataValues values = ImageIOMetadataBackend().read(fields, URL::fileURL(path.string()));
          const bool right = values.value(F::ImageWidth) == 32 && values.value(F::ImageHeight) == 24 &&
                             values.value(F::Orientation) == ImageOrientation::right &&
                             values.value(F::DateTimeOriginal) == (DateTimeOriginalValue{2021, 7, 8, 9, 10, 11}) &&
                             values.value(F::CameraMake) == std::optional<std::string>("Canon");
          if (!right) ++wrong;
        }
    });
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(wrong, 0);
  try {
    const MetadataValues values = ImageIOMetadataBackend().read(fields, URL::fileURL(cut.string()));
    EXPECT_FALSE(values.value(F::DateTimeOriginal));
  } catch (const ImageIOMetadataError&) {
  }
}

// The bytes of `path` with `segment` (marker, then payload) put right after
// its start of image.
void insertSegmentAfterStart(const std::filesystem::path& path, std::uint8_t marker, const std::string& payload) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  in.close();
  const std::size_t length = payload.size() + 2;
  ASSERT_LE(length, 0xFFFFu);
  std::vector<char> segment{char(0xFF), char(marker), char(length >> 8), char(length & 0xFF)};
  segment.insert(segment.end(), payload.begin(), payload.end());
  bytes.insert(bytes.begin() + 2, segment.begin(), segment.end());
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

// exiv2 reads a JPEG's metadata up to its first scan, stepping over the
// markers that carry no length (restart, TEM, DNL, reserved) as two bytes
// and over bytes between segments: read from its head, the file gives what
// exiv2 reads of it, though the bytes after such a marker look like a
// length that leads to a scan (as libjpeg reads a DNL marker, so the file
// is no damaged JPEG to the image readers).
TEST(ImageIOMetadataBackend, JPEGsOfUnusualMarkerLayoutsAreReadAsExiv2ReadsThem) {
  testing::TemporaryDirectory folder;
  const auto scene = [](int x, int y, std::uint8_t rgb[3]) { rgb[0] = rgb[1] = rgb[2] = std::uint8_t(x * 8 + y); };
  const testing::JPEGFixture camera{.width = 32, .height = 24, .dateTimeOriginal = "2021:07:08 09:10:11", .scene = scene};
  // The marker, then what a walk that reads a length after it takes for
  // one of six bytes: a comment's head, whose twelve bytes (to exiv2) hold
  // a scan's header of one component, where that walk would stop.
  const auto hidingAScan = [](std::uint8_t marker) {
    return std::string{char(0xFF), char(marker), 0x00, 0x06, char(0xFF), char(0xFE), 0x00, 0x0C,
                       char(0xFF), char(0xDA), 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00};
  };
  struct Layout {
    std::string name, inserted;
    bool beforeEXIF;  // right after the start of image; else with the EXIF moved after it, before the scan
  };
  const std::vector<Layout> layouts = {
      {"restart", {char(0xFF), char(0xD0)}, true},
      {"tem", {char(0xFF), 0x01}, true},
      {"fill", {char(0xFF), char(0xFF), char(0xFF)}, true},
      {"between", {0x00, 0x00, 0x17}, true},
      {"comment", {char(0xFF), char(0xFE), 0x00, 0x04, 'a', 'b'}, true},
      {"dnl", hidingAScan(0xDC), false},
      {"restart-before-scan", {char(0xFF), char(0xD3)}, false},
  };
  const std::vector<AnyMetadataField> fields{F::ImageWidth, F::ImageHeight, F::DateTimeOriginal, F::CameraMake};
  for (const Layout& layout : layouts) {
    const auto path = folder.path() / (layout.name + ".jpg");
    testing::writeJPEG(path, camera);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    in.close();
    if (layout.beforeEXIF) {
      bytes.insert(2, layout.inserted);
    } else {
      // Segments from the start of image on: the EXIF block taken out and
      // put, after the insert, right before the first scan.
      std::string exif;
      std::size_t at = 2;
      while (static_cast<std::uint8_t>(bytes.at(at + 1)) != 0xDA) {
        const std::size_t length =
            2 + ((std::size_t(static_cast<std::uint8_t>(bytes.at(at + 2))) << 8) | static_cast<std::uint8_t>(bytes.at(at + 3)));
        if (static_cast<std::uint8_t>(bytes[at + 1]) == 0xE1 && bytes.compare(at + 4, 4, "Exif") == 0) {
          exif = bytes.substr(at, length);
          bytes.erase(at, length);
        } else {
          at += length;
        }
      }
      ASSERT_FALSE(exif.empty());
      bytes.insert(at, layout.inserted + exif);
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
    const MetadataValues values = ImageIOMetadataBackend().read(fields, URL::fileURL(path.string()));
    EXPECT_EQ(values.value(F::ImageWidth), 32) << layout.name;
    EXPECT_EQ(values.value(F::ImageHeight), 24) << layout.name;
    EXPECT_EQ(values.value(F::DateTimeOriginal), (DateTimeOriginalValue{2021, 7, 8, 9, 10, 11})) << layout.name;
    EXPECT_EQ(values.value(F::CameraMake), std::optional<std::string>("Canon")) << layout.name;
  }
}

// An XMP packet of a rating and of a note in namespace `uri` under `prefix`.
std::string ratedPacket(int rating, const std::string& prefix, const std::string& uri) {
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:" +
         prefix + "=\"" + uri + "\" xmp:Rating=\"" + std::to_string(rating) + "\" " + prefix + ":Note=\"" + prefix +
         "\"/></rdf:RDF></x:xmpmeta>";
}

// An EXIF block (little-endian) whose first directory holds the camera's
// make and an XMP packet as its XMLPacket tag, as some editors write one.
std::string exifBlockWithPacket(const std::string& packet) {
  std::string tiff{"II\x2A\0\x08\0\0\0", 8};
  const auto put = [&](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) tiff.push_back(char((value >> (8 * i)) & 0xFF));
  };
  const std::uint32_t data = 8 + 2 + 2 * 12 + 4;
  put(2, 2);
  put(0x010F, 2), put(2, 2), put(6, 4), put(data, 4);                                 // Make, ASCII
  put(0x02BC, 2), put(1, 2), put(std::uint32_t(packet.size()), 4), put(data + 6, 4);  // XMLPacket, bytes
  put(0, 4);
  tiff.append("Canon\0", 6);
  tiff += packet;
  return std::string("Exif\0\0", 6) + tiff;
}

// exiv2 parses the XMP packet an EXIF block may hold in its first directory
// (and keeps its namespaces process-wide) though the JPEG holds no XMP
// segment: such files are read under the XMP lock like those with XMP, so
// JPEGs of either kind read side by side keep every property. Each pair of
// files names a namespace of its own under two prefixes, read by two
// threads at about the same time.
TEST(ImageIOMetadataBackend, JPEGsWithXMPInTheirEXIFAreReadSideBySideWithXMP) {
  testing::TemporaryDirectory folder;
  const testing::JPEGFixture plain{.width = 16, .height = 8};
  constexpr int pairs = 200;
  std::vector<std::filesystem::path> inEXIF, inXMP;
  for (int pair = 0; pair < pairs; ++pair) {
    const std::string uri = "http://example.com/side-by-side/" + std::to_string(pair) + "/";
    inEXIF.push_back(folder.path() / ("exif" + std::to_string(pair) + ".jpg"));
    testing::writeJPEG(inEXIF.back(), plain);
    insertSegmentAfterStart(inEXIF.back(), 0xE1, exifBlockWithPacket(ratedPacket(5, "e" + std::to_string(pair), uri)));
    inXMP.push_back(folder.path() / ("xmp" + std::to_string(pair) + ".jpg"));
    testing::writeJPEG(inXMP.back(), plain);
    insertSegmentAfterStart(inXMP.back(), 0xE1,
                            std::string("http://ns.adobe.com/xap/1.0/\0", 29) +
                                ratedPacket(pair % 5, "x" + std::to_string(pair), uri));
  }
  const std::vector<AnyMetadataField> fields{F::ImageWidth, F::ImageHeight, F::Rating};
  // exiv2 hands the EXIF's packet on to nothing: those files have no rating.
  const auto right = [&](const std::filesystem::path& path, std::optional<std::int64_t> rating) {
    const MetadataValues values = ImageIOMetadataBackend().read(fields, URL::fileURL(path.string()));
    return values.value(F::ImageWidth) == 16 && values.value(F::ImageHeight) == 8 && values.value(F::Rating) == rating;
  };
  std::vector<std::thread> readers;
  std::atomic<int> wrong{0};
  for (int reader = 0; reader < 8; ++reader)
    readers.emplace_back([&, reader] {
      for (int pair = 0; pair < pairs; ++pair)
        if (reader % 2 == 0 ? !right(inEXIF[pair], std::nullopt) : !right(inXMP[pair], pair % 5)) ++wrong;
    });
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(wrong, 0);
  // And as read one after another.
  for (int pair = 0; pair < pairs; pair += 17) {
    EXPECT_TRUE(right(inEXIF[pair], std::nullopt)) << inEXIF[pair];
    EXPECT_TRUE(right(inXMP[pair], pair % 5)) << inXMP[pair];
  }
}

// Camera JPEGs with maker notes (Nikon, Canon, Fujifilm), as they are and
// with an XMP segment or an EXIF packet added, read on eight threads at
// once give each field as read one file after another.
TEST(ImageIOMetadataBackend, CameraJPEGsReadSideBySideGiveWhatTheyGiveOneAfterAnother) {
  PELORA_REQUIRE_SHARED_FIXTURES(fixtures);
  testing::TemporaryDirectory folder;
  std::vector<std::filesystem::path> files;
  int made = 0;
  for (const char* name : {"exiv2/exiv2-nikon-d70.jpg", "exifr/IMG_5910.jpg", "exiftool/GPS.jpg"}) {
    files.push_back(fixtures / name);
    for (int variant = 0; variant < 2; ++variant) {
      const auto copy = folder.path() / ("copy" + std::to_string(made) + ".jpg");
      std::filesystem::copy_file(fixtures / name, copy);
      const std::string prefix = "c" + std::to_string(made), uri = "http://example.com/cameras/" + prefix + "/";
      if (variant == 0)
        insertSegmentAfterStart(copy, 0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29) + ratedPacket(3, prefix, uri));
      else
        insertSegmentAfterStart(copy, 0xE1, exifBlockWithPacket(ratedPacket(4, prefix, uri)));
      files.push_back(copy);
      ++made;
    }
  }
  const std::vector<AnyMetadataField> fields = {F::CameraMake,  F::CameraModel,  F::Aperture, F::ExposureTime,
                                                F::FocalLength, F::DateTimeOriginal, F::Orientation, F::GPSPosition,
                                                F::ImageWidth,  F::ImageHeight,  F::ISO,     F::LensModel,
                                                F::Rating,      F::Flash,        F::WhiteBalance};
  const auto describe = [&](const std::filesystem::path& path) {
    const MetadataValues values = ImageIOMetadataBackend().read(fields, URL::fileURL(path.string()));
    std::string text;
    for (const auto& field : fields) text += values.formattedValue(field) + "|";
    return text;
  };
  std::vector<std::string> expected;
  for (const auto& file : files) expected.push_back(describe(file));
  EXPECT_NE(expected[0].find("NIKON D70"), std::string::npos) << expected[0];
  std::vector<std::thread> readers;
  std::atomic<int> wrong{0};
  for (int reader = 0; reader < 8; ++reader)
    readers.emplace_back([&, reader] {
      for (int round = 0; round < 8; ++round)
        for (std::size_t at = 0; at < files.size(); ++at) {
          const std::size_t file = (at + std::size_t(reader)) % files.size();
          if (describe(files[file]) != expected[file]) ++wrong;
        }
    });
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(wrong, 0);
}

TEST(ImageIOMetadataBackend, ReadsAHEICsSizeFromLibheifAndItsEXIFFromExiv2) {
  testing::TemporaryDirectory folder;
  const auto path = folder.path() / "a.heic";
  testing::writeHEIC(path, {.width = 64, .height = 48, .exifOrientation = 8});
  auto values = ImageIOMetadataBackend().read({F::ImageWidth, F::ImageHeight, F::CameraMake, F::Orientation},
                                              URL::fileURL(path.string()));
  EXPECT_EQ(values.value(F::ImageWidth), 64);
  EXPECT_EQ(values.value(F::ImageHeight), 48);
  EXPECT_EQ(values.value(F::CameraMake), "Pelora");
  EXPECT_EQ(values.value(F::Orientation), ImageOrientation::left);
}

TEST(ImageIOMetadataBackend, ReadsTheSharedFixtures) {
  PELORA_REQUIRE_SHARED_FIXTURES(fixtures);
  const std::vector<AnyMetadataField> fields = {F::CameraMake, F::CameraModel, F::Aperture, F::ExposureTime,
                                                F::FocalLength, F::DateTimeOriginal, F::Orientation, F::GPSPosition,
                                                F::ImageWidth, F::ImageHeight, F::ISO};
  const auto d70 = ImageIOMetadataBackend().read(fields, URL::fileURL((fixtures / "exiv2/exiv2-nikon-d70.jpg").string()));
  EXPECT_EQ(d70.value(F::CameraMake), "NIKON CORPORATION");
  EXPECT_EQ(d70.value(F::CameraModel), "NIKON D70");
  EXPECT_EQ(d70.value(F::Orientation), ImageOrientation::right);
  EXPECT_EQ(d70.value(F::ImageWidth), 150);
  EXPECT_EQ(d70.value(F::ImageHeight), 91);
  // A RAW file's size is that of the picture drawn of it, LibRaw's visible
  // area of the sensor (a camera's crop, such as a DNG's DefaultCrop, is
  // not drawn), not its first IFD's, which is a thumbnail in these files.
  struct RawCase {
    const char* name;
    std::optional<std::int64_t> width, height;
    std::optional<std::string> make;
  };
  const RawCase raws[] = {
      {"exiftool/DNG.dng", 3474, 2314, "Canon"},
      {"exiftool/Panasonic.rw2", 3664, 2754, "Panasonic"},
      {"exiftool/CanonRaw.cr3", 6024, 4020, "Canon"},
      {"exiv2/IMG_1361.dng", 4032, 3024, "Apple"},
      // LibRaw 0.20 does not open this pruned file; exiv2 reads its EXIF.
      {"exiv2/Canon-R6-pruned.CR3", std::nullopt, std::nullopt, "Canon"},
  };
  for (const auto& raw : raws) {
    const auto values = ImageIOMetadataBackend().read(fields, URL::fileURL((fixtures / raw.name).string()));
    EXPECT_EQ(values.value(F::ImageWidth), raw.width) << raw.name;
    EXPECT_EQ(values.value(F::ImageHeight), raw.height) << raw.name;
    EXPECT_EQ(values.value(F::CameraMake), raw.make) << raw.name;
  }
}

TEST(ImageIOMetadataBackend, ARawFileExiv2CannotReadTakesCameraAndDateFromLibRaw) {
  PELORA_REQUIRE_SHARED_FIXTURES(fixtures);
  // exiv2 0.27 reads nothing of this EOS M50 file; exiftool reports
  // DateTimeOriginal 2018:02:21 12:08:56, Make "Canon", Model "Canon EOS M50".
  const auto url = URL::fileURL((fixtures / "exiftool/CanonRaw.cr3").string());
  for (const char* zone : {"UTC", "America/New_York", "Australia/Sydney"}) {
    testing::ScopedEnvironmentVariable tz("TZ", zone);
    ::tzset();
    const auto values = ImageIOMetadataBackend().read({F::CameraMake, F::CameraModel, F::DateTimeOriginal}, url);
    EXPECT_EQ(values.value(F::CameraMake), "Canon") << zone;
    EXPECT_EQ(values.value(F::CameraModel), "EOS M50") << zone;
    EXPECT_EQ(values.value(F::DateTimeOriginal), (DateTimeOriginalValue{2018, 2, 21, 12, 8, 56})) << zone;
  }
  ::tzset();
}

}  // namespace
}  // namespace pelora

/*
 * Checks how ExifTool's JSON becomes typed metadata values and which command is sent to get it.
 * Most tests use a canned backend that returns a fixed object and keeps the arguments, so they
 * need no ExifTool. The last one runs the installed program on real photos through MetadataReader
 * and is skipped when the program or a photo is absent. Together they cover the path from
 * requested fields to tags, from tags to one command, and from its answer back to fields.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "CameraMetadata/MetadataFields.h"
#include "CameraMetadata/MetadataReader.h"
#include "ExifTool/ExifToolProcess.h"
#include "ExifTool/ExifToolStayOpen.h"
#include "ExifToolMetadataBackend/ExifToolMetadataBackend.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace F = MetadataFields;

// Answers one canned JSON object and records the commands.
struct CannedBackend : ExifToolBackend {
  // The bare JSON object; execute wraps it in brackets, because ExifTool's JSON output is an array
  // with one object per file.
  std::string object;
  std::vector<std::vector<std::string>> commands;
  std::string execute(const std::vector<std::string>& arguments) override {
    commands.push_back(arguments);
    return "[" + object + "]";
  }
};

// Calls the metadata backend directly and not through MetadataReader, which would have to examine
// the file first. The path is only an argument here and need not exist.
MetadataValues readFields(const char* object, const std::vector<AnyMetadataField>& fields) {
  auto canned = std::make_shared<CannedBackend>();
  canned->object = object;
  return ExifToolMetadataBackend(canned).read(fields, URL::fileURL("/photos/a.jpg"));
}

// A field may have several tags, tried in order: FNumber wins over Aperture, and a LensID of
// blanks counts as absent, so Lens is used. If all are blank the field is empty.
TEST(ExifToolMetadataBackend, ConvertsEachFieldFromItsTags) {
  EXPECT_EQ(readFields(R"({"FNumber": 2.8, "Aperture": 4.0})", {F::Aperture}).value(F::Aperture), 2.8);
  EXPECT_EQ(readFields(R"({"Aperture": 4.0})", {F::Aperture}).value(F::Aperture), 4.0);
  EXPECT_EQ(readFields(R"({"LensID": "   ", "Lens": "EF 50mm"})", {F::LensID}).value(F::LensID), "EF 50mm");
  EXPECT_EQ(readFields(R"({"LensID": " ", "Lens": "\n"})", {F::LensID}).value(F::LensID), std::nullopt);
  EXPECT_EQ(readFields(R"({"Make": "Canon  \n"})", {F::CameraMake}).value(F::CameraMake), "Canon");
  // A number where text is expected gives nothing; it is not turned into "1234".
  EXPECT_EQ(readFields(R"({"Artist": 1234})", {F::Artist}).value(F::Artist), std::nullopt);
  // Only the lowest bit of the EXIF flash value says whether it fired: 16 is binary 10000, so
  // false; 25 is 11001, so true. Testing for non-zero would get 16 wrong.
  EXPECT_EQ(readFields(R"({"Flash": 16})", {F::Flash}).value(F::Flash), false);
  EXPECT_EQ(readFields(R"({"Flash": 25})", {F::Flash}).value(F::Flash), true);
  EXPECT_EQ(readFields(R"({})", {F::Flash}).value(F::Flash), std::nullopt);
  // EXIF orientations run from 1 to 8, so the values just outside, 0 and 9, must give nothing.
  EXPECT_EQ(readFields(R"({"Orientation": 0})", {F::Orientation}).value(F::Orientation), std::nullopt);
  EXPECT_EQ(readFields(R"({"Orientation": 9})", {F::Orientation}).value(F::Orientation), std::nullopt);
  EXPECT_EQ(readFields(R"({"Orientation": 6})", {F::Orientation}).value(F::Orientation), imageOrientation(6));
  EXPECT_EQ(readFields(R"({"DateTimeOriginal": "2021:07:04 13:05:09"})", {F::DateTimeOriginal}).value(F::DateTimeOriginal),
            (DateTimeOriginalValue{2021, 7, 4, 13, 5, 9}));
  // -4 × 3600 = -14400. The zone has a fixed offset, so the date passed in makes no difference.
  EXPECT_EQ(readFields(R"({"OffsetTimeOriginal": "-04:00"})", {F::OffsetTimeOriginal})
                .value(F::OffsetTimeOriginal)
                ->secondsFromGMT(Date()),
            -14400);
  // Tags that were not asked for, here a boolean and a list, must not disturb the conversion of
  // ISO.
  EXPECT_EQ(readFields(R"({"XMPToolkit": true, "Subject": ["a", "b"], "ISO": 200})", {F::ISO}).value(F::ISO), 200);
}

// The reference 1 means below sea level, but the altitude may already carry its minus sign. Both
// 120.5 and -120.5 with reference 1 must give -120.5; simply negating would turn the second into
// +120.5. Without a reference the number stays as it is.
TEST(ExifToolMetadataBackend, GPSAltitudeBelowSeaLevelIsNegativeOnce) {
  struct Case {
    const char* object;
    std::optional<GPS> expected;
  };
  const Case cases[] = {
      {R"({"GPSLatitude": 1.5, "GPSLongitude": -2.5, "GPSAltitude": 120.5, "GPSAltitudeRef": 1})", GPS{1.5, -2.5, -120.5}},
      {R"({"GPSLatitude": 1.5, "GPSLongitude": -2.5, "GPSAltitude": -120.5, "GPSAltitudeRef": 1})", GPS{1.5, -2.5, -120.5}},
      {R"({"GPSLatitude": 1.5, "GPSLongitude": -2.5, "GPSAltitude": 120.5, "GPSAltitudeRef": 0})", GPS{1.5, -2.5, 120.5}},
      {R"({"GPSLatitude": 1.5, "GPSLongitude": -2.5, "GPSAltitude": 120.5})", GPS{1.5, -2.5, 120.5}},
      {R"({"GPSLatitude": 1.5, "GPSLongitude": -2.5})", GPS{1.5, -2.5, std::nullopt}},
      {R"({"GPSLongitude": -2.5})", std::nullopt},
  };
  // The last case has a longitude but no latitude, and half a position gives nothing. A position
  // without altitude is still valid.
  for (const auto& c : cases) EXPECT_EQ(readFields(c.object, {F::GPSPosition}).value(F::GPSPosition), c.expected) << c.object;
}

// ImageWidth is not served by this backend, so it must be left out of the command without stopping
// the other fields.
TEST(ExifToolMetadataBackend, OneCommandForAllReadableFieldsAndNoneWhenNothingIsReadable) {
  auto canned = std::make_shared<CannedBackend>();
  canned->object = R"({"FNumber": 2.8, "ISO": 100})";
  ExifToolMetadataBackend backend(canned);
  EXPECT_FALSE(backend.supports(F::ImageWidth, UTType("public.jpeg")));
  EXPECT_TRUE(backend.supports(F::ISO, UTType("public.jpeg")));
  MetadataReader reader(std::make_shared<ExifToolMetadataBackend>(canned));
  testing::TemporaryDirectory folder;
  const auto file = folder.path() / "a.jpg";
  // Going through the reader needs a file on disk; the canned answer means its contents are never
  // parsed.
  std::ofstream(file) << "x";
  auto values = reader.read({F::ImageWidth, F::Aperture, F::ISO}, URL::fileURL(file.string()));
  // The arguments are compared exactly, so their order matters: tags follow the order of the
  // fields and, within Aperture, the order of preference. The # suffix asks ExifTool for the plain
  // number and not its printed form.
  EXPECT_EQ(canned->commands,
            (std::vector<std::vector<std::string>>{
                {"-EXIF:FNumber#", "-Aperture#", "-EXIF:ISO#", "-b", "-s", file.string(), "-json"}}));
  EXPECT_EQ(values.value(F::ISO), 100);
  EXPECT_THROW(values.value(F::ImageWidth), MissingField);
  // Asked directly for a field it cannot read, the backend returns an empty set and runs nothing;
  // the count below is still the one command from the reader.
  EXPECT_TRUE(backend.read({F::ImageWidth}, URL::fileURL(file.string())).storage().empty());
  EXPECT_EQ(canned->commands.size(), 1u);
}

// Runs all files through one reader, and so through one runner, which shows that answers do not
// get mixed up between successive files.
TEST(ExifToolMetadataBackend, ReadsRealFilesThroughTheStayOpenRunner) {
  PELORA_REQUIRE_SHARED_FIXTURES(fixtures);
  if (!std::filesystem::exists("/usr/bin/exiftool")) GTEST_SKIP() << "ExifTool is not installed at /usr/bin";
  for (auto name : {"exifr/IMG_5910.jpg", "exiv2/exiv2-nikon-d70.jpg", "exiftool/FujiFilm.raf", "exiftool/GPS.jpg"})
    if (!std::filesystem::exists(fixtures / name)) GTEST_SKIP() << "fixture missing: " << name;
  MetadataReader reader(std::make_shared<ExifToolMetadataBackend>(ExifToolStayOpen::make(ExifToolScript())));
  const auto& all = allMetadataFields();
  // Asks for every listed field each time. Unsupported ones do no harm, since they throw only when
  // looked up.
  auto read = [&](const char* name) { return reader.read(all, URL::fileURL((fixtures / name).string())); };

  const auto photo = read("exifr/IMG_5910.jpg");
  EXPECT_EQ(photo.value(F::Artist), "Patrik");
  EXPECT_EQ(photo.value(F::ISO), 3200);
  // 0.00125 is 1/800 of a second.
  EXPECT_DOUBLE_EQ(*photo.value(F::ExposureTime), 0.00125);
  EXPECT_EQ(photo.value(F::Flash), false);
  EXPECT_EQ(photo.value(F::Rating), 3);
  const auto position = photo.value(F::GPSPosition);
  // Ends the test when there is no position, because the next lines dereference it.
  ASSERT_TRUE(position);
  EXPECT_NEAR(position->latitude, 37.8710933333333, 1e-9);
  EXPECT_NEAR(position->longitude, -122.25678, 1e-9);
  EXPECT_NEAR(*position->altitude, 90, 1e-9);

  const auto nikon = read("exiv2/exiv2-nikon-d70.jpg");
  EXPECT_EQ(nikon.value(F::Orientation), imageOrientation(6));
  EXPECT_EQ(nikon.value(F::FocalLength35mm), 75);
  // The command asks for ISO in the EXIF group only, so a file without it there gives nothing.
  EXPECT_EQ(nikon.value(F::ISO), std::nullopt);

  EXPECT_EQ(read("exiftool/FujiFilm.raf").value(F::Copyright), std::nullopt);

  // A copy of GPS.jpg given an altitude 120.5 m below sea level.
  testing::TemporaryDirectory folder;
  // The test writes to this copy, so the shared fixture keeps its contents for other tests.
  const auto copy = folder.path() / "GPS.jpg";
  std::filesystem::copy_file(fixtures / "exiftool/GPS.jpg", copy);
  // A separate ExifTool run changes the copy before the reader sees it. The # lets the reference
  // be given as the number 1, and -overwrite_original prevents a backup file beside the copy.
  ExifToolProcess().execute({"-GPSAltitude=120.5", "-GPSAltitudeRef#=1", "-overwrite_original", copy.string()});
  const auto below = reader.read({F::GPSPosition}, URL::fileURL(copy.string())).value(F::GPSPosition);
  ASSERT_TRUE(below);
  // Exact comparison works because 120.5 is 241/2, which both a TIFF rational and a double hold
  // without rounding.
  EXPECT_EQ(below->altitude, -120.5);
}

}  // namespace
}  // namespace pelora

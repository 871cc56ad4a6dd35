/*
 * Checks how capture fields reported by ExifTool turn into the record used for a Lensfun lookup.
 * Most tests feed a CannedExifTool fixed JSON or hand a ready CaptureMetadata to
 * LensfunMetadataReader, which matches the camera against the small database built here. The path
 * under test runs from ExifTool values through CaptureMetadataReader to the finished record with
 * mount, crop factor, lens name and distance. One test instead writes real DNG files and runs the
 * installed ExifTool on them, comparing the direct file read with the two-step path.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "Coding/JSON.h"
#include "ExifTool/ExifToolBackend.h"
#include "ExifTool/ExifToolStayOpen.h"
#include "LensfunMetadata/LensfunMetadata.h"
#include "PreviewFixtureGenerator/DNGWriter.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

// Stands in for the ExifTool process: whatever the arguments, it answers with the same object and
// keeps the arguments, so a test can count the calls.
struct CannedExifTool : ExifToolBackend {
  // The JSON object text to answer with. Tests that only call metadata() on a ready capture leave
  // it empty.
  std::string object;
  std::vector<std::vector<std::string>> commands;
  std::string execute(const std::vector<std::string>& arguments) override {
    commands.push_back(arguments);
    // ExifTool prints its JSON as an array with an object for each file, so the single object has
    // to be wrapped.
    return "[" + object + "]";
  }
};

// Applies only the focus distance request to a dictionary built from the JSON, so the rule for
// choosing among tags is tested without a file or a backend.
std::optional<double> focusDistance(const std::string& json) {
  ExifToolDictionary values;
  const auto object = parseJSON(json);
  for (const auto& [key, value] : object.items()) values[key] = ExifToolValue::fromJSON(value);
  return CaptureMetadataReader::focusDistanceRequest().value(values);
}

// Each case pins one rule of precedence or parsing. FocusDistance2 wins over FocusDistance, and a
// trailing " m" is accepted. Text such as "nan", "1,5 m" or " 1.5" counts as no value, so the next
// tag is tried instead of the whole request failing. Upper and lower limits are averaged, (2 + 1)
// / 2 = 1.5, while a lower limit alone is used as it is. FocusPosition2 yields a distance only
// together with the 35mm focal length.
TEST(CaptureMetadata, FocusDistanceRules) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string json;
    std::optional<double> expected;
  };
  const Case cases[] = {
      {R"({"FocusDistance2":"1.5 m","FocusDistance":3})", 1.5},
      {R"({"FocusDistance":"inf"})", inf},
      {R"({"FocusDistance":"nan","SubjectDistance":2})", 2},
      {R"({"FocusDistanceUpper":2,"FocusDistanceLower":1})", 1.5},
      {R"({"FocusDistanceLower":1})", 1},
      {R"({"FocusDistance":"1,5 m","ApproximateFocusDistance":4})", 4},
      {R"({"FocusDistance":" 1.5","SubjectDistance":"7 m"})", 7},
      {R"({"FocusPosition2":80,"FocalLengthIn35mmFormat":50})", 0.1},
      {R"({"FocusPosition2":80})", std::nullopt},
      {R"({})", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto value = focusDistance(c.json);
    // Has to be an assertion that stops the test: if only the expectation were empty, the
    // dereference below would read an empty optional.
    ASSERT_EQ(value.has_value(), c.expected.has_value()) << c.json;
    if (value) {
      EXPECT_DOUBLE_EQ(*value, *c.expected) << c.json;
    }
  }
}

// A database of three cameras, enough for a match with full confidence, a doubtful match and a
// miss. The model names have several words so that partial matches can be scored.
LensfunDatabaseReader database() {
  LensfunDatabase db;
  db.addDocument(R"(<lensdatabase>
    <camera><maker>Sony</maker><model>ILCE-7M4</model><mount>Sony E</mount><cropfactor>1.0</cropfactor></camera>
    <camera><maker>Nikon</maker><model>Z 6_2</model><mount>Nikon Z</mount><cropfactor>1.0</cropfactor></camera>
    <camera><maker>Fujifilm</maker><model>X-T4 Mark II</model><mount>Fujifilm X</mount><cropfactor>1.53</cropfactor></camera>
    </lensdatabase>)");
  return LensfunDatabaseReader(std::move(db));
}

// A capture with what a record needs and nothing more. Focus distance, lens maker and alternative
// lens name stay unset, so tests can remove or add one field at a time and see its effect.
CaptureMetadata complete() {
  CaptureMetadata c;
  c.aperture = 2.8, c.cameraMake = "SONY", c.cameraModel = "ILCE-7M4", c.focalLength = 50;
  c.imageWidth = 7008, c.imageHeight = 4672, c.lensModel = "FE 24-70mm F2.8 GM II";
  return c;
}

TEST(LensfunMetadataReader, BuildsTheLookupRecord) {
  const LensfunMetadataReader reader(database(), std::make_shared<CannedExifTool>());
  auto m = reader.metadata(complete());
  ASSERT_TRUE(m);
  EXPECT_EQ(m->cameraMount, "Sony E");  // 115 + 115 → confidence 1
  EXPECT_EQ(m->cropFactor, 1.0f);
  // The capture has no focus distance, so this is the default of 10 metres.
  EXPECT_EQ(m->focusDistance, 10.0f);
  EXPECT_EQ(m->description(), "SONY + FE 24-70mm F2.8 GM II @ 50.0mm f/2.8 (crop: 1.0x, distance: 10.0m)");

  // Distances are capped at 1000: infinity and 2500 both become 1000, while 1.5 passes through
  // unchanged.
  struct Case {
    std::optional<double> distance;
    float expected;
  };
  for (const auto& [distance, expected] :
       {Case{std::numeric_limits<double>::infinity(), 1000}, Case{2500, 1000}, Case{1.5, 1.5f}}) {
    auto c = complete();
    c.focusDistance = distance;
    EXPECT_EQ(reader.metadata(c)->focusDistance, expected);
  }
  auto noHeight = complete();
  // The image height is required; without it there is no record at all rather than one with a
  // guessed size.
  noHeight.imageHeight.reset();
  EXPECT_FALSE(reader.metadata(noHeight));

  // The lens name falls back in order: lens model, then alternative name, then camera model. An
  // alternative name that has moved up to be the lens model is cleared from its own field, so the
  // same name isn't searched twice.
  auto noLens = complete();
  noLens.lensModel.reset();
  EXPECT_EQ(reader.metadata(noLens)->lensModel, "ILCE-7M4");
  noLens.lensModelAlt = "Sony FE 24-70mm F2.8 GM II";
  EXPECT_EQ(reader.metadata(noLens)->lensModel, "Sony FE 24-70mm F2.8 GM II");
  EXPECT_FALSE(reader.metadata(noLens)->lensModelAlt);
}

// A file the reader knows, without ExifTool, to hold no aperture is one
// ExifTool gives none; for every file the metadata read is the one made from
// ExifTool's capture fields.
TEST(LensfunMetadataReader, AFileKnownToHoldNoApertureIsOneExifToolGivesNone) {
  namespace fs = std::filesystem;
  // The comparison needs the real program, so the test is skipped, not failed, where it isn't
  // installed.
  if (!fs::exists("/usr/bin/exiftool")) GTEST_SKIP() << "ExifTool is not installed at /usr/bin";
  testing::TemporaryDirectory folder;
  testing::DNGDescription plain;
  plain.width = 8, plain.height = 6;
  plain.scene = [](int, int, double rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 0.5; };
  // Each description is copied from an earlier one and adds a few tags, so a differing result can
  // be traced to those tags.
  testing::DNGDescription camera = plain;
  camera.make = "SONY", camera.model = "ILCE-7M4";
  testing::DNGDescription withLens = camera;
  withLens.fNumber = 2.8f, withLens.focalLength = 50, withLens.lensModel = "FE 50mm F1.8";
  testing::DNGDescription apertureOnly = camera;
  apertureOnly.fNumber = 4;
  // The case that shows the answer is one-sided: holdsNoAperture returns false here although
  // ExifTool finds no aperture. True must mean that there is none, while false promises nothing.
  testing::DNGDescription focalLengthOnly = camera;
  focalLengthOnly.focalLength = 35;
  // The same files in Motorola byte order, as some cameras and converters write.
  testing::DNGDescription motorolaCamera = camera, motorolaLens = withLens;
  motorolaCamera.bigEndian = motorolaLens.bigEndian = true;
  struct Case {
    std::string name;
    fs::path file;
    std::optional<bool> holdsNoAperture;  // nothing: as the file has it
    std::optional<double> aperture;
  };
  std::vector<Case> cases;
  // The empty optionals are spelled out because the elements of a braced list in a range loop must
  // all have one type.
  for (const auto& [name, description, none, aperture] :
       {std::tuple{"plain", plain, true, std::optional<double>()},
        std::tuple{"camera", camera, true, std::optional<double>()},
        std::tuple{"lens", withLens, false, std::optional<double>(2.8)},
        std::tuple{"aperture", apertureOnly, false, std::optional<double>(4)},
        std::tuple{"focal length", focalLengthOnly, false, std::optional<double>()},
        std::tuple{"Motorola camera", motorolaCamera, true, std::optional<double>()},
        std::tuple{"Motorola lens", motorolaLens, false, std::optional<double>(2.8)}}) {
    const fs::path file = folder.path() / (std::string(name) + ".dng");
    testing::writeDNG(file, description);
    cases.push_back({name, file, none, aperture});
  }
  // Without the shared fixtures only the files written above are tested.
  if (const auto fixtures = testing::sharedFixturesDirectory()) {
    for (const char* name : {"exiftool/DNG.dng", "exiv2/IMG_1361.dng", "exiftool/CanonRaw.cr2", "exiftool/Nikon.nef",
                             "exiftool/Panasonic.rw2", "exiftool/FujiFilm.raf", "exiftool/GPS.jpg"})
      cases.push_back({name, *fixtures / name, std::nullopt, std::nullopt});
    // Other makers' TIFF layouts (maker notes, vendors' directories, EXIF
    // blocks alone) named as DNGs, so that their directories are walked.
    for (const char* name : {"exiftool/CanonRaw.cr2", "exiftool/Nikon.nef", "exifr/IMG_5910.exif"}) {
      // copy_file throws if the target exists, so these stems must differ from each other and from
      // the case names above.
      const fs::path copy = folder.path() / (fs::path(name).stem().string() + ".dng");
      fs::copy_file(*fixtures / name, copy);
      cases.push_back({std::string(name) + " as a DNG", copy, std::nullopt, std::nullopt});
    }
  }

  // Both readers share one backend, so a difference between their results comes from the path
  // taken and not from ExifTool.
  const auto exiftool = std::static_pointer_cast<ExifToolBackend>(ExifToolStayOpen::shared());
  const CaptureMetadataReader captures(exiftool);
  const LensfunMetadataReader reader(database(), exiftool);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool none = LensfunMetadataReader::holdsNoAperture(c.file.string());
    if (c.holdsNoAperture) EXPECT_EQ(none, *c.holdsNoAperture);
    const CaptureMetadata capture = captures.read(c.file.string());
    // Checked for every file, including fixtures whose expected answer isn't listed: a wrong "no
    // aperture" would drop a usable shot.
    if (none) EXPECT_FALSE(capture.aperture);
    if (c.holdsNoAperture) {
      ASSERT_EQ(capture.aperture.has_value(), c.aperture.has_value());
      if (c.aperture) EXPECT_NEAR(*capture.aperture, *c.aperture, 1e-6);  // as the rational holds it
    }
    // Whatever read() does to save work, it must give what metadata() makes of the full capture,
    // including an empty result.
    EXPECT_EQ(reader.read(c.file.string()), reader.metadata(capture));
  }
  const auto lens = reader.read((folder.path() / "lens.dng").string());
  ASSERT_TRUE(lens);
  EXPECT_EQ(lens->lensModel, "FE 50mm F1.8");
  EXPECT_EQ(lens->cameraMount, "Sony E");
}

TEST(LensfunMetadataReader, MountNeedsConfidenceAboveEightyFivePercent) {
  const LensfunMetadataReader reader(database(), std::make_shared<CannedExifTool>());
  // "Fujifilm" / "X" against "X-T4 Mark II": 115 + (40 + 15) = 170 → 0.85
  // exactly: no mount, but the crop factor.
  auto c = complete();
  c.cameraMake = "Fujifilm", c.cameraModel = "X";
  // The score is the sum of the points divided by 200 and capped at 1, so 170 gives 0.85. The
  // exact comparison guards the premise of this test: a mount is taken only above that limit, not
  // at it.
  ASSERT_EQ(reader.reader().findCamera("X", std::string("Fujifilm"))->confidence, 0.85f);
  auto m = reader.metadata(c);
  EXPECT_FALSE(m->cameraMount);
  EXPECT_EQ(m->cropFactor, 1.53f);
  // No camera in the database matches, so the crop factor falls back to 1.
  c.cameraMake = "Leica", c.cameraModel = "Q3";
  EXPECT_EQ(reader.metadata(c)->cropFactor, 1.0f);
}

TEST(CaptureMetadataReader, ReadsThroughExifTool) {
  testing::TemporaryDirectory folder;
  const auto file = folder.path() / "photo.arw";
  // The temporary stream is closed at the end of this statement, so the file is complete before it
  // is read.
  std::ofstream(file) << "x";
  auto exiftool = std::make_shared<CannedExifTool>();
  exiftool->object = R"({"FNumber":2.8,"Make":"NIKON CORPORATION","Model":"NIKON Z 6_2","FocalLength":35,
      "FocusDistance":"3.2 m","LensModel":"NIKKOR Z 35mm f/1.8 S","LensID":"Nikkor Z 35mm f/1.8 S",
      "ImageWidth":6048,"ImageHeight":4024})";
  const auto capture = CaptureMetadataReader(exiftool).read(file.string());
  EXPECT_EQ(capture.aperture, 2.8);
  EXPECT_EQ(capture.cameraMake, "NIKON CORPORATION");
  EXPECT_EQ(capture.focusDistance, 3.2);
  EXPECT_EQ(capture.imageWidth, 6048);
  EXPECT_EQ(capture.lensModelAlt, "Nikkor Z 35mm f/1.8 S");
  EXPECT_FALSE(capture.lensMake);
  // One read must cost one ExifTool command for all fields. The count has to be checked here,
  // before the second reader below uses the same backend.
  ASSERT_EQ(exiftool->commands.size(), 1u);

  const auto json = toJson(capture);
  // An unset field is left out of the JSON, and decoding must turn its absence back into an unset
  // field.
  EXPECT_FALSE(json.contains("lensMake"));
  EXPECT_EQ(fromJson<CaptureMetadata>(json), capture);

  const auto m = LensfunMetadataReader(database(), exiftool).read(file.string());
  ASSERT_TRUE(m);
  EXPECT_EQ(m->cameraMount, std::nullopt);  // 66 + 85 = 151 → 0.755
  EXPECT_EQ(m->focusDistance, 3.2f);
  EXPECT_EQ(m->lensSearchParameters().lensModelAlt, "Nikkor Z 35mm f/1.8 S");
  EXPECT_EQ(m->cameraSearchParameters()->make, "NIKON CORPORATION");
}

// The text is the shortest decimal that names the float, so 0.1f doesn't show its binary tail, and
// whole numbers keep a ".0".
TEST(LensfunMetadata, ShortestFloatText) {
  EXPECT_EQ(shortestFloatText(50), "50.0");
  EXPECT_EQ(shortestFloatText(1.5f), "1.5");
  EXPECT_EQ(shortestFloatText(0.1f), "0.1");
  EXPECT_EQ(shortestFloatText(1000), "1000.0");
  EXPECT_EQ(shortestFloatText(1.53f), "1.53");
}

}  // namespace
}  // namespace pelora

/*
 * Checks how lens database XML becomes records, first from inline strings, then from folders of
 * files, and last as the Lens and LensID values built on those records. `parsed` and `lensWith`
 * feed text to addDocument, while TempFolder provides real files for LensfunDatabase::load.
 * Unreadable numbers and unsuitable entries are dropped or replaced by defaults, but malformed XML
 * throws and fails the whole load. One test reads the database installed on the system and is
 * skipped where there is none.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Coding/JSON.h"
#include "LensfunDatabase/LensfunDatabase.h"
#include "LensfunDatabase/LensfunDatabaseReader.h"
#include "Logging/Logger.h"

namespace pelora {
namespace {

// A fresh database for each call, so counts and indices in a test refer to its own body alone. The
// text goes in unescaped, as with any XML written by hand.
LensfunDatabase parsed(const std::string& body) {
  LensfunDatabase database;
  database.addDocument("<lensdatabase version=\"1\">" + body + "</lensdatabase>");
  return database;
}

// One lens whose calibration element carries `element`.
LensfunLensInfo lensWith(const std::string& inside) {
  // Maker and model are fixed because an entry without a model is not kept. `inside` may be any
  // child elements of the lens, not only a calibration.
  auto database = parsed("<lens><maker>M</maker><model>L</model>" + inside + "</lens>");
  EXPECT_EQ(database.lenses.size(), 1u);
  // EXPECT_EQ does not stop the test, so an empty result must not be indexed. The default lens
  // lets the caller's own checks fail instead.
  return database.lenses.empty() ? LensfunLensInfo{} : database.lenses[0];
}

TEST(LensfunDatabase, ReadsNumbersAsTheDatabaseWritesThem) {
  // Both values are checked on every row, so a row about one of them also shows that the other
  // keeps its default: aspect ratio 1.5, crop factor 1.
  struct Case {
    std::string inside;
    float aspectRatio, cropFactor;
  };
  // A ratio is divided out, 4:3 to 1.3333, and one below 1, such as 2:3, comes out as 1. The rows
  // with two calibrations put a good 4:3 first: the bad value after it must leave 1.3333 standing
  // and not bring back the default 1.5. A crop factor may be element text or a `mul` attribute,
  // and hexadecimal floats count as numbers: 0x1.8p0 is 1.5.
  const Case cases[] = {
      {"<calibration aspect-ratio=\"4:3\"/>", 1.3333334f, 1},
      {"<calibration aspect-ratio=\"3:2\"/>", 1.5f, 1},
      {"<calibration aspect-ratio=\"2:3\"/>", 1.0f, 1},
      {"<calibration aspect-ratio=\"1.5\"/>", 1.5f, 1},
      {"<calibration aspect-ratio=\"4:3\"/><calibration aspect-ratio=\"3:0\"/>", 1.3333334f, 1},
      {"<calibration aspect-ratio=\"4:3\"/><calibration aspect-ratio=\"3:2:1\"/>", 1.3333334f, 1},
      {"<calibration aspect-ratio=\"4:3\"/><calibration aspect-ratio=\"wide\"/>", 1.3333334f, 1},
      {"<calibration aspect-ratio=\"4:3\"/><calibration aspect-ratio=\"inf\"/>", 1.3333334f, 1},
      {"<cropfactor>1.534</cropfactor>", 1.5f, 1.534f},
      {"<cropfactor>abc</cropfactor>", 1.5f, 1.0f},
      {"<cropfactor mul=\"2.0\"/>", 1.5f, 2.0f},
      {"<cropfactor>0x1.8p0</cropfactor>", 1.5f, 1.5f},
      {"<cropfactor>nan</cropfactor>", 1.5f, 1.0f},
      {"<cropfactor> 1.6</cropfactor>", 1.5f, 1.6f},  // element text is trimmed
  };
  for (const auto& c : cases) {
    const auto lens = lensWith(c.inside);
    // Exact float comparison works here because the parsed text and the literal round to the same
    // float.
    EXPECT_EQ(lens.aspectRatio, c.aspectRatio) << c.inside;
    EXPECT_EQ(lens.cropFactor, c.cropFactor) << c.inside;
  }
  // The number reader itself accepts no leading space; " 1.6" passes in the table above because
  // the element text is trimmed first. 1e99 is refused because it does not fit a float, and
  // infinity because it is not finite.
  EXPECT_FALSE(readLensfunNumber(" 1.5"));
  EXPECT_FALSE(readLensfunNumber("1e99"));
  EXPECT_FALSE(readLensfunNumber("-inf"));
}

TEST(LensfunDatabase, CalibrationCoefficientsFollowTheModelTable) {
  // An empty optional and an empty vector mean different things: the first expects no calibration
  // at all, the second a calibration that is kept without coefficients.
  struct Case {
    std::string element;
    std::optional<std::vector<float>> coefficients;  // none: no calibration
  };
  // Each model has a fixed order of coefficients, and a gap is filled so that the later ones keep
  // their place: poly5 with only k2 gives {0, 0.2}. The filler is 0 for distortion and vignetting
  // but 1 for the linear terms of tca, where 1 means no change of scale. If no coefficient is
  // readable, or the model is unknown like poly7, the list stays empty. A missing or infinite
  // focal length drops the calibration.
  const Case cases[] = {
      {"<distortion model=\"poly3\" focal=\"24\" k1=\"0.01\"/>", std::vector<float>{0.01f}},
      {"<distortion model=\"poly3\" focal=\"24\"/>", std::vector<float>{}},
      {"<distortion model=\"poly3\" focal=\"24\" k1=\"nan\"/>", std::vector<float>{}},
      {"<distortion model=\"poly3\" k1=\"0.01\"/>", std::nullopt},
      {"<distortion model=\"poly3\" focal=\"inf\" k1=\"0.01\"/>", std::nullopt},
      {"<distortion model=\"poly5\" focal=\"24\" k2=\"0.2\"/>", std::vector<float>{0, 0.2f}},
      {"<distortion model=\"ptlens\" focal=\"24\" a=\"1\" c=\"3\"/>", std::vector<float>{1, 0, 3}},
      {"<distortion model=\"poly7\" focal=\"24\" k1=\"1\"/>", std::vector<float>{}},
      {"<tca model=\"linear\" focal=\"24\" kb=\"1.001\"/>", std::vector<float>{1, 1.001f}},
      {"<tca model=\"poly3\" focal=\"24\" vr=\"1.0002\"/>", std::vector<float>{1.0002f, 1, 0, 0, 0, 0}},
      {"<vignetting model=\"pa\" focal=\"24\" aperture=\"2.8\" distance=\"10\" k2=\"-0.5\"/>",
       std::vector<float>{0, -0.5f, 0}},
  };
  for (const auto& c : cases) {
    const auto lens = lensWith("<calibration>" + c.element + "</calibration>");
    if (!c.coefficients) {
      EXPECT_TRUE(lens.calibrations.empty()) << c.element;
      // There is no first calibration to look at in this case.
      continue;
    }
    // ASSERT, not EXPECT, since the next lines index the first element.
    ASSERT_EQ(lens.calibrations.size(), 1u) << c.element;
    EXPECT_EQ(lens.calibrations[0].coefficients, *c.coefficients) << c.element;
    EXPECT_EQ(lens.calibrations[0].focalLength, 24);
  }
  const auto vignette =
      lensWith("<calibration><vignetting model=\"pa\" focal=\"24\" aperture=\"2.8\" distance=\"x\"/></calibration>");
  // An unreadable distance only leaves focusDistance unset; unlike a bad focal length, it does not
  // cost the calibration.
  EXPECT_EQ(vignette.calibrations[0].aperture, 2.8f);
  EXPECT_FALSE(vignette.calibrations[0].focusDistance);
  EXPECT_EQ(vignette.calibrations[0].type, LensfunCalibrationType::vignetting);
}

TEST(LensfunDatabase, LensesAndCamerasFollowTheDocument) {
  // Five lenses and two cameras go in, three and one come out. The camera without a model is
  // dropped, and so are the "macro fixed lens" entry and the TCL-X100. Where a maker or model is
  // repeated, the first one becomes the main value.
  const auto database = parsed(R"(
    <mount><name>X</name><compat>A</compat></mount>
    <camera><maker>Nikon</maker><maker>Other</maker><model>Z 6_2</model><model>Z6II</model>
      <mount>Z</mount><cropfactor>1.0</cropfactor></camera>
    <camera><maker>Nameless</maker></camera>
    <lens><maker>Sony</maker><model>FE 24-70mm</model><model lang="de">FE 24-70 mm</model>
      <mount>Sony E</mount><mount>Sony FE</mount><cropfactor>1.5</cropfactor><center x="0.1" y="-0.1"/>
      <calibration><distortion model="poly3" focal="24" k1="0.01"/></calibration></lens>
    <lens><maker>Canon</maker><model>Body, fixed lens</model><model>also, macro</model></lens>
    <lens><maker>Canon</maker><model>Compact, macro fixed lens</model></lens>
    <lens><maker>Fuji</maker><model>TCL-X100</model></lens>
    <lens><maker>Bare</maker><model>Lens</model></lens>)");
  ASSERT_EQ(database.cameras.size(), 1u);
  EXPECT_EQ(database.cameras[0], (LensfunCameraInfo{"Nikon", "Z 6_2", "Z", 1.0f}));
  ASSERT_EQ(database.lenses.size(), 3u);
  const auto& sony = database.lenses[0];
  EXPECT_EQ(sony.model, "FE 24-70mm");
  // The variants include the main name as well, in document order.
  EXPECT_EQ(sony.modelVariants, (std::vector<std::string>{"FE 24-70mm", "FE 24-70 mm"}));
  EXPECT_EQ(sony.mounts, (std::vector<std::string>{"Sony E", "Sony FE"}));
  EXPECT_EQ(sony.cropFactor, 1.5f);
  EXPECT_EQ(sony.centerX, 0.1f);
  // The calibration has no crop factor in the XML and inherits the 1.5 of its lens.
  EXPECT_EQ(sony.calibrations[0].cropFactor, 1.5f);
  EXPECT_EQ(database.lenses[1].model, "Body, fixed lens");  // the first "fixed lens" name decides
  // A lens without a mount still gets one entry, an empty string, so its mount list is not empty.
  EXPECT_EQ(database.lenses[2].mounts, std::vector<std::string>{""});
  EXPECT_EQ(database.mountCompatibility.at("X"), std::vector<std::string>{"A"});
  EXPECT_EQ(database.description(), "LensfunDatabase 3 lenses, 1 cameras");
}

TEST(LensfunDatabase, MalformedXMLFails) {
  LensfunDatabase database;
  // The inner lens element is never closed, so the end tag of the root does not match.
  EXPECT_THROW(database.addDocument("<lensdatabase><lens></lensdatabase>"), LensfunDatabase::FailedToParseError);
  EXPECT_THROW(database.addDocument(""), LensfunDatabase::FailedToParseError);
}

TEST(LensfunDatabase, EntityDeclarationsAreNeverExpanded) {
  LensfunDatabase database;
  // The predefined &amp; is decoded as usual. A reference to an entity declared in the document
  // stays in the text literally, so the model reads "&xxe;" and not the contents of the named
  // file.
  database.addDocument(R"(<?xml version="1.0"?>
<!DOCTYPE lensdatabase [<!ENTITY xxe SYSTEM "file:///etc/hostname">]>
<lensdatabase><lens><maker>&amp;Co</maker><model>&xxe;</model></lens></lensdatabase>)");
  ASSERT_EQ(database.lenses.size(), 1u);
  EXPECT_EQ(database.lenses[0].maker, "&Co");
  EXPECT_EQ(database.lenses[0].model, "&xxe;");
}

// A folder that lives as long as the object. Construct it inside a running test: the name is built
// from current_test_info(), which is null outside one.
struct TempFolder {
  std::filesystem::path path;
  TempFolder() {
    path = std::filesystem::temp_directory_path() /
           ("lensfun-db-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run may have left under the same name, so that a test sees only the
    // files it writes.
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TempFolder() { std::filesystem::remove_all(path); }
  // The stream is a temporary and closes at the end of the statement, so the text is on disk
  // before load() reads it.
  void write(const std::string& name, const std::string& text) const { std::ofstream(path / name) << text; }
};

// b.xml is written before a.xml, so the order seen below comes from the names and not from
// creation. The order matters because compatible mounts are appended and the first of two equal
// lenses is the one indexed.
TEST(LensfunDatabase, LoadsFolderFilesInNameOrder) {
  TempFolder folder;
  folder.write("b.xml", R"(<lensdatabase><mount><name>X</name><compat>B</compat></mount>
    <lens><maker>M</maker><model>Same</model><mount>second</mount></lens></lensdatabase>)");
  folder.write("a.xml", R"(<lensdatabase><mount><name>X</name><compat>A</compat></mount>
    <lens><maker>M</maker><model>Same</model><mount>first</mount></lens>
    <camera><maker>C</maker><model>Body</model></camera></lensdatabase>)");
  // Neither this file nor notes.txt is valid XML. Had either been picked up, load() would throw,
  // so the extension match is shown to be case-sensitive.
  folder.write("c.XML", "not xml at all");
  folder.write("notes.txt", "<");
  LogCapture capture;
  const auto database = LensfunDatabase::load(folder.path);
  EXPECT_EQ(database.description(), "LensfunDatabase 2 lenses, 1 cameras");
  EXPECT_EQ(database.mountCompatibility.at("X"), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(database.lenses[0].mounts[0], "first");
  // Both lenses stay in the list, but they share maker, model and the default crop factor 1, so
  // they have one id and one index entry.
  EXPECT_EQ(database.lensesById.size(), 1u);
  EXPECT_EQ(database.lensesById.at(LensID{"M", "Same", 1.0f}).mounts[0], "first");  // the first is indexed
  const auto messages = capture.messages("Lensfun", "LensfunDatabase");
  EXPECT_NE(std::find(messages.begin(), messages.end(), "Found 2 XML files"), messages.end());
  EXPECT_NE(std::find(messages.begin(), messages.end(), "Loaded 2 lenses and 1 cameras from database"),
            messages.end());
}

TEST(LensfunDatabase, OneMalformedFileFailsTheLoad) {
  TempFolder folder;
  folder.write("a.xml", "<lensdatabase><lens><maker>M</maker><model>L</model></lens></lensdatabase>");
  folder.write("b.xml", "<lensdatabase><lens>");
  LogCapture capture;
  // The valid a.xml does not rescue the load: no partial database is returned. The log names the
  // broken file.
  EXPECT_THROW(LensfunDatabase::load(folder.path), LensfunDatabase::FailedToParseError);
  const auto messages = capture.messages("Lensfun", "LensfunDatabase");
  EXPECT_NE(std::find(messages.begin(), messages.end(), "Failed to parse b.xml"), messages.end());
  // A missing folder is an error, while an existing folder without files gives an empty database.
  EXPECT_THROW(LensfunDatabase::load(folder.path / "missing"), std::filesystem::filesystem_error);
}

TEST(LensfunDatabase, EmptyFolderGivesEmptyDatabase) {
  TempFolder folder;
  EXPECT_EQ(LensfunDatabase::load(folder.path).description(), "LensfunDatabase 0 lenses, 0 cameras");
}

TEST(LensfunDatabase, DebianDatabaseLoads) {
  const std::filesystem::path folder = "/usr/share/lensfun/version_1";
  if (!std::filesystem::exists(folder)) GTEST_SKIP() << "liblensfun-data-v1 is not installed";
  const auto database = LensfunDatabase::load(folder);
  // Loose lower bounds, since the installed data grows from release to release.
  EXPECT_GT(database.lenses.size(), 500u);
  EXPECT_GT(database.cameras.size(), 500u);
  EXPECT_FALSE(database.mountCompatibility.empty());
  const LensfunDatabaseReader reader(database);
  LensSearchParameters search;
  search.lensModel = "FE 24-70mm F2.8 GM";
  search.lensMake = "Sony";
  const auto lens = reader.findLens(search);
  // Stops here if nothing was found, because the next lines dereference the result.
  ASSERT_TRUE(lens);
  EXPECT_EQ(lens->model, "FE 24-70mm f/2.8 GM");
  EXPECT_FALSE(lens->calibrationSets.empty());
}

// The focal length serves as a tag for the position in the input, 0, 1 and 2. Crop factors 1.5,
// 1.0, 1.5 give two sets in ascending order: 1.0 with calibration 1, and 1.5 with calibrations 0
// and 2, still in input order.
TEST(LensfunRecords, LensGroupsCalibrationsByCropFactor) {
  LensfunLensInfo info;
  info.maker = "M", info.model = "L";
  for (float crop : {1.5f, 1.0f, 1.5f}) {
    LensfunCalibration c;
    c.cropFactor = crop;
    // Must be read before the push_back, so that the first tag is 0.
    c.focalLength = static_cast<float>(info.calibrations.size());
    info.calibrations.push_back(c);
  }
  const Lens lens(info);
  ASSERT_EQ(lens.calibrationSets.size(), 2u);
  EXPECT_EQ(lens.calibrationSets[0].cropFactor, 1.0f);
  EXPECT_EQ(lens.calibrationSets[0].calibrations.size(), 1u);
  EXPECT_EQ(lens.calibrationSets[1].calibrations[0].focalLength, 0);
  EXPECT_EQ(lens.calibrationSets[1].calibrations[1].focalLength, 2);
  EXPECT_TRUE(Lens(LensfunLensInfo{}).calibrationSets.empty());
}

TEST(LensfunRecords, LensIDKeysAndJSON) {
  // "1.60" and "1.6" parse to the same float, so the ids are equal although the texts differ.
  const auto a = parsed("<lens><maker>M</maker><model>L</model><cropfactor>1.60</cropfactor></lens>");
  const auto b = parsed("<lens><maker>M</maker><model>L</model><cropfactor>1.6</cropfactor></lens>");
  EXPECT_EQ(a.lenses[0].id(), b.lenses[0].id());
  EXPECT_EQ(a.lenses[0].id().hashValue(), b.lenses[0].id().hashValue());
  EXPECT_NE((LensID{"M", "L", 1.0f}), (LensID{"M", "L", 1.6f}));
  // 0.0 and -0.0 compare equal but differ in their bits. Equal keys need equal hashes, or a hashed
  // lookup could miss its entry, so hashing the raw bits would fail here.
  EXPECT_EQ((LensID{"M", "L", 0.0f}).hashValue(), (LensID{"M", "L", -0.0f}).hashValue());
  const LensID id{"Sony", "FE 24-70mm", 1.5f};
  const auto json = toJson(id);
  // 1.5 is exact in binary, so its printed form is short and stable.
  EXPECT_EQ(dumpJSON(json), R"({"make":"Sony","model":"FE 24-70mm","cropFactor":1.5})");
  EXPECT_EQ(fromJson<LensID>(json), id);
  // The crop factor is part of the identity, so a missing one is an error and is not filled with a
  // default.
  EXPECT_THROW(fromJson<LensID>(parseJSON(R"({"make":"Sony","model":"FE"})")), DecodingError);
}

}  // namespace
}  // namespace pelora

/*
 * Checks `Lensfun` against a database of two lenses held in a string, with a canned backend in
 * place of ExifTool. gtest builds a new fixture for each test, so a changed `object` or a recorded
 * command does not reach the next one. Shots come from `metadata()` directly or, for files on
 * disk, from the JSON that the backend returns. Several expectations are computed through the same
 * `lensfun` with the size spelled out, so they check which size and metadata are used rather than
 * the formulas.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "ExifTool/ExifToolBackend.h"
#include "ImageEngine/Bitmap.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "Lensfun/Lensfun.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

// Answers each command with `object` wrapped in a one-element JSON array, so the default, `[{}]`,
// stands for a file without tags. The arguments are recorded but not looked at; a test can change
// `object` between calls or check that nothing was asked.
struct CannedExifTool : ExifToolBackend {
  std::string object = "{}";
  std::vector<std::vector<std::string>> commands;
  std::string execute(const std::vector<std::string>& arguments) override {
    commands.push_back(arguments);
    return "[" + object + "]";
  }
};

// The Sigma lens has one distortion and one vignetting sample, both at 24 mm; the Sony lens has no
// calibration. `CreateLoadsTheFolder` counts these entries, so adding a lens or camera changes the
// description it expects.
const char* kDatabase = R"(<lensdatabase>
  <camera><maker>Sony</maker><model>ILCE-7M4</model><mount>Sony E</mount><cropfactor>1.0</cropfactor></camera>
  <lens><maker>Sigma</maker><model>Sigma 24mm f/1.4 DG HSM | A</model><mount>Sony E</mount><cropfactor>1.0</cropfactor>
    <calibration><distortion model="poly3" focal="24" k1="0.02"/><vignetting model="pa" focal="24" aperture="1.4"
      distance="10" k1="-0.4" k2="0.1" k3="0"/></calibration></lens>
  <lens><maker>Sony</maker><model>FE 85mm f/1.8</model><mount>Sony E</mount><cropfactor>1.0</cropfactor></lens>
  </lensdatabase>)";

struct LensfunTest : ::testing::Test {
  // Must stay declared before `lensfun`: members are initialised in declaration order, and
  // `make()` hands this pointer on.
  std::shared_ptr<CannedExifTool> exiftool = std::make_shared<CannedExifTool>();
  Lensfun lensfun = make();

  Lensfun make() {
    LensfunDatabase database;
    database.addDocument(kDatabase);
    return Lensfun(std::move(database), LensfunRenderer(), exiftool);
  }

  static LensfunMetadata metadata(std::string lensModel, std::optional<std::string> lensMake = std::nullopt) {
    LensfunMetadata m;
    m.imageWidth = 600, m.imageHeight = 400;
    m.cameraMake = "Sony", m.cameraModel = "ILCE-7M4";
    m.lensModel = std::move(lensModel);
    m.lensMake = std::move(lensMake);
    m.aperture = 1.4f, m.focalLength = 24, m.focusDistance = 10;
    return m;
  }

  static ImagePtr grey(double width, double height) {
    // The bitmap is 100 by 80 whatever is asked for; the transform gives the extent, which may be
    // fractional: 99.7 by 66.4 scales by 0.997 and 0.83.
    Bitmap bitmap(PixelFormat::rgbaf, 100, 80);
    for (int y = 0; y < 80; ++y) {
      auto* row = reinterpret_cast<PixelF*>(bitmap.mutableView().row(y));
      for (int x = 0; x < 100; ++x) row[x] = {0.5f, 0.5f, 0.5f, 1};
    }
    return Image::make(bitmap, nullptr)->transformed(AffineTransform::scale(width / 100, height / 80));
  }
};

TEST_F(LensfunTest, MissingLensNamesWhatWasSearched) {
  struct Case {
    std::optional<std::string> make;
    const char* text;
  };
  for (const auto& c : {Case{"Sigma", "No lens found in database for: Sigma 35mm F1.4 DG HSM"},
                        Case{std::nullopt, "No lens found in database for: 35mm F1.4 DG HSM"}}) {
    try {
      lensfun.apply(grey(100, 80), metadata("35mm F1.4 DG HSM", c.make), {});
      FAIL() << "no error";
    } catch (const FailedToFindLensError& error) {
      EXPECT_STREQ(error.what(), c.text);
      EXPECT_EQ(error.lensMake, c.make);
    }
  }
  // The same miss is an empty result here, not an exception.
  EXPECT_FALSE(lensfun.findCorrection(metadata("35mm F1.4 DG HSM", std::string("Sigma"))));
}

TEST_F(LensfunTest, FindCorrectionUsesTheAlternativeNameAndTheMetadataSize) {
  // No database lens has this name, so the match has to come through `lensModelAlt`.
  auto m = metadata("Unknown lens name");
  m.lensModelAlt = "24mm F1.4 DG HSM | Art";
  const auto correction = lensfun.findCorrection(m);
  ASSERT_TRUE(correction);
  EXPECT_EQ(correction->lens.maker, "Sigma");
  EXPECT_EQ(correction->parameters, lensfun.renderParameters(600, 400, correction->lens, m));
  EXPECT_EQ(correction->parameters.distortionModel, DistortionModel::poly3);
  // The shot lies exactly on the vignetting sample (24 mm, f/1.4, distance 10), so k1, k2 and k3
  // come back unchanged.
  EXPECT_EQ(correction->parameters.vignettingCoeffs, (std::vector<float>{-0.4f, 0.1f, 0}));
  EXPECT_NE(correction->parameters, lensfun.renderParameters(400, 400, correction->lens, m));  // size matters
}

TEST_F(LensfunTest, ApplyUsesTheImageSizeRoundedDown) {
  const auto m = metadata("24mm F1.4 DG HSM | Art", std::string("Sigma"));
  const auto image = grey(99.7, 66.4);
  const auto corrected = lensfun.apply(image, m, {});
  // Rounding to the nearest would make the width 100; the height is 66 either way.
  EXPECT_EQ(corrected->extent(), (Rect{0, 0, 99, 66}));
  const auto lens = lensfun.findLens(m.lensSearchParameters());
  const auto expected = lensfun.render(image, lensfun.renderParameters(99, 66, *lens, m), {});
  EXPECT_EQ(LensfunRenderer::passes(lensfun.renderParameters(99, 66, *lens, m), {}).effective.scalingFactor,
            LensfunRenderParameters::forShot(*lens, 99, 66, 1, 24, 1.4f, 10).scalingFactor);
  EXPECT_EQ(corrected->extent(), expected->extent());
}

TEST_F(LensfunTest, ApplyToFile) {
  testing::TemporaryDirectory folder;
  const auto notImage = folder.path() / "notes.png";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read.
  std::ofstream(notImage) << "not an image";
  EXPECT_THROW(lensfun.apply(notImage, {}), Lensfun::FailedToReadImageError);
  EXPECT_TRUE(exiftool->commands.empty());  // failed before any metadata was read

  const auto photo = folder.path() / "photo.png";
  testing::writePNG(photo, {.width = 4, .height = 2, .samples = std::vector<double>(8, 0.5)});
  EXPECT_THROW(lensfun.apply(photo, {}), Lensfun::FailedToReadImageError);  // no lens metadata
  EXPECT_FALSE(lensfun.findCorrection(photo));

  exiftool->object = R"({"FNumber":1.4,"Make":"Sony","Model":"ILCE-7M4","FocalLength":24,
      "LensModel":"24mm F1.4 DG HSM | Art","LensMake":"Sigma","ImageWidth":4,"ImageHeight":2})";
  const auto corrected = lensfun.apply(photo, {});
  EXPECT_EQ(corrected->extent(), (Rect{0, 0, 4, 2}));
  EXPECT_EQ(lensfun.findCorrection(photo)->lens.model, "Sigma 24mm f/1.4 DG HSM | A");
}

TEST_F(LensfunTest, CreateLoadsTheFolder) {
  testing::TemporaryDirectory folder;
  EXPECT_EQ(Lensfun::create(folder.path(), exiftool).database().description(), "LensfunDatabase 0 lenses, 0 cameras");
  std::ofstream(folder.path() / "lenses.xml") << kDatabase;
  const auto loaded = Lensfun::create(folder.path(), exiftool);
  EXPECT_EQ(loaded.database().description(), "LensfunDatabase 2 lenses, 1 cameras");
  EXPECT_EQ(loaded.lookupLens(LensID{"Sony", "FE 85mm f/1.8", 1.0f})->model, "FE 85mm f/1.8");
  // The capture metadata names no mount; it has to come from the camera's entry in the database.
  EXPECT_EQ(loaded.lensfunMetadata(CaptureMetadata{.aperture = 2, .cameraMake = "Sony", .cameraModel = "ILCE-7M4",
                                                   .focalLength = 85, .imageWidth = 10, .imageHeight = 10})
                ->cameraMount,
            "Sony E");
  // The root element is never closed. One malformed document fails the whole load, even with the
  // valid `lenses.xml` beside it.
  std::ofstream(folder.path() / "broken.xml") << "<lensdatabase>";
  EXPECT_THROW(Lensfun::create(folder.path(), exiftool), LensfunDatabase::FailedToParseError);
}

}  // namespace
}  // namespace pelora

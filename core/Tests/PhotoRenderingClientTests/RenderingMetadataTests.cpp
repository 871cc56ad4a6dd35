/*
 * Checks the metadata records that describe a photo to the renderers: how they are read from JSON
 * in current and older forms, written back, extracted from image files, and turned into rendering
 * configurations. Two helpers complete a fixed JSON fragment with the keys a test cares about and
 * decode the result. The CIRAW and LibRAW records are tested alone first, then as optional parts
 * of ImageRenderingMetadata. Round trips through toJson and fromJson compare whole records, so
 * they rely on equality covering the fields.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Coding/CodingErrors.h"
#include "Coding/Hashing.h"
#include "Coding/JSON.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "PhotoRenderingClient/ImageRenderingMetadata.h"
#include "PreviewFixtureGenerator/DNGWriter.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

// Keys shared by the CIRAW tests, without the braces and without a white point, so that a test can
// supply the current form, the older one or neither.
constexpr std::string_view kCIRAWCommon =
    R"("orientedNativeSize": {"width": 6000, "height": 4000}, "orientation": "up", "baselineExposure": 0.5,
       "isColorNoiseReductionSupported": true, "isLensCorrectionSupported": false,
       "isLuminanceNoiseReductionSupported": true, "isMoireReductionSupported": false)";

// The extra text must start with a comma, since it is appended directly to the last shared member.
// Decoding errors pass through to the caller.
CIRAWRenderingMetadata decodeCIRAW(std::string_view extra) {
  return fromJson<CIRAWRenderingMetadata>(parseJSON("{" + std::string(kCIRAWCommon) + std::string(extra) + "}"));
}

TEST(CIRAWRenderingMetadataTests, ReadsTheOlderTemperatureFormAndWritesTheChromaticity) {
  // A temperature of 6500 with tint 0 is not the D65 point (0.3127, 0.3290): that one comes out
  // with a tint of 9.77 in the configuration test below. The tolerance is half a unit of the fifth
  // decimal.
  const auto legacy = decodeCIRAW(R"(, "defaultTemperature": 6500, "defaultTint": 0)");
  EXPECT_NEAR(legacy.defaultChromaticity.x, 0.31353, 5e-6);
  EXPECT_NEAR(legacy.defaultChromaticity.y, 0.32353, 5e-6);
  // Writing converts for good: the older keys are gone from the output, and reading it back must
  // still give an equal record.
  const Json written = toJson(legacy);
  EXPECT_TRUE(written.contains("defaultChromaticity"));
  EXPECT_FALSE(written.contains("defaultTemperature"));
  EXPECT_FALSE(written.contains("defaultTint"));
  EXPECT_EQ(fromJson<CIRAWRenderingMetadata>(written), legacy);

  // The chromaticity wins over the older keys; null means absent.
  const auto both = decodeCIRAW(R"(, "defaultChromaticity": {"x": 0.3, "y": 0.31}, "defaultTemperature": 6500,
                                    "defaultTint": 0)");
  EXPECT_EQ(both.defaultChromaticity, (ChromaticityPoint{0.3, 0.31}));
  // The explicit null falls through to the temperature keys. The x of 0.34510 differs from the
  // 0.31353 of 6500, which shows that the 5000 was really used.
  const auto null = decodeCIRAW(R"(, "defaultChromaticity": null, "defaultTemperature": 5000, "defaultTint": 0)");
  EXPECT_NEAR(null.defaultChromaticity.x, 0.34510, 5e-6);

  try {
    // With neither form present the error names the older key, because that is the last one looked
    // for.
    decodeCIRAW(R"(, "defaultChromaticity": null)");
    ADD_FAILURE();
  } catch (const DecodingError& error) {
    EXPECT_EQ(error.kind(), DecodingError::Kind::keyNotFound);
    EXPECT_NE(std::string(error.what()).find("defaultTemperature"), std::string::npos) << error.what();
  }

  // Flips a single flag, from false in the shared fragment, to show that equality takes it into
  // account.
  auto other = both;
  other.isMoireReductionSupported = true;
  EXPECT_NE(other, both);
}

TEST(CIRAWRenderingMetadataTests, ConfigurationTurnsTheChromaticityIntoTemperatureAndTint) {
  // The D65 white point. The expected values are rounded, hence a tolerance of half their last
  // digit.
  auto metadata = decodeCIRAW(R"(, "defaultChromaticity": {"x": 0.3127, "y": 0.3290})");
  const auto config = ciRAWRenderingConfig(metadata);
  EXPECT_NEAR(config.defaultTemperature, 6503.7, 0.05);
  EXPECT_NEAR(config.defaultTint, 9.77, 0.005);
  EXPECT_EQ(config.orientedNativeSize, PixelSize(6000, 4000));
  EXPECT_EQ(config.baselineExposure, 0.5);
  EXPECT_TRUE(config.isColorNoiseReductionSupported && config.isLuminanceNoiseReductionSupported);
}

TEST(CIRAWRenderingMetadataTests, FromARAWFileTurnsTheSizeForQuarterTurns) {
  pelora::testing::TemporaryDirectory folder;
  struct Case {
    int orientation;
    PixelSize size;
    ImageOrientation expected;
  } cases[] = {
      {1, PixelSize(60, 40), ImageOrientation::up},
      {3, PixelSize(60, 40), ImageOrientation::down},
      {6, PixelSize(40, 60), ImageOrientation::right},
  };
  // EXIF orientations 1 and 3 keep the stored 60 by 40; 6 is a quarter turn, so width and height
  // change places. The number in the file name keeps the cases apart within one folder.
  for (const auto& c : cases) {
    const auto path = folder.path() / ("o" + std::to_string(c.orientation) + ".dng");
    pelora::testing::DNGDescription dng;
    dng.width = 60;
    dng.height = 40;
    dng.orientation = c.orientation;
    // A flat grey scene is enough, as only size, orientation and a finite white point are checked.
    dng.scene = [](int, int, double rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 0.2; };
    pelora::testing::writeDNG(path, dng);
    const auto metadata = CIRAWRenderingMetadata::fromURL(path);
    EXPECT_EQ(metadata.orientedNativeSize, c.size) << c.orientation;
    EXPECT_EQ(metadata.orientation, c.expected) << c.orientation;
    EXPECT_TRUE(std::isfinite(metadata.defaultChromaticity.x));
  }
}

TEST(RenderingMetadataFromFilesTests, UnreadableFilesFailClearly) {
  pelora::testing::TemporaryDirectory folder;
  const auto text = folder.path() / "notes.txt";
  // The stream is a temporary, so the text is flushed and the file closed at the end of this
  // statement, before anything reads it.
  std::ofstream(text) << "not an image at all";
  EXPECT_THROW(CIImageRenderingMetadata::fromURL(text), RenderingMetadataError);
  EXPECT_THROW(CIRAWRenderingMetadata::fromURL(text), RenderingMetadataError);
  // A file that doesn't exist reports the same error type as one with the wrong content, so
  // callers need only one handler.
  EXPECT_THROW(CIRAWRenderingMetadata::fromURL(folder.path() / "missing.dng"), RenderingMetadataError);

  // The counterpart to the failures above: a real image goes through the same entry point and
  // yields its size.
  const auto jpeg = folder.path() / "photo.jpg";
  pelora::testing::writeJPEG(jpeg, {.width = 30, .height = 20});
  EXPECT_EQ(CIImageRenderingMetadata::fromURL(jpeg).orientedNativeSize, PixelSize(30, 20));
}

// Leaves out the as-shot gains and the optional keys. The matrix is stored as three groups of four
// numbers whose fourth is 0, and is the identity here.
constexpr std::string_view kLibRAWCommon =
    R"("orientedNativeSize": {"width": 6000, "height": 4000}, "exposure": 0.25,
       "d65WhiteBalanceGains": {"red": 2, "green1": 1, "blue": 1.5, "green2": 1},
       "nativeToSRGBMatrix": {"storage": [1,0,0,0, 0,1,0,0, 0,0,1,0]})";

// Works like decodeCIRAW, with the same need for a leading comma.
LibRAWRenderingMetadata decodeLibRAW(std::string_view extra) {
  return fromJson<LibRAWRenderingMetadata>(parseJSON("{" + std::string(kLibRAWCommon) + std::string(extra) + "}"));
}

TEST(LibRAWRenderingMetadataTests, OlderTemperatureKeysGiveAsShotGains) {
  // Without any shift the as-shot gains are the D65 gains, except that green2 comes out as 0
  // although the source says 1.
  const auto zero = decodeLibRAW(R"(, "defaultTemperature": 0, "defaultTint": 0)");
  EXPECT_EQ(zero.asShotWhiteBalanceGains, (LibRAWRenderingMetadata::WhiteBalanceGains{2, 1, 1.5, 0}));
  // Defaults for the keys older records lack.
  EXPECT_EQ(zero.analogBalance, (LibRAWRenderingMetadata::WhiteBalanceGains{1, 1, 1, 1}));
  EXPECT_FALSE(zero.isMonochrome);
  EXPECT_FALSE(zero.hasPreAppliedWhiteBalance);
  // A missing orientation stays empty in the record; a default is filled in only when the
  // rendering configuration is made.
  EXPECT_FALSE(zero.orientation);
  EXPECT_FALSE(zero.altNativeToSRGBMatrix);
  const Json written = toJson(zero);
  EXPECT_TRUE(written.contains("asShotWhiteBalanceGains"));
  EXPECT_FALSE(written.contains("defaultTemperature") || written.contains("defaultTint"));
  // Empty optionals are left out of the JSON and not written as null.
  EXPECT_FALSE(written.contains("orientation") || written.contains("altNativeToSRGBMatrix"));
  EXPECT_EQ(fromJson<LibRAWRenderingMetadata>(written), zero);

  // Here the older keys act as exponents of two. Red is scaled by 2^(temperature + tint) = 2^1.5,
  // which gives about 5.66, and blue by 2^(tint - temperature) = 2^-0.5, which gives about 1.06.
  const auto shifted = decodeLibRAW(R"(, "defaultTemperature": 1, "defaultTint": 0.5)");
  EXPECT_FLOAT_EQ(shifted.asShotWhiteBalanceGains.red, std::exp2(1.5) * 2);
  EXPECT_FLOAT_EQ(shifted.asShotWhiteBalanceGains.blue, std::exp2(-0.5) * 1.5);

  // A green of 0 would give NaN and infinity: those become 1.
  const auto broken = fromJson<LibRAWRenderingMetadata>(parseJSON(R"({
      "orientedNativeSize": {"width": 6, "height": 4}, "exposure": 0,
      "d65WhiteBalanceGains": {"red": 2, "green1": 0, "blue": 1.5, "green2": 1},
      "nativeToSRGBMatrix": {"storage": [1,0,0,0, 0,1,0,0, 0,0,1,0]},
      "defaultTemperature": 0, "defaultTint": 0})"));
  // Dividing by green1 gives 2/0 and 1.5/0, both infinite, and 0/0, which is NaN. Green2 is 0 as
  // in the unshifted case and so needs no replacement.
  EXPECT_EQ(broken.asShotWhiteBalanceGains, (LibRAWRenderingMetadata::WhiteBalanceGains{1, 1, 1, 0}));

  // The temperature counts only together with the tint; one without the other is an error and not
  // a shift of 0.
  EXPECT_THROW(decodeLibRAW(R"(, "defaultTemperature": 0)"), DecodingError);
  EXPECT_THROW(fromJson<LibRAWRenderingMetadata>(parseJSON(R"({"orientedNativeSize": {"width": 6, "height": 4}})")),
               DecodingError);
}

TEST(LibRAWRenderingMetadataTests, FullRecordRoundTrips) {
  // Sets every optional key to something other than its default where the type allows it simply,
  // so a key lost in writing would show up as inequality.
  auto metadata = decodeLibRAW(R"(, "asShotWhiteBalanceGains": {"red": 2.2, "green1": 1, "blue": 1.3, "green2": 1},
      "orientation": "right", "isMonochrome": true, "hasPreAppliedWhiteBalance": true,
      "analogBalance": {"red": 1, "green1": 1, "blue": 1, "green2": 1},
      "altNativeToSRGBMatrix": {"storage": [2,0,0,0, 0,2,0,0, 0,0,2,0]})");
  EXPECT_EQ(metadata.orientation, ImageOrientation::right);
  EXPECT_TRUE(metadata.isMonochrome && metadata.hasPreAppliedWhiteBalance);
  EXPECT_EQ(fromJson<LibRAWRenderingMetadata>(toJson(metadata)), metadata);
  auto other = metadata;
  // Clears only the optional matrix. Unequal values may share a hash in general, so the differing
  // hashes here show that the matrix feeds into it.
  other.altNativeToSRGBMatrix.reset();
  EXPECT_NE(other, metadata);
  EXPECT_NE(hashValue(other), hashValue(metadata));
}

TEST(ImageRenderingMetadataTests, EmptyIsAnEmptyObject) {
  // Parts that are absent leave no trace in the JSON, and a record without parts is valid input.
  const ImageRenderingMetadata empty;
  EXPECT_EQ(dumpJSON(toJson(empty)), "{}");
  EXPECT_EQ(fromJson<ImageRenderingMetadata>(parseJSON("{}")), empty);
}

TEST(ImageRenderingMetadataTests, AMalformedLensCorrectionsPartIsDroppedAlone) {
  // The lens corrections are an array where an object belongs. The error is confined to that part,
  // and the size beside it survives.
  const auto metadata = fromJson<ImageRenderingMetadata>(parseJSON(
      R"({"ciImage": {"orientedNativeSize": {"width": 30, "height": 20}}, "lensCorrections": [1, 2]})"));
  EXPECT_EQ(metadata.ciImage, (CIImageRenderingMetadata{PixelSize(30, 20)}));
  EXPECT_FALSE(metadata.lensCorrections);

  // Any other part that is malformed fails the record.
  EXPECT_THROW(fromJson<ImageRenderingMetadata>(parseJSON(R"({"ciImage": {"orientedNativeSize": 3}})")),
               DecodingError);
  // An empty object is not the same as an absent part: its required keys are missing, so decoding
  // fails.
  EXPECT_THROW(fromJson<ImageRenderingMetadata>(parseJSON(R"({"libRAW": {}})")), DecodingError);
}

TEST(ImageRenderingMetadataTests, RenderingConfigOfEachPart) {
  ImageRenderingMetadata metadata;
  metadata.ciImage = CIImageRenderingMetadata{PixelSize(30, 20)};
  metadata.libRAW = decodeLibRAW(R"(, "asShotWhiteBalanceGains": {"red": 2.4, "green1": 1, "blue": 1.2, "green2": 1})");
  // Each row sums to 1, for example 1.7 - 0.5 - 0.2, so equal channels stay equal. Unlike the
  // identity of the shared fragment, it makes the default transform distinguishable from the one
  // given below.
  metadata.libRAW->nativeToSRGBMatrix =
      ColorMatrix::rowMajor({1.7, -0.5, -0.2, -0.25, 1.45, -0.2, 0.03, -0.5, 1.47});

  const auto config = metadata.renderingConfig(std::nullopt);
  // Both parts are dereferenced below, so the test has to stop here if either is missing.
  ASSERT_TRUE(config.ciImage && config.libRAW);
  EXPECT_FALSE(config.ciRAW);
  EXPECT_EQ(config.ciImage->orientedNativeSize, PixelSize(30, 20));
  // Without a transform: the metadata's own default list.
  const auto fallback = ResolvedCameraToSRGBTransform::fromLibRAWMetadata(*metadata.libRAW);
  EXPECT_EQ(config.libRAW->transformForWhiteBalance, fallback.forWhiteBalance);
  EXPECT_EQ(config.libRAW->cameraToSRGB, fallback.forRendering);
  // The record holds no orientation, and the configuration falls back to up.
  EXPECT_EQ(config.libRAW->orientation, ImageOrientation::up);
  EXPECT_EQ(config.libRAW->exposure, 0.25);

  // A given transform is used as it is.
  const ResolvedCameraToSRGBTransform given{CameraToSRGB::identity(), {ColorMatrix::identity(), {3, 1, 2}}};
  const auto withGiven = metadata.renderingConfig(given);
  EXPECT_EQ(withGiven.libRAW->transformForWhiteBalance, CameraToSRGB::identity());
  EXPECT_EQ(withGiven.libRAW->cameraToSRGB.gains, (RGBGains{3, 1, 2}));

  // With pre-applied white balance the stored as-shot gains play no part.
  auto preApplied = metadata;
  preApplied.libRAW->hasPreAppliedWhiteBalance = true;
  // Differs from preApplied in the stored gains only, so equal temperature and tint prove that
  // these gains are ignored.
  auto otherGains = preApplied;
  otherGains.libRAW->asShotWhiteBalanceGains = {1.1, 1, 3.3, 1};
  const auto a = preApplied.renderingConfig(given).libRAW;
  const auto b = otherGains.renderingConfig(given).libRAW;
  EXPECT_EQ(a->defaultTemperature, b->defaultTemperature);
  EXPECT_EQ(a->defaultTint, b->defaultTint);
  // Guards against a trivial pass: the flag itself must change the result, compared with the same
  // transform and gains without it.
  EXPECT_NE(a->defaultTemperature, withGiven.libRAW->defaultTemperature);

  // The input type picks the part whose size is answered. The two sizes differ, so a wrong pick
  // would show, and a missing part gives no size instead of borrowing another's.
  EXPECT_EQ(metadata.orientedNativeSize(PipelineInputType::displayDomainInput()), PixelSize(30, 20));
  EXPECT_EQ(metadata.orientedNativeSize(PipelineInputType::usingLibRAW()), PixelSize(6000, 4000));
  EXPECT_EQ(metadata.orientedNativeSize(PipelineInputType::usingCIRAW()), std::nullopt);
}

TEST(ImageRenderingMetadataTests, Samples) {
  const auto& jpg = ImageRenderingMetadata::sampleJPG();
  ASSERT_TRUE(jpg.ciImage);
  EXPECT_FALSE(jpg.ciRAW || jpg.libRAW);
  const auto& raw = ImageRenderingMetadata::sampleRAW();
  ASSERT_TRUE(raw.ciRAW && raw.libRAW);
  // One photo described by two decoders, so both must agree on its size and orientation.
  EXPECT_EQ(raw.libRAW->orientedNativeSize, raw.ciRAW->orientedNativeSize);
  EXPECT_EQ(raw.libRAW->orientation, raw.ciRAW->orientation);
  EXPECT_EQ(raw.libRAW->nativeToSRGBMatrix, ColorMatrix::identity());
  EXPECT_EQ(fromJson<ImageRenderingMetadata>(toJson(raw)), raw);
}

}  // namespace
}  // namespace pelora

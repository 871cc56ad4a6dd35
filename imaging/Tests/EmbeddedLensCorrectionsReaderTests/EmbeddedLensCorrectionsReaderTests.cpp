/*
 * Feeds hand-written ExifTool JSON to the lens-correction reader and checks the knots, channel
 * ratios and vignetting factors that come out for Sony, Fujifilm and Olympus tags. String builders
 * make fragments of tags without braces, the fixture wraps them and stores them in a canned
 * backend, and the reader, which shares that backend, gets the same object back for every command.
 * A later read in the same test replaces the object, while the recorded commands pile up. The last
 * test uses the real ExifTool process instead and is skipped where the program is not installed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "EmbeddedLensCorrectionsReader/EmbeddedLensCorrectionsReader.h"
#include "ExifTool/ExifToolBackend.h"
#include "ExifTool/ExifToolProcess.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

// Answers every command with one canned JSON object.
struct CannedExifTool : ExifToolBackend {
  // Must hold its own braces, as execute adds just the array brackets around it.
  std::string object;
  std::vector<std::vector<std::string>> commands;
  std::string execute(const std::vector<std::string>& arguments) override {
    commands.push_back(arguments);
    return "[" + object + "]";
  }
};

// Flattens the parts into one space-separated list: {{0}, {0.1f, 0.2f}} gives "0 0.1 0.2". "%g"
// keeps six significant digits, so 0.1f is written as 0.1 and not with the float's rounding error.
std::string numbers(std::initializer_list<std::vector<float>> parts) {
  std::string out;
  for (const auto& part : parts)
    for (float v : part) {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(v));
      out += (out.empty() ? "" : " ") + std::string(buffer);
    }
  return out;
}

// Each list leads with its own count, followed by that many zeros: n = 2 and caCount = 4 give "2 0
// 0", "4 0 0 0 0" and "2 0 0".
std::string sonyTags(int n, int caCount, int width = 6000) {
  std::string out = R"("DistortionCorrParams":")" + numbers({{static_cast<float>(n)}, std::vector<float>(static_cast<std::size_t>(n), 0)}) +
                    R"(","ChromaticAberrationCorrParams":")" +
                    numbers({{static_cast<float>(caCount)}, std::vector<float>(static_cast<std::size_t>(caCount), 0)}) +
                    R"(","VignettingCorrParams":")" +
                    numbers({{static_cast<float>(n)}, std::vector<float>(static_cast<std::size_t>(n), 0)}) + "\"";
  // A width of 0 leaves out both size tags, the height too.
  if (width) out += R"(,"ImageWidth":)" + std::to_string(width) + R"(,"ImageHeight":4000)";
  return out;
}

// Fujifilm 19/29/19 with knots `knots` (9), distortion d %, vignetting v %.
std::string fuji19(const std::vector<float>& knots, float d, float v, int cropMode = 1) {
  const std::vector<float> nine(9, 0);
  // With the extra zeros the lists hold 1 + 9 + 9 = 19, 1 + 9 + 9 + 9 + 1 = 29 and again 19
  // numbers.
  return R"("GeometricDistortionParams":")" + numbers({{0}, knots, std::vector<float>(9, d)}) +
         R"(","ChromaticAberrationParams":")" + numbers({{0}, knots, nine, nine, {0}}) + R"(","VignettingParams":")" +
         numbers({{0}, knots, std::vector<float>(9, v)}) + R"(","CropMode":)" + std::to_string(cropMode) +
         R"(,"ImageWidth":6000,"ImageHeight":4000)";
}

struct MakerReaderTest : ::testing::Test {
  testing::TemporaryDirectory folder;
  // Declared before the reader, whose initialiser uses it; members are built in the order of their
  // declaration.
  std::shared_ptr<CannedExifTool> exiftool = std::make_shared<CannedExifTool>();
  EmbeddedLensCorrectionsReader reader{exiftool};
  std::optional<EmbeddedLensCorrections> read(const std::string& tags) {
    exiftool->object = "{" + tags + "}";
    const auto file = folder.path() / "photo.arw";
    // The content is a placeholder, since the tags come from the fake. The temporary stream closes
    // at the end of this statement, before the read.
    std::ofstream(file) << "x";
    return reader.read(URL::fileURL(file.string()));
  }
};

const std::vector<float> kKnots{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f};

TEST_F(MakerReaderTest, SonyZerosCorrectNothing) {
  const auto corrections = read(sonyTags(16, 32));
  ASSERT_TRUE(corrections);
  const auto& s = corrections->unscaled;
  EXPECT_EQ(s.nc, 16);
  EXPECT_EQ(s.ncVig, 16);
  for (const auto& channel : s.corRGB)
    for (float ratio : channel) EXPECT_EQ(ratio, 1);
  for (float brightness : s.vig) EXPECT_EQ(brightness, 1);
  // The first of 16 knots lies half a step from the centre, at 0.5 / (16 - 1), about 0.033.
  EXPECT_FLOAT_EQ(s.knotsZare[0], 0.5f / 15);
  EXPECT_EQ(corrections->imageSize, EmbeddedLensCorrections::ImageSize::make(6000, 4000));
  // One command asks for every maker's tags; Olympus's unnamed tags need "-u", a second one.
  EXPECT_EQ(exiftool->commands.size(), 2u);
}

// The chromatic aberration count must be twice the distortion count, so 30 fails beside 16. 17
// with 34 keeps that ratio and is still refused, as 16 knots are the limit.
TEST_F(MakerReaderTest, SonyCountsMustAgreeAndAllowTwoKnotsAtLeast) {
  EXPECT_FALSE(read(sonyTags(16, 30)));
  EXPECT_FALSE(read(sonyTags(1, 2)));  // a knot at 0.5 / 0 could never be stored
  EXPECT_TRUE(read(sonyTags(2, 4)));
  EXPECT_FALSE(read(sonyTags(17, 34)));
  // A count of NaN has to be refused before it becomes an integer, a conversion C++ leaves
  // undefined.
  EXPECT_FALSE(read(R"("DistortionCorrParams":"nan 0","ChromaticAberrationCorrParams":"0","VignettingCorrParams":"0")"));
}

TEST_F(MakerReaderTest, SonyWithoutAWidthHasNoSize) {
  const auto corrections = read(sonyTags(16, 32, 0));
  ASSERT_TRUE(corrections);
  EXPECT_FALSE(corrections->imageSize);
  // Scaling the spline needs the image size, so without one there is no scaled spline, though the
  // unscaled values exist.
  EXPECT_FALSE(corrections->scaledSpline());
}

TEST_F(MakerReaderTest, SonyWinsOverFujifilm) {
  // Both fragments carry ImageWidth and ImageHeight with equal values, so it does not matter which
  // duplicate the parser keeps.
  const auto corrections = read(sonyTags(16, 32) + "," + fuji19(kKnots, 0, 100).substr(0));
  ASSERT_TRUE(corrections);
  // Fujifilm's nine knots would have given 10 here.
  EXPECT_EQ(corrections->unscaled.ncVig, 16);
}

TEST_F(MakerReaderTest, FujifilmLayouts) {
  const auto nineteen = read(fuji19(kKnots, 1, 90));
  ASSERT_TRUE(nineteen);
  const auto& s = nineteen->unscaled;
  EXPECT_EQ(s.nc, 16);
  EXPECT_EQ(s.ncVig, 10);  // a knot at radius 0 leads
  EXPECT_EQ(s.knotsVig[0], 0);
  EXPECT_FLOAT_EQ(s.knotsVig[1], 0.1f);
  EXPECT_EQ(s.vig[0], 1);
  EXPECT_FLOAT_EQ(s.vig[1], 0.9f);
  EXPECT_FLOAT_EQ(s.corRGB[1][15], 1.01f);  // distortion 1 % at the corner
  // The knot is divided by the ratio found there, so 1 % of distortion moves the last one from 1
  // to about 0.990.
  EXPECT_FLOAT_EQ(s.knotsZare[15], 1 / 1.01f);

  const auto cropped = read(fuji19(kKnots, 0, 100, 4));
  ASSERT_TRUE(cropped);
  // Crop mode 4 stretches the knots by 1.25, taking 0.1 to 0.125; mode 1 leaves them as they are.
  EXPECT_FLOAT_EQ(cropped->unscaled.knotsVig[1], 0.125f);
  const auto plain = read(fuji19(kKnots, 0, 100, 1));
  EXPECT_FLOAT_EQ(plain->unscaled.knotsVig[1], 0.1f);

  // Mismatching knots, or a count combination no camera writes.
  auto other = kKnots;
  other[4] = 0.55f;
  // The middle list still has 1 + 9 + 19 = 29 numbers, so the counts fit and the fifth knot, 0.55
  // against 0.5, is what gets it refused.
  EXPECT_FALSE(read(R"("GeometricDistortionParams":")" + numbers({{0}, kKnots, std::vector<float>(9, 0)}) +
                    R"(","ChromaticAberrationParams":")" + numbers({{0}, other, std::vector<float>(19, 0)}) +
                    R"(","VignettingParams":")" + numbers({{0}, kKnots, std::vector<float>(9, 0)}) + "\""));
  EXPECT_FALSE(read(R"("GeometricDistortionParams":"1 2","ChromaticAberrationParams":"1","VignettingParams":"1")"));
}

TEST_F(MakerReaderTest, Fujifilm23Needs0AsItsFirstKnot) {
  std::vector<float> knots{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f};
  // Builds lists of 2 + 10 + 11 = 23, 1 + 10 + 20 = 31 and 23 numbers. The parameter changes the
  // first distortion knot alone; the vignetting list keeps its 0.
  auto tags = [&](float first) {
    return R"("GeometricDistortionParams":")" + numbers({{0, first}, knots, std::vector<float>(11, 0)}) +
           R"(","ChromaticAberrationParams":")" + numbers({{0}, knots, std::vector<float>(20, 0)}) +
           R"(","VignettingParams":")" + numbers({{0, 0}, knots, std::vector<float>(11, 100)}) + "\"";
  };
  const auto good = read(tags(0));
  ASSERT_TRUE(good);
  EXPECT_EQ(good->unscaled.ncVig, 11);
  EXPECT_FALSE(read(tags(0.05f)));
}

TEST_F(MakerReaderTest, Olympus) {
  // Values that change nothing give no corrections at all, unlike Sony's zeros, which give a full
  // set of ones.
  EXPECT_FALSE(read(R"("Olympus_ImageProcessing_0x150a":"0 0 0 1","Olympus_ImageProcessing_0x150c":"0 0 0 0 0 0")"));
  const auto barrel = read(R"("Olympus_ImageProcessing_0x150a":"0.1 0 0 1")");
  ASSERT_TRUE(barrel);
  const auto& s = barrel->unscaled;
  EXPECT_EQ(s.nc, 16);
  EXPECT_FLOAT_EQ(s.corRGB[1][15], 1.1f);  // d3 (r² d0 + 1) at r = 1
  EXPECT_EQ(s.corRGB[0][15], s.corRGB[1][15]);
  // The first three numbers act on red and the last three on blue: 0.01 gives 1.01 and -0.01 gives
  // 0.99 at the corner. This tag is enough without the distortion one.
  const auto ca = read(R"("Olympus_ImageProcessing_0x150c":"0.01 0 0 -0.01 0 0")");
  ASSERT_TRUE(ca);
  EXPECT_FLOAT_EQ(ca->unscaled.corRGB[0][15], 1.01f);
  EXPECT_FLOAT_EQ(ca->unscaled.corRGB[2][15], 0.99f);
  EXPECT_EQ(ca->unscaled.corRGB[0][0], 1);  // nothing at radius 0
}

TEST_F(MakerReaderTest, NumberListsSkipWhatIsNoNumber) {
  ExifToolDictionary values;
  values["A"].string = "1  2.5 x -3 +4";
  values["B"].doubleValue = 3;
  EXPECT_EQ(MakerLensCorrectionRequests::numberList(values, "A"), (std::vector<float>{1, 2.5f, -3, 4}));
  // B holds a number but no string, and C is absent; neither gives a list.
  EXPECT_FALSE(MakerLensCorrectionRequests::numberList(values, "B"));
  EXPECT_FALSE(MakerLensCorrectionRequests::numberList(values, "C"));
}

TEST(EmbeddedLensCorrectionsReader, ARealFileWithoutMakerCorrectionsGivesNone) {
  if (!std::filesystem::exists("/usr/bin/exiftool")) GTEST_SKIP() << "ExifTool is not installed at /usr/bin";
  PELORA_REQUIRE_SHARED_FIXTURES(fixtures);
  const EmbeddedLensCorrectionsReader reader(std::make_shared<ExifToolProcess>());
  EXPECT_FALSE(reader.read(URL::fileURL((fixtures / "exiftool/FujiFilm.raf").string())));
}

}  // namespace
}  // namespace pelora

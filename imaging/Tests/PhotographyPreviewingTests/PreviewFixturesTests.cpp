/*
 * Checks the preview fixtures by their leading bytes, by text found inside them and by what
 * decoders make of them. A small helper reads the start of a file for the signature checks, raw
 * files go through LibRaw, and ordinary images and the colour profile go through the fixtures' own
 * loaders. The last test confirms that asking for an absent file ends the process.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "PhotographyPreviewing/PreviewFixtures.h"

#include <libraw/libraw.h>

namespace pelora {
namespace {

// Always returns count bytes. The string starts out filled with zeros, so a missing or short file
// leaves zeros at its end and fails the signature comparison. Binary mode keeps the line-ending
// bytes of the PNG signature as they are.
std::string head(const std::filesystem::path& file, std::size_t count) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes(count, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(count));
  return bytes;
}

TEST(PreviewFixtures, ImagesHaveTheirFormats) {
  for (auto file : {previewFixtures::circle_red_srgb_png(), previewFixtures::gradient_srgb_png(),
                    previewFixtures::gradient_color_srgb_png(), previewFixtures::macbeth_chart_srgb()})
    EXPECT_EQ(head(file, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << file;
  for (auto file : {previewFixtures::ggbridge_jpg(), previewFixtures::car_and_house_jpg(),
                    previewFixtures::capture_dawn_tokyo_jpg(), previewFixtures::capture_dusk_pacific_jpg(),
                    previewFixtures::capture_undated_jpg()})
    EXPECT_EQ(head(file, 3), std::string("\xFF\xD8\xFF", 3)) << file;
  EXPECT_EQ(previewFixtures::ggbridge_jpg().parent_path().filename(), "Images");
  EXPECT_EQ(head(previewFixtures::circle_exr(), 4), std::string("\x76\x2f\x31\x01", 4));
  // 128 lines of four float channels after the header and offset table.
  EXPECT_GT(std::filesystem::file_size(previewFixtures::circle_exr()), 128u * (8 + 128 * 16));
}

TEST(PreviewFixtures, CaptureDatesOnlyWhereNamed) {
  auto contains = [](const std::filesystem::path& file, const std::string& text) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    return bytes.find(text) != std::string::npos;
  };
  EXPECT_TRUE(contains(previewFixtures::capture_dawn_tokyo_jpg(), "2023:04:02 05:31:10"));
  EXPECT_TRUE(contains(previewFixtures::capture_dusk_pacific_jpg(), "2022:10:15 18:47:03"));
  // Looks for the metadata marker and not for a date, so the undated file may not carry such a
  // block even without a date in it.
  EXPECT_FALSE(contains(previewFixtures::capture_undated_jpg(), "Exif"));
}

TEST(PreviewFixtures, LookupTablesAndProfile) {
  std::ifstream in(previewFixtures::lut_25_levels_out_127());
  std::string title, size;
  std::getline(in, title);
  std::getline(in, size);
  EXPECT_EQ(title, "TITLE \"25 Levels Out 127\"");
  EXPECT_EQ(size, "LUT_3D_SIZE 25");
  std::size_t lines = 0;
  // Counting starts after the two header lines read above and expects one line per grid point, 25
  // × 25 × 25 = 15625. A final newline adds nothing, but a blank line would be counted and break
  // the match.
  for (std::string line; std::getline(in, line);) ++lines;
  EXPECT_EQ(lines, 25u * 25 * 25);
  EXPECT_EQ(previewFixtures::lut_25_neutral().filename(), "25 Neutral.cube");
  EXPECT_EQ(head(previewFixtures::lut_25_levels_in_127(), 5), "TITLE");
  // An ICC profile has the signature "acsp" at byte 36 of its header, so the first 40 bytes are
  // just enough.
  EXPECT_EQ(head(previewFixtures::hfaPhotoRagProfile(), 40).substr(36, 4), "acsp");
}

TEST(PreviewFixtures, RawFilesOpenInLibRaw) {
  // Width and height describe the stored raw data before any rotation. A flip of 6 is LibRaw's
  // value for a quarter turn clockwise, and 0 means no turn.
  struct Case {
    std::filesystem::path file;
    int width, height, flip;
  } cases[] = {{previewFixtures::desert_leicaM10_DNG(), 1200, 800, 0},
               {previewFixtures::portrait_proraw_dng(), 600, 900, 6},
               {previewFixtures::linearRamp16i_DNG(), 512, 64, 0}};
  for (const auto& c : cases) {
    LibRaw raw;
    // The sizes are filled in by opening the file, so a failure here ends the test before they are
    // read.
    ASSERT_EQ(raw.open_file(c.file.c_str()), LIBRAW_SUCCESS) << c.file;
    EXPECT_EQ(raw.imgdata.sizes.raw_width, c.width) << c.file;
    EXPECT_EQ(raw.imgdata.sizes.raw_height, c.height) << c.file;
    EXPECT_EQ(raw.imgdata.sizes.flip, c.flip) << c.file;
    ASSERT_EQ(raw.unpack(), LIBRAW_SUCCESS) << c.file;
  }
  // These files are only opened, not unpacked, so the check covers their headers and not their
  // pixel data.
  for (auto file : {previewFixtures::macbeth_chart_raw(), previewFixtures::CMSUnity16i_DNG(),
                    previewFixtures::blue_widegamut_proraw_DNG(), previewFixtures::SonyZoom16to50Sample(),
                    previewFixtures::Radial_Rectilinear_GainMap(), previewFixtures::opcodes_rectilinear1()}) {
    LibRaw raw;
    EXPECT_EQ(raw.open_file(file.c_str()), LIBRAW_SUCCESS) << file;
  }
}

TEST(PreviewFixtures, DecodedImagesAndProfile) {
  const ImagePtr gradient = previewFixtures::gradientSRGBImage();
  ASSERT_NE(gradient, nullptr);
  EXPECT_EQ(gradient->extent().width, 512);
  EXPECT_EQ(gradient->extent().height, 64);
  EXPECT_EQ(previewFixtures::jpg(previewFixtures::ggbridge_jpg())->extent().width, 1200);
  const ColorProfileRef& profile = previewFixtures::hfaPhotoRag();
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(profile, previewFixtures::hfaPhotoRag());  // made once
  EXPECT_EQ(profile->name(), "HFA_CanPro1000_MK_PhotoRag");
}

TEST(PreviewFixturesDeathTest, MissingFixtureStops) {
  // The call runs in a child process, and the text is matched as a pattern against what that
  // process writes to standard error.
  EXPECT_DEATH(previewFixtures::url("absent", "png", "Images"), "absent.png is missing");
}

}  // namespace
}  // namespace pelora

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "PhotographyPreviewing/PreviewFixtures.h"

namespace pelora {
namespace {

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
}

TEST(PreviewFixtures, CaptureDatesOnlyWhereNamed) {
  auto contains = [](const std::filesystem::path& file, const std::string& text) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    return bytes.find(text) != std::string::npos;
  };
  EXPECT_TRUE(contains(previewFixtures::capture_dawn_tokyo_jpg(), "2023:04:02 05:31:10"));
  EXPECT_TRUE(contains(previewFixtures::capture_dusk_pacific_jpg(), "2022:10:15 18:47:03"));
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
  for (std::string line; std::getline(in, line);) ++lines;
  EXPECT_EQ(lines, 25u * 25 * 25);
  EXPECT_EQ(previewFixtures::lut_25_neutral().filename(), "25 Neutral.cube");
  EXPECT_EQ(head(previewFixtures::lut_25_levels_in_127(), 5), "TITLE");
  EXPECT_EQ(head(previewFixtures::hfaPhotoRagProfile(), 40).substr(36, 4), "acsp");
}

TEST(PreviewFixturesDeathTest, MissingFixtureStops) {
  EXPECT_DEATH(previewFixtures::url("absent", "png", "Images"), "absent.png is missing");
}

}  // namespace
}  // namespace pelora

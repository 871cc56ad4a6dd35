// The turn a HEIF's container gives its primary image, and the orientation
// the "ImageIO" backend reports for it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "CameraMetadata/MetadataFields.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "ImageIOMetadataBackend/HEIFOrientation.h"
#include "ImageIOMetadataBackend/ImageIOMetadataBackend.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace F = MetadataFields;
namespace fs = std::filesystem;

std::vector<std::uint8_t> bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::size_t offsetOf(const std::vector<std::uint8_t>& bytes, const std::string& type) {
  for (std::size_t at = 0; at + type.size() <= bytes.size(); ++at)
    if (std::equal(type.begin(), type.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at))) return at;
  return std::string::npos;
}

TEST(HEIFOrientation, TheContainersRotationAndMirroringAreReadAsAnEXIFOrientation) {
  testing::TemporaryDirectory folder;
  // libheif writes each orientation as `irot` and `imir` (both for 5 and 7);
  // the EXIF Orientation in the file plays no part. 64 × 48 pixels are held
  // in a grid of one tile, as phones hold theirs; 128 × 64 are one image.
  for (int container = 1; container <= 8; ++container) {
    for (auto [exif, width, height] : {std::tuple{0, 64, 48}, {1, 64, 48}, {6, 64, 48}, {6, 128, 64}}) {
      SCOPED_TRACE(::testing::Message() << "container " << container << ", EXIF " << exif << ", " << width << " × "
                                        << height);
      const fs::path path = folder.path() / "photo.heic";
      testing::writeHEIC(path, {.width = width, .height = height, .containerOrientation = container,
                                .exifOrientation = exif});
      EXPECT_EQ(heifContainerOrientation(path), container);
      EXPECT_EQ(heifOrientationAfterDecoding(path), container == 1 ? (exif == 0 ? 1 : exif) : 1);
    }
  }
}

TEST(HEIFOrientation, OtherFilesHaveNoContainerTurn) {
  testing::TemporaryDirectory folder;
  const fs::path jpeg = folder.path() / "photo.jpg";
  testing::writeJPEG(jpeg, {.width = 16, .height = 8, .orientation = 6});
  EXPECT_EQ(heifContainerOrientation(jpeg), std::nullopt);
  EXPECT_EQ(heifOrientationAfterDecoding(jpeg), std::nullopt);
  EXPECT_EQ(heifContainerOrientation(folder.path() / "missing.heic"), std::nullopt);
  EXPECT_EQ(heifOrientationAfterDecoding(folder.path() / "missing.heic"), std::nullopt);
  const fs::path empty = folder.path() / "empty.heic";
  writeBytes(empty, {});
  EXPECT_EQ(heifContainerOrientation(empty), std::nullopt);
}

// Every prefix of a turned HEIC that ends inside its boxes, and the file
// with any one byte of its boxes set to 0xFF: each is read within its bounds,
// a cut one gives no turn, a damaged one no turn or one of the eight.
TEST(HEIFOrientation, ACutOrDamagedFileIsReadWithinItsBounds) {
  testing::TemporaryDirectory folder;
  const fs::path original = folder.path() / "turned.heic";
  testing::writeHEIC(original, {.containerOrientation = 6, .exifOrientation = 6});
  const auto bytes = bytesOf(original);
  const std::size_t mdat = offsetOf(bytes, "mdat");
  ASSERT_NE(mdat, std::string::npos);
  const std::size_t ipma = offsetOf(bytes, "ipma");
  ASSERT_LT(ipma, mdat);
  const fs::path damaged = folder.path() / "damaged.heic";
  // The `meta` box ends where the header of `mdat` begins.
  const std::size_t metaEnd = mdat - 4;
  for (std::size_t length = 0; length <= metaEnd; ++length) {
    writeBytes(damaged, {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)});
    EXPECT_EQ(heifContainerOrientation(damaged), length < metaEnd ? std::nullopt : std::optional(6))
        << "cut at " << length;
  }
  for (std::size_t at = 0; at < mdat; ++at) {
    auto changed = bytes;
    changed[at] = 0xFF;
    writeBytes(damaged, changed);
    const auto turn = heifContainerOrientation(damaged);
    // Whatever it reads, it is one of the eight.
    if (turn) {
      EXPECT_TRUE(*turn >= 1 && *turn <= 8) << "byte " << at;
    }
  }
  // A `meta` box claiming more than the file holds.
  auto oversized = bytes;
  const std::size_t meta = offsetOf(bytes, "meta") - 4;
  oversized[meta] = 0x7F;
  writeBytes(damaged, oversized);
  EXPECT_EQ(heifContainerOrientation(damaged), std::nullopt);
}

TEST(HEIFOrientation, TheImageIOBackendReportsTheContainersTurnAndTheStoredSize) {
  testing::TemporaryDirectory folder;
  struct Case {
    int container, exif;
    std::optional<ImageOrientation> orientation;
  };
  // Phones write the turn twice: iPhones and Samsung's SM-G975F `irot` 270
  // with EXIF 6, an iPhone 12 Pro `irot` 90 with EXIF 8.
  const Case cases[] = {
      {6, 6, ImageOrientation::right},  {8, 8, ImageOrientation::left},   {6, 0, ImageOrientation::right},
      {6, 1, ImageOrientation::right},  {3, 6, ImageOrientation::down},   {2, 0, ImageOrientation::upMirrored},
      {1, 6, ImageOrientation::right},  {1, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "container " << c.container << ", EXIF " << c.exif);
    const fs::path path = folder.path() / "photo.heic";
    testing::writeHEIC(path,
                       {.width = 64, .height = 48, .containerOrientation = c.container, .exifOrientation = c.exif});
    const auto values = ImageIOMetadataBackend().read({F::ImageWidth, F::ImageHeight, F::Orientation, F::CameraModel},
                                                      URL::fileURL(path.string()));
    EXPECT_EQ(values.value(F::Orientation), c.orientation);
    EXPECT_EQ(values.value(F::ImageWidth), 64);
    EXPECT_EQ(values.value(F::ImageHeight), 48);
    EXPECT_EQ(values.value(F::CameraModel), "Phone");
  }
}

}  // namespace
}  // namespace pelora

// The decode limit: files whose headers claim more pixels than their bytes
// hold are refused with an error naming the size, before anything of that
// size is allocated.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "ImageEngine/Bitmap.h"
#include "ImageEngine/ImageAllocation.h"
#include "ImageEngine/ImageFile.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "TestSupport/PeakMemory.h"
#include "TestImages.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

using testing::ClaimedSizeFormat;

constexpr std::int64_t kMiB = 1 << 20;

// Restores the budget a test changed.
struct BudgetScope {
  explicit BudgetScope(std::int64_t bytes) { setImageAllocationBudget(bytes); }
  ~BudgetScope() { setImageAllocationBudget(0); }
};

TEST(ImageAllocation, SizesAreCheckedAgainstTheLimitWithoutOverflow) {
  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::uint64_t width, height, bytesPerPixel;
    bool fits;
    const char* text;  // in the error
  };
  const Case cases[] = {
      {16000, 32000, 1, true, ""},                 // exactly 512 megapixels
      {16000, 32000, 8, true, ""},                 // ... at any pixel size
      {16001, 32000, 1, false, "16001 \u00d7 32000 pixels need "},
      {1073741832, 8, 3, false, "1073741832 \u00d7 8 pixels need 24 GB"},
      {std::uint64_t{1} << 32, std::uint64_t{1} << 32, 1, false, "more memory than can be addressed"},
      {0xFFFFFFFF, 0xFFFFFFFF, 16, false, "4294967295 \u00d7 4294967295 pixels need more memory"},
      {max, 2, 1, false, "more memory than can be addressed"},
      {0, max, 16, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " x " + std::to_string(c.bytesPerPixel));
    if (c.fits) {
      EXPECT_EQ(checkedImageBytes(c.width, c.height, c.bytesPerPixel), c.width * c.height * c.bytesPerPixel);
      continue;
    }
    try {
      checkedImageBytes(c.width, c.height, c.bytesPerPixel);
      ADD_FAILURE() << "accepted";
    } catch (const ImageAllocationError& error) {
      EXPECT_EQ(error.reason(), ImageAllocationError::Reason::overLimit);
      EXPECT_NE(std::string(error.what()).find(c.text), std::string::npos) << error.what();
      EXPECT_EQ(std::string(error.what()).rfind("The image is too large to decode: ", 0), 0u) << error.what();
    }
  }
}

TEST(ImageAllocation, TheMemoryBudgetRaisesTheLimitAndNeverLowersIt) {
  EXPECT_EQ(imageAllocationLimit(4), 2'048'000'000u);
  {
    const BudgetScope budget(std::int64_t{8} << 30);
    EXPECT_EQ(imageAllocationLimit(4), std::uint64_t{8} << 30);
    EXPECT_NO_THROW(checkedImageBytes(40000, 50000, 4));  // 2 gigapixels in 8 GB
    EXPECT_THROW(checkedImageBytes(40000, 60000, 4), ImageAllocationError);
    EXPECT_EQ(imageAllocationLimit(32), 16'384'000'000u) << "512 megapixels whatever the budget";
  }
  {
    const BudgetScope budget(kMiB);
    EXPECT_EQ(imageAllocationLimit(4), 2'048'000'000u);
  }
  EXPECT_THROW(checkedImageBytes(40000, 50000, 4), ImageAllocationError);
}

// Every reader refuses a header's claim before it allocates for it: the
// process's peak memory stays far below what the claims would take.
TEST(ImageAllocation, FilesClaimingHugeSizesGiveTheClearErrorWithoutTakingTheMemory) {
  testing::TemporaryDirectory directory;
  struct Case {
    const char* name;
    ClaimedSizeFormat format;
    std::uint32_t width, height;
    const char* text;
  };
  const Case cases[] = {
      {"huge.jpg", ClaimedSizeFormat::jpeg, 65500, 65500, "65500 \u00d7 65500 pixels need 11.99 GB"},
      {"huge.png", ClaimedSizeFormat::png, 100000, 100000, "100000 \u00d7 100000 pixels need 27.94 GB"},
      {"huge.tif", ClaimedSizeFormat::tiff, 1073741832, 8, "1073741832 \u00d7 8 pixels need 8 GB"},
      {"huge.dng", ClaimedSizeFormat::dng, 1073741832, 8, "1073741832 \u00d7 8 pixels need "},
      {"wide.tif", ClaimedSizeFormat::tiffFloatRGBA, 0xFFFFFFFF, 2, "4294967295 \u00d7 2 pixels need 128 GB"},
      // Sides whose product with the pixel's bytes passes 64 bits: libtiff
      // itself refuses the file, which reads as nothing, for libtiff's reason.
      {"overflowing.tif", ClaimedSizeFormat::tiffFloatRGBA, 0xFFFFFFFF, 0xFFFFFFFF, nullptr},
  };
  for (const Case& c : cases) testing::writeImageClaimingSize(directory.path() / c.name, c.format, c.width, c.height);

  const bool measured = testing::resetPeakResidentMemory();
  const std::int64_t before = testing::peakResidentMemory();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = directory.path() / c.name;
    EXPECT_EQ(readImageFile(path), nullptr);
    if (c.text == nullptr) {
      EXPECT_THROW(readImageFileOrThrow(path), ImageFileError);
      continue;
    }
    testing::expectReadOverLimit(path, c.text);
  }
  if (!measured) GTEST_SKIP() << "the system does not let the peak memory be measured";
  EXPECT_LT(testing::peakResidentMemory() - before, 100 * kMiB);
}

// A small picture in one tile far larger than the picture, of a layout
// whose tile libtiff decodes whole whatever part of it the picture covers:
// LERC decodes a tile before handing out its rows, and libtiff's RGBA reader
// (which reads palettes) takes whole tiles. The tile's pixels are held to the
// limit as a picture's: with a limit below the tile, the file is refused
// before libtiff decodes it, and read with the limit above.
TEST(ImageAllocation, ATileLargerThanThePictureIsWithinTheLimitAsAPictureIs) {
  testing::TemporaryDirectory directory;
  constexpr std::uint32_t kWidth = 100, kHeight = 40, kTile = 2048;
  const auto write = [&](const char* name, std::uint16_t compression, std::uint16_t photometric) {
    const auto path = directory.path() / name;
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff) return path;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, kTile);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, kTile);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
    std::vector<std::uint16_t> map(256);
    for (std::size_t i = 0; i < map.size(); ++i) map[i] = static_cast<std::uint16_t>(i * 257);
    if (photometric == PHOTOMETRIC_PALETTE) TIFFSetField(tiff, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
    std::vector<std::uint8_t> tile(std::size_t{kTile} * kTile);
    for (std::uint32_t y = 0; y < kHeight; ++y)
      for (std::uint32_t x = 0; x < kWidth; ++x) tile[y * kTile + x] = static_cast<std::uint8_t>(x + 2 * y);
    TIFFWriteEncodedTile(tiff, 0, tile.data(), static_cast<tmsize_t>(tile.size()));
    TIFFClose(tiff);
    return path;
  };
  const std::filesystem::path files[] = {write("lerc.tif", COMPRESSION_LERC, PHOTOMETRIC_MINISBLACK),
                                         write("palette.tif", COMPRESSION_ADOBE_DEFLATE, PHOTOMETRIC_PALETTE)};
  const std::uint64_t allowed = imageAllocationLimit(1);
  struct PixelsScope {
    std::uint64_t restored;
    ~PixelsScope() { setImageAllocationPixelsAllowed(restored); }
  } scope{allowed};
  for (const auto& path : files) {
    SCOPED_TRACE(path.filename().string());
    setImageAllocationPixelsAllowed(allowed);
    const ImagePtr read = readImageFileOrThrow(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->extent(), (Rect{0, 0, static_cast<int>(kWidth), static_cast<int>(kHeight)}));
    setImageAllocationPixelsAllowed(1'000'000);
    testing::expectReadOverLimit(path, "2048 \u00d7 2048 pixels need");
  }
}

TEST(ImageAllocation, AFileWithinTheLimitStillReads) {
  testing::TemporaryDirectory directory;
  const auto path = directory.path() / "small.tif";
  testing::TIFFFixture fixture;
  fixture.width = 3;
  fixture.height = 2;
  fixture.samples.assign(3 * 2 * 3, 0.25);
  testing::writeTIFF(path, fixture);
  const ImagePtr image = readImageFileOrThrow(path);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->extent(), (Rect{0, 0, 3, 2}));
}

TEST(ImageAllocation, AFailedAllocationIsTheSameErrorNamingTheSize) {
  try {
    allocateImage(6000, 4000, 8, []() -> int { throw std::bad_alloc(); });
    ADD_FAILURE() << "no error";
  } catch (const ImageAllocationError& error) {
    EXPECT_EQ(error.reason(), ImageAllocationError::Reason::allocationFailed);
    EXPECT_EQ(std::string(error.what()), "Not enough memory to decode an image of 6000 \u00d7 4000 pixels (183.1 MB)");
  }
}

}  // namespace
}  // namespace pelora

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ImageEngine/ImageAllocation.h"
#include "ImageEngine/ImageContext.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "ImportEngineFixtures/ImportEngineFixtures.h"
#include "LibRAW/LibRAW.h"
#include "LibRAW/LibRAWNativeDomainImage.h"
#include "PhotographyCore/RAWAdjustments.h"
#include "PreviewFixtureGenerator/DNGWriter.h"
#include "SystemRAW/CIRAWFilter.h"
#include "TestSupport/FileModes.h"
#include "TestSupport/SpecialFiles.h"
#include "TestSupport/TestSupport.h"
#include "URL/FileError.h"

namespace pelora {
namespace {

std::filesystem::path writeGreyDNG(const std::filesystem::path& directory, double grey, int orientation = 1) {
  testing::DNGDescription d;
  d.width = 64;
  d.height = 48;
  d.orientation = orientation;
  d.scene = [grey](int, int, double rgb[3]) { rgb[0] = rgb[1] = rgb[2] = grey; };
  const auto path = directory / "grey.dng";
  testing::writeDNG(path, d);
  return path;
}

PixelF centre(const ImagePtr& image) {
  ImageContext context;
  const Rect e = image->extent();
  return context.readPixel(image, {e.x + e.width / 2, e.y + e.height / 2});
}

TEST(CIRAWFilterTests, FilesLibRawCannotIdentify) {
  testing::TemporaryDirectory directory;
  const auto text = directory.path() / "notes.dng";
  std::ofstream out(text);
  for (int i = 0; i < 200; ++i) out << "a line of text that is not a RAW file\n";
  out.close();
  EXPECT_FALSE(CIRAWFilter::fromFile(text));
  EXPECT_THROW(CIRAWFilter::fromFile(directory.path() / "missing.dng"), FileError);
  // Why not: what the file is where that shows, else that LibRaw knows no
  // RAW file of its kind.
  const auto empty = directory.path() / "empty.dng";
  std::ofstream(empty).close();
  const auto noise = directory.path() / "noise.dng";
  {
    std::ofstream out(noise, std::ios::binary);
    for (int i = 0; i < 8192; ++i) out.put(static_cast<char>((i * 131) % 256));
  }
  const auto video = directory.path() / "clip.nef";
  std::ofstream(video, std::ios::binary) << std::string("\0\0\0\x18" "ftypmp42\0\0\0\0mp42isom" "\0\0\0\x08" "free", 32);
  for (const auto& [path, reason] : {std::pair{text, "the file holds text, not an image"},
                                     std::pair{empty, "the file is empty"},
                                     std::pair{noise, "the file is not a RAW file of a kind Pelora reads"},
                                     std::pair{video, "the file is an MPEG-4 video, a kind Pelora does not read"}}) {
    std::string failure;
    EXPECT_FALSE(CIRAWFilter::fromFile(path, std::nullopt, &failure));
    EXPECT_EQ(failure, reason) << path;
  }
  // A CR2 whose RAW image was taken out, its preview all it keeps: LibRaw
  // names the camera, finds no RAW image, and says it supports no such file.
  const auto fixtures = testing::sharedFixturesDirectory();
  if (!fixtures || !std::filesystem::exists(*fixtures / "exiftool/CanonRaw.cr2")) return;
  std::string failure;
  EXPECT_FALSE(CIRAWFilter::fromFile(*fixtures / "exiftool/CanonRaw.cr2", std::nullopt, &failure));
  EXPECT_EQ(failure, "the RAW file holds no image data");
}

// What stands in a RAW file's place and is no file (a FIFO, a folder, a
// loop of links), or a file that may not be read, is said at once: nothing
// waits on a FIFO.
TEST(CIRAWFilterTests, WhatStandsInARAWFilesPlaceIsSaidAtOnce) {
  PELORA_RUN_WHERE_FILE_MODES_BIND();
  testing::TemporaryDirectory directory;
  const auto path = directory.path() / "IMG_0001.NEF";
  testing::forEachPhotoStandIn(path, [&](testing::SpecialFile kind) {
    const auto error = testing::readWithoutWaiting(path, [&] { CIRAWFilter::fromFile(path); });
    EXPECT_EQ(testing::whatOf(error), testing::standInSentence("IMG_0001.NEF", kind));
  });
}

// A header claiming 900 megaphotosites: the filter opens (only the header
// is read), and its first render fails with the size, before LibRaw
// allocates for it, and again on every later render.
TEST(CIRAWFilterTests, AFileClaimingMoreThanTheDecodeLimitFailsItsRendersWithTheSize) {
  testing::TemporaryDirectory directory;
  const auto path = writeGreyDNG(directory.path(), 0.5);
  testing::rewriteTIFFImageSize(path, 30000, 30000);
  const auto filter = CIRAWFilter::fromFile(path);
  ASSERT_TRUE(filter);
  for (int render = 0; render < 2; ++render) {
    try {
      centre(filter->outputImage());
      ADD_FAILURE() << "rendered";
    } catch (const ImageAllocationError& error) {
      EXPECT_NE(std::string(error.what()).find("30000 \u00d7 30000 pixels need 6.71 GB"), std::string::npos)
          << error.what();
    }
  }
}

// DNGs whose image data the file ends inside (a strip of a Bayer mosaic, the
// JPEG tiles of a lossy DNG cut after 200 kB): every render fails with a
// sentence saying so, not with LibRaw's read or data error.
TEST(CIRAWFilterTests, AFileEndingInsideItsImageDataFailsItsRendersSayingSo) {
  testing::TemporaryDirectory directory;
  const auto path = directory.path() / "cut.dng";
  testing::writeImportDNG(path, 64, 48, 1);
  testing::cutDNGImageData(path);
  const auto lossy = directory.path() / "lossy.dng";
  testing::writeLossyDNG(lossy, {.width = 512, .height = 512, .tileSize = 256});
  std::filesystem::resize_file(lossy, 200'000);
  for (const auto& file : {path, lossy}) {
    const auto filter = CIRAWFilter::fromFile(file);
    ASSERT_TRUE(filter) << file;
    for (int render = 0; render < 2; ++render) {
      try {
        centre(filter->outputImage());
        ADD_FAILURE() << file << " rendered";
      } catch (const RAWDataDamagedError& error) {
        EXPECT_STREQ(error.what(), "The file could not be read as an image: the RAW file ends before its image data does.")
            << file;
      }
    }
  }
}

// DNGs cut anywhere before their image data, inside their directories or
// the data those name: LibRaw then finds no RAW image in them at some cuts
// (and says it knows no such file), at others it reads past their end.
// Opened by the filter or by LibRaw's file reader, each says it ends early.
TEST(CIRAWFilterTests, ADNGCutBeforeItsImageDataSaysItEndsEarly) {
  testing::TemporaryDirectory directory;
  const auto bytesOf = [](const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const auto generated = directory.path() / "generated.dng";
  testing::writeImportDNG(generated, 64, 48, 1);
  struct Source {
    std::string name, bytes;
    std::vector<std::size_t> cuts;
  };
  std::vector<Source> sources = {{"generated.dng", bytesOf(generated), {1024, 2048, 4096, 6000}}};
  if (const auto fixtures = testing::sharedFixturesDirectory(); fixtures && std::filesystem::exists(*fixtures / "exiv2" / "IMG_1361.dng")) {
    sources.push_back({"IMG_1361.dng", bytesOf(*fixtures / "exiv2" / "IMG_1361.dng"), {2048, 4096, 8192}});
  } else {
    std::printf("the shared fixtures' IMG_1361.dng is absent: only the generated DNG is cut\n");
  }
  for (const auto& source : sources) {
    for (const std::size_t cut : source.cuts) {
      SCOPED_TRACE(source.name + " cut to " + std::to_string(cut) + " bytes");
      ASSERT_LT(cut, source.bytes.size());
      const auto file = directory.path() / "cut.dng";
      std::ofstream(file, std::ios::binary) << source.bytes.substr(0, cut);
      std::string failure;
      if (const auto filter = CIRAWFilter::fromFile(file, std::nullopt, &failure)) {
        try {
          centre(filter->outputImage());
          ADD_FAILURE() << "rendered";
        } catch (const RAWDataDamagedError& error) {
          EXPECT_EQ(error.kind, RAWDataDamagedError::Kind::endsEarly) << error.what();
        }
      } else {
        EXPECT_EQ(failure, kRAWEndsEarlyReason);
      }
      try {
        LibRAWIdentifier identifier(file);
      } catch (const RAWDataDamagedError& error) {
        EXPECT_EQ(error.kind, RAWDataDamagedError::Kind::endsEarly) << error.what();
      } catch (const std::exception& error) {
        ADD_FAILURE() << error.what();
      }
    }
  }
}

TEST(CIRAWFilterTests, PropertiesAndTheFilesDefaults) {
  testing::TemporaryDirectory directory;
  auto filter = CIRAWFilter::fromFile(writeGreyDNG(directory.path(), 0.25, 8), "com.adobe.raw-image");
  ASSERT_TRUE(filter);
  EXPECT_EQ(filter->orientation(), 8);
  EXPECT_EQ(filter->nativeSize(), (std::pair<double, double>{64, 48}));
  EXPECT_EQ(filter->typeHint(), "com.adobe.raw-image");
  EXPECT_EQ(CIRAWFeatures::read(*filter), CIRAWFeatures{});  // nothing the stand-in does not do

  const auto before = CIRAWValues::read(*filter, CIRAWWhiteBalance::neutralChromaticity);
  EXPECT_NEAR(before.neutralChromaticity.x, 0.3127, 2e-3);
  filter->setBaselineExposure(0.7f);
  filter->setNeutralChromaticity(0.3457, 0.3585);
  EXPECT_EQ(CIRAWValues::read(filter->defaultSettings(), CIRAWWhiteBalance::neutralChromaticity), before);

  filter->setNeutralTemperature(5000);
  EXPECT_NEAR(filter->neutralTemperature(), 5000, 60);
  filter->setNeutralTemperature(3000);
  EXPECT_NEAR(filter->neutralTemperature(), 3000, 60);
}

TEST(CIRAWFilterTests, RecipeExposureScaleAndLook) {
  testing::TemporaryDirectory directory;
  const auto path = writeGreyDNG(directory.path(), 0.25);
  auto filter = CIRAWFilter::fromFile(path);
  ASSERT_TRUE(filter);
  std::filesystem::remove(path);  // the filter keeps the file's bytes

  const PixelF grey = centre(filter->outputImage());
  EXPECT_NEAR(grey.r, 0.25, 0.01);
  EXPECT_NEAR(grey.b, 0.25, 0.01);
  filter->setExposure(1);
  EXPECT_NEAR(centre(filter->outputImage()).g, 0.5, 0.02);
  filter->setScaleFactor(0.5f);
  EXPECT_EQ(filter->outputImage()->extent(), (Rect{0, 0, 32, 24}));
  filter->setBoostAmount(1);
  const PixelF boosted = centre(filter->outputImage());
  EXPECT_NEAR(boosted.g, 0.5 * 1.25 / 0.75, 0.03);  // x·1.25/(x + 0.25) at x = 0.5
}

TEST(CIRAWFilterTests, LibRAWImagesReadOnAfterTheirFileIsGone) {
  testing::TemporaryDirectory directory;
  const auto path = writeGreyDNG(directory.path(), 0.25);
  LibRAWNativeDomainImage image(path, {});
  std::filesystem::remove(path);
  EXPECT_EQ(image.makeCIImage(ComputeDevice{})->extent().width, 64);
}

}  // namespace
}  // namespace pelora

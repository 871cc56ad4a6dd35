#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "Logging/Logger.h"
#include "PhotoRenderingClientLive/Internal/ImageSourceService.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kCategory = "ResourcesClient.PipelineInputService";

struct TempFolder {
  fs::path path = fs::temp_directory_path() / ("i-s-s-" + std::to_string(::getpid()) + "-" +
                                               std::to_string(reinterpret_cast<std::uintptr_t>(this)));
  TempFolder() { fs::create_directories(path); }
  ~TempFolder() { fs::remove_all(path); }
  URL write(const std::string& name) const {
    std::ofstream(path / name) << "bytes";
    return URL::fileURL((path / name).string());
  }
};

CIRAWMetadata ciRAWMeta(std::uint32_t orientation) {
  CIRAWMetadata m;
  m.orientation = orientation;
  m.orientedNativeWidth = 6000;
  m.orientedNativeHeight = 4000;
  m.ciRawDefaultValues.values.baselineExposure = 0.5;
  m.ciRawFeatures.isMoireReductionSupported = true;
  return m;
}

LibRAWMetadata libRAWMeta() {
  LibRAWMetadata m;
  m.orientation = 6;
  m.orientedNativeWidth = 4000;
  m.orientedNativeHeight = 6000;
  m.imageInfo.asShotWhiteBalanceGains = {2, 1, 1.5, 1};
  m.libRawDefaultValues.values.exposure = 0.25;
  return m;
}

// A service whose readers count their calls and answer fixed values.
struct Fixture {
  std::shared_ptr<std::atomic<int>> ciImageReads = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> ciRAWReads = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> libRAWReads = std::make_shared<std::atomic<int>>(0);
  std::uint32_t ciRAWOrientation = 1;
  CameraSupportResponse support{{ImageSupport::JPGImage{{UTType::jpeg()}, {}}}, {}, std::nullopt};

  ImageSourceService service() const {
    ImageSourceService s;
    s.cameraSupportClient.getCameraSupport = [support = support](const ImageSourceFileRef&) { return support; };
    s.lensCorrectionsClient.readLensCorrectionsMetadata = [](const ImageSourceFile&) {
      return LensCorrectionsMetadata{};
    };
    s.nativeDomainClient.openCIImageMeta = [n = ciImageReads](const ImageSourceFileRef&) {
      ++*n;
      return CIImageMetadata(CGSize{300, 200});
    };
    s.nativeDomainClient.openCIRAWMeta = [n = ciRAWReads, o = ciRAWOrientation](const ImageSourceFileRef&) {
      ++*n;
      return ciRAWMeta(o);
    };
    s.nativeDomainClient.openLibRAWMeta = [n = libRAWReads](const ImageSourceFileRef&) {
      ++*n;
      return libRAWMeta();
    };
    return s;
  }
};

TEST(ImageSourceServiceTests, VanishedFileLogsOncePerResolutionAndGivesNothing) {
  TempFolder folder;
  const URL url = folder.write("gone.jpg");
  const auto reference = ImageSourceReference::fromFileURL(url);
  Fixture fixture;
  const auto service = fixture.service();
  fs::remove(url.path());
  LogCapture capture;
  EXPECT_FALSE(service.resolveImageSource(reference));
  EXPECT_FALSE(service.openImageSource(reference));
  EXPECT_FALSE(service.fetchInfo(reference));
  int missing = 0;
  for (const auto& line : capture.messages("PhotoEditor", kCategory))
    missing += line.rfind("Source is not available: " + reference.description() + ": ", 0) == 0;
  EXPECT_EQ(missing, 3);
}

TEST(ImageSourceServiceTests, ResolvedSourceIsServedFromTheCacheByEveryCopy) {
  TempFolder folder;
  const URL url = folder.write("kept.jpg");
  const auto reference = ImageSourceReference::fromFileURL(url);
  Fixture fixture;
  const auto service = fixture.service();
  const auto first = service.resolveImageSource(reference);
  ASSERT_TRUE(first);
  fs::remove(url.path());
  const ImageSourceService copy = service;
  EXPECT_EQ(copy.resolveImageSource(reference), first);
  EXPECT_EQ(service.imageSourceCache->cachedValue(reference), first);
}

TEST(ImageSourceServiceTests, OpenEventsGiveTheFileOrAnError) {
  TempFolder folder;
  const auto file = ImageSourceFile::fromFileURL(folder.write("a.jpg"));
  LogCapture capture;
  const auto opened = fileFromOpenEvents(
      AsyncStream<ImageSourceEvent>::of({{ImageSourceEvent::Downloading{0.25}},
                                         {ImageSourceEvent::Downloading{1.0}},
                                         {ImageSourceEvent::Opened{file}}}),
      "\"a.jpg\"");
  EXPECT_EQ(opened, file);
  EXPECT_EQ(capture.messages("PhotoEditor", kCategory),
            (std::vector<std::string>{"Downloading \"a.jpg\": 0.250000", "Downloading \"a.jpg\": 1.000000"}));

  EXPECT_THROW(fileFromOpenEvents(AsyncStream<ImageSourceEvent>::of({{ImageSourceEvent::Downloading{0.5}}}), "x"),
               ImageSourceNotOpenedError);
  auto [failing, continuation] = AsyncStream<ImageSourceEvent>::makeStream();
  continuation.finish(std::make_exception_ptr(std::runtime_error("disk")));
  EXPECT_THROW(fileFromOpenEvents(std::move(failing), "x"), std::runtime_error);
}

TEST(ImageSourceServiceTests, EachInputTypeFillsItsOwnPart) {
  TempFolder folder;
  const auto raw = ImageSourceFile::fromFileURL(folder.write("photo.dng"));
  const auto jpeg = ImageSourceFile::fromFileURL(folder.write("photo.jpg"));
  const auto unknown = ImageSourceFile::fromFileURL(folder.write("photo"));
  const auto libRAW = PipelineInputType::usingLibRAW(), ciRAW = PipelineInputType::usingCIRAW(),
             display = PipelineInputType::displayDomainInput();
  struct Case {
    const char* name;
    ImageSourceFileRef file;
    std::vector<PipelineInputType> inputs;
    std::uint32_t ciRAWOrientation;
    bool ciImage, ciRAW, libRAW;
  };
  const Case cases[] = {
      {"RAW with both RAW inputs", raw, {libRAW, ciRAW}, 1, false, true, true},
      {"RAW with every input", raw, {libRAW, ciRAW, display}, 1, true, true, true},
      {"RAW, bad orientation", raw, {libRAW, ciRAW}, 9, false, false, true},
      {"JPEG, display only", jpeg, {display}, 1, true, false, false},
      {"no content type, RAW input", unknown, {libRAW}, 1, true, false, false},
  };
  for (const auto& c : cases) {
    Fixture fixture;
    fixture.ciRAWOrientation = c.ciRAWOrientation;
    const auto m = fixture.service().readRenderingMetadata(c.file, c.inputs);
    EXPECT_EQ(m.ciImage.has_value(), c.ciImage) << c.name;
    EXPECT_EQ(m.ciRAW.has_value(), c.ciRAW) << c.name;
    EXPECT_EQ(m.libRAW.has_value(), c.libRAW) << c.name;
    EXPECT_TRUE(m.lensCorrections) << c.name;
  }
}

TEST(ImageSourceServiceTests, ConversionsOfTheReadersMetadata) {
  const auto ciRAW = ciRAWRenderingMetadata(ciRAWMeta(8));
  ASSERT_TRUE(ciRAW);
  EXPECT_EQ(ciRAW->orientedNativeSize, *PixelSize::make(6000, 4000, ImageOrientation::up));
  EXPECT_EQ(ciRAW->orientation, ImageOrientation::left);
  EXPECT_EQ(ciRAW->baselineExposure, 0.5);
  EXPECT_TRUE(ciRAW->isMoireReductionSupported);
  EXPECT_FALSE(ciRAWRenderingMetadata(ciRAWMeta(0)));

  const auto lib = libRAWRenderingMetadata(libRAWMeta());
  ASSERT_TRUE(lib);
  EXPECT_EQ(lib->orientation, ImageOrientation::right);
  EXPECT_EQ(lib->orientedNativeSize, *PixelSize::make(4000, 6000, ImageOrientation::up));
  EXPECT_EQ(lib->exposure, 0.25);
  EXPECT_EQ(lib->asShotWhiteBalanceGains, (LibRAWRenderingMetadata::WhiteBalanceGains{2, 1, 1.5, 1}));
  EXPECT_EQ(lib->nativeToSRGBMatrix, ColorMatrix::identity());
  EXPECT_FALSE(lib->altNativeToSRGBMatrix);
  auto empty = libRAWMeta();
  empty.orientedNativeWidth = 0;
  EXPECT_FALSE(libRAWRenderingMetadata(empty));

  EXPECT_FALSE(ciImageRenderingMetadata(CIImageMetadata(CGSize{0, 10})));
}

TEST(ImageSourceServiceTests, FetchInfoCombinesSupportMetadataAndMatrices) {
  TempFolder folder;
  const auto reference = ImageSourceReference::fromFileURL(folder.write("photo.dng"));
  Fixture fixture;
  fixture.support.imageSupport.value = ImageSupport::RAWImage{{UTType::rawImage(), /*libRAWIsDNG=*/true, {}}, {}, {}};
  const auto size = *PixelSize::make(4000, 6000, ImageOrientation::up);
  fixture.support.pipelineOptions = {{size, PipelineInputType::usingLibRAW()},
                                     {size, PipelineInputType::usingCIRAW()},
                                     {size, PipelineInputType::usingLibRAW()}};
  const auto info = fixture.service().fetchInfo(reference);
  ASSERT_TRUE(info);
  EXPECT_EQ(*fixture.libRAWReads, 1);
  EXPECT_EQ(*fixture.ciRAWReads, 1);
  EXPECT_EQ(*fixture.ciImageReads, 0);
  EXPECT_EQ(info->pipelineDocument, PipelineDocument(fixture.support.pipelineOptions));
  ASSERT_TRUE(info->metadata.libRAW);
  EXPECT_EQ(info->availableColorMatrices,
            availableColorMatrices(std::nullopt, info->metadata.libRAW, /*isDNG=*/true));

  Fixture jpeg;
  const auto none = jpeg.service().fetchInfo(ImageSourceReference::fromFileURL(folder.write("photo.jpg")));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->availableColorMatrices.options.empty());
  EXPECT_EQ(none->pipelineDocument, PipelineDocument::empty());
}

}  // namespace
}  // namespace pelora

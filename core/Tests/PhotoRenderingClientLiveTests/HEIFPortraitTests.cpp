// A phone's portrait HEIC, whose container and EXIF both record the turn,
// through the live render service and the export engine: the size an import
// stores and the grid shows, the display (fresh and from its disk proxy) and
// the exported files are all upright, turned once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Calendar/TimeZone.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "ExportClient/ExportClient.h"
#include "ImageEngine/ImageFile.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "ImageIOMetadataBackend/ImageIOMetadataBackend.h"
#include "LiveDecoders.h"
#include "Logging/Logger.h"
#include "PhotoRenderingClientLive/Internal/LiveRenderServices.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

struct PortraitHarness {
  testing::TemporaryDirectory directory;
  DependencyValues values = DependencyValues::current();

  PortraitHarness() {
    fs::create_directories(directory.path() / "Proxies");
    testing::useLiveDecoders(values);
    values.set<NativeDomainRenderingProxyClient>(
        NativeDomainRenderingProxyClient::live(URL::fileURL((directory.path() / "Proxies").string(), true)));
  }

  // A render service of its own: nothing of an earlier one's memory.
  PhotoRenderingClient freshClient() const {
    const LiveRenderServices services = withDependencies(values, [] { return LiveRenderServices::make(); });
    return makePhotoRenderingClient(services);
  }

  std::size_t proxyFiles() const {
    std::size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(directory.path() / "Proxies"))
      count += entry.is_regular_file() ? 1 : 0;
    return count;
  }
};

fs::path written(const fs::path& path, const Data& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

TEST(HEIFPortrait, IsImportedDisplayedAndExportedUprightTurnedOnce) {
  struct Case {
    int container, exif, shown;
  };
  // iPhones and Samsung's SM-G975F write `irot` 270 with EXIF 6, the
  // iPhone 12 Pro `irot` 90 with EXIF 8; some writers leave the container
  // unturned and record the turn in EXIF only.
  const Case cases[] = {{6, 6, 6}, {8, 8, 8}, {6, 0, 6}, {1, 6, 6}, {3, 3, 3}, {2, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "container " << c.container << ", EXIF " << c.exif);
    PortraitHarness harness;
    const testing::HEICFixture heic{.width = 64, .height = 48, .containerOrientation = c.container,
                                    .exifOrientation = c.exif};
    const fs::path path = harness.directory.path() / "IMG_0001.HEIC";
    testing::writeHEIC(path, heic);
    const auto reference = ImageSourceReference::fromFileURL(URL::fileURL(path.string()));
    const bool transposed = c.shown >= 5;
    const PixelSize upright = transposed ? PixelSize(48, 64) : PixelSize(64, 48);
    const auto expected = heic.shownQuadrants(c.shown);
    const auto expectUpright = [&](const ImagePtr& image, const char* what) {
      ASSERT_TRUE(image) << what;
      const Rect extent = image->extent();
      EXPECT_EQ(extent.width / extent.height, upright.cgSize().first / upright.cgSize().second) << what;
      const auto colours = testing::quadrantColours(image);
      EXPECT_LE(testing::largestDifference(colours, expected), 16) << what << ": " << ::testing::PrintToString(colours);
    };

    withDependencies(harness.values, [&] {
      const PhotoRenderingClient client = harness.freshClient();
      // What the import stores, and the grid's "width × height".
      const auto info = client.performImport(reference);
      ASSERT_TRUE(info);
      ASSERT_TRUE(info->metadata.ciImage);
      EXPECT_EQ(info->metadata.ciImage->orientedNativeSize, upright);
      const auto option = info->pipelineDocument.currentOption();
      ASSERT_TRUE(option);
      EXPECT_EQ(option->orientedNativeSize, upright);

      const RenderConfig config{.pipelineDescriptor = PipelineDescriptor::displayDomain(),
                                .source = reference,
                                .config = info->metadata.renderingConfig(std::nullopt),
                                .edits = EffectiveValue<Edits>(Edits::defaultValue(), true, true)};
      const auto display = client.resolveForDisplay(1, config);
      ASSERT_TRUE(display);
      EXPECT_EQ(display->ciImage->extent(), (Rect{0, 0, upright.cgSize().first, upright.cgSize().second}));
      expectUpright(display->ciImage, "display");
      EXPECT_GT(harness.proxyFiles(), 0u);
      // A later session, and the project's cover, start from the disk proxy:
      // the photo is not decoded again.
      std::optional<DisplayRenderResponse> again;
      {
        const LogCapture capture;
        again = harness.freshClient().resolveForDisplay(0.5, config);
        EXPECT_TRUE(capture.messages("PhotoEditor", "NativeDomainClient").empty());
      }
      ASSERT_TRUE(again);
      expectUpright(again->ciImage, "display from the disk proxy");

      // The exported files: upright pixels of the photo's size, and an
      // Orientation of 1 so that no reader turns them again.
      DependencyValues exporting = harness.values;
      exporting.set<PhotoRenderingClient>(harness.freshClient());
      exporting.set<DateGenerator>(DateGenerator::constant(Date::fromSecondsSince1970(1776945909)));
      exporting.set<TimeZoneKey>(*TimeZone::fromSecondsFromGMT(0));
      const ExportClient exporter = ExportClient::liveValue();
      const ExportItem item{.projectItemId = 1,
                            .captureDateTime = std::nullopt,
                            .originalFileName = "IMG_0001.HEIC",
                            .source = reference,
                            .render = config};
      const std::pair<ExportFormat, const char*> formats[] = {
          {ExportFormat{.dataFormat = ExportFormat::JPGFormat{0.95}}, "out.jpg"},
          {ExportFormat{.dataFormat = ExportFormat::HEIFFormat{0.95}}, "out.heic"}};
      for (const auto& [format, name] : formats) {
        SCOPED_TRACE(name);
        const ExportSettings settings{.format = format, .pathTemplate = {"{filename}"}, .presetName = "Test"};
        const fs::path file = written(harness.directory.path() / name, withDependencies(exporting, [&] {
                                        return exporter.exportRender({settings, item});
                                      }));
        const ImagePtr decoded = readImageFile(file);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->extent(), (Rect{0, 0, upright.cgSize().first, upright.cgSize().second}));
        expectUpright(decoded, "export");
        const ImageIOProperties properties = copyImageIOProperties(URL::fileURL(file.string()));
        EXPECT_EQ(imageIOInteger(properties.primary, ImageIOProperty::orientation), 1);
        EXPECT_EQ(imageIOInteger(properties.primary, ImageIOProperty::pixelWidth), upright.width());
        EXPECT_EQ(imageIOInteger(properties.primary, ImageIOProperty::pixelHeight), upright.height());
      }
    });
  }
}

}  // namespace
}  // namespace pelora

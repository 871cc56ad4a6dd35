// A stereo camera's MPO, two pictures in one file, through the live render
// service and the export engine: the import stores the first picture's size,
// the display shows the first picture, and so does the exported file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Calendar/TimeZone.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "ExportClient/ExportClient.h"
#include "ImageEngine/ImageContext.h"
#include "ImageEngine/ImageFile.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "LiveDecoders.h"
#include "PhotoRenderingClientLive/Internal/LiveRenderServices.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// The colour at the middle of an image, in sRGB 0...255.
std::array<double, 3> middleColour(const ImagePtr& image) {
  // The middle is measured from the extent's own origin, since an extent need not start at 0,0.
  // For a 64 by 48 picture at the origin the pixel read is (32, 24).
  const Rect extent = image->extent();
  const ImageContext context;
  // Reading through the sRGB profile makes the result comparable with the 0...255 values the
  // fixture was written with; the channels come back as fractions of one and are scaled below.
  const PixelF pixel = context.readPixel(image, {extent.x + extent.width / 2, extent.y + extent.height / 2},
                                         ColorProfile::named(NamedColorSpace::sRGB));
  return {pixel.r * 255, pixel.g * 255, pixel.b * 255};
}

TEST(MPO, IsImportedDisplayedAndExportedAsItsFirstPicture) {
  testing::TemporaryDirectory directory;
  DependencyValues values = DependencyValues::current();
  fs::create_directories(directory.path() / "Proxies");
  testing::useLiveDecoders(values);
  // The live proxy client works in the Proxies folder made above, so the proxies of this run stay
  // inside the test's own directory.
  values.set<NativeDomainRenderingProxyClient>(
      NativeDomainRenderingProxyClient::live(URL::fileURL((directory.path() / "Proxies").string(), true)));
  const fs::path path = directory.path() / "DSCF0001.MPO";
  // The pictures differ in size and in colour, so picking the wrong one fails every check but
  // green: the second would give 32 by 24 with red 40 and blue 200.
  testing::writeMPO(path, {{.width = 64, .height = 48, .red = 200, .green = 40, .blue = 40},
                           {.width = 32, .height = 24, .red = 40, .green = 40, .blue = 200}});
  const auto reference = ImageSourceReference::fromFileURL(URL::fileURL(path.string()));
  // A failed ASSERT here returns from the lambda only, which keeps a null image from being
  // dereferenced. The tolerance of 4 leaves room for JPEG loss and colour conversion, yet is far
  // below the 160 that separates the reds of the two pictures.
  const auto expectFirstPicture = [](const ImagePtr& image, const char* what) {
    ASSERT_TRUE(image) << what;
    EXPECT_EQ(image->extent().width, 64) << what;
    EXPECT_EQ(image->extent().height, 48) << what;
    const auto colour = middleColour(image);
    EXPECT_NEAR(colour[0], 200, 4) << what;
    EXPECT_NEAR(colour[1], 40, 4) << what;
    EXPECT_NEAR(colour[2], 40, 4) << what;
  };

  withDependencies(values, [&] {
    // Each call builds new render services, so the exporter gets a client other than the one that
    // imported and displayed the picture.
    const auto client = [&] { return makePhotoRenderingClient(LiveRenderServices::make()); };
    const PhotoRenderingClient renderer = client();
    const auto info = renderer.performImport(reference);
    ASSERT_TRUE(info);
    ASSERT_TRUE(info->metadata.ciImage);
    EXPECT_EQ(info->metadata.ciImage->orientedNativeSize, PixelSize(64, 48));
    const RenderConfig config{.pipelineDescriptor = PipelineDescriptor::displayDomain(),
                              .source = reference,
                              .config = info->metadata.renderingConfig(std::nullopt),
                              .edits = EffectiveValue<Edits>(Edits::defaultValue(), true, true)};
    const auto display = renderer.resolveForDisplay(1, config);
    ASSERT_TRUE(display);
    expectFirstPicture(display->ciImage, "display");

    // The export scope is a copy, so the fixed clock, the GMT zone and the second client do not
    // touch the values the display ran with.
    DependencyValues exporting = values;
    exporting.set<PhotoRenderingClient>(client());
    exporting.set<DateGenerator>(DateGenerator::constant(Date::fromSecondsSince1970(1776945909)));
    exporting.set<TimeZoneKey>(*TimeZone::fromSecondsFromGMT(0));
    const ExportClient exporter = ExportClient::liveValue();
    const ExportItem item{.projectItemId = 1,
                          .captureDateTime = std::nullopt,
                          .originalFileName = "DSCF0001.MPO",
                          .source = reference,
                          .render = config};
    const ExportSettings settings{.format = ExportFormat{.dataFormat = ExportFormat::JPGFormat{0.95}},
                                  .pathTemplate = {"{filename}"},
                                  .presetName = "Test"};
    // The exporter is called inside the scope that holds its client and clock; it returns the
    // encoded bytes, and the test itself writes them to a file.
    const Data bytes = withDependencies(exporting, [&] { return exporter.exportRender({settings, item}); });
    const fs::path exported = directory.path() / "DSCF0001.jpg";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is read back.
    std::ofstream(exported, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    expectFirstPicture(readImageFile(exported), "export");
  });
}

}  // namespace
}  // namespace pelora

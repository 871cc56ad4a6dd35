// Images of the kinds cameras, scanners and editors write, through the live
// render service and the export engine: the size an import stores, the
// colours develop shows and those of the exported file are the ones the
// file holds (white stays white, a grey stays neutral).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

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
using Colour = std::array<double, 3>;

// The sRGB colour (0...255) at the centre of an image.
Colour centreColour(const ImagePtr& image) {
  // The sample lies half the width and height in from the extent's own origin, so an image whose
  // extent does not start at 0,0 still works; a 40 by 24 image at the origin is read at (20, 12).
  // The result is not rounded, so callers have to compare with a tolerance.
  const ImageContext context;
  const Rect e = image->extent();
  const PixelF p = context.readPixel(image, {e.x + e.width / 2, e.y + e.height / 2},
                                     ColorProfile::named(NamedColorSpace::sRGB));
  return {p.r * 255.0, p.g * 255.0, p.b * 255.0};
}

// Raising to 2.2 makes the stored grey linear, and the sRGB curve then encodes it for display. For
// the 12-bit case, 2048 / 4095 is about 0.5001, which becomes 0.2178 linear, 0.504 encoded and
// about 128.5 of 255.
double greyGamma22Shown(double stored) {
  return encodeTransfer(TransferFunction::sRGB, 1, std::pow(stored, 2.2)) * 255;
}

TEST(ImageKinds, AreImportedShownAndExportedInTheirColours) {
  using testing::PNGFixture;
  using testing::TIFFFixture;
  using P = TIFFFixture::Photometric;
  constexpr int kWidth = 40, kHeight = 24;
  // The fixture comes in by value, so the bit depth and photometric a case sets stay as they are
  // while size, strips and samples are filled in here.
  const auto flat = [&](TIFFFixture f, std::vector<double> pixel) {
    f.width = kWidth;
    f.height = kHeight;
    // Eight rows a strip cut the 24 rows into three strips, so a reader has to join strips to
    // reach the centre row.
    f.rowsPerStrip = 8;
    // The length of the pixel list sets the samples per pixel: three Lab values give 960 * 3 =
    // 2880 samples, a single grey 960. The list must therefore match the photometric the case
    // names.
    for (int i = 0; i < kWidth * kHeight; ++i) f.samples.insert(f.samples.end(), pixel.begin(), pixel.end());
    return f;
  };
  struct Case {
    const char* name;
    std::variant<TIFFFixture, PNGFixture, testing::JPEGFixture> file;
    Colour shown;
  };
  // With a gamma of 1 the samples are linear light, so the expected colour is their sRGB encoding:
  // 0.5 shows as about 187.5 and 0.25 as about 137, not as 127.5 and 64.
  PNGFixture gamma{.width = kWidth, .height = kHeight, .gray = false, .gamma = 1.0, .interlaced = true};
  for (int i = 0; i < kWidth * kHeight; ++i) gamma.samples.insert(gamma.samples.end(), {0.5, 0.25, 1});
  // A whole 12-bit code over the largest one, so storing it in 12 bits loses nothing to rounding.
  const double twelve = 2048 / 4095.0;
  // Expected values are worked out apart from the decoders. The Lab grey is code 128 of 255 on a 0
  // to 100 scale, about 50.2. For the CMYK TIFF each channel is 255 * (1 - ink) * (1 - black),
  // which gives 163.2, 81.6 and 204.
  const Case cases[] = {
      {"CIELab, 8 bits, white", flat({.photometric = P::cieLab}, {100, 0, 0}), {255, 255, 255}},
      {"CIELab, 8 bits, grey", flat({.photometric = P::cieLab}, {128 * 100.0 / 255, 0, 0}),
       testing::labToSRGB({128 * 100.0 / 255, 0, 0})},
      {"CIELab, 16 bits, blue", flat({.bitsPerSample = 16, .photometric = P::cieLab}, {60, 20, -50}),
       testing::labToSRGB({60, 20, -50})},
      {"CMYK, 16 bits", flat({.bitsPerSample = 16, .photometric = P::inks}, {0.2, 0.6, 0, 0.2}),
       {255 * 0.8 * 0.8, 255 * 0.4 * 0.8, 255 * 0.8}},
      {"CMYK JPEG", testing::JPEGFixture{.width = kWidth, .height = kHeight, .red = 200, .green = 100, .blue = 50,
                                         .cmyk = true},
       {200, 100, 50}},
      {"grey, 12 bits", flat({.bitsPerSample = 12, .photometric = P::minIsBlack}, {twelve}),
       {greyGamma22Shown(twelve), greyGamma22Shown(twelve), greyGamma22Shown(twelve)}},
      {"PNG, gAMA 1, interlaced", gamma,
       {encodeTransfer(TransferFunction::sRGB, 1, 0.5) * 255, encodeTransfer(TransferFunction::sRGB, 1, 0.25) * 255,
        255}},
  };
  testing::TemporaryDirectory directory;
  DependencyValues values = DependencyValues::current();
  testing::useLiveDecoders(values);
  fs::create_directories(directory.path() / "Proxies");
  values.set<NativeDomainRenderingProxyClient>(
      NativeDomainRenderingProxyClient::live(URL::fileURL((directory.path() / "Proxies").string(), true)));
  // A fixed date and a zone at offset zero keep the clock and the machine's time zone out of the
  // export.
  values.set<DateGenerator>(DateGenerator::constant(Date::fromSecondsSince1970(1776945909)));
  values.set<TimeZoneKey>(*TimeZone::fromSecondsFromGMT(0));
  int photo = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A file of its own each: nothing of another's proxies.
    const std::string name = "photo" + std::to_string(++photo);
    fs::path path;
    // The type the variant holds picks both the writer and the extension. The last branch takes a
    // JPEG for granted: std::get would throw for any further type added to the variant.
    if (const auto* tiff = std::get_if<TIFFFixture>(&c.file)) {
      testing::writeTIFF(path = directory.path() / (name + ".tif"), *tiff);
    } else if (const auto* png = std::get_if<PNGFixture>(&c.file)) {
      testing::writePNG(path = directory.path() / (name + ".png"), *png);
    } else {
      testing::writeJPEG(path = directory.path() / (name + ".jpg"), std::get<testing::JPEGFixture>(c.file));
    }
    // The tolerance is 1.5 steps of 255 in each channel. A failed ASSERT inside this lambda leaves
    // the lambda alone, so the caller carries on with its later checks.
    const auto expectShown = [&](const ImagePtr& image, const char* what) {
      ASSERT_TRUE(image) << what;
      const Colour got = centreColour(image);
      for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], c.shown[k], 1.5) << what << ", channel " << k;
    };
    const auto reference = ImageSourceReference::fromFileURL(URL::fileURL(path.string()));
    withDependencies(values, [&] {
      const LiveRenderServices services = LiveRenderServices::make();
      const PhotoRenderingClient client = makePhotoRenderingClient(services);
      const auto info = client.performImport(reference);
      ASSERT_TRUE(info);
      ASSERT_TRUE(info->metadata.ciImage);
      EXPECT_EQ(info->metadata.ciImage->orientedNativeSize, PixelSize(kWidth, kHeight));
      const RenderConfig config{.pipelineDescriptor = PipelineDescriptor::displayDomain(),
                                .source = reference,
                                .config = info->metadata.renderingConfig(std::nullopt),
                                .edits = EffectiveValue<Edits>(Edits::defaultValue(), true, true)};
      const auto display = client.resolveForDisplay(1, config);
      ASSERT_TRUE(display);
      expectShown(display->ciImage, "develop");
      // The copy leaves `values` without this client, so the next photo does not inherit it. The
      // export then renders through the same client as the display check above.
      DependencyValues exporting = values;
      exporting.set<PhotoRenderingClient>(client);
      const ExportItem item{.projectItemId = 1,
                            .captureDateTime = std::nullopt,
                            .originalFileName = path.filename().string(),
                            .source = reference,
                            .render = config};
      // PNG is lossless, so no compression error is added to the narrow colour tolerance.
      const ExportSettings settings{.format = ExportFormat{.dataFormat = ExportFormat::PNGFormat{}},
                                    .pathTemplate = {"{filename}"},
                                    .presetName = "Test"};
      const Data bytes = withDependencies(exporting, [&] { return ExportClient::liveValue().exportRender({settings, item}); });
      const fs::path exported = directory.path() / "export.png";
      // The unnamed stream closes at the end of this statement, so the bytes are on disk before
      // the file is read back. Each case overwrites the export of the one before.
      std::ofstream(exported, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      const ImagePtr decoded = readImageFile(exported);
      ASSERT_TRUE(decoded);
      EXPECT_EQ(decoded->extent(), (Rect{0, 0, double(kWidth), double(kHeight)}));
      expectShown(decoded, "export");
    });
  }
}

}  // namespace
}  // namespace pelora

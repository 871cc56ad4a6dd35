// The render service over the live decoders, from a DNG file to an export's
// pixels, as an import and a later export run it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "Dependencies/Dependencies.h"
#include "ImageEngine/ImageContext.h"
#include "ImageEngine/PixelMemory.h"
#include "LibRAW/LibRAW.h"
#include "LiveDecoders.h"
#include "NativeDomainClient/NativeDomainAccess.h"
#include "NativeDomainClientLive/NativeDomainClientLive.h"
#include "NativeDomainClientLive/TaskLocalDecodeCache.h"
#include "PhotoRenderingClientLive/Internal/LiveRenderServices.h"
#include "PreviewFixtureGenerator/DNGWriter.h"
#include "TestSupport/FileModes.h"
#include "TestSupport/SpecialFiles.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

struct ExportHarness {
  testing::TemporaryDirectory directory;
  DependencyValues values = DependencyValues::current();
  LiveRenderServices services;
  PhotoRenderingClient client;

  // `adjust` changes the dependencies after the live decoders are set.
  explicit ExportHarness(const std::function<void(DependencyValues&)>& adjust = {}) {
    testing::useLiveDecoders(values);
    values.set<NativeDomainRenderingProxyClient>(NativeDomainRenderingProxyClient::testValue());
    if (adjust) adjust(values);
    services = withDependencies(values, [] { return LiveRenderServices::make(); });
    client = makePhotoRenderingClient(services);
  }

  ImageSourceReference photo(const std::string& name, int width, int height, double phase) const {
    testing::DNGDescription d;
    d.width = width;
    d.height = height;
    d.leftMargin = 4;
    d.topMargin = 2;
    d.scene = [phase](int x, int y, double rgb[3]) {
      rgb[0] = 0.3 + 0.25 * std::sin(x / 37.0 + phase);
      rgb[1] = 0.4 + 0.2 * std::cos(y / 29.0 - phase);
      rgb[2] = 0.3 + 0.2 * std::sin((x + y) / 41.0 + 2 * phase);
    };
    const auto path = directory.path() / name;
    testing::writeDNG(path, d);
    return ImageSourceReference::fromFileURL(URL::fileURL(path.string()));
  }

  // The photo's information (as its import reads it), then its export in a
  // decode access of its own, rendered into RGBA16 sRGB.
  Bitmap exportPixels(const ImageSourceReference& reference) const {
    return withDependencies(values, [&] {
      const auto info = client.fetchInfo(reference);
      EXPECT_TRUE(info && info->metadata.libRAW);
      if (!info || !info->metadata.libRAW) return Bitmap();
      Edits edits = Edits::defaultValue();
      edits.inputType = PipelineInputType::usingLibRAW();
      const RenderConfig config{.pipelineDescriptor = PipelineDescriptor::libRAW2499(),
                                .source = reference,
                                .config = info->metadata.renderingConfig(std::nullopt),
                                .edits = EffectiveValue<Edits>(std::move(edits), true, true)};
      return withExtendedNativeDomainAccess(NativeDomainAccessPriority::foreground, [&] {
        const auto rendered = client.renderForExport(config);
        EXPECT_TRUE(rendered && rendered->ciImage);
        if (!rendered || !rendered->ciImage) return Bitmap();
        const Rect extent = rendered->ciImage->extent();
        const ImageContext context(ImageContext::Options{.name = "export", .cacheIntermediates = false});
        Bitmap pixels = Bitmap::uninitialized(PixelFormat::rgba16, static_cast<int>(extent.width),
                                              static_cast<int>(extent.height));
        context.render(rendered->ciImage, extent, pixels.mutableView(), ColorProfile::named(NamedColorSpace::sRGB));
        return pixels;
      });
    });
  }
};

bool samePixels(const Bitmap& a, const Bitmap& b) {
  if (a.width() != b.width() || a.height() != b.height() || a.format() != b.format()) return false;
  const std::size_t bytes = static_cast<std::size_t>(a.width()) * bytesPerPixel(a.format());
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.view().row(y), b.view().row(y), bytes) != 0) return false;
  return true;
}

TEST(ExportRender, APhotosInformationAndItsExportUnpackTheFileOnce) {
  const ExportHarness harness;
  const auto reference = harness.photo("once.dng", 96, 64, 0);
  const std::uint64_t before = libRAWUnpackCount();
  const Bitmap pixels = harness.exportPixels(reference);
  EXPECT_EQ(pixels.width(), 96);
  EXPECT_EQ(pixels.height(), 64);
  EXPECT_EQ(libRAWUnpackCount() - before, 1u);
}

// ExifTool's first answer of a process waits for Perl to compile itself: the
// photo is decoded meanwhile, and its export renders that decode.
// A lens-correction read that answers once the file was unpacked, or after
// a bound, and tells whether the unpack came before it answered. The unpacks
// are counted from when the test began the work, not from when the read's
// thread began: on a busy machine that thread can start after the decode.
struct DecodeWatch {
  std::atomic<std::uint64_t> unpacksBefore{0};
  std::atomic<bool> decodedWhileWaiting{false};
  void begin() { unpacksBefore = libRAWUnpackCount(); }
};

LensCorrectionsClient lensCorrectionsAnsweringAfterTheDecode(std::shared_ptr<DecodeWatch> watch) {
  LensCorrectionsClient lens;
  lens.readLensCorrectionsMetadata = [watch](const ImageSourceFile&) {
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (libRAWUnpackCount() == watch->unpacksBefore && std::chrono::steady_clock::now() < bound)
      std::this_thread::yield();
    watch->decodedWhileWaiting = libRAWUnpackCount() != watch->unpacksBefore;
    return LensCorrectionsMetadata{};
  };
  return lens;
}

TEST(ExportRender, APhotoIsDecodedWhileItsLensCorrectionsAreAwaitedAndExportedFromThatDecode) {
  auto watch = std::make_shared<DecodeWatch>();
  const ExportHarness slow([watch](DependencyValues& values) {
    values.set<LensCorrectionsClient>(lensCorrectionsAnsweringAfterTheDecode(watch));
  });
  const auto reference = slow.photo("slow.dng", 96, 64, 0.5);
  const std::uint64_t before = libRAWUnpackCount();
  watch->begin();
  const Bitmap pixels = slow.exportPixels(reference);
  EXPECT_TRUE(watch->decodedWhileWaiting);
  EXPECT_EQ(libRAWUnpackCount() - before, 1u);  // the export decoded nothing of its own
  EXPECT_FALSE(slow.services.imageSourceService.decodedAhead->holdsDecode());

  const ExportHarness prompt;
  EXPECT_TRUE(samePixels(pixels, prompt.exportPixels(prompt.photo("prompt.dng", 96, 64, 0.5))));
}

TEST(ExportRender, AnImportsProxiesAreMadeFromTheDecodeMadeWhileItsLensCorrectionsWereAwaited) {
  const testing::TemporaryDirectory proxies;
  auto watch = std::make_shared<DecodeWatch>();
  const ExportHarness slow([&](DependencyValues& values) {
    values.set<LensCorrectionsClient>(lensCorrectionsAnsweringAfterTheDecode(watch));
    values.set<NativeDomainRenderingProxyClient>(
        NativeDomainRenderingProxyClient::live(URL::fileURL(proxies.path().string(), true)));
  });
  const auto reference = slow.photo("imported.dng", 96, 64, 0.25);
  const std::uint64_t before = libRAWUnpackCount();
  watch->begin();
  withDependencies(slow.values, [&] {
    const auto info = slow.client.performImport(reference);
    ASSERT_TRUE(info && info->metadata.libRAW);
  });
  EXPECT_TRUE(watch->decodedWhileWaiting);
  EXPECT_EQ(libRAWUnpackCount() - before, 1u);
  EXPECT_FALSE(std::filesystem::is_empty(proxies.path()));
  // The decode was the import's own: nothing is kept for a render.
  EXPECT_FALSE(slow.services.imageSourceService.decodedAhead->holdsDecode());
}

// The planes of a decode, its demosaic and the export's output are reused
// from the pixel memory; what an earlier, larger photo left in them never
// shows in the next one.
TEST(ExportRender, AnExportAfterALargerPhotoGivesThePixelsOfAFreshProcess) {
  const ExportHarness harness;
  const auto large = harness.photo("large.dng", 900, 760, 1.0);
  const auto small = harness.photo("small.dng", 800, 700, 0.0);  // planes of at least the pooled minimum
  PixelMemory::releaseKept();
  const Bitmap fresh = harness.exportPixels(small);
  (void)harness.exportPixels(large);
  const auto reusesBefore = PixelMemory::statistics().reuses;
  const Bitmap again = harness.exportPixels(small);
  if (PixelMemory::keepsBlocks) {
    EXPECT_GE(PixelMemory::statistics().reuses, reusesBefore + 2);  // the demosaic's texture and the output
  }
  EXPECT_TRUE(samePixels(fresh, again));
  EXPECT_FALSE(samePixels(fresh, harness.exportPixels(large)));
}

// A FIFO, a folder or a loop of links put in a DNG's place, or a DNG that
// may not be read, is said at once in its sentence by the render service,
// through LibRaw and through the system RAW decoder alike: when the photo
// is first asked for, and when it was read before (its source resolved and
// kept). Nothing waits on a FIFO.
TEST(ExportRender, WhatStandsInAPhotosPlaceIsSaidAtOnce) {
  PELORA_RUN_WHERE_FILE_MODES_BIND();
  std::vector<testing::SpecialFile> kinds = testing::photoStandIns();
  kinds.push_back(testing::SpecialFile::unreadable);
  for (const PipelineDescriptor& descriptor : {PipelineDescriptor::libRAW2499(), PipelineDescriptor::ciRAW2499()}) {
    for (const testing::SpecialFile kind : kinds) {
      SCOPED_TRACE((descriptor == PipelineDescriptor::libRAW2499() ? "LibRaw " : "system RAW ") + testing::describe(kind));
      const ExportHarness harness;
      const auto reference = harness.photo("IMG_0001.DNG", 120, 80, 0.0);
      const auto path = reference.file()->url.fileSystemPath();
      const std::string sentence = testing::standInSentence("IMG_0001.DNG", kind);
      const auto info = withDependencies(harness.values, [&] { return harness.client.fetchInfo(reference); });
      ASSERT_TRUE(info);
      Edits edits = Edits::defaultValue();
      edits.inputType = descriptor.inputType();
      const RenderConfig config{.pipelineDescriptor = descriptor,
                                .source = reference,
                                .config = info->metadata.renderingConfig(std::nullopt),
                                .edits = EffectiveValue<Edits>(std::move(edits), true, true)};
      const auto render = [&] {
        withDependencies(harness.values, [&] {
          withExtendedNativeDomainAccess(NativeDomainAccessPriority::foreground,
                                         [&] { harness.client.renderForExport(config); });
        });
      };
      // The first render takes the decode made ahead with the information;
      // the next one reads the file.
      render();
      const ExportHarness fresh;
      testing::placeSpecialFile(path, kind);
      EXPECT_EQ(testing::whatOf(testing::readWithoutWaiting(path, render)), sentence) << "read before";
      EXPECT_EQ(testing::whatOf(testing::readWithoutWaiting(
                    path, [&] { withDependencies(fresh.values, [&] { fresh.client.fetchInfo(reference); }); })),
                sentence)
          << "first asked for";
    }
  }
}

}  // namespace
}  // namespace pelora

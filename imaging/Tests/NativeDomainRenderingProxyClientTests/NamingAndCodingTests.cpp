#include <gtest/gtest.h>
#include <oneapi/tbb/task_arena.h>
#include <libheif/heif.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <condition_variable>
#include <mutex>
#include <algorithm>
#include <cmath>
#include <atomic>
#include <chrono>
#include <thread>
#include <set>
#include <string>
#include <vector>
#include <filesystem>
#include <fstream>
#include <functional>

#include "Concurrency/SystemRefusal.h"
#include "URL/FileError.h"
#include "Concurrency/Threads.h"
#include "Dependencies/Dependencies.h"
#include "FileCaching/FileCacheKey.h"
#include "ImageEngine/ColorProfile.h"
#include "ImageEngine/HEIFItems.h"
#include "ImageEngine/ImageContext.h"
#include "ImageEngine/KeptHEVCEncoders.h"
#include "ImageEngine/Kernel.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "ParallelLoops/ParallelLoops.h"
#include "NativeDomainRenderingProxyClient/BitmapDiskCache.h"
#include "NativeDomainRenderingProxyClient/NativeDomainRenderingProxyClient.h"
#include "TestSupport/PidsLimit.h"
#include "ScratchVolumes/ScratchVolume.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

BitmapDiskCache heicCache(const fs::path& folder) {
  return BitmapDiskCache(URL::fileURL((folder / "Proxies").string(), true), std::make_shared<Heif8BitReaderWriter>(),
                         std::make_shared<Heif10BitWriter>());
}

NativeDomainDiskProxyReadRequest requestWithKeyText(const std::string& r, ImageSize size) {
  // A file source's identity is its version text.
  return {PipelineInputType::displayDomainInput(), ImageSource::fromFileURL(URL::fileURL("/p/a.jpg", false), r), size};
}

TEST(ProxyNaming, FilesAreNamedFromTheRequestKeyAndSize) {
  const auto cache = heicCache("/caches");
  struct Case {
    ImageSize size;
    const char* path;
  };
  const Case cases[] = {
      {ImageSize::native(), "/caches/Proxies/0f/84/5f86997913008c31ed860b719d89356c0cc86e8b7dc0046db2d0fe668728.heic"},
      {ImageSize::longEdge(1024),
       "/caches/Proxies/5c/36/a3997d960e184e09b470553eaf2846c2081aee335f8d067e124ccaf3d921.heic"},
      {ImageSize::shortEdge(1024),
       "/caches/Proxies/88/cc/151816ddeec0aaa3c8d66cd0a7f5efa5060ebc7c90ebb75ccd9874e0476a.heic"},
  };
  for (const auto& c : cases) EXPECT_EQ(cache.url(requestWithKeyText("abc", c.size)).path(), c.path);
  EXPECT_EQ(requestWithKeyText("abc", ImageSize::native()).fileCacheKey(),
            "63155fde0469dc79b5ffeaff82daac91f07ae75d25293c3b7a6136a4498a2ff6");
  // fit and fill of one size, and different sources, name different files.
  const auto fit = cache.url(requestWithKeyText("abc", ImageSize::fit({1024, 768})));
  EXPECT_NE(fit, cache.url(requestWithKeyText("abc", ImageSize::fill({1024, 768}))));
  EXPECT_NE(fit, cache.url(requestWithKeyText("abd", ImageSize::fit({1024, 768}))));
}

TEST(ProxyNaming, RequestKeyTextsOfTheThreeInputTypes) {
  const auto source = ImageSource::fromFileURL(URL::fileURL("/p/a.dng", false), "V");
  EXPECT_EQ(nativeDomainRequestKeyText(PipelineInputType::displayDomainInput(), source), "V");
  EXPECT_EQ(nativeDomainRequestKeyText(PipelineInputType::usingLibRAW(), source), "V::1.0");
  const auto ciraw = nativeDomainRequestKeyText(PipelineInputType::usingCIRAW(), source);
  EXPECT_TRUE(ciraw.starts_with("V:")) << ciraw;
  EXPECT_EQ(ciraw.size(), 2 + 64 + 1 + 7) << ciraw;  // V:<values key>:1.00000
  // A slash in a source identity is escaped in the key JSON.
  NativeDomainDiskProxyReadRequest slash = requestWithKeyText("a/b", ImageSize::native());
  EXPECT_EQ(slash.fileCacheKey(), fileCacheKey(std::string(R"({"request":"a\/b","size":"native"})")));
}

// The proxies of sources whose decode came to give another picture (HEIF
// and TIFF in the display domain) carry the decode's revision in their key,
// so that proxies made before are never served again; every other source
// keeps the names it always had.
TEST(ProxyNaming, SourcesWhoseDecodeChangedAreNamedWithItsRevision) {
  struct Case {
    const char* path;
    PipelineInputType input;
    bool revised;
  };
  const Case cases[] = {
      {"/p/a.HEIC", PipelineInputType::displayDomainInput(), true},
      {"/p/a.heif", PipelineInputType::displayDomainInput(), true},
      {"/p/a.avif", PipelineInputType::displayDomainInput(), true},
      {"/p/a.tif", PipelineInputType::displayDomainInput(), true},
      {"/p/a.tiff", PipelineInputType::displayDomainInput(), true},
      {"/p/a.jpg", PipelineInputType::displayDomainInput(), false},
      {"/p/a.png", PipelineInputType::displayDomainInput(), false},
      {"/p/a.dng", PipelineInputType::displayDomainInput(), false},
      {"/p/a.dng", PipelineInputType::usingLibRAW(), false},
      {"/p/a.tif", PipelineInputType::usingLibRAW(), false},
      {"/p/a", PipelineInputType::displayDomainInput(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.path << (c.input.isDisplayDomain() ? "" : ", LibRaw"));
    const NativeDomainDiskProxyReadRequest request{
        c.input, ImageSource::fromFileURL(URL::fileURL(c.path, false), "abc"), ImageSize::native()};
    const std::string r = nativeDomainRequestKeyText(request.pipelineInputType, request.source);
    EXPECT_EQ(proxyDecodeRevision(request.pipelineInputType, request.source),
              c.revised ? std::optional<std::int64_t>(2) : std::nullopt);
    EXPECT_EQ(request.fileCacheKey(),
              fileCacheKey(c.revised ? R"({"decodeRevision":2,"request":")" + r + R"(","size":"native"})"
                                     : R"({"request":")" + r + R"(","size":"native"})"));
  }
  // The photo library's HEIF assets too.
  const ImageSource asset = ImageSource::photosAsset({PhotosAssetLocalIdentifier{"ID/L0/001"}, UTType::heic()});
  EXPECT_EQ(proxyDecodeRevision(PipelineInputType::displayDomainInput(), asset), 2);
  // The worked example's names stay as they were.
  EXPECT_EQ(requestWithKeyText("abc", ImageSize::native()).fileCacheKey(),
            "63155fde0469dc79b5ffeaff82daac91f07ae75d25293c3b7a6136a4498a2ff6");
}

TEST(ProxyClientTestValue, EverySlotIsUnimplemented) {
  const auto client = NativeDomainRenderingProxyClient::testValue();
  const auto request = requestWithKeyText("abc", ImageSize::native());
  {
    ExpectedIssues issue("Unimplemented: 'NativeDomainRenderingProxyClient.readFile'");
    EXPECT_THROW(client.readFile(request), UnimplementedError);
    EXPECT_EQ(issue.matched(), 1);
  }
  {
    ExpectedIssues issue("Unimplemented: 'NativeDomainRenderingProxyClient.writeFiles'");
    EXPECT_THROW(client.writeFiles({request.pipelineInputType, request.source, {}}), UnimplementedError);
    EXPECT_EQ(issue.matched(), 1);
  }
  {
    ExpectedIssues issue("Unimplemented: 'NativeDomainRenderingProxyClient.cleanupProxies'");
    EXPECT_THROW(client.cleanupProxies(ProxyCacheCleanupPolicy::defaultPolicy()), UnimplementedError);
    EXPECT_EQ(issue.matched(), 1);
  }
  {
    ExpectedIssues issue("Unimplemented: 'NativeDomainRenderingProxyClient.getCacheUsage'");
    EXPECT_EQ(client.getCacheUsage(), ProxyCacheUsage{});
    EXPECT_EQ(issue.matched(), 1);
  }
  {
    ExpectedIssues issue("Unimplemented: 'NativeDomainRenderingProxyClient.getVolumeCapacity'");
    EXPECT_EQ(client.getVolumeCapacity(), std::nullopt);
    EXPECT_EQ(issue.matched(), 1);
  }
}

// A small bitmap with a ramp in each channel.
Bitmap rampBitmap(int width, int height) {
  Bitmap bitmap(PixelFormat::rgb10, width, height);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(bitmap.mutableView().row(y));
    for (int x = 0; x < width; ++x) {
      const std::uint32_t r = 1023u * x / (width - 1), g = 1023u * y / (height - 1), b = 512;
      row[x] = r | (g << 10) | (b << 20) | (3u << 30);
    }
  }
  return bitmap;
}

struct HeifFacts {
  int lumaBits = 0;
  bool hasNCLX = false;
  int primaries = 0, transfer = 0, fullRange = 0;
};

HeifFacts heifFacts(const fs::path& path) {
  HeifFacts facts;
  heif_context* context = heif_context_alloc();
  if (heif_context_read_from_file(context, path.c_str(), nullptr).code == heif_error_Ok) {
    heif_image_handle* handle = nullptr;
    heif_context_get_primary_image_handle(context, &handle);
    facts.lumaBits = heif_image_handle_get_luma_bits_per_pixel(handle);
    heif_color_profile_nclx* nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code == heif_error_Ok && nclx) {
      facts.hasNCLX = true;
      facts.primaries = nclx->color_primaries;
      facts.transfer = nclx->transfer_characteristics;
      facts.fullRange = nclx->full_range_flag;
      heif_nclx_color_profile_free(nclx);
    }
    heif_image_handle_release(handle);
  }
  heif_context_free(context);
  return facts;
}

// The file's primary image is of `bits` and says it is sRGB, full range.
void expectSRGBOfDepth(const fs::path& path, int bits) {
  const auto facts = heifFacts(path);
  EXPECT_EQ(facts.lumaBits, bits);
  EXPECT_TRUE(facts.hasNCLX);
  EXPECT_EQ(facts.primaries, 1);
  EXPECT_EQ(facts.transfer, 13);
  EXPECT_EQ(facts.fullRange, 1);
}

TEST(ProxyCoding, WritersMakeSRGBHEICOfTheirDepth) {
  testing::TemporaryDirectory temporary;
  const Bitmap bitmap = rampBitmap(64, 48);
  struct Case {
    std::shared_ptr<FileWriter> writer;
    int bits;
  };
  const Case cases[] = {{std::make_shared<Heif10BitWriter>(), 10}, {std::make_shared<Heif8BitReaderWriter>(), 8}};
  for (const auto& c : cases) {
    const auto path = temporary.path() / (std::to_string(c.bits) + ".heic");
    c.writer->write(bitmap, URL::fileURL(path.string(), false));
    expectSRGBOfDepth(path, c.bits);
    const ImagePtr image = Heif8BitReaderWriter().read(URL::fileURL(path.string(), false));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->extent(), (Rect{0, 0, 64, 48}));
  }
}

// Patches of saturated and neutral colours, each 16 × 16, in a bitmap of
// `format`; their sRGB code values in 0...1.
constexpr float kPatchColours[][3] = {{0, 0, 0},       {1, 1, 1},       {0.5f, 0.5f, 0.5f}, {1, 0, 0},
                                      {0, 1, 0},       {0, 0, 1},       {0, 1, 1},          {1, 0, 1},
                                      {1, 1, 0},       {0.8f, 0.6f, 0.5f}, {0.1f, 0.2f, 0.6f}, {0.25f, 0.25f, 0.25f}};
constexpr int kPatch = 16, kPatchesAcross = 4;

Bitmap patchBitmap(PixelFormat format) {
  const int width = kPatch * kPatchesAcross, height = kPatch * 3;
  Bitmap bitmap(format, width, height);
  for (int y = 0; y < height; ++y) {
    std::byte* row = bitmap.mutableView().row(y);
    for (int x = 0; x < width; ++x) {
      const float* rgb = kPatchColours[(y / kPatch) * kPatchesAcross + x / kPatch];
      if (format == PixelFormat::rgb10) {
        std::uint32_t packed = 3u << 30;
        for (int c = 0; c < 3; ++c) packed |= static_cast<std::uint32_t>(rgb[c] * 1023 + 0.5f) << (10 * c);
        std::memcpy(row + 4 * x, &packed, 4);
      } else if (format == PixelFormat::rgba8) {
        for (int c = 0; c < 3; ++c) row[4 * x + c] = static_cast<std::byte>(rgb[c] * 255 + 0.5f);
        row[4 * x + 3] = std::byte{255};
      } else {
        for (int c = 0; c < 4; ++c) {
          const auto v = static_cast<std::uint16_t>((c < 3 ? rgb[c] : 1.0f) * 65535 + 0.5f);
          std::memcpy(row + 8 * x + 2 * c, &v, 2);
        }
      }
    }
  }
  return bitmap;
}

// What is written is read back as written: each patch's middle, away from
// the blur of lossy coding at its edges, keeps its colour within a code or
// two of 8 bits, whichever format the bitmap has and at either depth.
TEST(ProxyCoding, ColoursSurviveTheRoundTrip) {
  testing::TemporaryDirectory temporary;
  struct Case {
    PixelFormat format;
    std::shared_ptr<FileWriter> writer;
  };
  const Case cases[] = {{PixelFormat::rgb10, std::make_shared<Heif10BitWriter>()},
                        {PixelFormat::rgba8, std::make_shared<Heif10BitWriter>()},
                        {PixelFormat::rgba16, std::make_shared<Heif10BitWriter>()},
                        {PixelFormat::rgb10, std::make_shared<Heif8BitReaderWriter>()},
                        {PixelFormat::rgba8, std::make_shared<Heif8BitReaderWriter>()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.writer->typeName() + " from format " + std::to_string(static_cast<int>(c.format)));
    const auto url = URL::fileURL((temporary.path() / "patches.heic").string(), false);
    c.writer->write(patchBitmap(c.format), url);
    const ImagePtr image = Heif8BitReaderWriter().read(url);
    ASSERT_TRUE(image);
    ImageContext context;
    const Bitmap read = context.createBitmap(image, image->extent(), PixelFormat::rgbaf,
                                             ColorProfile::named(NamedColorSpace::sRGB));
    for (int patch = 0; patch < static_cast<int>(std::size(kPatchColours)); ++patch) {
      const int left = (patch % kPatchesAcross) * kPatch, top = (patch / kPatchesAcross) * kPatch;
      double sum[3] = {0, 0, 0};
      for (int y = top + 4; y < top + kPatch - 4; ++y) {
        const auto* row = reinterpret_cast<const float*>(read.view().row(y));
        for (int x = left + 4; x < left + kPatch - 4; ++x)
          for (int ch = 0; ch < 3; ++ch) sum[ch] += row[4 * x + ch];
      }
      for (int ch = 0; ch < 3; ++ch) {
        EXPECT_NEAR(sum[ch] / 64, kPatchColours[patch][ch], 2.5 / 255) << "patch " << patch << " channel " << ch;
      }
    }
  }
}

// A photo-like picture: smooth ramps of colour, hard edges of a checker of
// 23 × 17 pixels lighter and darker by 150 of 1023, and grain (a fixed
// pseudo-random ±24 of `seed`), the edges and the grain the same in the
// three channels, as a photo's detail is mostly in its brightness (colour
// that changes from one pixel to the next is lost to the proxy's halved
// chroma).
Bitmap texturedBitmap(int width, int height, std::uint32_t seed = 12345) {
  Bitmap bitmap(PixelFormat::rgb10, width, height);
  const auto grain = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>(seed >> 26) - 32;  // -32...31
  };
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(bitmap.mutableView().row(y));
    for (int x = 0; x < width; ++x) {
      const int edge = ((x / 23 + y / 17) % 2) != 0 ? -150 : 150;
      const int base[3] = {350 + 400 * x / (width - 1) + edge, 300 + 400 * y / (height - 1) + edge, 500 + edge};
      const int noise = grain() * 3 / 4;
      std::uint32_t packed = 3u << 30;
      for (int c = 0; c < 3; ++c)
        packed |= static_cast<std::uint32_t>(std::clamp(base[c] + noise, 0, 1023)) << (10 * c);
      row[x] = packed;
    }
  }
  return bitmap;
}

// The PSNR of `read` (sRGB, float RGBA) against `source` (rgb10) within
// `area`, over the three channels, in dB of the full range.
double peakSignalToNoise(const Bitmap& source, const Bitmap& read, const PixelRect& area) {
  double squares = 0;
  for (int y = area.y; y < area.y + area.height; ++y) {
    const auto* in = reinterpret_cast<const std::uint32_t*>(source.view().row(y));
    const auto* out = reinterpret_cast<const float*>(read.view().row(y));
    for (int x = area.x; x < area.x + area.width; ++x)
      for (int c = 0; c < 3; ++c) {
        const double difference = ((in[x] >> (10 * c)) & 0x3FF) / 1023.0 - out[4 * x + c];
        squares += difference * difference;
      }
  }
  return 10 * std::log10(3.0 * area.width * area.height / squares);
}

// A proxy stands in for its photo: a small photo's native proxy and larger
// ones, at either depth, read back at their size and, grain and edges
// included, close to what was written, along their right and bottom edges
// as much as anywhere, each time they are coded. Sides that x265 pads to its
// blocks past what it fills with copies of the edge (684 = 21 × 32 + 12)
// were coded there from whatever an earlier picture left in its memory:
// 32-38 dB along the last rows of a 1024 × 683 proxy, and not the same from
// one encode to the next. Coded whole: 51-54 dB at 10 bits everywhere,
// 49.7 dB at 8 (the 8-bit file's rounding included); a picture a row or a
// column out of place, or with its grain smoothed away, is below 40 dB.
TEST(ProxyCoding, ADetailedProxyReadsBackAtItsSizeCloseToThePictureUpToItsEdges) {
  testing::TemporaryDirectory temporary;
  struct Case {
    int width, height;
    std::shared_ptr<FileWriter> writer;
    double leastPSNR;
  };
  const Case cases[] = {{320, 240, std::make_shared<Heif10BitWriter>(), 48},
                        {300, 202, std::make_shared<Heif10BitWriter>(), 48},
                        {1024, 683, std::make_shared<Heif10BitWriter>(), 48},
                        {683, 1024, std::make_shared<Heif10BitWriter>(), 48},
                        {320, 240, std::make_shared<Heif8BitReaderWriter>(), 46}};
  constexpr int kBand = 16;
  for (const auto& c : cases) {
    const Bitmap source = texturedBitmap(c.width, c.height);
    const auto url = URL::fileURL((temporary.path() / "detailed.heic").string(), false);
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(c.writer->typeName() + " " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                   " round " + std::to_string(round));
      // Another picture of the size first: what it leaves in the coder's
      // memory is not this one's.
      c.writer->write(texturedBitmap(c.width, c.height, 777u + static_cast<std::uint32_t>(round)), url);
      c.writer->write(source, url);
      const ImagePtr image = Heif8BitReaderWriter().read(url);
      ASSERT_TRUE(image);
      ASSERT_EQ(image->extent(), (Rect{0, 0, static_cast<double>(c.width), static_cast<double>(c.height)}));
      ImageContext context;
      const Bitmap read = context.createBitmap(image, image->extent(), PixelFormat::rgbaf,
                                               ColorProfile::named(NamedColorSpace::sRGB));
      EXPECT_GE(peakSignalToNoise(source, read, {0, 0, c.width, c.height}), c.leastPSNR) << "the whole picture";
      EXPECT_GE(peakSignalToNoise(source, read, {0, c.height - kBand, c.width, kBand}), c.leastPSNR - 3)
          << "its last rows";
      EXPECT_GE(peakSignalToNoise(source, read, {c.width - kBand, 0, kBand, c.height}), c.leastPSNR - 3)
          << "its last columns";
    }
  }
}

// The encoder's blocks are 32 pixels at the least where the picture allows;
// a proxy narrower or lower than that (a thin panorama's, a tiny photo's)
// is written with the preset's smaller ones. Each reads back at its size.
TEST(ProxyCoding, ProxiesOfEveryShapeAreWrittenAndReadBack) {
  testing::TemporaryDirectory temporary;
  const std::pair<int, int> sizes[] = {{32, 32}, {100, 37}, {32, 16}, {17, 40}, {300, 20}, {1536, 1024}};
  for (const auto& [width, height] : sizes) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const auto path = temporary.path() / (std::to_string(width) + "x" + std::to_string(height) + ".heic");
    Heif10BitWriter().write(rampBitmap(width, height), URL::fileURL(path.string(), false));
    EXPECT_EQ(heifFacts(path).lumaBits, 10);
    const ImagePtr image = Heif8BitReaderWriter().read(URL::fileURL(path.string(), false));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->extent(), (Rect{0, 0, static_cast<double>(width), static_cast<double>(height)}));
  }
}

// A picture with detail everywhere: ramps across and down (so that a tile
// drawn elsewhere than its place is far off) and a checker of 37 × 29
// pixels in blue.
Bitmap detailedBitmap(int width, int height) {
  Bitmap bitmap(PixelFormat::rgb10, width, height);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(bitmap.mutableView().row(y));
    for (int x = 0; x < width; ++x) {
      const std::uint32_t r = 1023u * x / (width - 1), g = 1023u * y / (height - 1);
      const std::uint32_t b = ((x / 37 + y / 29) % 2) ? 700 : 300;
      row[x] = r | (g << 10) | (b << 20) | (3u << 30);
    }
  }
  return bitmap;
}

// A large proxy is written as a grid of tiles, a smaller one as one picture;
// either reads back at its size, as sRGB of its depth, every cell of the
// grid's size (and the right and bottom edges, where the tiles run past the
// picture) within the coder's tolerance of what was written: the tiles lie
// in their places, in their order, cropped to the picture. One kept encoder
// codes all the tiles of a grid.
TEST(ProxyCoding, LargeProxiesAreWrittenAsGridsOfTilesThatReadBackAsThePicture) {
  testing::TemporaryDirectory temporary;
  struct Case {
    int width, height;
    bool grid;
    int bits;
  };
  const Case cases[] = {
      {2048, 2048, true, 10},   // the least tiled whatever its sides, its tiles past the bottom edge
      {2601, 1703, true, 10},   // odd sides, tiles past both edges
      {9000, 470, true, 8},     // a thin panorama's: two rows of tiles
      {2046, 2048, false, 10},  // just below, its sides coded in blocks of 32: one picture
      // Below, where the grid is no more of the encoder's work than the
      // picture coded whole.
      {1394, 930, true, 10},    // a side coded whole in blocks of 16, tiles past both edges
      {1024, 683, true, 8},     // the same, tiles past the bottom edge
      {1536, 1024, false, 10},  // a 3:2 photo's of short edge 1024, in blocks of 32: a grid a third larger
      {1366, 1024, false, 10},  // a 4:3 photo's, the same
      {800, 600, false, 10},    // a grid of twice its pixels costs more
      {512, 512, false, 10},    // a tile's width, two tiles high: twice its pixels
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(proxyIsCodedInTiles(c.width, c.height), c.grid);
    const auto path = temporary.path() / "large.heic";
    const Bitmap written = detailedBitmap(c.width, c.height);
    const auto before = keptHEVCEncoderCounts();
    if (c.bits == 10) {
      Heif10BitWriter().write(written, URL::fileURL(path.string(), false));
    } else {
      Heif8BitReaderWriter().write(written, URL::fileURL(path.string(), false));
    }
    const auto after = keptHEVCEncoderCounts();
    const int columns = (c.width + kProxyTileWidth - 1) / kProxyTileWidth;
    const int rows = (c.height + kProxyTileHeight - 1) / kProxyTileHeight;
    if (c.grid) {
      // One x265 encoder (and its threads) codes every tile.
      EXPECT_LE(after.opened - before.opened, 1);
      EXPECT_GE(after.reused - before.reused, columns * rows - 1);
    }
    const auto items = HEIFItems::read(path);
    ASSERT_TRUE(items && items->primaryItem());
    EXPECT_EQ(items->itemType(*items->primaryItem()), c.grid ? fourCC("grid") : fourCC("hvc1"));
    expectSRGBOfDepth(path, c.bits);
    const ImagePtr image = Heif8BitReaderWriter().read(URL::fileURL(path.string(), false));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->extent(), (Rect{0, 0, static_cast<double>(c.width), static_cast<double>(c.height)}));
    ImageContext context;
    const Bitmap read = context.createBitmap(image, image->extent(), PixelFormat::rgbaf,
                                             ColorProfile::named(NamedColorSpace::sRGB));
    // The mean difference of each channel over each cell, in 8-bit codes.
    std::vector<double> difference(static_cast<std::size_t>(columns * rows) * 3, 0.0);
    std::vector<int> count(static_cast<std::size_t>(columns * rows), 0);
    for (int y = 0; y < c.height; ++y) {
      const auto* in = reinterpret_cast<const std::uint32_t*>(written.view().row(y));
      const auto* out = reinterpret_cast<const float*>(read.view().row(y));
      for (int x = 0; x < c.width; ++x) {
        const std::size_t cell = static_cast<std::size_t>((y / kProxyTileHeight) * columns + x / kProxyTileWidth);
        ++count[cell];
        for (int ch = 0; ch < 3; ++ch) {
          const double expected = static_cast<double>((in[x] >> (10 * ch)) & 0x3FF) / 1023.0;
          const double got = out[4 * x + ch];
          difference[cell * 3 + static_cast<std::size_t>(ch)] += std::abs(got - expected) * 255.0;
        }
      }
    }
    for (std::size_t cell = 0; cell < count.size(); ++cell)
      for (int ch = 0; ch < 3; ++ch) {
        const double mean = difference[cell * 3 + static_cast<std::size_t>(ch)] / count[cell];
        // The checker's edges cost a picture coded whole about 3 codes in
        // blue, a thin last row of cells (34 rows of 1394 × 930) 4; a tile
        // out of its place is off by tens in red or green.
        EXPECT_LT(mean, 5.0) << "cell " << cell << " channel " << ch;
      }
  }
}

// The boxes of a grid proxy, as a reader that knows nothing of libheif
// sees them: the grid item is primary, sized, coloured and of its depth; it
// names its tiles in rows from the top, each tile a coded picture of the
// tile's size, colour and depth; its descriptor counts its rows and columns
// less one and gives the picture's size, in 32-bit fields only where a side
// is past 65,535 (a grid that wide is past libheif's own limit of reading,
// hence read here alone).
TEST(ProxyCoding, AGridProxysItemsDescribeThePictureAndItsTilesInTheirPlaces) {
  testing::TemporaryDirectory temporary;
  struct Case {
    int width, height, bits;
  };
  const Case cases[] = {{2601, 1703, 10}, {9000, 470, 8}, {70000, 64, 8}};
  const auto bigEndian = [](const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
    return v;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const auto path = temporary.path() / "grid.heic";
    const Bitmap written = detailedBitmap(c.width, c.height);
    if (c.bits == 10) {
      Heif10BitWriter().write(written, URL::fileURL(path.string(), false));
    } else {
      Heif8BitReaderWriter().write(written, URL::fileURL(path.string(), false));
    }
    auto items = HEIFItems::read(path);
    ASSERT_TRUE(items && items->describesItems() && items->primaryItem());
    const std::uint32_t grid = *items->primaryItem();
    ASSERT_EQ(items->itemType(grid), fourCC("grid"));
    // The properties of an item by type: ispe's size, colr's kind, pixi's
    // depths; and whether it has a decoder configuration.
    struct Described {
      std::uint32_t width = 0, height = 0;
      bool nclx = false, configured = false;
      std::vector<int> depths;
    };
    const auto describe = [&](std::uint32_t item) {
      Described d;
      const auto properties = items->properties(item);
      EXPECT_TRUE(properties);
      if (!properties) return d;
      for (const auto& p : *properties) {
        const std::vector<std::uint8_t> b(p.payload.begin(), p.payload.end());
        if (p.type == fourCC("ispe") && b.size() >= 12) d.width = bigEndian(b, 4, 4), d.height = bigEndian(b, 8, 4);
        if (p.type == fourCC("colr") && b.size() >= 4) d.nclx = bigEndian(b, 0, 4) == fourCC("nclx");
        if (p.type == fourCC("hvcC")) d.configured = true;
        if (p.type == fourCC("pixi") && b.size() >= 5)
          for (std::size_t ch = 0; ch < b[4] && 5 + ch < b.size(); ++ch) d.depths.push_back(b[5 + ch]);
      }
      return d;
    };
    const std::vector<int> depths(3, c.bits);
    const auto whole = describe(grid);
    EXPECT_EQ(whole.width, static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(whole.height, static_cast<std::uint32_t>(c.height));
    EXPECT_TRUE(whole.nclx);
    EXPECT_EQ(whole.depths, depths);
    const int columns = (c.width + kProxyTileWidth - 1) / kProxyTileWidth;
    const int rows = (c.height + kProxyTileHeight - 1) / kProxyTileHeight;
    const auto tiles = items->referencedBy(grid, fourCC("dimg"));
    ASSERT_EQ(tiles.size(), static_cast<std::size_t>(columns * rows));
    std::uint64_t tileBytes = 0;
    for (std::size_t t = 0; t < tiles.size(); ++t) {
      SCOPED_TRACE("tile " + std::to_string(t));
      // In their order: the tiles were coded in rows, and numbered so.
      if (t > 0) EXPECT_GT(tiles[t], tiles[t - 1]);
      EXPECT_EQ(items->itemType(tiles[t]), fourCC("hvc1"));
      const auto tile = describe(tiles[t]);
      EXPECT_EQ(tile.width, static_cast<std::uint32_t>(kProxyTileWidth));
      EXPECT_EQ(tile.height, static_cast<std::uint32_t>(kProxyTileHeight));
      EXPECT_TRUE(tile.nclx && tile.configured);
      EXPECT_EQ(tile.depths, depths);
      auto data = items->data(tiles[t]);
      ASSERT_TRUE(data);
      EXPECT_GT(data->size(), 0u);
      tileBytes += data->size();
    }
    EXPECT_LT(tileBytes, static_cast<std::uint64_t>(fs::file_size(path)));
    auto descriptor = items->data(grid);
    ASSERT_TRUE(descriptor);
    const bool wide = c.width > 0xFFFF || c.height > 0xFFFF;
    ASSERT_EQ(descriptor->size(), wide ? 12u : 8u);
    const auto b = descriptor->read(0, 12);
    ASSERT_TRUE(b && b->size() == descriptor->size());
    EXPECT_EQ((*b)[0], 0);
    EXPECT_EQ((*b)[1], wide ? 1 : 0);
    EXPECT_EQ((*b)[2], rows - 1);
    EXPECT_EQ((*b)[3], columns - 1);
    const int field = wide ? 4 : 2;
    EXPECT_EQ(bigEndian(*b, 4, field), static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(bigEndian(*b, 4 + static_cast<std::size_t>(field), field), static_cast<std::uint32_t>(c.height));
  }
}

// The bytes malloc has handed out and not had back.
std::int64_t heapBytesInUse() {
  const struct mallinfo2 info = ::mallinfo2();
  return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
}

// Every encode gives back what the encoder took: a proxy of this size once
// left some 150 KB behind in the encoder's filter buffers.
TEST(ProxyCoding, EncodingAProxyKeepsNoMemory) {
  testing::TemporaryDirectory temporary;
  const Bitmap bitmap = rampBitmap(1536, 1024);
  const auto url = URL::fileURL((temporary.path() / "proxy.heic").string(), false);
  Heif10BitWriter writer;
  writer.write(bitmap, url);  // the libraries' one-time set-up
  const std::int64_t before = heapBytesInUse();
  for (int encode = 0; encode < 4; ++encode) writer.write(bitmap, url);
  EXPECT_LT(heapBytesInUse() - before, 128 * 1024);
}

TEST(ProxyCoding, WriterErrorsNameThePath) {
  const URL url = URL::fileURL("/nonexistent-folder/x.heic", false);
  try {
    Heif8BitReaderWriter().write(rampBitmap(8, 8), url);
    FAIL();
  } catch (const WriteToDiskCacheError& error) {
    EXPECT_EQ(error.description, "CGImageDestinationFinalize failed with url: /nonexistent-folder/x.heic");
  }
  try {
    Heif8BitReaderWriter().write(Bitmap(PixelFormat::rgbaf, 8, 8), url);
    FAIL();
  } catch (const WriteToDiskCacheError& error) {
    EXPECT_EQ(error.description, "CGImageDestinationCreateWithURL failed with url: /nonexistent-folder/x.heic");
  }
  EXPECT_THROW(Heif10BitWriter().write(rampBitmap(8, 8), url), HeifEncodingError);
}

// A file that finds no room on its disk (/dev/full answers every write so)
// fails as such, for its cache to wait for room, by either writer.
TEST(ProxyCoding, AWriteThatFindsNoRoomSaysSo) {
  const URL full = URL::fileURL("/dev/full", false);
  const Heif8BitReaderWriter eight;
  const Heif10BitWriter ten;
  for (const FileWriter* writer : {static_cast<const FileWriter*>(&eight), static_cast<const FileWriter*>(&ten)}) {
    try {
      writer->write(rampBitmap(8, 8), full);
      ADD_FAILURE() << writer->typeName() << " wrote";
    } catch (const FileError& error) {
      EXPECT_EQ(error.code, FileError::Code::fileWriteOutOfSpace) << writer->typeName();
      EXPECT_EQ(error.path, "/dev/full");
    }
  }
}

// A proxy the disk has no room for fails as a full disk (a FileError naming
// the file), not as an encode that failed, from either writer; on a disk
// with room the same proxy is written.
TEST(ProxyCoding, AProxyTheDiskHasNoRoomForFailsAsAFullDisk) {
  if (const auto why = testing::ScratchVolume::unavailable()) GTEST_SKIP() << *why;
  testing::ScratchVolume disk(64 << 10);
  {
    std::ofstream ballast(disk.path() / "ballast", std::ios::binary);
    const std::string block(4096, 'x');
    while (ballast.write(block.data(), static_cast<std::streamsize>(block.size())) && ballast.flush()) {
    }
  }
  const Bitmap bitmap = rampBitmap(256, 256);
  const auto url = URL::fileURL((disk.path() / "proxy.heic").string(), false);
  const Heif8BitReaderWriter eightBits;
  const Heif10BitWriter tenBits;
  for (const FileWriter* writer : {static_cast<const FileWriter*>(&eightBits), static_cast<const FileWriter*>(&tenBits)}) {
    SCOPED_TRACE(writer->typeName());
    try {
      writer->write(bitmap, url);
      ADD_FAILURE() << "written on a full disk";
    } catch (const FileError& error) {
      EXPECT_EQ(error.code, FileError::Code::fileWriteOutOfSpace);
      EXPECT_EQ(error.path, url.fileSystemPath());
    }
  }
  std::filesystem::remove(disk.path() / "ballast");
  Heif10BitWriter().write(bitmap, url);
  EXPECT_TRUE(std::filesystem::exists(disk.path() / "proxy.heic"));
}

// x265 waits for ever for a thread the system refused it, libde265 too: an
// encode that opens an encoder whose threads are refused fails with the
// system's refusal, writes nothing, and succeeds when tried again; the
// encoder kept from it then writes the next proxy of that size without a
// thread of its own. A decode whose threads are refused fails likewise.
TEST(ProxyCoding, AProxyWhoseCodecThreadsAreRefusedFailsWithTheRefusalAndIsWrittenWhenTriedAgain) {
  closeIdleHEVCEncoders();  // those kept from the tests before
  testing::TemporaryDirectory temporary;
  const auto path = temporary.path() / "proxy.heic";
  const URL url = URL::fileURL(path.string(), false);
  const Bitmap bitmap = rampBitmap(64, 48);
  ExpectedIssues refusal("refused to start another thread");
  {
    RefusedThreadStarts refused(1);
    EXPECT_THROW(Heif10BitWriter().write(bitmap, url), SystemRefusalError);
    EXPECT_EQ(refused.refused(), 1);
  }
  EXPECT_FALSE(fs::exists(path));
  Heif10BitWriter().write(bitmap, url);
  ASSERT_TRUE(fs::exists(path));
  {
    RefusedThreadStarts refused(1);
    const auto next = temporary.path() / "next.heic";
    Heif10BitWriter().write(bitmap, URL::fileURL(next.string(), false));
    EXPECT_TRUE(fs::exists(next));
    EXPECT_EQ(refused.refused(), 0);
  }
  {
    RefusedThreadStarts refused(1);
    EXPECT_THROW(Heif8BitReaderWriter().read(url), SystemRefusalError);
  }
  ASSERT_TRUE(Heif8BitReaderWriter().read(url));
  EXPECT_EQ(refusal.matched(), 2);
}

// The same in a copy of the test process held to the tasks it has: with
// room for the encoder's own threads alone (the frame encoder for a small
// proxy, the frame encoder and its pool for a larger one) a proxy is written
// (x265 starts none beyond those reserved for it), and read with room for as
// many; with none, the write and the read fail at once with the refusal
// instead of waiting for ever; once the limit is lifted they succeed.
TEST(ProxyCoding, UnderALimitOnProcessesAProxyIsWrittenWithItsReservedThreadsOrFailsAtOnce) {
  std::string whyNot;
  if (!testing::PidsLimit::available(whyNot)) GTEST_SKIP() << whyNot;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Size {
    int width, height, poolThreads;
  };
  for (const Size size : {Size{64, 48, 0}, Size{640, 480, kProxyEncoderPoolThreads}}) {
    ASSERT_EQ(proxyEncoderPoolThreads(size.width, size.height), size.poolThreads) << size.width;
    testing::TemporaryDirectory temporary;
    const auto folder = temporary.path();
    EXPECT_EXIT(
        {
          ::alarm(120);  // a hang fails the test
          setIssueHandler([](const Issue&) {});  // the refusals are reported; they are expected here
          const Bitmap bitmap = rampBitmap(size.width, size.height);
          const URL first = URL::fileURL((folder / "first.heic").string(), false);
          const URL second = URL::fileURL((folder / "second.heic").string(), false);
          std::string reason;
          const auto limit = testing::PidsLimit::hold(kProxyEncoderFrameThreads + size.poolThreads, reason);
          if (!limit) std::_Exit(3);
          Heif10BitWriter().write(bitmap, first);
          limit->limit(kProxyEncoderFrameThreads + kProxyEncoderPoolThreads);
          if (!Heif8BitReaderWriter().read(first)) std::_Exit(4);
          limit->limit(0);
          // An encoder kept from the first proxy would write the second
          // without a thread.
          closeIdleHEVCEncoders();
          try {
            Heif10BitWriter().write(bitmap, second);
            std::_Exit(5);
          } catch (const SystemRefusalError&) {
          }
          try {
            Heif8BitReaderWriter().read(first);
            std::_Exit(6);
          } catch (const SystemRefusalError&) {
          }
          limit->lift();
          Heif10BitWriter().write(bitmap, second);
          if (!Heif8BitReaderWriter().read(second)) std::_Exit(7);
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "")
        << size.width << " x " << size.height;
  }
  testing::PidsLimit::removeGroupsOfChildren();
}

TEST(ProxyCoding, RendererGivesSRGBBitmapsOfTheExtent) {
  BitmapRenderer renderer;
  const auto grey = Image::constant({0.2140f, 0.2140f, 0.2140f, 1})->croppedTo(Rect{0, 0, 5, 3});  // linear 0.214 ≈ sRGB 0.5
  const Bitmap bitmap = renderer.render(grey, PixelFormat::rgb10);
  ASSERT_EQ(bitmap.width(), 5);
  ASSERT_EQ(bitmap.height(), 3);
  EXPECT_EQ(bitmap.format(), PixelFormat::rgb10);
  std::uint32_t packed;
  std::memcpy(&packed, bitmap.data(), 4);
  EXPECT_NEAR(static_cast<int>(packed & 0x3FF), 511, 2);
  EXPECT_THROW(renderer.render(Image::empty(), PixelFormat::rgb10), BitmapRenderer::FailedToRenderCGImageError);
  EXPECT_THROW(renderer.render(Image::constant({1, 1, 1, 1})), BitmapRenderer::FailedToRenderCGImageError);
}

// A small proxy is rendered by the render's own thread alone, in an arena
// that admits none of oneTBB's workers (waking them for its few tiles cost
// more than they took); a large one is spread over them.
TEST(ProxyCoding, ASmallProxyIsRenderedByItsOwnThreadAloneAndALargeOneByTheWorkersToo) {
  reserveParallelWorkers();
  if (parallelWorkers().granted < 1) GTEST_SKIP() << "oneTBB has no worker here";
  static std::atomic<int> concurrency{0};
  static const ColorKernelRef noting = KernelRegistry::shared().add(
      ColorKernel::make("concurrencyNotingCopyForProxyTests", {}, [](const KernelArguments&) {
        return ColorKernel::RowFunction(
            [](const PlanarRow&) { concurrency = oneapi::tbb::this_task_arena::max_concurrency(); });
      }));
  BitmapRenderer renderer;
  const auto concurrencyOfARender = [&](int width, int height) {
    concurrency = 0;
    // Float pixels, which the render passes through the kernel row by row
    // (code values would go through a table of its results).
    Bitmap pixels(PixelFormat::rgbaf, width, height);
    for (int y = 0; y < height; ++y) {
      auto* row = reinterpret_cast<float*>(pixels.mutableView().row(y));
      for (int x = 0; x < width; ++x) {
        const float value[4] = {x / float(width), y / float(height), 0.5f, 1.0f};
        std::memcpy(row + 4 * x, value, sizeof value);
      }
    }
    const auto image = noting->apply(Image::make(std::move(pixels), ColorProfile::named(NamedColorSpace::sRGB)), {});
    EXPECT_EQ(renderer.render(image, PixelFormat::rgb10).width(), width);
    return concurrency.load();
  };
  EXPECT_EQ(concurrencyOfARender(320, 240), 1);
  EXPECT_EQ(concurrencyOfARender(511, 511), 1);
  EXPECT_GT(concurrencyOfARender(1024, 768), 1);
}

// A writer that leaves half a file behind and fails.
struct FailingWriter final : FileWriter {
  const UTType& contentType() const override { return UTType::heic(); }
  void write(const Bitmap&, const URL& url) const override {
    std::ofstream(url.fileSystemPath()) << "half";
    throw std::runtime_error("disk full");
  }
  std::string typeName() const override { return "FailingWriter"; }
};

TEST(ProxyDiskCache, AFailedWriteLeavesNoFileUnderTheName) {
  testing::TemporaryDirectory temporary;
  const BitmapDiskCache cache(URL::fileURL((temporary.path() / "Proxies").string(), true),
                              std::make_shared<Heif8BitReaderWriter>(), std::make_shared<FailingWriter>());
  const auto request = requestWithKeyText("abc", ImageSize::native());
  EXPECT_THROW(cache.write(rampBitmap(8, 8), request), std::runtime_error);
  const auto folder = fs::path(cache.url(request).fileSystemPath()).parent_path();
  EXPECT_FALSE(fs::exists(cache.url(request).fileSystemPath()));
  EXPECT_TRUE(fs::is_empty(folder));
}

// The proxies written in the background (an import's, a regeneration's)
// leave room on their disk for what else shares it (here a disk of 40 MiB
// keeps 16 MiB): below that none is rendered or written, and the write fails
// as a full disk would; with the room back they are written. Those a display
// waits for are written while the disk takes them.
TEST(ProxyDiskCache, ProxiesWrittenInTheBackgroundLeaveRoomOnTheirDisk) {
  if (const auto why = testing::ScratchVolume::unavailable()) GTEST_SKIP() << *why;
  testing::ScratchVolume disk(40 << 20);
  const BitmapDiskCache cache = heicCache(disk.path());
  fs::create_directories(disk.path() / "Proxies");
  {
    std::ofstream ballast(disk.path() / "ballast", std::ios::binary);
    const std::string block(1 << 20, 'x');
    for (int written = 0; written < 26; ++written) ballast.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  const auto image = Image::constant({0.2f, 0.3f, 0.4f, 1})->croppedTo(Rect{0, 0, 96, 64});
  BitmapRenderer renderer;
  const auto imported = requestWithKeyText("imported", ImageSize::native());
  try {
    writeProxies(cache, renderer, image, {imported}, ProxyWritePriority::background);
    ADD_FAILURE() << "written with 14 MiB left";
  } catch (const FileError& error) {
    EXPECT_EQ(error.code, FileError::Code::fileWriteOutOfSpace);
  }
  EXPECT_FALSE(fs::exists(cache.url(imported).fileSystemPath()));
  const auto shown = requestWithKeyText("shown", ImageSize::native());
  writeProxies(cache, renderer, image, {shown}, ProxyWritePriority::foreground);
  EXPECT_TRUE(fs::exists(cache.url(shown).fileSystemPath()));

  fs::resize_file(disk.path() / "ballast", 20 << 20);
  writeProxies(cache, renderer, image, {imported}, ProxyWritePriority::background);
  EXPECT_TRUE(fs::exists(cache.url(imported).fileSystemPath())) << "written with 20 MiB left";
}

// A writer whose folder a cleanup removes just before it writes, `failures`
// times.
struct RacedWriter final : FileWriter {
  mutable int calls = 0;
  int failures = 1;
  const UTType& contentType() const override { return UTType::heic(); }
  void write(const Bitmap& bitmap, const URL& url) const override {
    if (calls++ < failures) {
      fs::remove_all(fs::path(url.fileSystemPath()).parent_path().parent_path());
      throw std::runtime_error("No such file or directory");
    }
    Heif10BitWriter().write(bitmap, url);
  }
  std::string typeName() const override { return "RacedWriter"; }
};

TEST(ProxyDiskCache, AFolderRemovedByACleanupIsMadeAgainOnce) {
  testing::TemporaryDirectory temporary;
  for (const int failures : {1, 2}) {
    auto writer = std::make_shared<RacedWriter>();
    writer->failures = failures;
    const BitmapDiskCache cache(URL::fileURL((temporary.path() / "Proxies").string(), true),
                                std::make_shared<Heif8BitReaderWriter>(), writer);
    const auto request = requestWithKeyText("raced" + std::to_string(failures), ImageSize::native());
    if (failures == 1) {
      cache.write(rampBitmap(8, 8), request);
      EXPECT_TRUE(cache.read(request));
    } else {
      EXPECT_THROW(cache.write(rampBitmap(8, 8), request), std::runtime_error);
    }
    EXPECT_EQ(writer->calls, 2);
  }
}

TEST(ProxyDiskCache, ExistingFilesAreKeptAndDamagedOnesRemoved) {
  testing::TemporaryDirectory temporary;
  const auto cache = heicCache(temporary.path());
  const auto request = requestWithKeyText("abc", ImageSize::native());
  EXPECT_FALSE(cache.read(request));
  EXPECT_TRUE(cache.hasFiles({}));
  EXPECT_FALSE(cache.hasFiles({request}));
  cache.write(rampBitmap(32, 16), request);
  const auto path = cache.url(request).fileSystemPath();
  const auto written = fs::last_write_time(path);
  {
    LogCapture capture;
    cache.write(rampBitmap(32, 16), request);
    const auto messages = capture.messages("PhotoEditor", "NativeDomainRenderingProxyClient");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Image exists on disk: " + path);
  }
  EXPECT_EQ(fs::last_write_time(path), written);
  EXPECT_TRUE(cache.hasFiles({request}));
  ASSERT_TRUE(cache.read(request));
  // Cut short, as by a crash: reads as nothing and makes way for a new write.
  fs::resize_file(path, fs::file_size(path) / 2);
  EXPECT_FALSE(cache.read(request));
  EXPECT_FALSE(fs::exists(path));
  cache.write(rampBitmap(32, 16), request);
  EXPECT_TRUE(cache.read(request));
}

// A writer that notes the sizes it writes, can fail one of them, and holds
// each write a while for another to begin.
struct OverlapWriter final : FileWriter {
  int failingWidth = -1;
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  mutable int active = 0;
  mutable bool overlapped = false;
  mutable std::vector<int> written;
  mutable std::vector<int> niceness;
  const UTType& contentType() const override { return UTType::heic(); }
  void write(const Bitmap& bitmap, const URL& url) const override {
    std::unique_lock lock(mutex);
    if (++active > 1) overlapped = true;
    changed.notify_all();
    changed.wait_for(lock, std::chrono::seconds(5), [this] { return overlapped; });
    --active;
    if (bitmap.width() == failingWidth) throw std::runtime_error("disk full");
    std::ofstream(url.fileSystemPath()) << "proxy";
    written.push_back(bitmap.width());
    niceness.push_back(::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())));
  }
  std::string typeName() const override { return "OverlapWriter"; }
};

// The sizes of a photo are encoded at once, not one after the other, and a
// failed size is thrown only once the others are written. In the background
// every size is encoded at the lowered priority; otherwise none is.
TEST(ProxyDiskCache, TheSizesOfAPhotoAreWrittenAtOnce) {
  const auto image = Image::constant({0.2f, 0.3f, 0.4f, 1})->croppedTo(Rect{0, 0, 96, 64});
  const std::vector<NativeDomainDiskProxyReadRequest> requests = {requestWithKeyText("a", ImageSize::shortEdge(32)),
                                                                  requestWithKeyText("a", ImageSize::native())};
  BitmapRenderer renderer;
  const int callerNiceness = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
  struct Case {
    int failingWidth;
    ProxyWritePriority priority;
  };
  for (const Case c : {Case{-1, ProxyWritePriority::foreground}, Case{48, ProxyWritePriority::foreground},
                       Case{-1, ProxyWritePriority::background}, Case{48, ProxyWritePriority::background}}) {
    const bool background = c.priority == ProxyWritePriority::background;
    SCOPED_TRACE("failing width " + std::to_string(c.failingWidth) + (background ? ", background" : ""));
    testing::TemporaryDirectory temporary;
    auto writer = std::make_shared<OverlapWriter>();
    writer->failingWidth = c.failingWidth;
    const BitmapDiskCache cache(URL::fileURL((temporary.path() / "Proxies").string(), true),
                                std::make_shared<Heif8BitReaderWriter>(), writer);
    if (c.failingWidth < 0) {
      writeProxies(cache, renderer, image, requests, c.priority);
      // Either write may end first.
      std::sort(writer->written.begin(), writer->written.end());
      EXPECT_EQ(writer->written, (std::vector<int>{48, 96}));
    } else {
      EXPECT_THROW(writeProxies(cache, renderer, image, requests, c.priority), std::runtime_error);
      EXPECT_EQ(writer->written, (std::vector<int>{96}));
      EXPECT_FALSE(fs::exists(cache.url(requests[0]).fileSystemPath()));
    }
    EXPECT_TRUE(writer->overlapped);
    EXPECT_TRUE(fs::exists(cache.url(requests[1]).fileSystemPath()));
    const int expected = background ? std::max(callerNiceness, kBackgroundThreadNiceness) : callerNiceness;
    for (const int niceness : writer->niceness) EXPECT_EQ(niceness, expected);
    EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())), callerNiceness);
  }
}

// A writer that, as the proxy encoder does before each picture, waits for
// the interactive renders to pause: once both writes of a photo have come
// in, it waits to be let go before it does.
struct PausingWriter final : FileWriter {
  mutable std::atomic<int> arrived{0}, written{0};
  mutable std::atomic<bool> go{false};
  const UTType& contentType() const override { return UTType::heic(); }
  void write(const Bitmap&, const URL& url) const override {
    ++arrived;
    while (!go) std::this_thread::yield();
    waitForInteractiveRendersToPause();
    std::ofstream(url.fileSystemPath()) << "proxy";
    ++written;
  }
  std::string typeName() const override { return "PausingWriter"; }
};

// The proxies a display waits for (written in the foreground) give way to
// the frames of a drag in flight as their pictures are coded, not to the
// whole drag: they are written while the next frame is under way, on each
// thread that writes them. An import's (in the background) wait for the
// drag to pause.
std::atomic<bool> dragFramesReleased[2], dragFramesBegun[2];
TEST(ProxyDiskCache, TheProxiesADisplayWaitsForGiveWayToTheFramesInFlightNotToAWholeDrag) {
  static const ColorKernelRef frameKernels[2] = {
      KernelRegistry::shared().add(ColorKernel::make("firstDragFrameForProxyTests", {}, [](const KernelArguments&) {
        return ColorKernel::RowFunction([](const PlanarRow&) {
          dragFramesBegun[0] = true;
          while (!dragFramesReleased[0]) std::this_thread::yield();
        });
      })),
      KernelRegistry::shared().add(ColorKernel::make("secondDragFrameForProxyTests", {}, [](const KernelArguments&) {
        return ColorKernel::RowFunction([](const PlanarRow&) {
          dragFramesBegun[1] = true;
          while (!dragFramesReleased[1]) std::this_thread::yield();
        });
      }))};
  ImageContext::Options options;
  options.interactive = true;
  options.workingFormat = PixelFormat::rgbaf;
  const ImageContext frames(options);
  const auto frame = [&](int which) {
    const auto image = frameKernels[which]->apply(
        Image::make(Bitmap(PixelFormat::rgbaf, 16, 16), ColorProfile::named(NamedColorSpace::sRGB)), {});
    Bitmap out(PixelFormat::rgbaf, 16, 16);
    frames.render(image, Rect{0, 0, 16, 16}, out.mutableView());
  };
  const auto image = Image::constant({0.2f, 0.3f, 0.4f, 1})->croppedTo(Rect{0, 0, 96, 64});
  const std::vector<NativeDomainDiskProxyReadRequest> requests = {requestWithKeyText("a", ImageSize::shortEdge(32)),
                                                                  requestWithKeyText("a", ImageSize::native())};
  BitmapRenderer renderer;
  using Clock = std::chrono::steady_clock;
  for (const auto priority : {ProxyWritePriority::foreground, ProxyWritePriority::background}) {
    const bool background = priority == ProxyWritePriority::background;
    SCOPED_TRACE(background ? "background" : "foreground");
    testing::TemporaryDirectory temporary;
    auto writer = std::make_shared<PausingWriter>();
    const BitmapDiskCache cache(URL::fileURL((temporary.path() / "Proxies").string(), true),
                                std::make_shared<Heif8BitReaderWriter>(), writer);
    for (int i = 0; i < 2; ++i) dragFramesReleased[i] = dragFramesBegun[i] = false;
    // No bound on the wait here: the order is the point, on a busy machine too.
    const auto bound = detail::setLongestBackgroundWait(std::chrono::hours(1));
    std::thread writing([&] { writeProxies(cache, renderer, image, requests, priority); });
    // Both sizes are written at once, each on a thread of its own (a write
    // the system gave no thread runs before the next size renders).
    for (const auto guard = Clock::now() + std::chrono::seconds(60); writer->arrived < 2 && Clock::now() < guard;)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (writer->arrived < 2) {
      writer->go = true;
      writing.join();
      detail::setLongestBackgroundWait(bound);
      FAIL() << "the sizes were not written at once";
    }
    std::thread first([&] { frame(0); });
    while (!dragFramesBegun[0]) std::this_thread::yield();
    const int waitingBefore = detail::backgroundRendersWaiting();
    writer->go = true;
    while (detail::backgroundRendersWaiting() < waitingBefore + 2 && writer->written == 0) std::this_thread::yield();
    EXPECT_EQ(writer->written.load(), 0) << "a proxy was written while the frame was under way";
    // The next frame begins before the first ends, as a drag's do.
    std::thread second([&] { frame(1); });
    while (!dragFramesBegun[1]) std::this_thread::yield();
    dragFramesReleased[0] = true;
    first.join();
    if (background) {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      EXPECT_EQ(writer->written.load(), 0) << "an import's proxy was written while the next frame was under way";
    } else {
      for (const auto guard = Clock::now() + std::chrono::seconds(60); writer->written < 2 && Clock::now() < guard;)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      EXPECT_EQ(writer->written.load(), 2) << "a proxy a display waits for waited for the next frame";
    }
    dragFramesReleased[1] = true;
    second.join();
    writing.join();
    detail::setLongestBackgroundWait(bound);
    EXPECT_EQ(writer->written.load(), 2);
    EXPECT_TRUE(cache.hasFiles(requests));
  }
}

// A grid proxy is written in pieces (its boxes, then each tile's data): a
// disk that fills up among them fails the write as a full disk, and the
// cache keeps no part of the file, under its name or any other.
TEST(ProxyDiskCache, AGridProxyCutShortByAFullDiskLeavesNoPartOfItInTheCache) {
  if (const auto why = testing::ScratchVolume::unavailable()) GTEST_SKIP() << *why;
  testing::ScratchVolume disk(256 << 10);
  const BitmapDiskCache cache(URL::fileURL((disk.path() / "Proxies").string(), true),
                              std::make_shared<Heif8BitReaderWriter>(), std::make_shared<Heif10BitWriter>());
  const auto request = requestWithKeyText("grid", ImageSize::native());
  const Bitmap bitmap = detailedBitmap(2048, 2048);
  ASSERT_TRUE(proxyIsCodedInTiles(bitmap.width(), bitmap.height()));
  try {
    cache.write(bitmap, request);
    FAIL() << "a grid larger than the disk was written";
  } catch (const FileError& error) {
    EXPECT_EQ(error.code, FileError::Code::fileWriteOutOfSpace);
  }
  const auto path = fs::path(cache.url(request).fileSystemPath());
  EXPECT_FALSE(fs::exists(path));
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(disk.path()))
    if (entry.is_regular_file()) left.push_back(entry.path().string());
  EXPECT_TRUE(left.empty()) << left.front();
}

// A writer that notes of each write its width, whether the image handed to
// writeProxies is still held, and the most writes that ran at once; the
// smaller size's write takes a while.
struct HoldingWriter final : FileWriter {
  std::weak_ptr<const Image> image;
  int nativeWidth = 0;
  mutable std::mutex mutex;
  mutable int active = 0, most = 0;
  mutable std::vector<std::pair<int, bool>> writes;
  const UTType& contentType() const override { return UTType::heic(); }
  void write(const Bitmap& bitmap, const URL& url) const override {
    {
      const std::lock_guard lock(mutex);
      most = std::max(most, ++active);
      writes.emplace_back(bitmap.width(), !image.expired());
    }
    if (bitmap.width() != nativeWidth) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::ofstream(url.fileSystemPath()) << "proxy";
    const std::lock_guard lock(mutex);
    --active;
  }
  std::string typeName() const override { return "HoldingWriter"; }
};

// The image is let go once the last size is rendered, before its file is
// written, and a large last size (a large photo's native proxy) is rendered
// only once the smaller sizes are written: its render and its coding never
// meet the smaller sizes' bitmaps and coders (a small photo's sizes are
// still written at once: ProxyDiskCache.TheSizesOfAPhotoAreWrittenAtOnce).
TEST(ProxyDiskCache, ALargePhotosLastSizeRendersAloneAndWithoutItsDecodeHeld) {
  struct Case {
    int width, height;
    ProxyWritePriority priority;
    bool alone;
  };
  const Case cases[] = {{2304, 2048, ProxyWritePriority::foreground, true},
                        {2304, 2048, ProxyWritePriority::background, true},
                        {96, 64, ProxyWritePriority::foreground, false},
                        {96, 64, ProxyWritePriority::background, false}};
  BitmapRenderer renderer;
  for (const auto& c : cases) {
    const bool background = c.priority == ProxyWritePriority::background;
    SCOPED_TRACE(std::to_string(c.width) + (background ? ", background" : ""));
    testing::TemporaryDirectory temporary;
    auto writer = std::make_shared<HoldingWriter>();
    writer->nativeWidth = c.width;
    const BitmapDiskCache cache(URL::fileURL((temporary.path() / "Proxies").string(), true),
                                std::make_shared<Heif8BitReaderWriter>(), writer);
    ImagePtr image = Image::constant({0.2f, 0.3f, 0.4f, 1})
                         ->croppedTo(Rect{0, 0, static_cast<double>(c.width), static_cast<double>(c.height)});
    writer->image = image;
    const std::vector<NativeDomainDiskProxyReadRequest> requests = {
        requestWithKeyText("a", ImageSize::shortEdge(c.height / 4)), requestWithKeyText("a", ImageSize::native())};
    writeProxies(cache, renderer, std::move(image), requests, c.priority);
    ASSERT_EQ(writer->writes.size(), 2u);
    const auto native = std::find_if(writer->writes.begin(), writer->writes.end(),
                                     [&](const auto& w) { return w.first == c.width; });
    ASSERT_NE(native, writer->writes.end());
    EXPECT_FALSE(native->second) << "the image was still held when its last size was written";
    if (c.alone) {
      EXPECT_EQ(writer->most, 1);
      EXPECT_EQ(writer->writes.back().first, c.width);
    }
  }
}

// A writer whose write of the native size waits (a while at most) until it
// is told that every size is rendered.
struct RenderedWaitingWriter final : FileWriter {
  int nativeWidth = 0;
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  mutable bool rendered = false;
  mutable bool nativeWritten = false;
  void markRendered() const {
    const std::lock_guard lock(mutex);
    rendered = true;
    changed.notify_all();
  }
  const UTType& contentType() const override { return UTType::heic(); }
  void write(const Bitmap& bitmap, const URL& url) const override {
    std::unique_lock lock(mutex);
    if (bitmap.width() == nativeWidth) changed.wait_for(lock, std::chrono::seconds(5), [this] { return rendered; });
    std::ofstream(url.fileSystemPath()) << "proxy";
    if (bitmap.width() == nativeWidth) nativeWritten = true;
  }
  std::string typeName() const override { return "RenderedWaitingWriter"; }
};

// The caller hears that every size is rendered while the last size's file
// is still to be written, in the background as in the foreground, once a
// call; a call with nothing missing renders nothing and says nothing.
TEST(ProxyDiskCache, TheCallerHearsThatEverySizeIsRenderedBeforeTheWritesAreWaitedFor) {
  const auto image = Image::constant({0.2f, 0.3f, 0.4f, 1})->croppedTo(Rect{0, 0, 96, 64});
  const std::vector<NativeDomainDiskProxyReadRequest> requests = {requestWithKeyText("a", ImageSize::shortEdge(32)),
                                                                  requestWithKeyText("a", ImageSize::native())};
  BitmapRenderer renderer;
  for (const auto priority : {ProxyWritePriority::foreground, ProxyWritePriority::background}) {
    SCOPED_TRACE(priority == ProxyWritePriority::background ? "background" : "foreground");
    testing::TemporaryDirectory temporary;
    auto writer = std::make_shared<RenderedWaitingWriter>();
    writer->nativeWidth = 96;
    const BitmapDiskCache cache(URL::fileURL((temporary.path() / "Proxies").string(), true),
                                std::make_shared<Heif8BitReaderWriter>(), writer);
    int calls = 0;
    bool writtenBeforeTheCall = true;
    writeProxies(cache, renderer, image, requests, priority, [&] {
      ++calls;
      {
        const std::lock_guard lock(writer->mutex);
        writtenBeforeTheCall = writer->nativeWritten;
      }
      writer->markRendered();
    });
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(writtenBeforeTheCall);
    EXPECT_TRUE(writer->nativeWritten);
    writeProxies(cache, renderer, image, requests, priority, [&] { ++calls; });
    EXPECT_EQ(calls, 1);
  }
}

// A writer that notes the thread each write runs on.
struct ThreadNotingWriter final : FileWriter {
  mutable std::mutex mutex;
  mutable std::vector<pid_t> threads;
  const UTType& contentType() const override { return UTType::heic(); }
  void write(const Bitmap&, const URL& url) const override {
    std::ofstream(url.fileSystemPath()) << "proxy";
    const std::lock_guard lock(mutex);
    threads.push_back(::gettid());
  }
  std::string typeName() const override { return "ThreadNotingWriter"; }
};

// An import's photos write their proxies on kept threads, one photo after
// another on the same one rather than each on a thread started and ended
// for it; once the import is over no thread of theirs stays.
TEST(ProxyDiskCache, TheBackgroundWritesOfSuccessivePhotosShareAKeptThreadThatEndsAfterwards) {
  testing::TemporaryDirectory temporary;
  auto writer = std::make_shared<ThreadNotingWriter>();
  const BitmapDiskCache cache(URL::fileURL((temporary.path() / "Proxies").string(), true),
                              std::make_shared<Heif8BitReaderWriter>(), writer);
  BitmapRenderer renderer;
  const auto image = Image::constant({0.2f, 0.3f, 0.4f, 1})->croppedTo(Rect{0, 0, 48, 32});
  constexpr int kPhotos = 5;
  for (int photo = 0; photo < kPhotos; ++photo) {
    writeProxies(cache, renderer, image, {requestWithKeyText("photo " + std::to_string(photo), ImageSize::native())},
                 ProxyWritePriority::background);
  }
  std::vector<pid_t> threads = writer->threads;
  ASSERT_EQ(threads.size(), static_cast<std::size_t>(kPhotos));
  EXPECT_EQ(std::count(threads.begin(), threads.end(), ::gettid()), 0);
  std::sort(threads.begin(), threads.end());
  threads.erase(std::unique(threads.begin(), threads.end()), threads.end());
  // A thread each (the system does not give a thread's number to the next
  // so soon) would be five; a kept one takes the next photo's write as soon
  // as it waits again.
  EXPECT_LT(threads.size(), static_cast<std::size_t>(kPhotos - 1));
  // The kept threads end a couple of seconds after their last write.
  const auto alive = [&threads] {
    return std::any_of(threads.begin(), threads.end(),
                       [](pid_t thread) { return fs::exists("/proc/self/task/" + std::to_string(thread)); });
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (alive() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_FALSE(alive());
}

TEST(ProxyDiskCache, DifferentReaderAndWriterTypesAreRefused) {
  ExpectedIssues issue("content types differ");
  EXPECT_THROW(BitmapDiskCache(URL::fileURL("/tmp/P", true), std::make_shared<Heif8BitReaderWriter>(UTType::jpeg()),
                               std::make_shared<Heif10BitWriter>()),
               std::logic_error);
}

// The encoder's threads of a proxy (its frame thread and its pool, which
// x265 places on its NUMA node) keep the process's cores: with every thread
// of the process confined to one core, as `taskset` confines a program, the
// threads seen while several proxies large enough for a pool are encoded,
// by their status as they run, are all on that core.
TEST(ProxyCoding, AProxyEncodersThreadsKeepTheProcesssCores) {
  cpu_set_t process;
  ASSERT_EQ(::sched_getaffinity(0, sizeof process, &process), 0);
  if (CPU_COUNT(&process) < 2) GTEST_SKIP() << "the process has a single core";
  int first = 0;
  while (!CPU_ISSET(first, &process)) ++first;
  const std::string confined = std::to_string(first);
  const std::function<std::vector<pid_t>()> tasks = [] {
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc/self/task")) found.push_back(std::stoi(entry.path().filename()));
    return found;
  };
  // Every thread confined, and each given back the process's cores at the
  // end, those started meanwhile too.
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  const std::vector<pid_t> before = tasks();
  for (const pid_t task : before) ::sched_setaffinity(task, sizeof one, &one);
  struct Restore {
    const std::function<std::vector<pid_t>()>& tasks;
    const cpu_set_t& process;
    ~Restore() {
      for (const pid_t task : tasks()) ::sched_setaffinity(task, sizeof process, &process);
    }
  } restore{tasks, process};

  testing::TemporaryDirectory temporary;
  const Bitmap bitmap = rampBitmap(1024, 768);
  ASSERT_GT(proxyEncoderPoolThreads(bitmap.width(), bitmap.height()), 0);
  std::atomic<bool> done{false};
  std::thread encoding([&] {
    for (int i = 0; i < 6; ++i)
      Heif8BitReaderWriter().write(bitmap, URL::fileURL((temporary.path() / (std::to_string(i) + ".heic")).string(), false));
    done = true;
  });
  std::set<pid_t> seen;
  std::set<std::string> wider;
  while (!done) {
    for (const pid_t task : tasks()) {
      std::ifstream status("/proc/self/task/" + std::to_string(task) + "/status");
      for (std::string line; std::getline(status, line);) {
        if (!line.starts_with("Cpus_allowed_list:")) continue;
        const std::string cores = line.substr(line.find_first_not_of(" \t", 18));
        seen.insert(task);
        if (cores != confined) wider.insert(std::to_string(task) + " on " + cores);
      }
    }
  }
  encoding.join();
  // Besides those of before, the encoding thread and the encoder's own.
  EXPECT_GE(seen.size(), before.size() + 2);
  EXPECT_TRUE(wider.empty()) << *wider.begin();
}

}  // namespace
}  // namespace pelora

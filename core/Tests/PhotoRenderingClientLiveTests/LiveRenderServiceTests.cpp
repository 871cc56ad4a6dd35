#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "Coding/JSON.h"
#include "Concurrency/SystemRefusal.h"
#include "URL/FileError.h"
#include "Concurrency/Task.h"
#include "Concurrency/Threads.h"
#include "Coding/JSONDocument.h"
#include "Database/DefaultDatabase.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "ImageEngine/ImageContext.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "EffectKernels/Grain.h"
#include "NativeDomainClient/NativeDomainAccess.h"
#include "NativeDomainClientLive/NativeDomainClientLive.h"
#include "PhotoRenderingClientLive/Internal/LiveRenderServices.h"
#include "PhotoRenderingClientLive/PhotoRenderingClientLive.h"
#include "TestSupport/Waiting.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 64, kHeight = 48;

struct LiveTempFolder {
  fs::path path = fs::temp_directory_path() / ("live-render-" + std::to_string(::getpid()) + "-" +
                                               std::to_string(reinterpret_cast<std::uintptr_t>(this)));
  LiveTempFolder() { fs::create_directories(path); }
  ~LiveTempFolder() { fs::remove_all(path); }
};

// A 2 × 2 × 2 identity cube.
constexpr std::string_view kIdentityCube =
    "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";

// Every client the service reaches, faked in memory except the cube parser:
// disk proxies always exist (a flat grey at the photo's size, placed away
// from the origin) and are counted; the decoder answers the photo's size and
// decodes to an image whose properties carry an orientation.
struct LiveHarness {
  LiveTempFolder folder;
  fs::path photo = folder.path / "photo.jpg";
  std::vector<PipelineOption> options{{PixelSize(kWidth, kHeight), PipelineInputType::displayDomainInput()}};

  struct Disk {
    std::mutex lock;
    int reads = 0;
    int attempts = 0;  // writes asked for, refused and failed ones too
    std::vector<NativeDomainDiskProxyWriteRequest> writes;
    bool failWrites = false;
    bool refuseWrites = false;  // as an encoder whose threads the system refused
    bool noRoom = false;        // as a proxy cache whose disk is full
    bool noRoomForItsName = false;  // the full disk found by the file's rename
    std::function<void()> onWrite;  // run as a write goes through
    bool missing = false;       // no proxy exists before one is written
  };
  std::shared_ptr<Disk> disk = std::make_shared<Disk>();
  std::shared_ptr<TestClock> clock = TestClock::make();

  DependencyValues values;
  LiveRenderServices services;
  PhotoRenderingClient client;

  LiveHarness() {
    std::ofstream(photo) << "bytes";
    values = DependencyValues::current();
    CameraSupportClient support;
    support.getCameraSupport = [options = &options](const ImageSourceFileRef&) {
      return CameraSupportResponse{{ImageSupport::JPGImage{{UTType::jpeg()}, {}}}, *options, std::nullopt};
    };
    values.set<CameraSupportClient>(support);
    LensCorrectionsClient lens;
    lens.readLensCorrectionsMetadata = [](const ImageSourceFile&) { return LensCorrectionsMetadata{}; };
    values.set<LensCorrectionsClient>(lens);
    NativeDomainClient decoder = NativeDomainClient::testValue();
    decoder.openCIImageMeta = [](const ImageSourceFileRef&) { return CIImageMetadata(CGSize{kWidth, kHeight}); };
    decoder.openCIImageData = [](const CIImageDataRequest&) {
      const ImagePtr image = Image::constant({0.4f, 0.4f, 0.4f, 1})
                                 ->croppedTo({0, 0, kWidth, kHeight})
                                 ->settingProperties(JSONDocument::fromText(
                                     R"({"Orientation":6,"{TIFF}":{"Orientation":6},"DPIWidth":72})"));
      return NativeDomainImage::displayDomain(ManagedImage(image));
    };
    values.set<NativeDomainClient>(decoder);
    NativeDomainRenderingProxyClient proxies = NativeDomainRenderingProxyClient::testValue();
    proxies.readFile = [disk = disk](const NativeDomainDiskProxyReadRequest& request) -> std::optional<NativeDomainImage> {
      std::lock_guard lock(disk->lock);
      ++disk->reads;
      if (disk->missing && disk->writes.empty()) return std::nullopt;
      const ImagePtr image = Image::constant({0.4f, 0.4f, 0.4f, 1})->croppedTo({7, 5, kWidth, kHeight});
      return NativeDomainImage(image, request.pipelineInputType);
    };
    proxies.writeFiles = [disk = disk](const NativeDomainDiskProxyWriteRequest& request) {
      std::lock_guard lock(disk->lock);
      ++disk->attempts;
      if (disk->failWrites) throw std::runtime_error("disk full");
      if (disk->refuseWrites) throw SystemRefusalError(EAGAIN, "The system refused to start the encoder's threads");
      if (disk->noRoom && disk->noRoomForItsName)
        throw std::filesystem::filesystem_error("rename", "/cache/ab/cd/ef.heic.partial", "/cache/ab/cd/ef.heic",
                                                std::make_error_code(std::errc::no_space_on_device));
      if (disk->noRoom) throw FileError(FileError::Code::fileWriteOutOfSpace, "/cache/ab/cd/ef.heic.partial", ENOSPC);
      disk->writes.push_back(request);
      if (disk->onWrite) disk->onWrite();
    };
    values.set<NativeDomainRenderingProxyClient>(proxies);
    values.set<ContinuousClockKey>(std::static_pointer_cast<Clock>(clock));
    values.set<ColorCubeClient>(ColorCubeClient::liveValue());
    values.set<PipelineResourcesProviderClient>(PipelineResourcesProviderClient::previewValue());
    services = withDependencies(values, [] { return LiveRenderServices::make(); });
    client = makePhotoRenderingClient(services);
  }

  template <class F>
  decltype(auto) run(F&& body) {
    return withDependencies(values, std::forward<F>(body));
  }

  ImageSourceReference reference() const { return ImageSourceReference::fromFileURL(URL::fileURL(photo.string())); }

  RenderConfig display(Edits edits = Edits::defaultValue()) const {
    ImageRenderingConfig rendering;
    rendering.ciImage = CIImageRenderingConfig{PixelSize(kWidth, kHeight)};
    return RenderConfig{.pipelineDescriptor = PipelineDescriptor::displayDomain(),
                        .source = reference(),
                        .config = rendering,
                        .edits = EffectiveValue<Edits>(std::move(edits), true, true)};
  }

  // An open-domain photo whose LUT formation applies the identity cube.
  RenderConfig lut() const {
    RenderConfig config = display();
    config.pipelineDescriptor = PipelineDescriptor::libRAWLUT();
    config.config.ciImage.reset();
    config.config.libRAW = LibRAWRenderingConfig::make(PixelSize(kWidth, kHeight), ImageOrientation::up, 0, RGBGains{},
                                                       CameraToSRGB{}, CameraToSRGB{});
    config.edits.base.formations.usingLUT.colorCube.value.source =
        ColorCubeSource::sourceData(Data(kIdentityCube));
    return config;
  }

  int reads() {
    std::lock_guard lock(disk->lock);
    return disk->reads;
  }
  int attempts() {
    std::lock_guard lock(disk->lock);
    return disk->attempts;
  }
  std::vector<NativeDomainDiskProxyWriteRequest> writes() {
    std::lock_guard lock(disk->lock);
    return disk->writes;
  }
  void refuseWrites(bool refuse) {
    std::lock_guard lock(disk->lock);
    disk->refuseWrites = refuse;
  }
  void leaveNoRoom(bool full) {
    std::lock_guard lock(disk->lock);
    disk->noRoom = full;
  }

  // Pictures made without their files are a flat grey at the photo's size,
  // counted by the answer.
  std::shared_ptr<std::atomic<int>> countUnstored() {
    auto proxies = values.get<NativeDomainRenderingProxyClient>();
    auto unstored = std::make_shared<std::atomic<int>>(0);
    proxies.makeUnstored = [unstored](const NativeDomainDiskProxyReadRequest& request) {
      ++*unstored;
      return NativeDomainImage(Image::constant({0.4f, 0.4f, 0.4f, 1})->croppedTo({0, 0, kWidth, kHeight}),
                               request.pipelineInputType);
    };
    values.set<NativeDomainRenderingProxyClient>(proxies);
    return unstored;
  }

  std::size_t grainTextures() const { return services.renderContext.get<GrainCacheKey>()->count(); }
  std::int64_t grainTextureBytes() const {
    return static_cast<std::int64_t>(services.renderContext.get<GrainCacheKey>()->bytes());
  }
};

// A record of the harness's clients whose background work a tracker
// watches, so that a move of the harness's clock has settled it on return.
struct TrackedRecord {
  LiveHarness& h;
  std::shared_ptr<ActivityTracker> tracker = ActivityTracker::make();
  LiveRenderServices services;
  PhotoRenderingClient client;

  explicit TrackedRecord(LiveHarness& harness)
      : h(harness),
        services(tracker->run([&] { return h.run([] { return LiveRenderServices::make(); }); })),
        client(makePhotoRenderingClient(services)) {}

  void advance(Clock::Duration duration) {
    tracker->waitUntilIdle();
    h.clock->advance(duration);
    tracker->waitUntilIdle();
  }
  std::size_t waiting() const { return services.refusedProxies->count(); }
};

Edits withGrain(double seed = 0) {
  Grain grain;
  grain.seed = seed;
  grain.size = {{0.5}, true};
  Edits edits = Edits::defaultValue();
  edits.intermediates.lookGraph = IntermediateGraph({IntermediateNode(UUID::random(), "Grain", grain, true)});
  return edits;
}

void expectAtOrigin(const DisplayRenderResponse& response, double width, double height) {
  const Rect extent = response.ciImage->extent();
  EXPECT_EQ(extent.x, 0);
  EXPECT_EQ(extent.y, 0);
  EXPECT_EQ(extent.width, width);
  EXPECT_EQ(extent.height, height);
}

TEST(LiveRenderServiceTests, DisplayWithoutNativeSizeIsAbsentOrMissingNativeSizeError) {
  LiveHarness h;
  RenderConfig config = h.display();
  config.config.ciImage.reset();
  config.config.libRAW = LibRAWRenderingConfig::make(PixelSize(kWidth, kHeight), ImageOrientation::up, 0, RGBGains{},
                                                     CameraToSRGB{}, CameraToSRGB{});
  h.run([&] {
    ASSERT_TRUE(h.client.resolveImageSource(config.source));
    EXPECT_FALSE(h.client.fulfillForDisplay(1, config));
    EXPECT_THROW(h.client.resolveForDisplay(1, config), MissingNativeSizeError);
  });
  EXPECT_EQ(h.reads(), 0);
}

TEST(LiveRenderServiceTests, DisplayRendersResolveOnceThenFulfilFromMemory) {
  LiveHarness h;
  const RenderConfig config = h.display();
  h.run([&] {
    // Before the source was ever resolved nothing is read.
    EXPECT_FALSE(h.client.fulfillForDisplay(1, config));
    EXPECT_EQ(h.reads(), 0);

    const auto resolved = h.client.resolveForDisplay(1, config);
    ASSERT_TRUE(resolved);
    // A photo this small has only the native rung.
    EXPECT_EQ(resolved->outputScale, 1);
    expectAtOrigin(*resolved, kWidth, kHeight);

    const auto fulfilled = h.client.fulfillForDisplay(0.25, config);
    ASSERT_TRUE(fulfilled);
    expectAtOrigin(*fulfilled, kWidth, kHeight);
    EXPECT_EQ(h.reads(), 1);
    const ImageContext context;
    const PixelF pixel = context.readPixel(fulfilled->ciImage, {kWidth / 2.0, kHeight / 2.0});
    EXPECT_GT(pixel.a, 0.99f);

    EXPECT_EQ(h.client.getCacheUsage().larger.itemCount, 1);
  });
}

TEST(LiveRenderServiceTests, LookupTablesAreLoadedByResolveAndThenServeFulfil) {
  LiveHarness h;
  const RenderConfig config = h.lut();
  h.run([&] {
    ASSERT_TRUE(h.client.resolveImageSource(config.source));
    const auto proxy = NativeDomainProxySize::select(1, {kWidth, kHeight}, config.effectiveGeometry());
    ASSERT_TRUE(h.client.resolveNativeDomainImage(displayMemoryRequest(config, proxy)));
    {
      LogCapture capture;
      EXPECT_FALSE(h.client.fulfillForDisplay(1, config));
      const auto lines = capture.messages("PhotoEditor", "ResourcesClient.ResourceService");
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_TRUE(lines[0].starts_with("Fulfilling 1/1 ")) << lines[0];
    }
    const auto resolved = h.client.resolveForDisplay(1, config);
    ASSERT_TRUE(resolved);
    expectAtOrigin(*resolved, kWidth, kHeight);
    EXPECT_TRUE(h.client.fulfillForDisplay(1, config));
    EXPECT_EQ(h.reads(), 1);
  });
}

TEST(LiveRenderServiceTests, GrainTexturesAreSharedOnlyByMaximumCaching) {
  LiveHarness h;
  RenderConfig config = h.display(withGrain());
  h.run([&] {
    config.caching = RenderConfig::CachingMode::minimum;
    ASSERT_TRUE(h.client.resolveForDisplay(1, config));
    EXPECT_EQ(h.grainTextures(), 0u);
    config.caching = RenderConfig::CachingMode::maximum;
    ASSERT_TRUE(h.client.resolveForDisplay(1, config));
    EXPECT_EQ(h.grainTextures(), 1u);
    // The binding ends with the render.
    EXPECT_FALSE(RenderContext::current());
  });
}

// The grain of the looks shown is made ahead for the picture on display,
// at the extent its look phase works on: the first render of such a look
// finds its texture and makes none, and the texture holds the bits that
// render would have made.
TEST(LiveRenderServiceTests, TheGrainOfTheLooksShownIsMadeAheadForThePictureOnDisplay) {
  const Edits grainy = withGrain(2.25);
  const GrainTextureCacheKey key{0.25, 0.5, Rect{7, 5, kWidth, kHeight}, nullptr};
  const auto shown = [](const LiveHarness& harness, Edits edits) {
    RenderConfig config = harness.display(std::move(edits));
    config.caching = RenderConfig::CachingMode::maximum;
    return config;
  };
  LiveHarness demand;
  demand.run([&] { ASSERT_TRUE(demand.client.resolveForDisplay(1, shown(demand, grainy))); });
  const ImagePtr made = demand.services.renderContext.get<GrainCacheKey>()->image(key);
  ASSERT_NE(made, nullptr);

  LiveHarness h;
  const auto cache = h.services.renderContext.get<GrainCacheKey>();
  h.run([&] {
    h.client.preloadGrainTextures({grainy.intermediates.lookGraph, withGrain(0).intermediates.lookGraph});
    h.services.grainAhead->wait();
    EXPECT_EQ(h.grainTextures(), 0u);  // no picture shown yet
    ASSERT_TRUE(h.client.resolveForDisplay(1, shown(h, Edits::defaultValue())));
    h.services.grainAhead->wait();
    EXPECT_EQ(h.grainTextures(), 2u);
    const ImagePtr ahead = cache->image(key);
    ASSERT_NE(ahead, nullptr);
    const ImageContext context;
    const Bitmap a = context.createBitmap(ahead, key.extent, PixelFormat::rgbaf);
    const Bitmap b = context.createBitmap(made, key.extent, PixelFormat::rgbaf);
    EXPECT_TRUE(std::equal(a.data(), a.data() + a.byteCount(), b.data()));

    ASSERT_TRUE(h.client.resolveForDisplay(1, shown(h, grainy)));
    EXPECT_EQ(cache->image(key), ahead);
    EXPECT_EQ(h.grainTextures(), 2u);
  });
}

// The grain texture and the proxy are materialised with oneTBB; started on a
// pool thread, that work must leave the thread unattached, or the test main
// reports oneTBB's workers still in use at exit.
TEST(LiveRenderServiceTests, RendersStartedOnPoolThreadsRunOnThreadsOfTheirOwn) {
  LiveHarness h;
  RenderConfig config = h.display(withGrain());
  config.caching = RenderConfig::CachingMode::maximum;
  const Task<bool> task([&] {
    return h.run([&] {
      return h.client.resolveForDisplay(1, config).has_value() && h.client.renderForExport(config).has_value();
    });
  });
  EXPECT_TRUE(task.value());
  EXPECT_EQ(h.grainTextures(), 1u);
}

TEST(LiveRenderServiceTests, ClearCacheEmptiesProxiesAndGrainButKeepsSourcesAndTables) {
  LiveHarness h;
  RenderConfig config = h.lut();
  config.edits.base.intermediates = withGrain().intermediates;
  config.caching = RenderConfig::CachingMode::maximum;
  h.run([&] {
    ASSERT_TRUE(h.client.resolveForDisplay(1, config));
    const NativeDomainProxyCacheUsage before = h.client.getCacheUsage();
    // The proxy and the grain texture, which the larger tier counts.
    EXPECT_EQ(before.larger.itemCount, 2);
    EXPECT_EQ(before.larger.bytesUsed, std::int64_t{kWidth} * kHeight * 8 + h.grainTextureBytes());
    EXPECT_EQ(h.grainTextures(), 1u);

    h.client.clearCache();
    const NativeDomainProxyCacheUsage after = h.client.getCacheUsage();
    EXPECT_EQ(after.larger, (NativeDomainCacheUsage{0,
                                                    NativeDomainProxyCache::defaultLargerLimit +
                                                        static_cast<std::int64_t>(GrainTextureCache::defaultByteLimit),
                                                    0}));
    EXPECT_EQ(after.working1k, (NativeDomainCacheUsage{0, NativeDomainProxyCache::defaultWorking1kLimit, 0}));
    EXPECT_EQ(h.grainTextures(), 0u);
    EXPECT_TRUE(h.client.fulfillImageSource(config.source));
    EXPECT_TRUE(h.services.pipelineResourceService.fulfill(
        ResourcePackRequest(config.pipelineDescriptor, config.edits), true));
    // Only the proxy has to be read again.
    EXPECT_FALSE(h.client.fulfillForDisplay(1, config));
    ASSERT_TRUE(h.client.resolveForDisplay(1, config));
    EXPECT_EQ(h.reads(), 2);
  });
}

TEST(LiveRenderServiceTests, CacheLimitsShowAtOnce) {
  LiveHarness h;
  h.client.setCacheLimits({1000, 2000});
  const NativeDomainProxyCacheUsage usage = h.client.getCacheUsage();
  EXPECT_EQ(usage.working1k.bytesLimit, 1000);
  EXPECT_EQ(usage.larger.bytesLimit, 2000);
}

// The larger tier's limit bounds the interactive display's grain textures
// too: they get their share of it (a quarter, or room for one large texture
// where the tier holds twice that), the proxies the rest, and the tier's
// usage counts them. A share too small for a texture keeps none, and the
// display still shows its grain.
TEST(LiveRenderServiceTests, TheLargerTiersLimitBoundsTheGrainTextures) {
  constexpr std::int64_t MiB = std::int64_t{1} << 20;
  struct Case {
    std::int64_t larger, textures;
  };
  for (const Case& c : {Case{3072 * MiB, 768 * MiB}, Case{512 * MiB, 256 * MiB}, Case{300 * MiB, 150 * MiB},
                        Case{2000, 1000}}) {
    SCOPED_TRACE(c.larger);
    EXPECT_EQ(grainTextureShare(c.larger), c.textures);
  }
  LiveHarness h;
  RenderConfig config = h.display(withGrain());
  config.caching = RenderConfig::CachingMode::maximum;
  h.run([&] {
    h.client.setCacheLimits({1000, 3072 * MiB});
    EXPECT_EQ(h.services.renderContext.get<GrainCacheKey>()->byteLimit(), static_cast<std::size_t>(768 * MiB));
    ASSERT_TRUE(h.client.resolveForDisplay(1, config));
    ASSERT_EQ(h.grainTextures(), 1u);
    const NativeDomainProxyCacheUsage usage = h.client.getCacheUsage();
    EXPECT_EQ(usage.larger.bytesLimit, 3072 * MiB);
    EXPECT_EQ(usage.larger.itemCount, 2);
    EXPECT_EQ(usage.larger.bytesUsed, std::int64_t{kWidth} * kHeight * 8 + h.grainTextureBytes());
    EXPECT_GT(h.grainTextureBytes(), 0);

    // Lowered below one texture: the kept one goes at once, and a new
    // picture with grain makes its texture without keeping it.
    h.client.setCacheLimits({1000, 2 * h.grainTextureBytes() - 2});
    EXPECT_EQ(h.grainTextures(), 0u);
    config.edits.base.intermediates = withGrain(0.25).intermediates;
    const auto response = h.client.resolveForDisplay(1, config);
    ASSERT_TRUE(response);
    EXPECT_EQ(h.grainTextures(), 0u);
    const PixelF pixel = ImageContext().readPixel(response->ciImage, {kWidth / 2.0, kHeight / 2.0});
    EXPECT_GT(pixel.a, 0.99f);
  });
}

TEST(LiveRenderServiceTests, PerformImportWritesTheLadderOnlyForACurrentPipeline) {
  LiveHarness h;
  h.run([&] {
    const auto imported = h.client.performImport(h.reference());
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->metadata.ciImage->orientedNativeSize, PixelSize(kWidth, kHeight));
    ASSERT_EQ(h.disk->writes.size(), 1u);
    EXPECT_EQ(h.disk->writes[0].sizes, std::vector<ImageSize>{ImageSize::native()});

    // No pipeline option: the information comes back, no proxy is made.
    h.options.clear();
    ExpectedIssues issue("performImport is missing inputType");
    const auto unsupported = h.client.performImport(h.reference());
    EXPECT_EQ(issue.matched(), 1);
    ASSERT_TRUE(unsupported);
    EXPECT_FALSE(unsupported->pipelineDocument.current);
    EXPECT_EQ(h.disk->writes.size(), 1u);

    // A failing proxy write fails the import.
    h.options = {{PixelSize(kWidth, kHeight), PipelineInputType::displayDomainInput()}};
    h.disk->failWrites = true;
    EXPECT_THROW(h.client.performImport(h.reference()), std::runtime_error);

    fs::remove(h.photo);
    EXPECT_FALSE(h.client.performImport(ImageSourceReference::fromFileURL(URL::fileURL(h.photo.string() + "x"))));
  });
}

TEST(LiveRenderServiceTests, AnImportWhoseProxiesTheSystemRefusesKeepsItsInformationAndTheProxiesComeLater) {
  // The photo is not at fault when the system refuses the proxy encoder
  // its threads, nor when the proxy cache's disk has no room for them (a
  // proxy only speeds the photo's drawing up): the import gives its
  // information, and the proxies are written once the system allows it, or
  // there is room, without anyone asking again.
  struct Case {
    const char* name;
    bool full;
    const char* logged;
  };
  for (const Case& c : {Case{"threads refused", false, "The proxies of \"photo.jpg\" wait: The system refused"},
                        Case{"no room", true, "The proxies of \"photo.jpg\" wait for room: There isn’t enough space"}}) {
    SCOPED_TRACE(c.name);
    LiveHarness h;
    TrackedRecord record(h);
    const auto refuse = [&](bool refused) { c.full ? h.leaveNoRoom(refused) : h.refuseWrites(refused); };
    h.run([&] {
      refuse(true);
      LogCapture log;
      const auto imported = record.client.performImport(h.reference());
      ASSERT_TRUE(imported);
      EXPECT_TRUE(imported->pipelineDocument.current);
      EXPECT_TRUE(h.writes().empty());
      const auto lines = log.messages("PhotoEditor", "PhotoRenderingClient");
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
      // Imported again while the refusal holds: still one photo waits.
      ASSERT_TRUE(record.client.performImport(h.reference()));
      EXPECT_EQ(record.waiting(), 1u);
    });

    // Still refused at the first try: waits on, a longer pause.
    record.advance(RefusedProxies::pauses.first);
    EXPECT_EQ(record.waiting(), 1u);
    refuse(false);
    record.advance(2 * RefusedProxies::pauses.first);
    const auto writes = h.writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].sizes, std::vector<ImageSize>{ImageSize::native()});
    EXPECT_EQ(record.waiting(), 0u);
    record.advance(std::chrono::hours(1));
    EXPECT_EQ(h.attempts(), 4) << "three refused, one written";
  }
}

// What becomes of the proxies a regeneration was refused, by what happens
// before and at their next try.
TEST(LiveRenderServiceTests, RefusedProxiesAreTriedAgainUntilWrittenAndForgottenWithTheirPhotoOrProject) {
  using namespace std::chrono_literals;
  const Clock::Duration first = RefusedProxies::pauses.first;
  struct Case {
    const char* name;
    bool inProject;    // refused in the scope of a project that then closes
    bool refusedOnce;  // refused again at the first try
    bool failing;      // the try fails for good (the photo is gone, say)
    int writes;        // written in the end
    int attempts;      // writes asked for, the refused one included
  };
  for (const Case& c : {Case{"written at the next try", false, false, false, 1, 2},
                        Case{"refused again, written a longer pause later", false, true, false, 1, 3},
                        Case{"failing for good, forgotten", false, false, true, 0, 2},
                        Case{"its project closed, forgotten", true, false, false, 0, 1}}) {
    SCOPED_TRACE(c.name);
    LiveHarness h;
    TrackedRecord record(h);
    h.refuseWrites(true);
    h.run([&] {
      const auto info = record.client.fetchInfo(h.reference());
      ASSERT_TRUE(info);
      const GenerateNativeDomainDiskProxiesRequest request{h.reference(), PipelineInputType::displayDomainInput(),
                                                           info->metadata, std::nullopt, std::nullopt};
      if (c.inProject) {
        const Database project = Database::inMemory();
        withDependencies([&](DependencyValues& values) { values.set<DefaultDatabaseKey>(project); },
                         [&] { record.client.generateNativeDomainDiskProxies(request); });
      } else {
        record.client.generateNativeDomainDiskProxies(request);
      }
    });
    EXPECT_EQ(record.waiting(), 1u);
    h.refuseWrites(c.refusedOnce);
    {
      std::lock_guard lock(h.disk->lock);
      h.disk->failWrites = c.failing;
    }
    record.advance(first);
    if (c.refusedOnce) {
      EXPECT_EQ(record.waiting(), 1u);
      h.refuseWrites(false);
      record.advance(first);
      EXPECT_TRUE(h.writes().empty()) << "the pause has doubled";
      record.advance(first);
    }
    EXPECT_EQ(record.waiting(), 0u);
    record.advance(1h);
    EXPECT_EQ(static_cast<int>(h.writes().size()), c.writes);
    EXPECT_EQ(h.attempts(), c.attempts);
  }
}

// The proxies refused in a project that then closes (at the quit, say) are
// made no more: a round under way makes none of its photos after the one it
// was writing, and a pause ends within a second, after which the follower
// holds no thread that the way out would wait for.
TEST(LiveRenderServiceTests, TheRefusedProxiesOfAClosedProjectAreMadeNoMoreAndItsPauseEnds) {
  LiveHarness h;
  TrackedRecord record(h);
  const auto refuseIn = [&](const Database& project, const std::string& name) {
    const fs::path path = h.folder.path / name;
    std::ofstream(path) << "bytes";
    const auto reference = ImageSourceReference::fromFileURL(URL::fileURL(path.string()));
    h.run([&] {
      const auto info = record.client.fetchInfo(reference);
      ASSERT_TRUE(info);
      withDependencies([&](DependencyValues& values) { values.set<DefaultDatabaseKey>(project); }, [&] {
        record.client.generateNativeDomainDiskProxies(
            {reference, PipelineInputType::displayDomainInput(), info->metadata, std::nullopt, std::nullopt});
      });
    });
  };
  h.refuseWrites(true);
  std::optional<Database> project = Database::inMemory();
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) refuseIn(*project, name);
  ASSERT_EQ(record.waiting(), 3u);

  // Allowed again; the project closes while the round's first photo is
  // written, alone.
  h.refuseWrites(false);
  h.disk->onWrite = [&] { project.reset(); };
  record.advance(RefusedProxies::pauses.first);
  EXPECT_EQ(h.writes().size(), 1u) << "photos of the closed project were made";
  EXPECT_EQ(record.waiting(), 0u);
  h.disk->onWrite = nullptr;

  // Refused in another project, which closes during the pause.
  h.refuseWrites(true);
  std::optional<Database> other = Database::inMemory();
  refuseIn(*other, "d.jpg");
  ASSERT_EQ(record.waiting(), 1u);
  record.advance(std::chrono::seconds(2));
  EXPECT_EQ(h.clock->sleeperCount(), 1u) << "pausing";
  const int attempts = h.attempts();
  const std::weak_ptr<void> closing = other->impl();
  other.reset();
  // The database closes on a thread of its own.
  ASSERT_TRUE(testing::turnUntil([&] { return closing.expired(); }, [] {}));
  record.advance(RefusalRetry::wantedEvery);
  // The follower's last look ends on its own thread.
  EXPECT_TRUE(testing::turnUntil([&] { return h.clock->sleeperCount() == 0; }, [] {}))
      << "the pause goes on for a closed project";
  EXPECT_EQ(record.waiting(), 0u);
  record.advance(std::chrono::hours(1));
  EXPECT_EQ(h.attempts(), attempts);
}

// The photos that wait are bounded: beyond the limit, the one refused first
// is forgotten (its files come with its next display or opening).
TEST(LiveRenderServiceTests, AtMostTheLimitOfPhotosWaitTheOneRefusedFirstForgottenFirst) {
  LiveHarness h;
  TrackedRecord record(h);
  h.refuseWrites(true);
  std::vector<ImageSourceReference> photos;
  for (std::size_t i = 0; i <= RefusedProxies::photoLimit; ++i) {
    const fs::path file = h.folder.path / ("photo-" + std::to_string(i) + ".jpg");
    std::ofstream(file) << "bytes";
    photos.push_back(ImageSourceReference::fromFileURL(URL::fileURL(file.string())));
  }
  h.run([&] {
    const auto info = record.client.fetchInfo(h.reference());
    ASSERT_TRUE(info);
    for (const auto& photo : photos)
      record.client.generateNativeDomainDiskProxies(
          {photo, PipelineInputType::displayDomainInput(), info->metadata, std::nullopt, std::nullopt});
  });
  EXPECT_EQ(record.waiting(), RefusedProxies::photoLimit);
  // Still refused at the next try: the first write goes alone and ends the
  // round, which costs one try, not one a photo.
  const int attempts = h.attempts();
  record.advance(RefusedProxies::pauses.first);
  EXPECT_EQ(h.attempts(), attempts + 1);
  h.refuseWrites(false);
  record.advance(2 * RefusedProxies::pauses.first);
  EXPECT_EQ(record.waiting(), 0u);
  const auto writes = h.writes();
  ASSERT_EQ(writes.size(), RefusedProxies::photoLimit);
  const URL first = photos.front().file()->url;
  EXPECT_EQ(std::count_if(writes.begin(), writes.end(),
                          [&](const auto& write) { return write.source.file() && write.source.file()->url == first; }),
            0)
      << "the photo refused first is not written";
}

// A display whose missing proxy the system refused to write fails with the
// system's refusal, for its caller to ask again, and keeps nothing: asked
// again once threads start, it is made.
TEST(LiveRenderServiceTests, ADisplayWhoseProxyTheSystemRefusedFailsWithTheRefusalAndIsMadeWhenAskedAgain) {
  LiveHarness h;
  h.disk->missing = true;
  h.disk->refuseWrites = true;
  const RenderConfig config = h.display();
  h.run([&] {
    EXPECT_THROW(h.client.resolveForDisplay(1, config), SystemRefusalError);
    EXPECT_TRUE(h.disk->writes.empty());
    h.disk->refuseWrites = false;
    const auto resolved = h.client.resolveForDisplay(1, config);
    ASSERT_TRUE(resolved);
    expectAtOrigin(*resolved, kWidth, kHeight);
    EXPECT_EQ(h.disk->writes.size(), 1u);
  });
}

// A display whose proxy file the system refused shows a picture made from
// the source; once the file is written, that picture leaves the memory tier
// and the display's next read takes the file.
TEST(LiveRenderServiceTests, APictureMadeWithoutItsFileGivesWayToTheFileOnceTheSystemAllowsItsWrite) {
  LiveHarness h;
  h.disk->missing = true;
  h.refuseWrites(true);
  const auto unstored = h.countUnstored();
  TrackedRecord record(h);
  const RenderConfig config = h.display();
  h.run([&] {
    const auto shown = record.client.resolveForDisplay(1, config);
    ASSERT_TRUE(shown);
    expectAtOrigin(*shown, kWidth, kHeight);
    EXPECT_EQ(*unstored, 1);
    EXPECT_TRUE(record.client.fulfillForDisplay(1, config)) << "kept while its file waits";
  });
  EXPECT_TRUE(h.writes().empty());
  EXPECT_EQ(record.waiting(), 1u);

  h.refuseWrites(false);
  const int reads = h.reads();
  record.advance(RefusedProxies::pauses.first);
  const auto writes = h.writes();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].sizes, std::vector<ImageSize>{ImageSize::native()});
  EXPECT_EQ(record.waiting(), 0u);
  h.run([&] {
    EXPECT_FALSE(record.client.fulfillForDisplay(1, config)) << "the picture made without its file has gone";
    const auto shown = record.client.resolveForDisplay(1, config);
    ASSERT_TRUE(shown);
    expectAtOrigin(*shown, kWidth, kHeight);
  });
  EXPECT_EQ(h.reads(), reads + 1) << "read from its file";
  EXPECT_EQ(*unstored, 1);
}

// A display whose proxy file finds no room on the cache's disk, as the file
// is written or as it is renamed into place, shows a picture made from its
// source at once, and so does another photo's, which does not try its
// file. While the disk stays full the files are tried again only a pause
// after each try, each pause twice the one before; once there is room they
// are written, the pictures made without them leave the memory tier, and
// the display's next read takes the file.
TEST(LiveRenderServiceTests, ADisplayWhoseProxyFindsNoRoomIsDrawnFromItsSourceAndCachedOnceThereIsRoom) {
  for (const bool atItsRename : {false, true}) {
    SCOPED_TRACE(atItsRename ? "no room at the rename" : "no room for the file");
    LiveHarness h;
    h.disk->noRoomForItsName = atItsRename;
    h.disk->missing = true;
    h.leaveNoRoom(true);
    const auto unstored = h.countUnstored();
    TrackedRecord record(h);
    const RenderConfig config = h.display();
    RenderConfig other = h.display();
    const fs::path otherPhoto = h.folder.path / "other.jpg";
    std::ofstream(otherPhoto) << "bytes";
    other.source = ImageSourceReference::fromFileURL(URL::fileURL(otherPhoto.string()));
    h.run([&] {
      const auto shown = record.client.resolveForDisplay(1, config);
      ASSERT_TRUE(shown) << "no picture while the disk is full";
      expectAtOrigin(*shown, kWidth, kHeight);
      EXPECT_TRUE(record.client.fulfillForDisplay(1, config)) << "kept while its file waits";
      // Shown again: from memory, with no write tried.
      EXPECT_TRUE(record.client.resolveForDisplay(1, config));
      EXPECT_TRUE(record.client.resolveForDisplay(1, other));
    });
    EXPECT_EQ(*unstored, 2);
    EXPECT_EQ(h.attempts(), 1) << "the other photo's file was tried while the disk was full";
    EXPECT_EQ(record.waiting(), 2u);

    // Still full: a try a pause after the last (the first photo of a round
    // goes alone, and the round ends at its refusal), the pauses doubling.
    record.advance(RefusedProxies::pauses.first - std::chrono::milliseconds(1));
    EXPECT_EQ(h.attempts(), 1);
    record.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(h.attempts(), 2);
    record.advance(2 * RefusedProxies::pauses.first - std::chrono::milliseconds(1));
    EXPECT_EQ(h.attempts(), 2);
    record.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(h.attempts(), 3);
    EXPECT_TRUE(h.writes().empty());
    EXPECT_EQ(record.waiting(), 2u);

    // Room made: the next round writes the files, which the displays read next.
    h.leaveNoRoom(false);
    record.advance(RefusedProxies::pauses.longest);
    ASSERT_EQ(h.writes().size(), 2u);
    EXPECT_EQ(record.waiting(), 0u);
    const int reads = h.reads();
    h.run([&] {
      EXPECT_FALSE(record.client.fulfillForDisplay(1, config)) << "the picture made without its file has gone";
      EXPECT_TRUE(record.client.resolveForDisplay(1, config));
    });
    EXPECT_EQ(h.reads(), reads + 1) << "read from its file";
    EXPECT_EQ(*unstored, 2);
    // Nothing is tried any more.
    const int attempts = h.attempts();
    record.advance(4 * RefusedProxies::pauses.longest);
    EXPECT_EQ(h.attempts(), attempts);
  }
}

// The information a display asks for is read where it is asked for; an
// import's information and proxies, and the regenerator's proxies, are asked
// for in background scopes on a thread of lowered priority, which the
// information's decodes and the proxies' encoders share: while an import
// runs, the display's frames take the cores first.
TEST(LiveRenderServiceTests, ADisplaysInformationIsReadInAForegroundScopeAndAnImportsWorkInBackgroundOnesAtALoweredPriority) {
  if (const int niceness = ::getpriority(PRIO_PROCESS, 0); niceness >= kBackgroundThreadNiceness)
    GTEST_SKIP() << "the tests already run at niceness " << niceness;
  LiveHarness h;
  using Priority = std::optional<NativeDomainAccessPriority>;
  struct Seen {
    std::string what;
    Priority priority;
    bool lowered;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  const auto record = [&](std::string what) {
    const auto& scope = NativeDomainAccess::current.get();
    seen.push_back({std::move(what), scope ? Priority(scope->declaredPriority) : std::nullopt, threadPriorityIsLowered()});
  };
  NativeDomainClient decoder = NativeDomainClient::testValue();
  decoder.openCIImageMeta = [&](const ImageSourceFileRef&) {
    record("read");
    return CIImageMetadata(CGSize{kWidth, kHeight});
  };
  h.values.set<NativeDomainClient>(decoder);
  NativeDomainRenderingProxyClient proxies = NativeDomainRenderingProxyClient::testValue();
  proxies.writeFiles = [&](const NativeDomainDiskProxyWriteRequest&) { record("write"); };
  h.values.set<NativeDomainRenderingProxyClient>(proxies);
  const PhotoRenderingClient client = makePhotoRenderingClient(h.run([] { return LiveRenderServices::make(); }));

  const auto foreground = Priority(NativeDomainAccessPriority::foreground),
             background = Priority(NativeDomainAccessPriority::background);
  h.run([&] {
    const auto info = client.fetchInfo(h.reference());
    ASSERT_TRUE(info);
    EXPECT_EQ(seen, (std::vector<Seen>{{"read", foreground, false}}));
    seen.clear();
    ASSERT_TRUE(client.performImport(h.reference()));
    EXPECT_EQ(seen, (std::vector<Seen>{{"read", background, true}, {"write", background, true}}));
    seen.clear();
    client.generateNativeDomainDiskProxies(
        {h.reference(), PipelineInputType::displayDomainInput(), info->metadata, std::nullopt, std::nullopt});
    EXPECT_EQ(seen, (std::vector<Seen>{{"write", background, true}}));
  });
  EXPECT_FALSE(threadPriorityIsLowered());
}

TEST(LiveRenderServiceTests, ExportRendersTheFullDecodeAtNativeSizeWithoutOrientation) {
  LiveHarness h;
  h.run([&] {
    for (auto caching : {RenderConfig::CachingMode::minimum, RenderConfig::CachingMode::maximum}) {
      RenderConfig config = h.display(withGrain());
      config.caching = caching;
      const auto exported = h.client.renderForExport(config);
      ASSERT_TRUE(exported);
      EXPECT_EQ(exported->ciImage->extent().width, kWidth);
      EXPECT_EQ(exported->ciImage->extent().height, kHeight);
      if (const auto& properties = exported->ciImage->properties()) {
        const Json json = parseJSON(properties->text());
        EXPECT_FALSE(json.contains("Orientation"));
        EXPECT_FALSE(json.contains("{TIFF}") && json["{TIFF}"].contains("Orientation"));
      }
    }
    // No proxy, no grain texture kept.
    EXPECT_EQ(h.reads(), 0);
    EXPECT_EQ(h.grainTextures(), 0u);
    RenderConfig gone = h.display();
    gone.source = ImageSourceReference::fromFileURL(URL::fileURL((h.folder.path / "gone.jpg").string()));
    EXPECT_FALSE(h.client.renderForExport(gone));
  });
}

TEST(LiveRenderServiceTests, LensCorrectionsAreReadFromTheOpenedFileOnly) {
  LiveHarness h;
  LensCorrectionsClient lens;
  lens.readLensCorrectionsMetadata = [](const ImageSourceFile& file) {
    LensCorrectionsMetadata metadata;
    metadata.dngOpcodeInstructions.emplace();
    EXPECT_EQ(file.url.lastPathComponent(), "photo.jpg");
    return metadata;
  };
  h.values.set<LensCorrectionsClient>(lens);
  const PhotoRenderingClient client = makePhotoRenderingClient(h.run([] { return LiveRenderServices::make(); }));
  h.run([&] {
    const auto response = client.fetchLensCorrections(h.reference());
    ASSERT_TRUE(response);
    ASSERT_TRUE(response->lensCorrectionsMetadata);
    EXPECT_TRUE(response->lensCorrectionsMetadata->dngOpcodeInstructions);
    // A file that cannot be opened gives no response, not an empty one.
    fs::remove(h.photo);
    const auto gone = ImageSourceReference::fromFileURL(URL::fileURL((h.folder.path / "other.jpg").string()));
    EXPECT_FALSE(client.fetchLensCorrections(gone));
  });
}

TEST(LiveRenderServiceTests, MemoryRequestTakesDecodeSettingsOnlyFromAnEditInEffect) {
  LiveHarness h;
  Edits edits = Edits::defaultValue();
  edits.lensCorrectionType = LensCorrectionType::dng();
  edits.geometry.perspective.value.settings.value.shear = 0.2;
  edits.inputs.isEnabled = false;
  struct Case {
    bool isBaseEnabled, isParentEnabled;
  };
  for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}}) {
    RenderConfig config = h.display(edits);
    config.edits.isBaseEnabled = c.isBaseEnabled;
    config.edits.isParentEnabled = c.isParentEnabled;
    const bool effective = c.isBaseEnabled && c.isParentEnabled;
    const auto proxy = NativeDomainProxySize::select(1, {kWidth, kHeight}, config.effectiveGeometry());
    const NativeDomainProxyReadMemoryRequest request = displayMemoryRequest(config, proxy);
    SCOPED_TRACE(effective);
    EXPECT_EQ(request.inputs.isParentEnabled, effective);
    EXPECT_FALSE(request.inputs.isBaseEnabled);
    EXPECT_EQ(request.lensCorrections.isParentEnabled, effective);
    EXPECT_EQ(request.lensCorrectionType, effective ? std::optional(LensCorrectionType::dng()) : std::nullopt);
    EXPECT_EQ(request.perspective.shear, effective ? 0.2 : Perspective::defaultSettings().shear);
    EXPECT_EQ(request.proxySize, proxy);
    EXPECT_EQ(request.pipelineInputType, PipelineInputType::displayDomainInput());
  }
}

TEST(LiveRenderServiceTests, TheRegistryKeepsTheRecordItBuilt) {
  LiveHarness h;
  registerPhotoRenderingClientLiveValue();
  DependencyValues live = h.values;
  live.setContext(DependencyContext::live);
  withDependencies(live, [&] {
    const PhotoRenderingClient first = dependency<PhotoRenderingClient>();
    ASSERT_TRUE(first.resolveImageSource(h.reference()));
    const PhotoRenderingClient second = dependency<PhotoRenderingClient>();
    EXPECT_TRUE(second.fulfillImageSource(h.reference()));
    // A record built anew shares nothing.
    EXPECT_FALSE(livePhotoRenderingClient().fulfillImageSource(h.reference()));
  });
}

TEST(LiveRenderServiceTests, SidewaysJPEGIsImportedAndDisplayedAtItsTurnedSize) {
  LiveHarness h;
  const fs::path jpeg = h.folder.path / "sideways.jpg";
  testing::writeJPEG(jpeg, {.width = 40, .height = 24, .red = 200, .green = 60, .blue = 30, .orientation = 6});
  const auto reference = ImageSourceReference::fromFileURL(URL::fileURL(jpeg.string()));
  h.options = {{PixelSize(24, 40), PipelineInputType::displayDomainInput()}};
  DependencyValues values = h.values;
  values.set<NativeDomainClient>(liveNativeDomainClient());
  values.set<NativeDomainRenderingProxyClient>(
      NativeDomainRenderingProxyClient::live(URL::fileURL((h.folder.path / "Proxies").string(), true)));
  const LiveRenderServices services = withDependencies(values, [] { return LiveRenderServices::make(); });
  const PhotoRenderingClient client = makePhotoRenderingClient(services);
  withDependencies(values, [&] {
    const auto info = client.performImport(reference);
    ASSERT_TRUE(info);
    ASSERT_TRUE(info->metadata.ciImage);
    EXPECT_EQ(info->metadata.ciImage->orientedNativeSize, PixelSize(24, 40));

    const RenderConfig config{.pipelineDescriptor = PipelineDescriptor::displayDomain(),
                              .source = reference,
                              .config = info->metadata.renderingConfig(std::nullopt),
                              .edits = EffectiveValue<Edits>(Edits::defaultValue(), true, true)};
    const auto response = client.resolveForDisplay(1, config);
    ASSERT_TRUE(response);
    expectAtOrigin(*response, 24, 40);
    const ImageContext context;
    const PixelF pixel =
        context.readPixel(response->ciImage, {12, 20}, ColorProfile::named(NamedColorSpace::sRGB));
    EXPECT_NEAR(pixel.r, 200 / 255.0, 0.04);
    EXPECT_NEAR(pixel.g, 60 / 255.0, 0.04);
    EXPECT_NEAR(pixel.b, 30 / 255.0, 0.04);
  });
}

}  // namespace
}  // namespace pelora

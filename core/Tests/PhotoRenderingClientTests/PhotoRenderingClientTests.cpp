#include <gtest/gtest.h>

#include <chrono>
#include <unordered_set>

#include "Clocks/Clock.h"
#include "Coding/Hashing.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/Task.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "IssueReporting/IssueReporting.h"
#include "PhotoRenderingClient/PhotoRenderingClient.h"
#include "PhotoRenderingClient/PipelineResourcesProviderClient.h"
#include "PhotographyPreviewing/PreviewFixtures.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;

ImageSourceReference reference(const std::string& path) { return ImageSourceReference::fromFileURL(URL::fileURL(path)); }
ImageSourceReference sampleJPG() { return reference(previewFixtures::ggbridge_jpg().string()); }
ImageSourceReference sampleRAW() { return reference(previewFixtures::desert_leicaM10_DNG().string()); }

// Fills only the libRAW part of the config. A descriptor that reads another part finds nothing
// there, and several tests use this to get a request without a size.
ImageRenderingConfig libRAWConfig(PixelSize size) {
  ImageRenderingConfig config;
  config.libRAW = LibRAWRenderingConfig::make(size, ImageOrientation::up, 0, {2, 1, 1.5}, CameraToSRGB::identity(),
                                              CameraToSRGB::identity());
  return config;
}

// The default descriptor reads the libRAW part, so it fits a config from libRAWConfig. The crop
// tests start from the default edits and change a copy.
RenderConfig request(ImageRenderingConfig config, PipelineDescriptor descriptor = PipelineDescriptor::libRAW2499(),
                     ImageSourceReference source = reference("/photos/a.dng")) {
  return RenderConfig{RenderConfig::CachingMode::minimum, descriptor, std::move(source), std::move(config),
                      EffectiveValue<Edits>(), false};
}

TEST(PhotoRenderingClientTests, TestValueReportsEveryOperation) {
  const auto& client = dependency<PhotoRenderingClient>();
  {
    // Each call has its own scope, so an expected issue covers that one operation and cannot be
    // satisfied by a neighbour's.
    ExpectedIssues issue("Unimplemented: 'PhotoRenderingClient.fetchInfo'");
    // Caught by hand instead of with EXPECT_THROW because the endpoint stored in the error is
    // checked too.
    try {
      client.fetchInfo(reference("/photos/a.jpg"));
      ADD_FAILURE() << "fetchInfo returned";
    } catch (const UnimplementedError& error) {
      EXPECT_EQ(error.endpoint(), "PhotoRenderingClient.fetchInfo");
    }
  }
  {
    ExpectedIssues issue("Unimplemented: 'PhotoRenderingClient.fulfillImageSource'");
    // Not every unimplemented operation throws: this one reports the issue and returns nullopt,
    // and clearCache and setCacheLimits report and return, while fetchInfo and resolveForDisplay
    // throw.
    EXPECT_EQ(client.fulfillImageSource(reference("/photos/a.jpg")), std::nullopt);
  }
  {
    ExpectedIssues issue("Unimplemented: 'PhotoRenderingClient.clearCache'");
    client.clearCache();
  }
  {
    ExpectedIssues issue("Unimplemented: 'PhotoRenderingClient.setCacheLimits'");
    client.setCacheLimits({1, 2});
  }
  {
    ExpectedIssues issue("Unimplemented: 'PhotoRenderingClient.resolveForDisplay'");
    EXPECT_THROW(client.resolveForDisplay(1, request(libRAWConfig(PixelSize(6, 4)))), UnimplementedError);
  }
}

struct DisplayCalls {
  std::vector<double> scales;
};

// Builds a client whose answer depends on the zero-based number of the call. The lambda keeps a
// reference to calls, so calls must outlive the client. The default throwsAt of -1 matches no
// call.
PhotoRenderingClient clientAnsweringAt(DisplayCalls& calls, std::function<bool(int)> answers, int throwsAt = -1) {
  PhotoRenderingClient client;
  client.fulfillForDisplay = [&calls, answers, throwsAt](double scale,
                                                         const RenderConfig&) -> std::optional<DisplayRenderResponse> {
    const int index = static_cast<int>(calls.scales.size());
    // Recorded before the throw and the miss below, so a call that fails or finds nothing is still
    // counted.
    calls.scales.push_back(scale);
    if (index == throwsAt) throw std::runtime_error("render failed");
    if (!answers(index)) return std::nullopt;
    // Echoes the scale, so the response shows which attempt produced it.
    return DisplayRenderResponse{scale, Image::empty()};
  };
  return client;
}

TEST(PhotoRenderingClientTests, FulfillAnyForDisplayTriesProxySizesSmallestFirst) {
  const auto config = libRAWConfig(PixelSize(6000, 4000));
  {
    DisplayCalls calls;
    // Only the second attempt answers. For a 6000 pixel wide image the scales 0.256 and 0.64 mean
    // widths of 1536 and 3840. The search stops there, leaving the third candidate untried.
    const auto client = clientAnsweringAt(calls, [](int index) { return index == 1; });
    const auto response = client.fulfillAnyForDisplay(request(config));
    ASSERT_TRUE(response);
    EXPECT_DOUBLE_EQ(response->outputScale, 0.64);
    EXPECT_EQ(calls.scales, (std::vector<double>{0.256, 0.64}));
  }
  {
    DisplayCalls calls;
    const auto client = clientAnsweringAt(calls, [](int) { return false; });
    EXPECT_FALSE(client.fulfillAnyForDisplay(request(config)));
    // A miss moves on to the next size, so all three candidates are tried before the result is
    // nullopt.
    EXPECT_EQ(calls.scales.size(), 3u);
  }
  {
    DisplayCalls calls;
    // Call 0 throws even though answers would accept it. An error is not treated as a miss: it
    // leaves at once and no larger size is tried.
    const auto client = clientAnsweringAt(calls, [](int) { return true; }, 0);
    EXPECT_THROW(client.fulfillAnyForDisplay(request(config)), std::runtime_error);
    EXPECT_EQ(calls.scales.size(), 1u);
  }
  {
    // The descriptor asks for the system RAW part, which is absent.
    DisplayCalls calls;
    const auto client = clientAnsweringAt(calls, [](int) { return true; });
    EXPECT_FALSE(client.fulfillAnyForDisplay(request(config, PipelineDescriptor::ciRAW2499())));
    // Without a native size there are no proxy scales to compute, so the client is not called at
    // all.
    EXPECT_TRUE(calls.scales.empty());
  }
}

TEST(RenderConfigTests, SizesComeFromThePartOfThePipelinesInput) {
  const auto lib = request(libRAWConfig(PixelSize(6000, 4000)));
  EXPECT_EQ(lib.orientedNativeSize(), (Size{6000, 4000}));
  EXPECT_EQ(lib.outputSize(), (Size{6000, 4000}));
  const auto missing = request(libRAWConfig(PixelSize(6000, 4000)), PipelineDescriptor::ciRAW2499());
  EXPECT_FALSE(missing.orientedNativeSize());
  EXPECT_FALSE(missing.outputSize());

  // A crop counts only while the edit is in effect.
  auto cropped = lib;
  // Half of 6000 by 4000 is 3000 by 2000. Only the output size shrinks this way; the native size
  // comes from the config.
  cropped.edits.base.geometry.crop.value.settings.value.scaleAfterFit = 0.5;
  EXPECT_EQ(cropped.outputSize(), (Size{3000, 2000}));
  // Switching off the parent disables the crop without clearing its settings, so the output
  // returns to full size.
  cropped.edits.isParentEnabled = false;
  EXPECT_EQ(cropped.outputSize(), (Size{6000, 4000}));

  // The caching mode and the unavailable flag both take part in equality, so requests that differ
  // only there are not interchangeable.
  auto maximum = lib;
  maximum.caching = RenderConfig::CachingMode::maximum;
  auto unavailable = lib;
  unavailable.isUnavailable = true;
  EXPECT_NE(maximum, lib);
  EXPECT_NE(unavailable, lib);
  EXPECT_NE(maximum.hashValue(), lib.hashValue());
}

TEST(PhotoRenderingClientTests, RequestEquality) {
  // Which candidate is taken does not matter here; the request just needs a valid proxy size.
  const auto size = NativeDomainProxySize::candidates({6000, 4000}, GeometryTransform::defaultValue()).front();
  const NativeDomainProxyReadMemoryRequest a{PipelineInputType::usingLibRAW(),
                                             reference("/photos/a.dng"),
                                             libRAWConfig(PixelSize(6000, 4000)),
                                             EffectiveValue<EditInputs>(EditInputs::defaultValue(), true, true),
                                             std::nullopt,
                                             EffectiveValue<EditLensCorrections>(EditLensCorrections::defaultValue(),
                                                                                 true, true),
                                             PerspectiveWarpSettings::identity(),
                                             size};
  auto b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hashValue(), b.hashValue());
  // Changes a single nested value, to show that equality and the hash both reach into the
  // perspective settings.
  b.perspective.shear = 0.1;
  EXPECT_NE(a, b);
  EXPECT_NE(a.hashValue(), b.hashValue());
  // Needs equality and hash to agree: the second a must land on the first one, leaving two
  // entries.
  std::unordered_set<NativeDomainProxyReadMemoryRequest, ValueHash> set{a, b, a};
  EXPECT_EQ(set.size(), 2u);

  const GenerateNativeDomainDiskProxiesRequest g{reference("/photos/a.dng"), PipelineInputType::usingLibRAW(), {},
                                                 std::nullopt, std::nullopt};
  auto withMatrices = g;
  // An engaged optional with an empty list must differ from nullopt, otherwise having no matrices
  // and not having been given them would look the same. The lens corrections support below follows
  // the same rule.
  withMatrices.availableColorMatrices = AvailableColorMatrices{{}, CameraToSRGB::identity()};
  auto withSupport = g;
  withSupport.lensCorrectionsSupport = LensCorrectionsSupport{};
  EXPECT_EQ(g, (GenerateNativeDomainDiskProxiesRequest{reference("/photos/a.dng"), PipelineInputType::usingLibRAW(),
                                                       {}, std::nullopt, std::nullopt}));
  EXPECT_NE(g, withMatrices);
  EXPECT_NE(g, withSupport);
}

// The clock is looked up through the dependencies, so advancing it moves the time that the preview
// client sleeps on.
std::shared_ptr<TestClock> testClock() {
  auto clock = std::dynamic_pointer_cast<TestClock>(dependency<ContinuousClockKey>());
  EXPECT_TRUE(clock);
  return clock;
}

TEST(PhotoRenderingPreviewTests, FetchInfoAnswersSamplesAfterHalfASecond) {
  const auto client = PhotoRenderingClient::previewValue();
  auto clock = testClock();
  Task jpg([&] { return client.fetchInfo(sampleJPG()); });
  // The task runs concurrently. Advancing before it has gone to sleep would use up the time too
  // early, and its sleep would then end later than the test expects.
  clock->waitForSleepers(1);
  // 499 ms must not be enough and one more must be, which pins the delay at exactly 500 ms.
  clock->advance(499ms);
  EXPECT_FALSE(jpg.isFinished());
  clock->advance(1ms);
  const auto info = jpg.value();
  ASSERT_TRUE(info);
  EXPECT_EQ(*info, PhotoRenderingInfoResponse::sampleDisplayDomain());
  EXPECT_EQ(info->pipelineDocument, PipelineDocument::sampleDisplayDomain());
  EXPECT_EQ(info->availableColorMatrices.transformForWhiteBalance, CameraToSRGB::identity());
  EXPECT_TRUE(info->availableColorMatrices.options.empty());

  // A file that is not a sample waits just as long and then yields nullopt. The earlier task has
  // already finished, so the one sleeper waited for is this one.
  Task other([&] { return client.fetchInfo(reference("/photos/elsewhere.jpg")); });
  clock->waitForSleepers(1);
  clock->advance(500ms);
  EXPECT_FALSE(other.value());

  // Importing takes the same delay, and the RAW sample gives the open domain response where the
  // JPG gave the display domain one.
  Task raw([&] { return client.performImport(sampleRAW()); });
  clock->waitForSleepers(1);
  clock->advance(500ms);
  EXPECT_EQ(raw.value(), PhotoRenderingInfoResponse::sampleOpenDomain());
}

TEST(PhotoRenderingPreviewTests, RenderForExportCancelledInItsDelayThrowsCancellation) {
  const auto client = PhotoRenderingClient::previewValue();
  auto clock = testClock();
  Task render([&] { return client.renderForExport(request({}, PipelineDescriptor::displayDomain(), sampleJPG())); });
  clock->waitForSleepers(1);
  // Time moves on but the render is still asleep, so the cancellation hits the delay itself and
  // value() rethrows it as CancellationError.
  clock->advance(900ms);
  render.cancel();
  EXPECT_THROW(render.value(), CancellationError);
}

TEST(PhotoRenderingPreviewTests, SynchronousOperationsAnswerSamplesAtOnce) {
  const auto client = PhotoRenderingClient::previewValue();
  const auto display = client.fulfillForDisplay(0.25, request({}, PipelineDescriptor::displayDomain(), sampleJPG()));
  ASSERT_TRUE(display);
  // The preview answers at scale 1 although 0.25 was asked for, so callers have to read
  // outputScale from the response instead of assuming their own.
  EXPECT_EQ(display->outputScale, 1.0);
  ASSERT_TRUE(display->ciImage);
  EXPECT_GT(display->ciImage->extent().width, 0);
  EXPECT_FALSE(client.fulfillForDisplay(1, request({}, PipelineDescriptor::displayDomain(), reference("/x.jpg"))));

  const auto source = client.fulfillImageSource(sampleJPG());
  ASSERT_TRUE(source);
  EXPECT_FALSE(client.fulfillImageSource(reference("/photos/none.jpg")));

  // Only the input type and the source vary between calls; the rest is filled with neutral
  // defaults.
  auto readRequest = [&](PipelineInputType input, ImageSourceReference source) {
    return NativeDomainProxyReadMemoryRequest{
        input,
        std::move(source),
        {},
        EffectiveValue<EditInputs>(EditInputs::defaultValue(), true, true),
        std::nullopt,
        EffectiveValue<EditLensCorrections>(EditLensCorrections::defaultValue(), true, true),
        PerspectiveWarpSettings::identity(),
        NativeDomainProxySize::candidates({10, 10}, GeometryTransform::defaultValue()).back()};
  };
  // Both requests use the same RAW sample, so the domain of the image is shown to follow the
  // requested input type and not the kind of file.
  const auto asDisplay = client.fulfillNativeDomainImage(readRequest(PipelineInputType::displayDomainInput(), sampleRAW()));
  const auto asOpen = client.fulfillNativeDomainImage(readRequest(PipelineInputType::usingLibRAW(), sampleRAW()));
  ASSERT_TRUE(asDisplay && asOpen);
  EXPECT_EQ(asDisplay->domain(), NativeDomainImage::Domain::displayDomain);
  EXPECT_EQ(asOpen->domain(), NativeDomainImage::Domain::openDomain);

  EXPECT_EQ(client.getCacheUsage(), NativeDomainProxyCacheUsage{});
  // A sample gives an engaged, default response, while an unknown file gives nullopt; the two must
  // stay distinguishable.
  EXPECT_EQ(client.fetchLensCorrections(sampleJPG()), LensCorrectionsResponse{});
  EXPECT_FALSE(client.fetchLensCorrections(reference("/photos/none.jpg")));
}

TEST(PipelineResourcesProviderClientTests, TestAndPreviewValues) {
  const auto u = URL::fileURL("/luts/film.cube");
  const auto source = ColorCubeSource::sourceURL(u);
  {
    ExpectedIssues issue("Unimplemented: 'PipelineResourcesProviderClient.getColorCubeSource'");
    EXPECT_THROW(dependency<PipelineResourcesProviderClient>().getColorCubeSource(source), UnimplementedError);
  }
  {
    ExpectedIssues issue("Unimplemented: 'PipelineResourcesProviderClient.setColorCubeSource'");
    // The setter throws as well, unlike clearCache on the rendering client's test value, which
    // only reports.
    EXPECT_THROW(dependency<PipelineResourcesProviderClient>().setColorCubeSource(u, {}), UnimplementedError);
  }
  const auto preview = PipelineResourcesProviderClient::previewValue();
  // The preview hands the source back as it came: a URL source stays a URL and is not turned into
  // data.
  EXPECT_EQ(preview.getColorCubeSource(source), source);
  // There is no result to compare; the test passes as long as the call does not throw.
  preview.setColorCubeSource(u, {});
}

}  // namespace
}  // namespace pelora

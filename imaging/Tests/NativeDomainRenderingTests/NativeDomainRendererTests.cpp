/*
 * Checks what the renderer asks its client for, which correction nodes it stacks on the decoded
 * image, which domain the result carries and what it logs. The graph tests call applyCorrections
 * directly and walk the returned nodes, looking for kernel names or for the decoded image itself,
 * so they render no pixels. Tests of render() replace the client dependency with a fake through
 * withClient. Every parameter set starts neutral, and a test changes just the fields it is about.
 */
#include <gtest/gtest.h>

#include "Dependencies/Dependencies.h"
#include "ImageEngine/Kernel.h"
#include "Logging/Logger.h"
#include "NativeDomainClient/NativeDomainClient.h"
#include "NativeDomainRendering/NativeDomainRenderer.h"

namespace pelora {
namespace {

const ImageSource kSource = ImageSource::fromFileURL(URL::fileURL("/photos/IMG_7.dng", false), "V");

// A stand-in denoiser that passes pixels through, so tests can see where it
// sits in the graph.
std::string kernelName(const ImagePtr& image) {
  // The pointer is null for a node that applies no kernel; the empty name then matches none of the
  // kernels looked for.
  const auto* application = image->kernelApplication();
  return application ? application->kernelName : "";
}

// The nearest node at or below `image` applying the kernel `name`.
ImagePtr findKernel(const ImagePtr& image, const std::string& name) {
  // The search is depth first and tests a node before its inputs, so the outermost match on a
  // branch wins, and the whole first input is searched before the second.
  if (kernelName(image) == name) return image;
  for (const auto& input : image->inputs()) {
    if (auto found = findKernel(input, name)) return found;
  }
  return nullptr;
}

bool reaches(const ImagePtr& image, const ImagePtr& target) {
  if (image == target) return true;
  for (const auto& input : image->inputs()) {
    if (reaches(input, target)) return true;
  }
  return false;
}

ImagePtr decodedImage() {
  // One static node serves the whole run. The tests compare it by identity, which a new image for
  // each call would break, and its 60 by 40 extent is the size the log test expects.
  static const ImagePtr image = Image::constant({0.2f, 0.3f, 0.4f, 1})->croppedTo(Rect{0, 0, 60, 40});
  return image;
}

// Identity perspective, default edits and no lens metadata leave nothing to correct, so
// applyCorrections returns its input until a test changes a field.
NativeDomainRenderParameters parameters(PipelineInputType type) {
  return {.pipelineInputType = type,
          .source = kSource,
          .orientation = 1,
          .lensCorrectionsMetadata = std::nullopt,
          .inputs = EffectiveValue<EditInputs>(EditInputs::defaultValue()),
          .lensCorrectionType = std::nullopt,
          .lensCorrections = EffectiveValue<EditLensCorrections>(EditLensCorrections::defaultValue()),
          .perspective = PerspectiveWarpSettings::identity()};
}

// A client that answers every data request with `decodedImage()` in the
// display domain, or fails.
NativeDomainClient fakeClient(bool fails = false) {
  auto client = NativeDomainClient::testValue();
  // The generic parameter lets one lambda serve all three request types, and `fails` is captured
  // by value because the client outlives this call.
  auto answer = [fails](auto&&) -> NativeDomainImage {
    if (fails) throw std::runtime_error("decode failed");
    return NativeDomainImage::displayDomain(ManagedImage(decodedImage()));
  };
  client.openCIImageData = answer;
  client.openCIRAWData = answer;
  client.openLibRAWData = answer;
  return client;
}

template <class F>
auto withClient(NativeDomainClient client, F&& body) {
  return withDependencies([&](DependencyValues& values) { values.set<NativeDomainClient>(std::move(client)); },
                          std::forward<F>(body));
}

TEST(NativeDomainRendererTests, RequestsDependOnSourceAndInputTypeOnly) {
  auto edited = parameters(PipelineInputType::usingCIRAW());
  edited.inputs.base.openDomainFromCIRAW = InputUsingCIRAW::defaultValue();
  edited.inputs.base.denoise.value.blurRadius.value.amount = 0.7;
  edited.perspective.desqueeze = 1.2;
  // Denoise, perspective and the CIRAW input were all edited above, yet the request must equal the
  // one from untouched parameters. If an edit leaked in, the same decode would get a different
  // cache key for each setting.
  const NativeDomainImageRequest request(edited);
  const auto* ciraw = std::get_if<NativeDomainImageRequest::OpenDomainCIRAW>(&request.value());
  ASSERT_TRUE(ciraw);
  EXPECT_EQ(ciraw->request.scaleFactor, 1.0f);
  EXPECT_EQ(ciraw->request.values, CIRAWToOpenDomainValues(false, 0, 0, 0));
  EXPECT_EQ(request, NativeDomainImageRequest(parameters(PipelineInputType::usingCIRAW())));
  EXPECT_EQ(request.fileCacheKey(), NativeDomainImageRequest(parameters(PipelineInputType::usingCIRAW())).fileCacheKey());
  EXPECT_EQ(request.description(), "Native Open Domain w/ CIRAWFilter \"IMG_7.dng\" @ 100.00%");

  const NativeDomainImageRequest libraw(parameters(PipelineInputType::usingLibRAW()));
  // The LibRAW key has a suffix that the display key lacks, so the two results for one photo
  // cannot share a cache entry.
  EXPECT_EQ(libraw.fileCacheKey(), "V::1.0");
  EXPECT_EQ(libraw.description(), "Native Open Domain w/ LibRAW \"IMG_7.dng\"");
  const NativeDomainImageRequest display(parameters(PipelineInputType::displayDomainInput()));
  EXPECT_EQ(display.fileCacheKey(), "V");
  EXPECT_EQ(display.description(), "Native Display Domain \"IMG_7.dng\"");
  EXPECT_NE(display, libraw);
}

TEST(NativeDomainRendererTests, DenoiseOnlyWithAllThreeSwitchesAndAPositiveRadius) {
  struct Case {
    bool parent, base, control;
    double radius;
    bool applies;
  };
  // The first case applies, and each later one changes a single condition from it. Radius 0 counts
  // as off, and so does a negative one.
  for (const auto& c : {Case{true, true, true, 0.5, true}, Case{true, true, true, 0, false},
                        Case{true, true, true, -1, false}, Case{false, true, true, 0.5, false},
                        Case{true, false, true, 0.5, false}, Case{true, true, false, 0.5, false}}) {
    auto p = parameters(PipelineInputType::usingLibRAW());
    p.inputs.isParentEnabled = c.parent;
    p.inputs.isBaseEnabled = c.base;
    p.inputs.base.denoise.isEnabled = c.control;
    p.inputs.base.denoise.value.blurRadius = {{c.radius}, false};  // the inner switch is not consulted
    const auto image = NativeDomainRenderer(p).applyCorrections(decodedImage()).ciImage();
    if (c.applies) {
      const auto denoise = findKernel(image, "denoiseComputeKernel");
      ASSERT_TRUE(denoise);
      EXPECT_TRUE(reaches(denoise, decodedImage()));
    } else {
      // With nothing to do, the renderer hands back the very node it was given, not a wrapper
      // around it.
      EXPECT_EQ(image, decodedImage()) << c.parent << c.base << c.control << c.radius;
    }
  }
}

TEST(NativeDomainRendererTests, SystemRAWImagesAreDenoisedInTheOpponentEncoding) {
  auto p = parameters(PipelineInputType::usingCIRAW());
  p.inputs.base.denoise.value.blurRadius.value.amount = 0.5;
  const auto image = NativeDomainRenderer(p).applyCorrections(decodedImage()).ciImage();
  // The outermost node is the last step, so the order is encode, denoise, decode. Searching for
  // the encoding from the denoise node rather than from the image proves that it comes first.
  EXPECT_EQ(kernelName(image), "ciraw_decode_matrix");
  const auto denoise = findKernel(image, "denoiseComputeKernel");
  ASSERT_TRUE(denoise);
  EXPECT_TRUE(findKernel(denoise, "ciraw_encode_matrix"));
}

TEST(NativeDomainRendererTests, WarpAndDomainFollowTheParameters) {
  auto p = parameters(PipelineInputType::usingCIRAW());
  const auto same = NativeDomainRenderer(p).applyCorrections(decodedImage());
  EXPECT_EQ(same.ciImage(), decodedImage());
  EXPECT_EQ(same.domain(), NativeDomainImage::Domain::openDomain);
  p.perspective.desqueeze = 1.1;
  EXPECT_NE(NativeDomainRenderer(p).applyCorrections(decodedImage()).ciImage(), decodedImage());

  // The client answers the display domain; the parameters decide.
  withClient(fakeClient(), [] {
    EXPECT_EQ(NativeDomainRenderer(parameters(PipelineInputType::usingLibRAW())).render().domain(),
              NativeDomainImage::Domain::openDomain);
    EXPECT_EQ(NativeDomainRenderer(parameters(PipelineInputType::displayDomainInput())).render().domain(),
              NativeDomainImage::Domain::displayDomain);
  });
}

TEST(NativeDomainRendererTests, RenderLogs) {
  LogCapture capture;
  withClient(fakeClient(), [] { NativeDomainRenderer(parameters(PipelineInputType::usingCIRAW())).render(); });
  const auto lines = capture.messages("PhotoEditor", "NativeDomainRendering");
  // Two lines concern the read; the other four end with the image size.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "NativeDomainRenderer read image Native Open Domain w/ CIRAWFilter \"IMG_7.dng\" @ 100.00%");
  EXPECT_TRUE(lines[1].starts_with("NativeDomainRenderer read image in "));
  for (std::size_t i = 2; i < 6; ++i) EXPECT_TRUE(lines[i].ends_with(" - (60.000000 40.000000)")) << lines[i];
}

TEST(NativeDomainRendererTests, AFailedDecodeLogsTheReadAndRethrows) {
  LogCapture capture;
  withClient(fakeClient(true), [] {
    EXPECT_THROW(NativeDomainRenderer(parameters(PipelineInputType::usingLibRAW())).render(), std::runtime_error);
  });
  const auto lines = capture.messages("PhotoEditor", "NativeDomainRendering");
  // The read is announced before the client is called, so its line survives the exception, while
  // the timing and size lines are never reached.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "NativeDomainRenderer read image Native Open Domain w/ LibRAW \"IMG_7.dng\"");
}

}  // namespace
}  // namespace pelora

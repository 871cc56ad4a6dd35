// The preview value: two sample photos, answered without a render service,
// after the delays a real one would take.
#include <chrono>

#include "Clocks/Clock.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "ImageEngine/ImageFile.h"
#include "PhotoRenderingClient/PhotoRenderingClient.h"
#include "PhotographyPreviewing/PreviewFixtures.h"
#include "SystemRAW/CIRAWFilter.h"

namespace pelora {

namespace {

using namespace std::chrono_literals;

// The reference is built on the first call and lives until the program ends, so later comparisons
// reuse one value and callers may keep the returned reference.
const ImageSourceReference& sampleRAWReference() {
  static const auto kReference =
      ImageSourceReference::fromFileURL(URL::fileURL(previewFixtures::desert_leicaM10_DNG().string()));
  return kReference;
}

const ImageSourceReference& sampleJPGReference() {
  static const auto kReference = ImageSourceReference::fromFileURL(URL::fileURL(previewFixtures::ggbridge_jpg().string()));
  return kReference;
}

// Callers must pass this check before they dereference `reference.file()`: both samples are made
// from file URLs, while another source need not have a file at all.
bool isSample(const ImageSourceReference& reference) {
  return reference == sampleRAWReference() || reference == sampleJPGReference();
}

// The RAW sample stands for the open domain and the JPEG for the display domain; fetchInfo,
// performImport and fetchLensCorrections all answer from this one mapping.
std::optional<PhotoRenderingInfoResponse> infoOf(const ImageSourceReference& reference) {
  if (reference == sampleRAWReference()) return PhotoRenderingInfoResponse::sampleOpenDomain();
  if (reference == sampleJPGReference()) return PhotoRenderingInfoResponse::sampleDisplayDomain();
  return std::nullopt;
}

// Sleeps on the clock installed under ContinuousClockKey, so replacing that dependency changes how
// the delays below pass.
void wait(std::chrono::nanoseconds delay) { dependency<ContinuousClockKey>()->sleep(delay); }

// The sample file decoded afresh: through the image codecs, and for the RAW
// sample through the system RAW decoder. Nothing for other sources and for a
// file the engine cannot read.
ImagePtr sampleImage(const ImageSourceReference& reference) {
  if (!isSample(reference)) return nullptr;
  const auto path = reference.file()->url.fileSystemPath();
  try {
    // The codecs go first, and the RAW decoder is asked only when they return null. An exception
    // from either call ends in the null return below, so callers need to test only for null.
    if (auto image = readImageFile(path)) return image;
    if (auto filter = CIRAWFilter::fromFile(path)) return filter->outputImage();
  } catch (const std::exception&) {
  }
  return nullptr;
}

// A file that fails to open becomes nothing here, so neither of the two slots that use this
// function lets a std::exception out.
std::optional<ImageSource> sampleSource(const ImageSourceReference& reference) {
  if (!isSample(reference)) return std::nullopt;
  try {
    return ImageSourceFile::fromFileURL(reference.file()->url)->source;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The requested input type, not the file, decides how the result is labelled: the JPEG asked for
// with an open-domain input comes back as an open-domain image. The pixels are the whole decoded
// sample.
std::optional<NativeDomainImage> sampleNativeDomainImage(const NativeDomainProxyReadMemoryRequest& request) {
  const auto image = sampleImage(request.source);
  if (!image) return std::nullopt;
  ManagedImage managed(image);
  if (request.pipelineInputType.isDisplayDomain()) return NativeDomainImage::displayDomain(std::move(managed));
  return NativeDomainImage::openDomain(std::move(managed));
}

// Only `request.source` is read, so edits and configuration have no effect on the picture, and the
// first field is the constant 1.0.
std::optional<DisplayRenderResponse> sampleDisplay(const RenderConfig& request) {
  const auto image = sampleImage(request.source);
  if (!image) return std::nullopt;
  return DisplayRenderResponse{1.0, image};
}

std::optional<ManagedImage> sampleManaged(const RenderConfig& request) {
  const auto image = sampleImage(request.source);
  if (!image) return std::nullopt;
  return ManagedImage(image);
}

}  // namespace

// Built once, and its metadata comes from reading the sample file. If that read fails, the record
// without RAW parts stays for the rest of the process.
const PhotoRenderingInfoResponse& PhotoRenderingInfoResponse::sampleOpenDomain() {
  static const PhotoRenderingInfoResponse kSample{ImageRenderingMetadata::sampleRAW(),
                                                  PipelineDocument::sampleOpenDomain(),
                                                  {{}, CameraToSRGB::identity()}};
  return kSample;
}

const PhotoRenderingInfoResponse& PhotoRenderingInfoResponse::sampleDisplayDomain() {
  static const PhotoRenderingInfoResponse kSample{ImageRenderingMetadata::sampleJPG(),
                                                  PipelineDocument::sampleDisplayDomain(),
                                                  {{}, CameraToSRGB::identity()}};
  return kSample;
}

// The slots are positional, so the order of the closures must match the constructor. For
// native-domain images and for display, the fulfill slot answers at once and the resolve slot
// gives the same answer after 500 ms; the two image-source slots share one function without a
// delay.
PhotoRenderingClient PhotoRenderingClient::previewValue() {
  return PhotoRenderingClient(
      /*fetchInfo*/
      [](const ImageSourceReference& reference) {
        // The wait precedes the lookup, so an unknown source also takes 500 ms to yield nothing.
        wait(500ms);
        return infoOf(reference);
      },
      /*performImport*/
      [](const ImageSourceReference& reference) {
        wait(500ms);
        return infoOf(reference);
      },
      /*fetchLensCorrections*/
      [](const ImageSourceReference& reference) -> std::optional<LensCorrectionsResponse> {
        // Neither sample's metadata is given lens corrections, so a sample gets a response with
        // empty content, while an unknown source gets no response.
        const auto info = infoOf(reference);
        if (!info) return std::nullopt;
        return LensCorrectionsResponse{info->metadata.lensCorrections};
      },
      /*fulfillImageSource*/ sampleSource,
      /*resolveImageSource*/ sampleSource,
      /*openImageSource*/
      [](const ImageSourceReference& reference) -> std::optional<ImageSourceFileRef> {
        wait(500ms);
        if (!isSample(reference)) return std::nullopt;
        // No try block surrounds this call, so an exception from opening the file reaches the
        // caller, unlike in sampleSource.
        return ImageSourceFile::fromFileURL(reference.file()->url);
      },
      /*fulfillNativeDomainImage*/ sampleNativeDomainImage,
      /*resolveNativeDomainImage*/
      [](const NativeDomainProxyReadMemoryRequest& request) {
        wait(500ms);
        return sampleNativeDomainImage(request);
      },
      /*generateNativeDomainDiskProxies*/ [](const GenerateNativeDomainDiskProxiesRequest&) {},
      /*renderForExport*/
      [](const RenderConfig& request) {
        wait(1s);
        return sampleManaged(request);
      },
      /*fulfillForDisplay*/ [](double, const RenderConfig& request) { return sampleDisplay(request); },
      /*resolveForDisplay*/
      [](double, const RenderConfig& request) {
        wait(500ms);
        return sampleDisplay(request);
      },
      /*getCacheUsage*/ [] { return NativeDomainProxyCacheUsage{}; },
      /*setCacheLimits*/ [](const NativeDomainProxyCacheLimits&) {},
      /*clearCache*/ [] {});
}

}  // namespace pelora

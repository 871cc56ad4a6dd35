// The one interface through which the rest of the application asks the photo
// render service for anything: a photo's rendering information, its image
// source, its native-domain image at a proxy size, display renders, a full
// render for export, the writing of disk proxies and the service's memory
// caches. The `fulfill…` operations answer from memory only and never wait;
// the `resolve…` ones produce what is missing, keep it and return it. An
// absent result means "not available", never an error.
//
// The live value is the render service; the test value reports
// "Unimplemented: 'PhotoRenderingClient.<operation>'"; the preview value
// answers for two sample photos.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "ColorCubeSource/ColorCubeSource.h"
#include "EditsModel/EditLensCorrections.h"
#include "EditsModel/Edits.h"
#include "EditsModel/EffectiveValue.h"
#include "EditsModel/Tools/IntermediateGraph.h"
#include "ImageEngine/Image.h"
#include "ImageRenderingModel/ImageRenderingConfig.h"
#include "ImageSource/ImageSource.h"
#include "ImageSourceReader/ImageSourceReader.h"
#include "LensCorrectionsModel/LensCorrectionType.h"
#include "LensCorrectionsModel/LensCorrectionsMetadata.h"
#include "LensCorrectionsModel/LensCorrectionsSupport.h"
#include "NativeDomainModel/NativeDomainImage.h"
#include "PhotoRenderingClient/AvailableColorMatrices.h"
#include "PhotoRenderingClient/ImageRenderingMetadata.h"
#include "PhotoRenderingClient/ProxySizes.h"
#include "PhotoRenderingClient/RenderConfig.h"
#include "PhotographyCore/ManagedImage.h"
#include "PipelineModel/PipelineDocument.h"
#include "UniformTypes/UTType.h"

namespace pelora {

struct PhotoRenderingInfoResponse {
  ImageRenderingMetadata metadata;
  PipelineDocument pipelineDocument;
  AvailableColorMatrices availableColorMatrices;

  // The sample DNG and the sample JPEG of previews: no colour-matrix
  // options, the identity transform for white balance.
  static const PhotoRenderingInfoResponse& sampleOpenDomain();
  static const PhotoRenderingInfoResponse& sampleDisplayDomain();

  bool operator==(const PhotoRenderingInfoResponse&) const = default;
};

struct LensCorrectionsResponse {
  std::optional<LensCorrectionsMetadata> lensCorrectionsMetadata;
  bool operator==(const LensCorrectionsResponse&) const = default;
};

struct DisplayRenderResponse {
  // The scale of the proxy size rendered from; may differ from the one asked.
  double outputScale = 1;
  // Its extent starts at the origin.
  ImagePtr ciImage;
};

// One native-domain image at one proxy size.
struct NativeDomainProxyReadMemoryRequest {
  PipelineInputType pipelineInputType;
  ImageSourceReference source;
  ImageRenderingConfig config;
  EffectiveValue<EditInputs> inputs;
  std::optional<LensCorrectionType> lensCorrectionType;
  EffectiveValue<EditLensCorrections> lensCorrections;
  PerspectiveWarpSettings perspective;
  NativeDomainProxySize proxySize;

  friend bool operator==(const NativeDomainProxyReadMemoryRequest& a, const NativeDomainProxyReadMemoryRequest& b);
  std::size_t hashValue() const;
};

// The proxies of every standard size of a photo.
struct NativeDomainProxiesWriteToDiskRequest {
  PipelineInputType pipelineInputType;
  ImageSourceReference source;
  ImageRenderingConfig config;
  EffectiveValue<EditInputs> inputs;
  std::optional<LensCorrectionType> lensCorrectionType;
  EffectiveValue<EditLensCorrections> lensCorrections;

  friend bool operator==(const NativeDomainProxiesWriteToDiskRequest& a,
                         const NativeDomainProxiesWriteToDiskRequest& b);
};

// What a caller knows of a photo after import.
struct GenerateNativeDomainDiskProxiesRequest {
  ImageSourceReference source;
  PipelineInputType pipelineInputType;
  ImageRenderingMetadata metadata;
  std::optional<AvailableColorMatrices> availableColorMatrices;
  std::optional<LensCorrectionsSupport> lensCorrectionsSupport;

  friend bool operator==(const GenerateNativeDomainDiskProxiesRequest&,
                         const GenerateNativeDomainDiskProxiesRequest&) = default;
};

// Byte limits of the two memory tiers of native-domain images: 1K working
// proxies (`shortEdge1024`) and every other size.
struct NativeDomainProxyCacheLimits {
  std::int64_t working1k = 0;
  std::int64_t larger = 0;
  bool operator==(const NativeDomainProxyCacheLimits&) const = default;
};

struct NativeDomainCacheUsage {
  std::int64_t bytesUsed = 0;
  std::int64_t bytesLimit = 0;
  std::int64_t itemCount = 0;
  bool operator==(const NativeDomainCacheUsage&) const = default;
};

struct NativeDomainProxyCacheUsage {
  NativeDomainCacheUsage working1k;
  NativeDomainCacheUsage larger;
  bool operator==(const NativeDomainProxyCacheUsage&) const = default;
};

// Declared with the interface; no operation raises it.
struct PhotoRenderingClientError : std::exception {
  enum class Kind {
    unsupportedContentType,
    notSupported,
    unknownContentType,
    failedToAcquireSecurityScopedResource,
    failedToCreateImage,
    failedToLoadData
  };
  Kind kind;
  std::optional<UTType> contentType;  // unsupportedContentType

  explicit PhotoRenderingClientError(Kind kind, std::optional<UTType> contentType = std::nullopt)
      : kind(kind), contentType(std::move(contentType)) {}
  const char* what() const noexcept override;
};

// `resolveForDisplay` of a request without an oriented native size.
struct MissingNativeSizeError : std::exception {
  const char* what() const noexcept override { return "MissingNativeSizeError"; }
};

// `openImageSource` when opening ended without a file.
struct ImageSourceNotOpenedError : std::exception {
  const char* what() const noexcept override { return "The file could not be read as an image: it could not be opened."; }
};

struct PhotoRenderingClient {
  using Info = std::optional<PhotoRenderingInfoResponse>;

  std::function<Info(const ImageSourceReference&)> fetchInfo;
  std::function<Info(const ImageSourceReference&)> performImport;
  std::function<std::optional<LensCorrectionsResponse>(const ImageSourceReference&)> fetchLensCorrections;
  std::function<std::optional<ImageSource>(const ImageSourceReference&)> fulfillImageSource;
  std::function<std::optional<ImageSource>(const ImageSourceReference&)> resolveImageSource;
  std::function<std::optional<ImageSourceFileRef>(const ImageSourceReference&)> openImageSource;
  std::function<std::optional<NativeDomainImage>(const NativeDomainProxyReadMemoryRequest&)> fulfillNativeDomainImage;
  std::function<std::optional<NativeDomainImage>(const NativeDomainProxyReadMemoryRequest&)> resolveNativeDomainImage;
  std::function<void(const GenerateNativeDomainDiskProxiesRequest&)> generateNativeDomainDiskProxies;
  std::function<std::optional<ManagedImage>(const RenderConfig&)> renderForExport;
  std::function<std::optional<DisplayRenderResponse>(double, const RenderConfig&)> fulfillForDisplay;
  std::function<std::optional<DisplayRenderResponse>(double, const RenderConfig&)> resolveForDisplay;
  std::function<NativeDomainProxyCacheUsage()> getCacheUsage;
  std::function<void(const NativeDomainProxyCacheLimits&)> setCacheLimits;
  std::function<void()> clearCache;
  // Loads the lookup tables of these sources ahead, off the calling thread,
  // into the tables a render reads (a render that needs one meanwhile waits
  // for that same load); returns at once. A hint: a table that fails to load
  // is left for the render to load and report. Does nothing in the test and
  // preview values and wherever it is not set.
  std::function<void(const std::vector<ColorCubeSource>&)> preloadColorCubes =
      [](const std::vector<ColorCubeSource>&) {};
  // The grain of these look graphs (those the photographer may apply next,
  // first the first), made ahead, off the calling thread, for every photo
  // the interactive display shows from now on at the size it shows it, so
  // that a look's first press finds its grain texture made; returns at once.
  // A hint, bounded by the room of the textures kept: a texture not made
  // ahead is made by the render that needs it. Replaces the graphs of the
  // call before. Does nothing in the test and preview values and wherever
  // it is not set.
  std::function<void(const std::vector<IntermediateGraph>&)> preloadGrainTextures =
      [](const std::vector<IntermediateGraph>&) {};

  // Every slot unimplemented: it reports the issue, then throws
  // UnimplementedError (`fulfillImageSource` returns nothing,
  // `setCacheLimits` and `clearCache` return).
  PhotoRenderingClient();
  PhotoRenderingClient(decltype(fetchInfo) fetchInfo, decltype(performImport) performImport,
                       decltype(fetchLensCorrections) fetchLensCorrections,
                       decltype(fulfillImageSource) fulfillImageSource,
                       decltype(resolveImageSource) resolveImageSource, decltype(openImageSource) openImageSource,
                       decltype(fulfillNativeDomainImage) fulfillNativeDomainImage,
                       decltype(resolveNativeDomainImage) resolveNativeDomainImage,
                       decltype(generateNativeDomainDiskProxies) generateNativeDomainDiskProxies,
                       decltype(renderForExport) renderForExport, decltype(fulfillForDisplay) fulfillForDisplay,
                       decltype(resolveForDisplay) resolveForDisplay, decltype(getCacheUsage) getCacheUsage,
                       decltype(setCacheLimits) setCacheLimits, decltype(clearCache) clearCache);
  // Sixteen functions: copied, moved and destroyed in the source rather than
  // in every unit that takes the client as a dependency.
  PhotoRenderingClient(const PhotoRenderingClient&);
  PhotoRenderingClient(PhotoRenderingClient&&) noexcept;
  PhotoRenderingClient& operator=(const PhotoRenderingClient&);
  PhotoRenderingClient& operator=(PhotoRenderingClient&&) noexcept;
  ~PhotoRenderingClient();

  // The best display render already in memory: fulfillForDisplay at the
  // scale of each proxy candidate of the request's oriented native size and
  // effective geometry, smallest first; the first response is the result, a
  // throw ends the search and is passed on. Nothing without a size.
  std::optional<DisplayRenderResponse> fulfillAnyForDisplay(const RenderConfig& request) const;

  static constexpr std::string_view dependencyName = "photoRenderingClient";
  static PhotoRenderingClient testValue() { return PhotoRenderingClient(); }
  // The two sample photos, with the delays of a real service on the clock.
  static PhotoRenderingClient previewValue();
};

}  // namespace pelora

// Turns stored image-source references into something the render service can
// decode: resolved sources (cached, equal concurrent requests sharing one
// resolution), opened files (with download progress logged), and everything
// known about a photo before it is rendered (rendering metadata of each
// decoder it supports, lens-correction data, pipeline document and colour
// matrices).
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "CameraSupportClient/CameraSupportClient.h"
#include "ImageSource/ImageSource.h"
#include "ImageSourceReader/ImageSourceReader.h"
#include "LensCorrectionsClient/LensCorrectionsClient.h"
#include "NativeDomainClient/NativeDomainClient.h"
#include "PhotoRenderingClient/PhotoRenderingClient.h"
#include "PhotoRenderingClientLive/Internal/CameraColorMatrices.h"
#include "SimpleCaching/SimpleAsyncCache.h"

namespace pelora {

// A value: copies share the source cache.
struct ImageSourceService {
  // The reference could not be resolved; never leaves the service.
  struct MissingDataError : std::exception {
    const char* what() const noexcept override { return "MissingDataError"; }
  };
  using SourceCache = SimpleAsyncCache<ImageSourceReference, ImageSource>;

  // Resolved sources stay until this many are held (least recently used
  // first), the stand-in for a cache trimmed under memory pressure.
  static constexpr std::size_t sourceCountLimit = 20'000;

  CameraSupportClient cameraSupportClient;
  LensCorrectionsClient lensCorrectionsClient;
  NativeDomainClient nativeDomainClient;
  ImageSourceReader sourceReader;
  std::shared_ptr<SourceCache> imageSourceCache = makeSourceCache();

  static std::shared_ptr<SourceCache> makeSourceCache();

  // Nothing (with "Source is not available: …" logged) when the reference
  // cannot be resolved; other failures, such as the cache's cancellation,
  // propagate.
  std::optional<ImageSource> resolveImageSource(const ImageSourceReference& reference) const;
  // Nothing when the source cannot be resolved. Throws
  // ImageSourceNotOpenedError when the open stream ends without a file
  // (CancellationError when the task was cancelled), or the stream's error.
  std::optional<ImageSourceFileRef> openImageSource(const ImageSourceReference& reference) const;
  // Nothing when the source cannot be resolved; every other failure
  // propagates.
  std::optional<PhotoRenderingInfoResponse> fetchInfo(const ImageSourceReference& reference) const;
  // For each input type: a RAW content type (conforming to
  // public.camera-raw-image) read through the matching RAW reader for the
  // two open-domain inputs, anything else through the image reader. A part
  // whose size or orientation is not valid is left absent.
  ImageRenderingMetadata readRenderingMetadata(const ImageSourceFileRef& file,
                                               const std::vector<PipelineInputType>& inputTypes) const;
};

// The file of an open stream's `opened` event, each `downloading` event
// logged with the source's text. Throws ImageSourceNotOpenedError when the
// stream ends without a file (CancellationError when the task is cancelled),
// or the stream's own error.
ImageSourceFileRef fileFromOpenEvents(AsyncStream<ImageSourceEvent> stream, const std::string& sourceText);

// The conversions of the decoders' metadata: nothing when the size is not
// positive or the orientation is not an EXIF code 1...8.
std::optional<CIImageRenderingMetadata> ciImageRenderingMetadata(const CIImageMetadata& metadata);
std::optional<CIRAWRenderingMetadata> ciRAWRenderingMetadata(const CIRAWMetadata& metadata);
std::optional<LibRAWRenderingMetadata> libRAWRenderingMetadata(const LibRAWMetadata& metadata);

}  // namespace pelora

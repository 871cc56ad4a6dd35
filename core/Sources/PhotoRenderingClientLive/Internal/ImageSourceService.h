// Turns stored image-source references into something the render service can
// decode: resolved sources (cached, equal concurrent requests sharing one
// resolution), opened files (with download progress logged), and everything
// known about a photo before it is rendered (rendering metadata of each
// decoder it supports, lens-correction data, pipeline document and colour
// matrices).
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "CameraSupportClient/CameraSupportClient.h"
#include "Concurrency/KeptThreads.h"
#include "ImageSource/ImageSource.h"
#include "ImageSourceReader/ImageSourceReader.h"
#include "LensCorrectionsClient/LensCorrectionsClient.h"
#include "NativeDomainClient/NativeDomainClient.h"
#include "PhotoRenderingClient/PhotoRenderingClient.h"
#include "PhotoRenderingClientLive/Internal/CameraColorMatrices.h"
#include "SimpleCaching/SimpleAsyncCache.h"

namespace pelora {

// One full-size LibRaw decode made ahead of the render that will use it: the
// decode of a photo whose information step waited for its lens-correction
// data (ExifTool's first answer of a process). It is kept until the next
// render of that photo takes it, another decode ahead replaces it, or
// `keepFor` has passed, whichever comes first, so an information step that
// no render follows holds no decode for longer than that.
class DecodedAheadSlot {
 public:
  explicit DecodedAheadSlot(std::chrono::milliseconds keepFor = std::chrono::seconds(2));
  ~DecodedAheadSlot();
  DecodedAheadSlot(const DecodedAheadSlot&) = delete;
  DecodedAheadSlot& operator=(const DecodedAheadSlot&) = delete;

  // Keeps `image`, the LibRaw data of `source` at full size, in place of
  // what was kept. Keeps nothing (answering false) when the thread that lets
  // the decode go in time cannot start.
  bool offer(const ImageSource& source, NativeDomainImage image);
  // The decode kept for `source`, given up by the slot; nothing otherwise.
  std::optional<NativeDomainImage> take(const ImageSource& source);
  bool holdsDecode() const;

 private:
  struct Entry {
    ImageSource source;
    NativeDomainImage image;
    std::chrono::steady_clock::time_point until;
  };
  void letGoInTime();

  const std::chrono::milliseconds keepFor_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Entry> entry_;
  std::thread timer_;
  bool timerRunning_ = false, stopping_ = false;
};

// A value: copies share the source cache and the decode made ahead.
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

  // Whether the information step uses the wait for a photo's lens-correction
  // data to decode it (see `DecodeAhead`); the live service does.
  bool decodesWhileWaiting = false;
  std::shared_ptr<DecodedAheadSlot> decodedAhead = std::make_shared<DecodedAheadSlot>();
  // The threads the lens-correction reads wait on, kept from one photo to
  // the next so that an import does not start one for each: those of reads
  // asked for at a lowered priority (an import's) apart, since a thread
  // started there keeps that priority for good.
  std::shared_ptr<KeptThreads> lensCorrectionsReads = std::make_shared<KeptThreads>(KeptThreads::Options{});
  std::shared_ptr<KeptThreads> backgroundLensCorrectionsReads =
      std::make_shared<KeptThreads>(KeptThreads::Options{.background = true});

  // What the information step does with the time it waits for the photo's
  // lens-correction data, when the service decodes while waiting, the photo
  // is a RAW whose pipeline reads it through LibRaw, and the data has not
  // come within `lensCorrectionsGrace` (ExifTool answers within a
  // millisecond once it runs; its first answer waits for Perl to compile
  // it): `none` nothing; `withinWork` the photo's full-size LibRaw decode,
  // kept by the work's decode cache for the decodes of the same work that
  // follow; `forNextRender` the same decode, then also kept in
  // `decodedAhead` for the render that follows in a work of its own.
  enum class DecodeAhead { none, withinWork, forNextRender };
  static constexpr std::chrono::milliseconds lensCorrectionsGrace{2};

  static std::shared_ptr<SourceCache> makeSourceCache();

  // Nothing (with "Source is not available: …" logged) when the reference
  // cannot be resolved; other failures, such as the cache's cancellation,
  // propagate, and so does PhotoFileError: what stands at a file's path is
  // no file that may be read (a folder, a FIFO), which the photo's views say.
  std::optional<ImageSource> resolveImageSource(const ImageSourceReference& reference) const;
  // Nothing when the source cannot be resolved. Throws
  // ImageSourceNotOpenedError when the open stream ends without a file
  // (CancellationError when the task was cancelled), or the stream's error.
  std::optional<ImageSourceFileRef> openImageSource(const ImageSourceReference& reference) const;
  // Nothing when the source cannot be resolved; every other failure
  // propagates.
  std::optional<PhotoRenderingInfoResponse> fetchInfo(const ImageSourceReference& reference,
                                                      DecodeAhead ahead = DecodeAhead::none) const;
  // For each input type: a RAW content type (conforming to
  // public.camera-raw-image) read through the matching RAW reader for the
  // two open-domain inputs, anything else through the image reader. A part
  // whose size or orientation is not valid is left absent. The
  // lens-correction data is read on a thread of its own meanwhile (here when
  // the system refuses the thread); its failure is the step's failure, as it
  // would be were it read first. A failed decode ahead is only logged: the
  // render's own decode meets its error.
  ImageRenderingMetadata readRenderingMetadata(const ImageSourceFileRef& file,
                                               const std::vector<PipelineInputType>& inputTypes,
                                               DecodeAhead ahead = DecodeAhead::none) const;
  // The photo's full-size LibRaw decode; nothing, with a notice logged, when
  // it fails with anything but cancellation.
  std::optional<NativeDomainImage> decodeWhileWaiting(const ImageSourceFileRef& file) const;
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

#include "NativeDomainClientLive/NativeDomainClientLive.h"

#include <chrono>

#include "Concurrency/Cancellation.h"
#include "Dependencies/Dependencies.h"
#include "ImageEngine/ImageFile.h"
#include "ImageEngine/Orientation.h"
#include "IssueReporting/ReasonSentence.h"
#include "LibRAW/LibRAW.h"
#include "NativeDomainClient/NativeDomainAccess.h"
#include "NativeDomainClientLive/OpenDomainExtraction.h"
#include "NativeDomainClientLive/TaskLocalDecodeCache.h"

namespace pelora {

namespace {
constexpr const char* kImageUnreadableLead = "The file could not be read as an image";
}  // namespace

CIImageFailedToInitializeUrlError::CIImageFailedToInitializeUrlError(std::string reason)
    : reason(std::move(reason)), text_(sentenceWithReason(kImageUnreadableLead, this->reason)) {}

CIRAWFilterFailedToInitializeUrlError::CIRAWFilterFailedToInitializeUrlError(std::string reason)
    : reason(std::move(reason)), text_(sentenceWithReason(kImageUnreadableLead, this->reason)) {}

const Logger& nativeDomainClientLogger() {
  static const Logger logger("NativeDomainClient");
  return logger;
}

std::recursive_mutex& openDomainExtractionLock() {
  static std::recursive_mutex lock;
  return lock;
}

namespace {

using FilterRef = NativeDomainDecodeCache::FilterRef;
using LibRAWImageRef = NativeDomainDecodeCache::LibRAWImageRef;

struct Stopwatch {
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  double seconds() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count() / 1e9;
  }
};

const char* text(bool value) { return value ? "true" : "false"; }

// The opened file of `source`, handed to `read`; downloading events are
// skipped; a stream that ends without the file means the caller was cancelled.
template <class R>
R withOpenedSource(const ImageSourceReader& reader, const ImageSource& source,
                   const std::function<R(const ImageSourceFileRef&)>& read) {
  auto stream = reader.open(source);
  while (auto event = stream.next()) {
    if (const auto* opened = event->opened()) {
      ImageSourceFileRef file = opened->file;
      return read(file);
    }
  }
  throw CancellationError();
}

ImagePtr ciImageRead(const std::filesystem::path& path, const ImageSource& source) {
  Stopwatch watch;
  // An image too large to decode says so, with its size; any other failure
  // with the codec's reason.
  ImagePtr image;
  try {
    image = readImageFileOrThrow(path);
  } catch (const ImageFileError& failure) {
    throw CIImageFailedToInitializeUrlError(failure.what());
  }
  image = orientedImage(image, imageFileOrientation(path));
  nativeDomainClientLogger().info("CIImage read %s in %fs", source.description().c_str(), watch.seconds());
  return image;
}

FilterRef rawFilterRead(const URL& url, const ImageSource& source) {
  Stopwatch watch;
  std::optional<std::string> hint;
  if (auto type = UTType::fromFilenameExtension(url.pathExtension(), UTType::data())) hint = type->identifier();
  std::string failure;
  auto filter = CIRAWFilter::fromFile(url.fileSystemPath(), hint, &failure);
  if (!filter) {
    nativeDomainClientLogger().notice("CIRAW read %s failed: %s", source.description().c_str(), failure.c_str());
    throw CIRAWFilterFailedToInitializeUrlError(std::move(failure));
  }
  nativeDomainClientLogger().info("CIRAW read %s in %fs", source.description().c_str(), watch.seconds());
  return filter;
}

LibRAWImageRef libRAWRead(const URL& url, const ImageSource& source, bool isHalfSize) {
  Stopwatch watch;
  auto image = std::make_shared<LibRAWNativeDomainImage>(
      url.fileSystemPath(), LibRAWNativeDomainImageOptions{isHalfSize, LibRAWDemosaic::custom});
  nativeDomainClientLogger().info("LibRAW read %s in %fs", source.description().c_str(), watch.seconds());
  return image;
}

}  // namespace

NativeDomainClient liveNativeDomainClient() {
  const auto reader = std::make_shared<const ImageSourceReader>(ImageSourceReader{.isNetworkAccessAllowed = true});
  const ComputeDevice device{};
  NativeDomainClient client;

  client.openCIImageData = [reader](const CIImageDataRequest& request) {
    return withNativeDomainAccess([&] {
      // The image the photo's metadata read decoded, when the work shares a
      // decode cache with it.
      auto image = withCachedDisplayImage(request.source, [&] {
        return withOpenedSource<ImagePtr>(*reader, request.source, [&](const ImageSourceFileRef& file) {
          return ciImageRead(file->url.fileSystemPath(), request.source);
        });
      });
      return NativeDomainImage::displayDomain(ManagedImage(image));
    });
  };

  client.openCIImageMeta = [](const ImageSourceFileRef& file) {
    // The readers decode the whole image to know its size: the decode is
    // kept for the work's later reads (its camera support, its rendering
    // metadata and its proxies' decode), which then take it from the cache.
    return CIImageMetadata(
        withCachedDisplayImage(file->source, [&] { return ciImageRead(file->url.fileSystemPath(), file->source); }));
  };

  client.openCIRAWData = [reader](const CIRAWDataRequest& request) {
    return withNativeDomainAccess([&] {
      return withCachedCIRAWFilter<NativeDomainImage>(
          request.source,
          [&] {
            return withOpenedSource<FilterRef>(*reader, request.source, [&](const ImageSourceFileRef& file) {
              return rawFilterRead(file->url, request.source);
            });
          },
          [&](const FilterRef& filter, bool cached) {
            Stopwatch watch;
            auto image = openDomainImage(*filter, request.values, request.scaleFactor);
            image = orientedImage(image, filter->orientation());
            nativeDomainClientLogger().info("CIRAW data %s in %fs (task local cache: %s)",
                                            request.description().c_str(), watch.seconds(), text(cached));
            return NativeDomainImage::openDomain(ManagedImage(image));
          });
    });
  };

  client.openCIRAWMeta = [](const ImageSourceFileRef& file) {
    return withCachedCIRAWFilter<CIRAWMetadata>(
        file->source, [&] { return rawFilterRead(file->url, file->source); },
        [&](const FilterRef& filter, bool cached) {
          Stopwatch watch;
          // The file's own defaults, kept at creation: an extraction on a
          // shared filter changes its current settings, not these.
          CIRAWAdjustments adjustments;
          {
            std::lock_guard guard(filter->lock());
            adjustments = {CIRAWFeatures::read(*filter),
                           CIRAWDefaultValues::read(filter->defaultSettings(), CIRAWWhiteBalance::temperatureTint)};
          }
          auto metadata = CIRAWMetadata::make(*filter, adjustments);
          nativeDomainClientLogger().info("CIRAW meta %s in %fs (task local cache: %s)",
                                          file->source.description().c_str(), watch.seconds(), text(cached));
          return metadata;
        });
  };

  client.openLibRAWData = [reader, device](const LibRAWDataRequest& request) {
    return withNativeDomainAccess([&] {
      return withCachedLibRAWImage<NativeDomainImage>(
          request.source, request.isHalfSize,
          [&] {
            return withOpenedSource<LibRAWImageRef>(*reader, request.source, [&](const ImageSourceFileRef& file) {
              return libRAWRead(file->url, request.source, request.isHalfSize);
            });
          },
          [&](const LibRAWImageRef& image, bool cached) {
            Stopwatch watch;
            auto result = image->makeCIImage(device);
            nativeDomainClientLogger().info("LibRAW data %s in %fs (task local cache: %s)",
                                            request.description().c_str(), watch.seconds(), text(cached));
            return NativeDomainImage::openDomain(ManagedImage(result));
          });
    });
  };

  client.openLibRAWMeta = [](const ImageSourceFileRef& file) {
    return withCachedLibRAWImage<LibRAWMetadata>(
        file->source, true, [&] { return libRAWRead(file->url, file->source, false); },
        [&](const LibRAWImageRef& image, bool cached) {
          Stopwatch watch;
          // What LibRaw identified on opening: the metadata never unpacks, so
          // a photo's metadata read and its decode unpack the file once.
          auto info = image->identifiedImageInfo();
          nativeDomainClientLogger().info("LibRAW meta %s in %fs (task local cache: %s)",
                                          file->source.description().c_str(), watch.seconds(), text(cached));
          LibRAWDefaultValues defaults{LibRAWValues::fromImageInfo(info)};
          return LibRAWMetadata(std::move(info), std::move(defaults));
        });
  };

  client.readLibRAWBasicInfo = [](const ImageSourceFileRef& file) -> std::optional<LibRAWBasicInfo> {
    // A file that ends before LibRaw has read what it needs (empty, cut, or
    // too short to be of its kinds) is no file LibRaw identifies: its kind
    // decides how it is read, and that reader tells what is wrong with it.
    // Nor is a plain JPEG, which its first bytes tell.
    if (libRAWFindsNothingInJPEG(file->url.fileSystemPath())) return std::nullopt;
    std::optional<LibRAWIdentifier> opened;
    try {
      opened.emplace(file->url.fileSystemPath());
    } catch (const RAWDataDamagedError&) {
      return std::nullopt;
    }
    const LibRAWIdentifier& identifier = *opened;
    auto names = identifier.normalizedMakeAndModel();
    if (identifier.dngVersion())
      return LibRAWBasicInfo{true, std::move(names.normalizedMake), std::move(names.normalizedModel), LibRAW::version()};
    if (!names.normalizedMake || !names.normalizedModel) return std::nullopt;
    return LibRAWBasicInfo{false, std::move(names.normalizedMake), std::move(names.normalizedModel), LibRAW::version()};
  };
  return client;
}

void registerNativeDomainLiveValues() {
  registerLiveValue<NativeDomainClient>(liveNativeDomainClient);
  registerLiveValue<NativeDomainTaskLocalCacheClient>(liveNativeDomainTaskLocalCacheClient);
}

}  // namespace pelora

/*
 * Answers metadata requests for images from a cache keyed by image source, with the
 * ExifTool-backed reader behind it. A request runs through the client's closure to
 * Service::readMetadata, and a Photos asset's answer is then overlaid with the library's own
 * values. The closures built by make() share ownership of one Service, so its cache lives as long
 * as any copy of them. liveValue() adds the step that starts ExifTool ahead of the reads.
 */
#include "ImageInfoClient/ImageInfoClient.h"

#include <chrono>

#include "Concurrency/Cancellation.h"
#include "Dependencies/Dependencies.h"
#include "ExifTool/ExifToolStayOpen.h"
#include "ExifToolMetadataBackend/ExifToolMetadataBackend.h"
#include "Logging/Logger.h"

namespace pelora {

namespace {

const Logger& logger() {
  static const Logger instance("ImageInfoClient");
  return instance;
}

}  // namespace

// responseCache_ must be declared before answersRelease_, whose initializer reads it. The release
// callback holds the cache weakly, so registering it does not keep the answers alive.
ImageInfoClient::Service::Service(ImageMetadataReader metadataReader)
    : metadataReader(std::move(metadataReader)),
      responseCache_(std::make_shared<ResponseCache>(ResponseCache::Cache::EvictionCallback{},
                                                     [](auto& storage) { storage.setCountLimit(0); })),
      answersRelease_(registerReleasableMemory([cache = std::weak_ptr(responseCache_)] {
        if (const auto answers = cache.lock()) answers->removeAll();
      })) {}

ImageMetadata ImageInfoClient::Service::readMetadata(const ImageSourceFile& file) {
  // The key is the source, not the URL. The loader captures copies, so it depends on neither this
  // Service nor the caller's file.
  return responseCache_->value(
      file.source,
      [reader = metadataReader, url = file.url, source = file.source] {
        const auto start = std::chrono::steady_clock::now();
        ImageMetadata metadata = reader.read(url);
        const auto nanoseconds =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
        // 1,500,000,000 ns is logged as 1.500000s; a read that throws logs nothing here.
        logger().info("Read %s in %fs", source.description().c_str(), static_cast<double>(nanoseconds) / 1e9);
        return metadata;
      },
      [](const ImageMetadata&) { return std::int64_t(0); });
}

ImageInfoClient ImageInfoClient::make(std::shared_ptr<Service> service) {
  return {
      .readMetadata =
          [service](const ImageSourceFile& file) {
            ImageMetadata metadata = service->readMetadata(file);
            // An asset's date and rating are the library's, not its file's.
            if (const auto* asset = file.source.photosAsset()) {
              // Fetched on every call and applied to this call's own copy, so library values never
              // enter the cache. An asset the fetch does not return keeps its file's metadata.
              const auto kept = PhotosAssetInfo::fetch({asset->localIdentifier});
              if (auto found = kept.find(asset->localIdentifier); found != kept.end())
                metadata = found->second.keptMetadata(std::move(metadata), dependency<TimeZoneKey>());
            }
            return metadata;
          },
      .readPhotosAssetInfo = [service](const std::vector<PhotosAssetLocalIdentifier>& identifiers) {
        return PhotosAssetInfo::fetch(identifiers);
      },
  };
}

ImageInfoClient ImageInfoClient::liveValue() {
  std::shared_ptr<ExifToolBackend> runner = ExifToolStayOpen::shared();
  ImageInfoClient client = make(std::make_shared<Service>(
      ImageMetadataReader(MetadataReader(std::make_shared<ExifToolMetadataBackend>(std::move(runner))))));
  client.prepareReadsAhead = [] {
    // Waiting runs the start here when no thread takes it.
    const auto& runner = ExifToolStayOpen::shared();
    try {
      runner->startInBackground().wait();
    } catch (const CancellationError&) {
      // Cancellation must reach the caller; any other failure to start shows only in the
      // isRunning() result.
      throw;
    } catch (...) {
    }
    return runner->isRunning();
  };
  return client;
}

ImageInfoClient ImageInfoClient::testValue() {
  return {
      .readMetadata = unimplementedThrowing<ImageMetadata(const ImageSourceFile&)>("ImageInfoClient.readMetadata"),
      .readPhotosAssetInfo =
          unimplementedThrowing<std::map<PhotosAssetLocalIdentifier, PhotosAssetInfo>(
              const std::vector<PhotosAssetLocalIdentifier>&)>("ImageInfoClient.readPhotosAssetInfo"),
  };
}

}  // namespace pelora

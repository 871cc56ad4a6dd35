// `ImageInfoClient`: the dependency client through which import reads photo
// metadata. The live client reads files with ExifTool (the process-wide
// stay-open runner) through an `ImageMetadataReader`, keeps every answer in
// memory under the file's image source (whose version changes with the
// file), and logs "Read <source> in <seconds>s" (category
// "ImageInfoClient") for each file it reads. The answers kept go whenever
// the process gives its kept memory back (Concurrency/ReleasableMemory.h:
// an import has ended, a quiet spell after work), as ExifTool's own do:
// kept past their import, a few kilobytes a photo, they would grow with
// every photo a session imports, each in the middle of the memory the
// import's decodes and encodes freed, which keeps it from going back.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "Concurrency/ReleasableMemory.h"
#include "ImageMetadata/ImageMetadata.h"
#include "ImageMetadataReader/ImageMetadataReader.h"
#include "ImageMetadataReader/PhotosAssetInfo.h"
#include "ImageSourceReader/ImageSourceReader.h"
#include "SimpleCaching/SimpleAsyncCache.h"

namespace pelora {

struct ImageInfoClient {
  // The metadata of an opened file; throws what the read throws.
  std::function<ImageMetadata(const ImageSourceFile&)> readMetadata;
  // The information of the assets found; the live value never fails.
  std::function<std::map<PhotosAssetLocalIdentifier, PhotosAssetInfo>(const std::vector<PhotosAssetLocalIdentifier>&)>
      readPhotosAssetInfo;
  // Asked before reads that run ahead of their use, each on a thread of
  // its own; answers whether they may. The live client has ExifTool's
  // process started and answers whether it runs: on a machine that limits
  // threads, reads waiting for a process the system refuses would hold the
  // threads the process needs, each until it fails. Refused, the caller
  // reads one file at a time and asks again later. Throws only a
  // cancellation; unset: reads may always go ahead.
  std::function<bool()> prepareReadsAhead;

  // What the live endpoints share.
  class Service {
   public:
    explicit Service(ImageMetadataReader metadataReader);
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    const ImageMetadataReader metadataReader;
    // Under the file's source: a stored answer at once, a running read
    // joined, else a new read (no count limit; failures are not kept).
    ImageMetadata readMetadata(const ImageSourceFile& file);

   private:
    using ResponseCache = SimpleAsyncCache<ImageSource, ImageMetadata>;
    std::shared_ptr<ResponseCache> responseCache_;
    ReleasableMemoryRegistration answersRelease_;
  };

  // Both endpoints bound to one service.
  static ImageInfoClient make(std::shared_ptr<Service> service);

  static constexpr std::string_view dependencyName = "imageInfoClient";
  // A new service over ExifTool's shared stay-open runner.
  static ImageInfoClient liveValue();
  static ImageInfoClient previewValue() { return liveValue(); }
  // Reports "Unimplemented: 'ImageInfoClient.<endpoint>'" and throws.
  static ImageInfoClient testValue();
};

}  // namespace pelora

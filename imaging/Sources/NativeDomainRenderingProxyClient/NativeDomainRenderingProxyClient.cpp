#include "NativeDomainRenderingProxyClient/NativeDomainRenderingProxyClient.h"

#include <filesystem>

#include <memory>

#include "ApplicationDirectories/ApplicationDirectories.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/OffTaskPool.h"
#include "Dependencies/Dependencies.h"
#include "ImageSizing/ImageSize.h"
#include "NativeDomainClient/NativeDomainAccess.h"
#include "NativeDomainEncoding/GamutCoders.h"
#include "NativeDomainRendering/NativeDomainRenderer.h"
#include "NativeDomainRenderingProxyClient/BitmapDiskCache.h"
#include "NativeDomainRenderingProxyClient/DecodeCoalescer.h"
#include "NativeDomainRenderingProxyClient/ProxyFileCoding.h"

namespace pelora {

namespace {

bool isCIRAW(const PipelineInputType& type) { return type == PipelineInputType::usingCIRAW(); }
bool isLibRAW(const PipelineInputType& type) { return type == PipelineInputType::usingLibRAW(); }

// The pieces of one live cache. The coalescer is declared last so that it is
// destroyed first: it waits for the jobs still running, which use the rest.
struct LiveProxyCache {
  explicit LiveProxyCache(const URL& directory)
      : cache(directory, std::make_shared<Heif8BitReaderWriter>(), std::make_shared<Heif10BitWriter>()) {}

  BitmapDiskCache cache;
  BitmapRenderer renderer;
  DecodeCoalescer coalescer;

  std::optional<NativeDomainImage> readFile(const NativeDomainDiskProxyReadRequest& request) const {
    ImagePtr image = cache.read(request);
    if (!image) return std::nullopt;
    const auto& type = request.pipelineInputType;
    if (isCIRAW(type)) image = CIRAWGamutCoder::decode(image);
    if (isLibRAW(type)) image = LibRAWGamutCoder::decode(image);
    ManagedImage managed(image);
    return type.isDisplayDomain() ? NativeDomainImage::displayDomain(std::move(managed))
                                  : NativeDomainImage::openDomain(std::move(managed));
  }

  // The source as its proxies are made from it: decoded, unturned, with no
  // edit.
  static ImagePtr decodedSource(const PipelineInputType& type, const ImageSource& source) {
    const NativeDomainRenderParameters parameters{
        .pipelineInputType = type,
        .source = source,
        .orientation = 1,
        .lensCorrectionsMetadata = std::nullopt,
        .inputs = EffectiveValue<EditInputs>(EditInputs::defaultValue()),
        .lensCorrectionType = std::nullopt,
        .lensCorrections = EffectiveValue<EditLensCorrections>(EditLensCorrections::defaultValue()),
        .perspective = PerspectiveWarpSettings::identity()};
    return NativeDomainRenderer(parameters).render().ciImage();
  }

  // What `readFile` answers for the request once its file is written, but
  // without the file's coding: the decode scaled to the proxy's size.
  static NativeDomainImage makeUnstored(const NativeDomainDiskProxyReadRequest& request) {
    ManagedImage managed(withLanczosScaleImageSize(decodedSource(request.pipelineInputType, request.source),
                                                   request.size));
    return request.pipelineInputType.isDisplayDomain() ? NativeDomainImage::displayDomain(std::move(managed))
                                                       : NativeDomainImage::openDomain(std::move(managed));
  }

  // The work of one coalesced job: one decode, then every missing size.
  void decodeAndWrite(const NativeDomainDiskProxyWriteRequest& request) const {
    const auto requests = request.readRequests();
    if (cache.hasFiles(requests)) return;
    const auto& type = request.pipelineInputType;
    ImagePtr encoded = decodedSource(type, request.source);
    if (isCIRAW(type)) encoded = CIRAWGamutCoder::encode(encoded);
    if (isLibRAW(type)) encoded = LibRAWGamutCoder::encode(encoded);
    // The proxies of an import or a regeneration are written in the
    // background; a display waiting for a missing one asks in the foreground.
    const auto scope = NativeDomainAccess::current.get();
    const bool background = scope && scope->requestedPriority() == NativeDomainAccessPriority::background;
    // A small photo's decode and bitmaps take little memory: in the
    // background its decode slot goes back once its sizes are rendered, so
    // that the next photo decodes while these files are encoded. A larger
    // photo keeps the slot through its encodes, which bounds the memory of
    // its bitmaps with that of the decodes.
    const Rect extent = encoded->extent();
    const bool small = extent.width * extent.height < kDecodeSlotThroughEncodesMinimumPixels;
    // The decode is let go once the last size is rendered, before its
    // encode: a large photo's decode and its largest proxy's coding are not
    // held at once.
    writeProxies(cache, renderer, std::move(encoded), requests,
                 background ? ProxyWritePriority::background : ProxyWritePriority::foreground, [&] {
                   if (background && small) scope->releaseUntilNextDecode();
                 });
  }

  void writeFiles(const NativeDomainDiskProxyWriteRequest& request) {
    const auto requests = request.readRequests();
    if (cache.hasFiles(requests)) return;
    const std::string key = nativeDomainRequestKeyText(request.pipelineInputType, request.source);
    const LiveProxyCache* self = this;
    // The job may be taken by a thread of the task pool: its decode, which
    // uses oneTBB, then runs on a thread of its own, so that no pool thread
    // stays attached to oneTBB's scheduler (which would keep its workers
    // from being joined at exit). Off the pool it runs where it is.
    coalescer.run(
        key, [self, requests] { return self->cache.hasFiles(requests); },
        [self, request] { runOffTaskPool([&] { self->decodeAndWrite(request); }); });
  }
};

}  // namespace

NativeDomainRenderingProxyClient NativeDomainRenderingProxyClient::live(const URL& proxiesDirectory) {
  auto live = std::make_shared<LiveProxyCache>(proxiesDirectory);
  return {
      .readFile = [live](const NativeDomainDiskProxyReadRequest& request) { return live->readFile(request); },
      .writeFiles = [live](const NativeDomainDiskProxyWriteRequest& request) { live->writeFiles(request); },
      .makeUnstored = [](const NativeDomainDiskProxyReadRequest& request) { return LiveProxyCache::makeUnstored(request); },
      .cleanupProxies =
          [proxiesDirectory](const ProxyCacheCleanupPolicy& policy) {
            return ProxyCacheCleanup::cleanup(proxiesDirectory, policy.sizeBudget);
          },
      .getCacheUsage = [proxiesDirectory] { return ProxyCacheCleanup::usage(proxiesDirectory); },
      .getVolumeCapacity = [proxiesDirectory] { return ProxyCacheCleanup::volumeCapacity(proxiesDirectory); },
      .removeFiles =
          [live](const NativeDomainDiskProxyWriteRequest& request) {
            for (const auto& size : request.readRequests()) {
              std::error_code ignored;
              std::filesystem::remove(live->cache.url(size).fileSystemPath(), ignored);
            }
          },
  };
}

NativeDomainRenderingProxyClient NativeDomainRenderingProxyClient::liveValue() {
  return live(dependency<ApplicationDirectories>().cachesDirectory().appending("Proxies", DirectoryHint::isDirectory));
}

NativeDomainRenderingProxyClient NativeDomainRenderingProxyClient::testValue() {
  return {
      .readFile = unimplementedThrowing<std::optional<NativeDomainImage>(const NativeDomainDiskProxyReadRequest&)>(
          "NativeDomainRenderingProxyClient.readFile"),
      .writeFiles = unimplementedThrowing<void(const NativeDomainDiskProxyWriteRequest&)>(
          "NativeDomainRenderingProxyClient.writeFiles"),
      .cleanupProxies = unimplementedThrowing<ProxyCacheCleanupResult(const ProxyCacheCleanupPolicy&)>(
          "NativeDomainRenderingProxyClient.cleanupProxies"),
      .getCacheUsage =
          unimplemented<ProxyCacheUsage()>("NativeDomainRenderingProxyClient.getCacheUsage", ProxyCacheUsage{}),
      .getVolumeCapacity = unimplemented<std::optional<std::int64_t>()>(
          "NativeDomainRenderingProxyClient.getVolumeCapacity", std::optional<std::int64_t>()),
      .removeFiles = unimplemented<void(const NativeDomainDiskProxyWriteRequest&)>(
          "NativeDomainRenderingProxyClient.removeFiles"),
  };
}

}  // namespace pelora

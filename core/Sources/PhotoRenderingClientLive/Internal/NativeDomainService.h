// Native-domain proxies for the render service: memory proxies through the
// proxy cache (with the photo's resolved source), and the disk proxies of a
// newly imported photo at its proxy-size ladder.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "PhotoRenderingClientLive/Internal/ImageSourceService.h"
#include "PhotoRenderingClientLive/Internal/NativeDomainProxyCache.h"

namespace pelora {

// A value: copies share the proxy cache and the source cache.
struct NativeDomainService {
  std::shared_ptr<NativeDomainProxyCache> cache;
  ImageSourceService imageSourceService;

  // The disk proxy a memory request reads: its input type, the source, the
  // size of its proxy-size constraint.
  static NativeDomainDiskProxyReadRequest diskRequest(const NativeDomainProxyReadMemoryRequest& request,
                                                      const ImageSource& source);
  // The proxy sizes of a photo: shortEdge 1024, 2560, 5120 where they shrink
  // it to below half its area, then native.
  static std::vector<ImageSize> ladder(const PixelSize& orientedNativeSize);

  // Memory only: nothing when the source was never resolved or no tier holds
  // the proxy.
  std::optional<NativeDomainImage> fulfill(const NativeDomainProxyReadMemoryRequest& request) const;
  // Nothing when the source cannot be resolved.
  std::optional<NativeDomainImage> resolve(const NativeDomainProxyReadMemoryRequest& request) const;
  // The default edit's write request: the configuration from the metadata
  // (with the default colour transform when there are matrices), default
  // inputs and lens corrections, the support's preferred correction type.
  void generateDiskProxies(const GenerateNativeDomainDiskProxiesRequest& request) const;
  // Writes the ladder's proxies through the registry's disk proxy client;
  // returns quietly when the configuration lacks the decoder's part or the
  // source cannot be resolved.
  // Removes the disk proxies that `staleSource` (an older version of the
  // request's source) had at the request's sizes.
  void removeDiskProxies(const GenerateNativeDomainDiskProxiesRequest& request, const ImageSource& staleSource) const;
  void writeDiskProxies(const NativeDomainProxiesWriteToDiskRequest& request) const;
};

}  // namespace pelora

// The shared objects of one live render service and the record of operations
// built over them. Every operation of a record works on the same image-source
// cache, proxy tiers, lookup-table cache and grain texture cache; a second
// record built from new services shares nothing with the first.
#pragma once

#include <memory>

#include "PhotoRenderingClient/PhotoRenderingClient.h"
#include "PhotoRenderingClientLive/Internal/ImageSourceService.h"
#include "PhotoRenderingClientLive/Internal/NativeDomainProxyCache.h"
#include "PhotoRenderingClientLive/Internal/NativeDomainService.h"
#include "PhotoRenderingClientLive/Internal/PipelineResourceService.h"
#include "PhotoRenderingClientLive/Internal/RefusedProxies.h"
#include "RenderContext/RenderContext.h"

namespace pelora {

struct LiveRenderServices {
  ImageSourceService imageSourceService;
  std::shared_ptr<NativeDomainProxyCache> proxyCache;
  NativeDomainService nativeDomainService;
  // The proxy files the system refused threads for, written once it
  // allows it: those of imports and regenerations, and those displays read.
  std::shared_ptr<RefusedProxies> refusedProxies;
  PipelineResourceService pipelineResourceService;
  // Holds the grain texture cache (two textures) under GrainCacheKey. The
  // limit of the larger proxy tier bounds the textures too: they take
  // grainTextureShare of it and the tier the rest, and the tier's usage
  // counts them.
  RenderContext renderContext;

  // New caches (working1k 1 GiB, larger 2 GiB) and a new render context. The
  // camera-support, lens-correction, native-domain, disk-proxy and
  // colour-cube clients are taken from the dependencies in effect now; the
  // resources provider is looked up at each table load, since the open
  // project supplies it in its own scope.
  static LiveRenderServices make();
};

// The bytes of the larger tier's limit L that the interactive display's
// grain textures may keep: max(L ÷ 4, min(256 MiB, L ÷ 2)), a quarter, but
// room for one texture of a display filled from the 2560 proxies (a float
// texture of 3840 × 2560 is 150 MiB) wherever the tier has twice that.
std::int64_t grainTextureShare(std::int64_t larger);

// The live record over `services`.
PhotoRenderingClient makePhotoRenderingClient(const LiveRenderServices& services);

// The memory request of a display render at `proxySize`: the decode settings
// a full render of `config` would apply (inputs and lens corrections under
// the edit's switch, the correction type only when the edit is in effect,
// the warp only when every geometry switch holds).
NativeDomainProxyReadMemoryRequest displayMemoryRequest(const RenderConfig& config,
                                                       const NativeDomainProxySize& proxySize);

}  // namespace pelora

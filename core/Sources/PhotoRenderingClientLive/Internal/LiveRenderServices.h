// The shared objects of one live render service and the record of operations
// built over them. Every operation of a record works on the same image-source
// cache, proxy tiers, lookup-table cache and grain texture cache; a second
// record built from new services shares nothing with the first.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "PhotoRenderingClient/PhotoRenderingClient.h"
#include "PhotoRenderingClientLive/Internal/ImageSourceService.h"
#include "PhotoRenderingClientLive/Internal/NativeDomainProxyCache.h"
#include "PhotoRenderingClientLive/Internal/NativeDomainService.h"
#include "PhotoRenderingClientLive/Internal/PipelineResourceService.h"
#include "PhotoRenderingClientLive/Internal/RefusedProxies.h"
#include "Concurrency/Task.h"
#include "EffectKernels/Grain.h"
#include "RenderContext/RenderContext.h"

namespace pelora {

// The grain textures of the looks the photographer may press next, made
// ahead for the picture the interactive display shows: the textures of the
// looks' grain at the extent the display's renders give their look phase,
// made in a background task (GrainTextureCache::prepare) whenever the looks
// or that extent change; a change cancels the task before it. Safe for
// concurrent use.
class GrainTexturesAhead {
 public:
  explicit GrainTexturesAhead(std::shared_ptr<GrainTextureCache> cache);
  ~GrainTexturesAhead();
  GrainTexturesAhead(const GrainTexturesAhead&) = delete;
  GrainTexturesAhead& operator=(const GrainTexturesAhead&) = delete;

  // The grain of the enabled grain nodes of `graphs`, in order: at most
  // `limit` distinct textures.
  void setLooks(const std::vector<IntermediateGraph>& graphs);
  // The display renders a picture whose look phase works on `extent`.
  void pictureShown(const Rect& extent);
  // Waits for the task running, if any (for tests).
  void wait();

  static constexpr std::size_t limit = 16;

 private:
  void restartLocked();

  std::shared_ptr<GrainTextureCache> cache_;
  std::mutex mutex_;
  // Seed fraction and scale of each texture.
  std::vector<std::pair<double, double>> looks_;
  std::optional<Rect> extent_;
  std::optional<Task<void>> task_;
};

struct LiveRenderServices {
  ImageSourceService imageSourceService;
  std::shared_ptr<NativeDomainProxyCache> proxyCache;
  NativeDomainService nativeDomainService;
  // The proxy files the system refused threads for, written once it
  // allows it: those of imports and regenerations, and those displays read.
  std::shared_ptr<RefusedProxies> refusedProxies;
  PipelineResourceService pipelineResourceService;
  // Holds the grain texture cache under GrainCacheKey: the texture of the
  // picture shown and those made ahead for the looks, GrainTexturesAhead's
  // limit and one more. The limit of the larger proxy tier bounds their
  // bytes: they take grainTextureShare of it and the tier the rest, and the
  // tier's usage counts them.
  RenderContext renderContext;
  std::shared_ptr<GrainTexturesAhead> grainAhead;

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

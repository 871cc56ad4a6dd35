// The lookup tables a render needs, as a resource pack: each colour-cube
// source is loaded and parsed once and kept in a shared table cache.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "ColorCubeClient/ColorCubeClient.h"
#include "Concurrency/Task.h"
#include "ImageRendering/RenderResources.h"
#include "PhotoRenderingClient/PipelineResourcesProviderClient.h"
#include "PhotoRenderingClient/RenderConfig.h"
#include "SimpleCaching/SimpleAsyncCache.h"

namespace pelora {

// A value: copies share the table cache. The clients are the registry's,
// taken when the service is made.
struct PipelineResourceService {
  // Keyed by the request identifier, which is the colour-cube source itself.
  using LutCache = SimpleAsyncCache<ResourceRequestID, LUTInput>;

  // Tables stay until they hold this many bytes of cube data (least recently
  // used first), the stand-in for a cache trimmed under memory pressure.
  static constexpr std::int64_t lutCacheByteLimit = std::int64_t{256} << 20;

  ColorCubeClient colorCubeClient;
  PipelineResourcesProviderClient pipelineResourcesProviderClient;
  std::shared_ptr<LutCache> lutCache = makeLutCache();

  static std::shared_ptr<LutCache> makeLutCache();

  // From cached tables only; nothing at the first missing one (logged unless
  // `silently`). An empty request gives an empty pack.
  std::optional<ResourcePack> fulfill(const ResourcePackRequest& request, bool silently) const;
  // Loads missing tables one request after another; throws CancellationError
  // when the task is cancelled before a request or after the last one, and
  // the loaders' errors.
  ResourcePack resolve(const ResourcePackRequest& request) const;
  // The pack of a render: from the cache when it holds every table, else
  // resolved.
  ResourcePack resourcePack(const RenderConfig& config) const;
  // Asks the provider for the source to parse, parses it, keeps the table.
  LUTInput loadLutInput(const ColorCubeSource& source) const;

  // The most tables one preload loads: the first this many distinct
  // sources (~0.4 MB each at 33 points a side), well inside the cache.
  static constexpr std::size_t preloadLimit = 16;
  // Loads the tables of `sources` the cache lacks in a task of its own, in
  // their order, and returns at once with that task. Each load is the
  // cache's computation, so a render that asks for a table meanwhile waits
  // for it instead of loading it a second time. A table that fails is logged
  // and left out (a render loads it again and reports it).
  Task<void> preload(std::vector<ColorCubeSource> sources) const;
};

}  // namespace pelora

/*
 * Gathers the colour lookup tables a render needs into one pack, keeping parsed tables in a cache
 * limited by total cost. A render asks resourcePack, which first tries the cache alone through
 * fulfill and falls back to resolve, where missing tables are loaded one after another. preload
 * fills the same cache ahead of time from a task, using the same ids, loader and cost function, so
 * that a later fulfill can succeed.
 */
#include "PhotoRenderingClientLive/Internal/PipelineResourceService.h"

#include <algorithm>

#include "Concurrency/Cancellation.h"
#include "Logging/Logger.h"

namespace pelora {

namespace {

const Logger& pipelineResourceLog() {
  static const Logger kLogger("ResourcesClient.ResourceService");
  return kLogger;
}

ResourcePack packOf(std::unordered_map<ResourceRequestID, Resource> resources) {
  ResourcePack pack;
  // The ids are collected first because the move below hands the map's contents to the pack.
  for (const auto& [id, resource] : resources) pack.requestIds.insert(id);
  pack.resources = std::move(resources);
  return pack;
}

}  // namespace

std::shared_ptr<PipelineResourceService::LutCache> PipelineResourceService::makeLutCache() {
  return std::make_shared<LutCache>(LutCache::Cache::EvictionCallback{}, [](LutCache::Cache::Storage& storage) {
    // The limit is measured against the cost given with each fill, so every fill has to pass
    // lutCost.
    storage.setTotalCostLimit(lutCacheByteLimit);
  });
}

std::optional<ResourcePack> PipelineResourceService::fulfill(const ResourcePackRequest& request, bool silently) const {
  const long n = static_cast<long>(request.requests.size());
  std::unordered_map<ResourceRequestID, Resource> resources;
  long i = 0;
  for (const auto& item : request.requests) {
    ++i;
    const ResourceRequestID id = item.id();
    auto table = lutCache->cachedValue(id);
    // One missing table fails the whole pack: with the second of three missing, the first is
    // dropped and the third is not looked up.
    if (!table) {
      if (!silently) pipelineResourceLog().debug("Fulfilling %ld/%ld %s failed, returning nil", i, n, id.description().c_str());
      return std::nullopt;
    }
    resources.insert_or_assign(id, Resource{std::move(*table)});
  }
  return packOf(std::move(resources));
}

namespace {
std::int64_t lutCost(const LUTInput& table) { return static_cast<std::int64_t>(table.cubeData.size()); }
}  // namespace

Task<void> PipelineResourceService::preload(std::vector<ColorCubeSource> sources) const {
  std::vector<ColorCubeSource> missing;
  for (ColorCubeSource& source : sources) {
    // The limit counts only tables still to be loaded; repeated and cached sources use none of it.
    // Sources past it are left for resolve to load on demand.
    if (missing.size() == preloadLimit) break;
    if (std::find(missing.begin(), missing.end(), source) != missing.end()) continue;
    if (lutCache->cachedValue(ResourceRequestID{source})) continue;
    missing.push_back(std::move(source));
  }
  // Captured by value, so the task does not need the caller's service object to outlive it.
  const PipelineResourceService self = *this;
  // The task inherits the caller's dependencies: the open project's
  // resources provider answers the loads.
  return Task<void>([self, missing = std::move(missing)] {
    for (const ColorCubeSource& source : missing) {
      const ResourceRequestID id{source};
      try {
        self.lutCache->value(id, [self, source] { return self.loadLutInput(source); }, lutCost);
      } catch (const CancellationError&) {
        // Cancellation ends the whole preload, while a table that fails to load is only logged and
        // the next one tried.
        return;
      } catch (const std::exception& error) {
        pipelineResourceLog().notice("Preloading %s failed: %s", id.description().c_str(), error.what());
      }
    }
  });
}

ResourcePack PipelineResourceService::resolve(const ResourcePackRequest& request) const {
  const long n = static_cast<long>(request.requests.size());
  pipelineResourceLog().debug("Resolving %ld requests", n);
  std::unordered_map<ResourceRequestID, Resource> resources;
  long i = 0;
  for (const auto& item : request.requests) {
    ++i;
    if (isCancelled()) {
      pipelineResourceLog().debug("❌ Resolve was cancelled on %ld/%ld", i, n);
      throw CancellationError();
    }
    const ResourceRequestID id = item.id();
    pipelineResourceLog().debug("Resolving %ld/%ld %s", i, n, id.description().c_str());
    const PipelineResourceService self = *this;
    // A cached table comes back without a load. An exception from the load leaves resolve, so one
    // failing table means no pack, unlike in preload.
    LUTInput table = lutCache->value(
        id, [self, source = item.colorCube] { return self.loadLutInput(source); },
        lutCost);
    resources.insert_or_assign(id, Resource{std::move(table)});
  }
  // Cancellation can arrive during the last load, after the loop's own check; the caller then gets
  // the exception and not a pack.
  if (isCancelled()) {
    pipelineResourceLog().debug("❌ Resolve was cancelled after all requests");
    throw CancellationError();
  }
  return packOf(std::move(resources));
}

ResourcePack PipelineResourceService::resourcePack(const RenderConfig& config) const {
  const ResourcePackRequest request(config.pipelineDescriptor, config.edits);
  // Silent because a miss is ordinary here; resolve then walks all the requests again, finding the
  // tables that are still cached.
  if (auto pack = fulfill(request, true)) return std::move(*pack);
  return resolve(request);
}

LUTInput PipelineResourceService::loadLutInput(const ColorCubeSource& source) const {
  pipelineResourceLog().info("Loading LUT %s", source.description().c_str());
  // The provider may answer with a different source to parse, but the table is cached under the id
  // of the source asked for.
  const ColorCubeSource toParse = pipelineResourcesProviderClient.getColorCubeSource(source);
  ParsedColorCube parsed = colorCubeClient.parseColorCube(toParse);
  return LUTInput{std::move(parsed.cubeData), parsed.cubeDimension};
}

}  // namespace pelora

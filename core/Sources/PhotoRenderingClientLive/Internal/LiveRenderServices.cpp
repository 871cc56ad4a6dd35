#include "PhotoRenderingClientLive/Internal/LiveRenderServices.h"

#include <algorithm>
#include <mutex>

#include "Concurrency/SystemRefusal.h"
#include "Dependencies/Dependencies.h"
#include "ImageRendering/PipelineRenderer.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "EffectKernels/Grain.h"
#include "ImageRendering/LookNodes.h"
#include "NativeDomainClient/NativeDomainAccess.h"
#include "PhotoRenderingClientLive/Internal/OwnedThread.h"
#include "URL/FileError.h"

namespace pelora {

namespace {

const Logger& renderServicesLogger() {
  static const Logger instance("PhotoRenderingClient");
  return instance;
}

// Answers from the resources provider of the dependencies in effect at each
// call, so every project's tables come from that project.
PipelineResourcesProviderClient currentResourcesProvider() {
  PipelineResourcesProviderClient provider;
  provider.getColorCubeSource = [](const ColorCubeSource& source) {
    return dependency<PipelineResourcesProviderClient>().getColorCubeSource(source);
  };
  provider.setColorCubeSource = [](const URL& url, const ParsedColorCube& cube) {
    dependency<PipelineResourcesProviderClient>().setColorCubeSource(url, cube);
  };
  return provider;
}

PipelineRenderer rendererFor(const RenderConfig& config, const ImageSource& source) {
  return PipelineRenderer{config.pipelineDescriptor, source, config.config, config.edits,
                          ResourceInstanceID::defaultValue()};
}

// Runs `render` with the decode made ahead for `source`, when one is kept:
// the render's full-size LibRaw decode of the source is that decode, handed
// over under the work's decode slot as a decode would run; every other
// decode, and a second one of the same request, is the client's own.
template <class F>
std::invoke_result_t<F&> withDecodedAhead(const ImageSourceService& images, const ImageSource& source, F&& render) {
  std::optional<NativeDomainImage> ahead = images.decodedAhead->take(source);
  if (!ahead) return render();
  struct Kept {
    std::mutex mutex;
    std::optional<NativeDomainImage> image;
  };
  auto kept = std::make_shared<Kept>();
  kept->image = std::move(ahead);
  return withDependencies(
      [&](DependencyValues& values) {
        NativeDomainClient client = values.get<NativeDomainClient>();
        client.openLibRAWData = [decode = client.openLibRAWData, kept, source](const LibRAWDataRequest& request) {
          if (!request.isHalfSize && request.source == source) {
            std::optional<NativeDomainImage> image;
            {
              const std::lock_guard lock(kept->mutex);
              image.swap(kept->image);
            }
            if (image) return withNativeDomainAccess([&] { return std::move(*image); });
          }
          return decode(request);
        };
        values.set<NativeDomainClient>(std::move(client));
      },
      render);
}

// Steps shared by the two display operations; `resolving` picks the
// asynchronous form of each lookup.
std::optional<DisplayRenderResponse> renderForDisplay(const LiveRenderServices& services, double outputScale,
                                                      const RenderConfig& config, bool resolving) {
  const auto nativeSize = config.orientedNativeSize();
  if (!nativeSize) {
    if (resolving) throw MissingNativeSizeError();
    return std::nullopt;
  }
  const NativeDomainProxySize proxySize =
      NativeDomainProxySize::select(outputScale, *nativeSize, config.effectiveGeometry());

  const std::optional<ImageSource> source =
      resolving ? services.imageSourceService.resolveImageSource(config.source)
                : services.imageSourceService.imageSourceCache->cachedValue(config.source);
  if (!source) return std::nullopt;

  const NativeDomainProxyReadMemoryRequest request = displayMemoryRequest(config, proxySize);
  const std::optional<NativeDomainImage> image =
      resolving ? withDecodedAhead(services.imageSourceService, *source,
                                   [&] { return services.nativeDomainService.resolve(request); })
                : services.nativeDomainService.fulfill(request);
  if (!image) return std::nullopt;

  std::optional<ResourcePack> pack;
  if (resolving) {
    pack = services.pipelineResourceService.resourcePack(config);
  } else {
    pack = services.pipelineResourceService.fulfill(ResourcePackRequest(config.pipelineDescriptor, config.edits),
                                                    false);
    if (!pack) return std::nullopt;
  }

  const PipelineRenderer renderer = rendererFor(config, *source);
  const auto render = [&] {
    return renderer.render(*image, ImageSize::native(), *pack, DisplayDomainRenderConfiguration::allEnabled());
  };
  const bool interactive = config.caching == RenderConfig::CachingMode::maximum;
  const ManagedImage rendered = runOffTaskPool([&] {
    // Only the interactive display keeps grain textures between renders.
    if (interactive) return RenderContext::withValue(services.renderContext, render);
    return render();
  });
  // The look phase works on the decoded image's extent (the input stages
  // and the tools keep it).
  if (interactive && services.grainAhead) services.grainAhead->pictureShown(image->managedImage().ciImage->extent());
  const Rect extent = rendered.ciImage->extent();
  ImagePtr moved = rendered.ciImage->transformed(AffineTransform::translation(-extent.x, -extent.y));
  return DisplayRenderResponse{proxySize.scale, std::move(moved)};
}

}  // namespace

LiveRenderServices LiveRenderServices::make() {
  ImageSourceService imageSourceService;
  imageSourceService.cameraSupportClient = dependency<CameraSupportClient>();
  imageSourceService.lensCorrectionsClient = dependency<LensCorrectionsClient>();
  imageSourceService.nativeDomainClient = dependency<NativeDomainClient>();
  imageSourceService.sourceReader = ImageSourceReader{.isNetworkAccessAllowed = true};
  imageSourceService.imageSourceCache = ImageSourceService::makeSourceCache();
  imageSourceService.decodesWhileWaiting = true;

  auto proxyCache = std::make_shared<NativeDomainProxyCache>(NativeDomainProxyCache::defaultWorking1kLimit,
                                                             NativeDomainProxyCache::defaultLargerLimit,
                                                             dependency<NativeDomainRenderingProxyClient>());
  NativeDomainService nativeDomainService{proxyCache, imageSourceService};
  auto refusedProxies = RefusedProxies::make(nativeDomainService);
  proxyCache->setUnstoredHandler(
      [refused = std::weak_ptr(refusedProxies)](const NativeDomainProxyCache::UnstoredProxy& unstored) {
        if (const auto proxies = refused.lock()) proxies->madeUnstored(unstored);
      });

  PipelineResourceService pipelineResourceService;
  pipelineResourceService.colorCubeClient = dependency<ColorCubeClient>();
  pipelineResourceService.pipelineResourcesProviderClient = currentResourcesProvider();
  pipelineResourceService.lutCache = PipelineResourceService::makeLutCache();

  auto grain = std::make_shared<GrainTextureCache>(GrainTexturesAhead::limit + 1);
  RenderContext renderContext([&](RenderContext& context) { context.set<GrainCacheKey>(grain); });

  return LiveRenderServices{std::move(imageSourceService),      std::move(proxyCache),
                            std::move(nativeDomainService),     std::move(refusedProxies),
                            std::move(pipelineResourceService), std::move(renderContext),
                            std::make_shared<GrainTexturesAhead>(grain)};
}

GrainTexturesAhead::GrainTexturesAhead(std::shared_ptr<GrainTextureCache> cache) : cache_(std::move(cache)) {}

GrainTexturesAhead::~GrainTexturesAhead() {
  const std::lock_guard lock(mutex_);
  if (task_) task_->cancel();
}

void GrainTexturesAhead::setLooks(const std::vector<IntermediateGraph>& graphs) {
  std::vector<std::pair<double, double>> looks;
  for (const IntermediateGraph& graph : graphs) {
    const EffectiveValue<IntermediateGraph> effective(graph, graph.isEnabled, true);
    const auto nodes = effective.nodes();
    for (std::size_t i = 0; i < nodes.size() && looks.size() < limit; ++i) {
      const EffectiveValue<IntermediateNode> node = nodes[i];
      if (!node.isEnabled()) continue;
      const auto settings = node.settings<Grain>();
      if (!settings) continue;
      const GrainInput input = grainInput(*settings);
      if (!(input.scale > 0)) continue;
      const std::pair texture{GrainPlan::make(input, 1, 1).seedFraction, input.scale};
      if (std::find(looks.begin(), looks.end(), texture) == looks.end()) looks.push_back(texture);
    }
  }
  const std::lock_guard lock(mutex_);
  if (looks == looks_) return;
  looks_ = std::move(looks);
  restartLocked();
}

void GrainTexturesAhead::pictureShown(const Rect& extent) {
  const std::lock_guard lock(mutex_);
  if (extent_ == extent) return;
  extent_ = extent;
  restartLocked();
}

void GrainTexturesAhead::restartLocked() {
  if (task_) task_->cancel();
  task_.reset();
  if (!extent_ || looks_.empty() || extent_->isEmpty() || extent_->isInfinite()) return;
  // The look phase's images carry no colour space of their own: every
  // picture's first step there, the base grade, is a colour kernel.
  std::vector<GrainTextureCacheKey> keys;
  for (const auto& [seed, scale] : looks_) keys.push_back({seed, scale, *extent_, nullptr});
  task_ = Task<void>::detached([cache = cache_, keys = std::move(keys)](std::stop_token stop) {
    try {
      runOffTaskPool([&] { cache->prepare(keys, stop); });
    } catch (const std::exception& error) {
      // A hint: the render that needs a texture makes it.
      renderServicesLogger().notice("Grain textures were not made ahead: %s", error.what());
    }
  });
}

void GrainTexturesAhead::wait() {
  std::optional<Task<void>> task;
  {
    const std::lock_guard lock(mutex_);
    task = task_;
  }
  if (task) task->wait();
}

std::int64_t grainTextureShare(std::int64_t larger) {
  const std::int64_t quarter = larger / 4;
  constexpr std::int64_t kOneLargeTexture = std::int64_t{256} << 20;
  return std::max(quarter, std::min(kOneLargeTexture, larger / 2));
}

NativeDomainProxyReadMemoryRequest displayMemoryRequest(const RenderConfig& config,
                                                       const NativeDomainProxySize& proxySize) {
  // The same derivation as the pipeline renderer's decode, so a display proxy
  // carries exactly the settings a full render would apply.
  const bool effective = config.edits.isEnabled();
  const Edits& document = config.edits.base;
  return NativeDomainProxyReadMemoryRequest{
      config.pipelineDescriptor.inputType(),
      config.source,
      config.config,
      EffectiveValue<EditInputs>(document.inputs, document.inputs.isEnabled, effective),
      effective ? document.lensCorrectionType : std::nullopt,
      EffectiveValue<EditLensCorrections>(document.lensCorrections, document.lensCorrections.isEnabled, effective),
      appliedPerspective(config.edits),
      proxySize};
}

PhotoRenderingClient makePhotoRenderingClient(const LiveRenderServices& services) {
  const ImageSourceService images = services.imageSourceService;
  const NativeDomainService natives = services.nativeDomainService;
  const std::shared_ptr<RefusedProxies> refused = services.refusedProxies;
  // The system refused the proxies' encoder or decoder threads, or the
  // proxy cache's disk had no room for them: the photo is not at fault (a
  // proxy only speeds its drawing up), and its proxies are written once the
  // system allows it.
  const auto generate = [natives, refused](const GenerateNativeDomainDiskProxiesRequest& request,
                                           bool inTheBackground) {
    try {
      if (inTheBackground) {
        runInTheBackground([&] { natives.generateDiskProxies(request); });
      } else {
        runOffTaskPool([&] { natives.generateDiskProxies(request); });
      }
    } catch (const SystemRefusalError& refusal) {
      renderServicesLogger().notice("The proxies of %s wait: %s", request.source.description().c_str(),
                                    refusal.what());
      refused->generationRefused(request);
    } catch (const std::exception& error) {
      if (!isOutOfSpaceError(std::current_exception())) throw;
      renderServicesLogger().notice("The proxies of %s wait for room: %s", request.source.description().c_str(),
                                    error.what());
      refused->generationRefused(request);
    }
  };
  using Info = PhotoRenderingClient::Info;

  PhotoRenderingClient client(
      /*fetchInfo*/
      [images](const ImageSourceReference& reference) -> Info {
        return withExtendedNativeDomainAccess(NativeDomainAccessPriority::foreground,
                                              [&] {
                                                // Its caller renders the photo next, as a rule.
                                                return images.fetchInfo(reference,
                                                                        ImageSourceService::DecodeAhead::forNextRender);
                                              });
      },
      /*performImport*/
      [images, natives, generate](const ImageSourceReference& reference) -> Info {
        return withExtendedNativeDomainAccess(NativeDomainAccessPriority::background, [&]() -> Info {
          // An import reads the file as it is now: a resolution kept from
          // before (a file that changed since, such as one that settled
          // half-written) would name the old version, whose proxies would
          // then be served on.
          const auto previous = images.imageSourceCache->cachedValue(reference);
          images.imageSourceCache->remove(reference);
          // The proxies' decode below, in the same work, is the one made
          // while the information waits.
          auto response = images.fetchInfo(reference, ImageSourceService::DecodeAhead::withinWork);
          if (!response) return std::nullopt;
          const auto& current = response->pipelineDocument.current;
          if (!current) {
            reportIssue("performImport is missing inputType");
            return response;
          }
          const GenerateNativeDomainDiskProxiesRequest request{
              reference, current->inputType(), response->metadata, response->availableColorMatrices,
              LensCorrectionsSupport(response->metadata.lensCorrections)};
          // A refusal leaves the information read: the import goes on.
          generate(request, /*inTheBackground*/ false);
          if (previous) {
            const auto current = images.imageSourceCache->cachedValue(reference);
            if (current && *current != *previous) natives.removeDiskProxies(request, *previous);
          }
          return response;
        });
      },
      /*fetchLensCorrections*/
      [images](const ImageSourceReference& reference) -> std::optional<LensCorrectionsResponse> {
        const auto file = images.openImageSource(reference);
        if (!file) return std::nullopt;
        return LensCorrectionsResponse{images.lensCorrectionsClient.readLensCorrectionsMetadata(**file)};
      },
      /*fulfillImageSource*/
      [images](const ImageSourceReference& reference) { return images.imageSourceCache->cachedValue(reference); },
      /*resolveImageSource*/
      [images](const ImageSourceReference& reference) { return images.resolveImageSource(reference); },
      /*openImageSource*/
      [images](const ImageSourceReference& reference) { return images.openImageSource(reference); },
      /*fulfillNativeDomainImage*/
      [natives](const NativeDomainProxyReadMemoryRequest& request) { return natives.fulfill(request); },
      /*resolveNativeDomainImage*/
      [natives](const NativeDomainProxyReadMemoryRequest& request) { return natives.resolve(request); },
      /*generateNativeDomainDiskProxies*/
      [generate](const GenerateNativeDomainDiskProxiesRequest& request) {
        // The regenerator's proxies: made behind whatever the photographer
        // is doing, their encoders included.
        withExtendedNativeDomainAccess(NativeDomainAccessPriority::background,
                                       [&] { generate(request, /*inTheBackground*/ true); });
      },
      /*renderForExport*/
      [images, resources = services.pipelineResourceService](const RenderConfig& config) -> std::optional<ManagedImage> {
        const auto source = images.resolveImageSource(config.source);
        if (!source) return std::nullopt;
        const ResourcePack pack = resources.resourcePack(config);
        const PipelineRenderer renderer = rendererFor(config, *source);
        return runOffTaskPool([&] { return withDecodedAhead(images, *source, [&] { return renderer.render(pack); }); });
      },
      /*fulfillForDisplay*/
      [services](double outputScale, const RenderConfig& config) {
        return renderForDisplay(services, outputScale, config, false);
      },
      /*resolveForDisplay*/
      [services](double outputScale, const RenderConfig& config) {
        return renderForDisplay(services, outputScale, config, true);
      },
      /*getCacheUsage*/
      [cache = services.proxyCache, context = services.renderContext] {
        NativeDomainProxyCacheUsage usage = cache->usage();
        // The grain textures count with the larger tier, whose share they take.
        if (const auto grain = context.get<GrainCacheKey>()) {
          usage.larger.bytesUsed += static_cast<std::int64_t>(grain->bytes());
          usage.larger.bytesLimit += static_cast<std::int64_t>(grain->byteLimit());
          usage.larger.itemCount += static_cast<std::int64_t>(grain->count());
        }
        return usage;
      },
      /*setCacheLimits*/
      [cache = services.proxyCache, context = services.renderContext](const NativeDomainProxyCacheLimits& limits) {
        const auto grain = context.get<GrainCacheKey>();
        const std::int64_t textures = grain ? grainTextureShare(limits.larger) : 0;
        cache->setLimits(limits.working1k, limits.larger - textures);
        if (grain) grain->setByteLimit(static_cast<std::size_t>(textures));
      },
      /*clearCache*/
      [cache = services.proxyCache, context = services.renderContext] {
        cache->removeAll();
        if (const auto grain = context.get<GrainCacheKey>()) grain->removeAll();
      });
  // The load's task is not waited for: a render that needs a table joins it.
  client.preloadColorCubes = [resources = services.pipelineResourceService](
                                 const std::vector<ColorCubeSource>& sources) { resources.preload(sources); };
  client.preloadGrainTextures = [ahead = services.grainAhead](const std::vector<IntermediateGraph>& graphs) {
    if (ahead) ahead->setLooks(graphs);
  };
  return client;
}

}  // namespace pelora

/*
 * Connects photo requests to the two kinds of native-domain proxy. Reads go through fulfill or
 * resolve, which find the photo's source, build a disk request from it and hand both requests to
 * the shared proxy cache. The disk side works out a photo's sizes with ladder and writes or
 * removes files through the registered client. Reads share diskRequest, and writing and removing
 * share ladder, so that both sides of each pair address the same proxies.
 */
#include "PhotoRenderingClientLive/Internal/NativeDomainService.h"

#include "CropModel/GeometryTransform.h"
#include "Dependencies/Dependencies.h"

namespace pelora {

NativeDomainDiskProxyReadRequest NativeDomainService::diskRequest(const NativeDomainProxyReadMemoryRequest& request,
                                                                  const ImageSource& source) {
  // Denoise, lens corrections and perspective are left out, so requests that differ only in those
  // share one disk proxy and are told apart by the cache's key.
  return {request.pipelineInputType, source, request.proxySize.constraint.imageSize};
}

std::vector<ImageSize> NativeDomainService::ladder(const PixelSize& orientedNativeSize) {
  const Size size{static_cast<double>(orientedNativeSize.width()), static_cast<double>(orientedNativeSize.height())};
  std::vector<ImageSize> sizes;
  // The default crop makes the sizes depend on the photo alone, not on its edit. A 6000 x 4000
  // photo gets short edges 1024 and 2560, then native: 3840 x 2560 is under half its area, while
  // 5120 would not shrink it.
  for (const auto& rung : NativeDomainProxySize::candidates(size, GeometryTransform(EffectiveCrop::defaultValue(), {})))
    sizes.push_back(rung.constraint.imageSize);
  return sizes;
}

std::optional<NativeDomainImage> NativeDomainService::fulfill(const NativeDomainProxyReadMemoryRequest& request) const {
  const auto source = imageSourceService.imageSourceCache->cachedValue(request.source);
  if (!source) return std::nullopt;
  return cache->fulfill(request, diskRequest(request, *source));
}

std::optional<NativeDomainImage> NativeDomainService::resolve(const NativeDomainProxyReadMemoryRequest& request) const {
  const auto source = imageSourceService.resolveImageSource(request.source);
  if (!source) return std::nullopt;
  return cache->resolve(request, diskRequest(request, *source));
}

void NativeDomainService::generateDiskProxies(const GenerateNativeDomainDiskProxiesRequest& request) const {
  std::optional<ResolvedCameraToSRGBTransform> transform;
  if (request.availableColorMatrices) transform = request.availableColorMatrices->resolvedTransform(std::nullopt);
  writeDiskProxies(NativeDomainProxiesWriteToDiskRequest{
      request.pipelineInputType, request.source, request.metadata.renderingConfig(transform),
      EffectiveValue<EditInputs>(EditInputs::defaultValue(), true, true),
      request.lensCorrectionsSupport ? request.lensCorrectionsSupport->preference : std::nullopt,
      EffectiveValue<EditLensCorrections>(EditLensCorrections::defaultValue(), true, true)});
}

void NativeDomainService::removeDiskProxies(const GenerateNativeDomainDiskProxiesRequest& request,
                                            const ImageSource& staleSource) const {
  const auto client = dependency<NativeDomainRenderingProxyClient>();
  // The client's removeFiles is optional; without it the old files stay.
  if (!client.removeFiles) return;
  std::optional<ResolvedCameraToSRGBTransform> transform;
  if (request.availableColorMatrices) transform = request.availableColorMatrices->resolvedTransform(std::nullopt);
  const auto size = request.metadata.renderingConfig(transform).orientedNativeSize(request.pipelineInputType);
  if (!size) return;
  client.removeFiles(NativeDomainDiskProxyWriteRequest{request.pipelineInputType, staleSource, ladder(*size)});
}

void NativeDomainService::writeDiskProxies(const NativeDomainProxiesWriteToDiskRequest& request) const {
  const auto client = dependency<NativeDomainRenderingProxyClient>();
  const auto size = request.config.orientedNativeSize(request.pipelineInputType);
  // Checked before the source is resolved, so a configuration without a size costs no resolve.
  if (!size) return;
  const auto sizes = ladder(*size);
  const auto source = imageSourceService.resolveImageSource(request.source);
  if (!source) return;
  client.writeFiles(NativeDomainDiskProxyWriteRequest{request.pipelineInputType, *source, sizes});
}

}  // namespace pelora

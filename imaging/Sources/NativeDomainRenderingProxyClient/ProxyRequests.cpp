/*
 * Builds the names under which proxies are stored and looked up. A write request expands into one
 * read request per size, and each of these derives its file name from the size, the decode's key
 * text and an optional revision, so writer and reader arrive at the same name.
 */
#include "NativeDomainRenderingProxyClient/ProxyRequests.h"

#include "Coding/Coding.h"
#include "FileCaching/FileCacheKey.h"
#include "NativeDomainRendering/NativeDomainRenderer.h"

namespace pelora {

std::string nativeDomainRequestKeyText(const PipelineInputType& inputType, const ImageSource& source) {
  // Only the input type and the source reach the request; the rest of the
  // parameters are the defaults of a proxy write.
  const NativeDomainRenderParameters parameters{
      .pipelineInputType = inputType,
      .source = source,
      .orientation = 1,
      .lensCorrectionsMetadata = std::nullopt,
      .inputs = EffectiveValue<EditInputs>(EditInputs::defaultValue()),
      .lensCorrectionType = std::nullopt,
      .lensCorrections = EffectiveValue<EditLensCorrections>(EditLensCorrections::defaultValue()),
      .perspective = PerspectiveWarpSettings::identity()};
  // The text comes from the decode request itself, so a change to that request's key also renames
  // the proxy files.
  return NativeDomainImageRequest(parameters).fileCacheKey();
}

std::optional<std::int64_t> proxyDecodeRevision(const PipelineInputType& inputType, const ImageSource& source) {
  // An absent revision leaves the key as it was, so sources outside the display domain, or without
  // a known content type, keep their existing file names.
  if (!inputType.isDisplayDomain()) return std::nullopt;
  const auto type = source.contentType();
  if (!type) return std::nullopt;
  static const UTType heif("public.heif-standard");
  if (type->conforms(heif) || type->conforms(UTType::tiff())) return 2;
  return std::nullopt;
}

NativeDomainDiskProxyReadRequest::CacheKey NativeDomainDiskProxyReadRequest::cacheKey() const {
  return {.size = size.description(),
          .request = nativeDomainRequestKeyText(pipelineInputType, source),
          .decodeRevision = proxyDecodeRevision(pipelineInputType, source)};
}

std::string NativeDomainDiskProxyReadRequest::fileCacheKey() const {
  return fileCacheKeyOfJSON(cacheKey());
}

std::string NativeDomainDiskProxyReadRequest::description() const {
  return source.description() + " - " + size.description();
}

std::vector<NativeDomainDiskProxyReadRequest> NativeDomainDiskProxyWriteRequest::readRequests() const {
  std::vector<NativeDomainDiskProxyReadRequest> requests;
  requests.reserve(sizes.size());
  // Sizes are neither sorted nor deduplicated: a repeated size gives a repeated request with the
  // same file name, and an empty list gives no requests.
  for (const auto& size : sizes) requests.push_back({pipelineInputType, source, size});
  return requests;
}

}  // namespace pelora

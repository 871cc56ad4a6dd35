/*
 * Gives the render client its two ways of being built, the equality and hashing of its proxy
 * requests, and a search for a display render already in memory. The client is a set of
 * replaceable functions: the default constructor fills them with stubs that report being
 * unimplemented, the other one takes real ones from the caller. fulfillAnyForDisplay is built on
 * the fulfillForDisplay slot, so it behaves as whatever was put there. Equality and hashing of the
 * memory request go through the same fields and have to change together.
 */
#include "PhotoRenderingClient/PhotoRenderingClient.h"

#include "Coding/Hashing.h"
#include "Dependencies/Dependencies.h"

namespace pelora {

namespace {

template <class T>
bool sameEffective(const EffectiveValue<T>& a, const EffectiveValue<T>& b) {
  // Compares the stored parts, not the value that results from them: two values with the base
  // switched off but different bases are still unequal.
  return a.base == b.base && a.isBaseEnabled == b.isBaseEnabled && a.isParentEnabled == b.isParentEnabled;
}

template <class T>
void combineEffective(Hasher& hasher, const EffectiveValue<T>& value) {
  // Takes the same three parts that sameEffective compares, so values it finds equal add the same
  // input to the hash.
  hasher.combine(value.base);
  hasher.combine(value.isBaseEnabled);
  hasher.combine(value.isParentEnabled);
}

std::string endpoint(std::string_view operation) { return "PhotoRenderingClient." + std::string(operation); }

}  // namespace

bool operator==(const NativeDomainProxyReadMemoryRequest& a, const NativeDomainProxyReadMemoryRequest& b) {
  return a.pipelineInputType == b.pipelineInputType && a.source == b.source && a.config == b.config &&
         sameEffective(a.inputs, b.inputs) && a.lensCorrectionType == b.lensCorrectionType &&
         sameEffective(a.lensCorrections, b.lensCorrections) && a.perspective == b.perspective &&
         a.proxySize == b.proxySize;
}

std::size_t NativeDomainProxyReadMemoryRequest::hashValue() const {
  // Equal requests must hash alike, so hash no field that operator== leaves out. A field compared
  // but not hashed would only cause more collisions.
  Hasher hasher;
  hasher.combine(pipelineInputType);
  hasher.combine(source);
  hasher.combine(config);
  combineEffective(hasher, inputs);
  hasher.combine(lensCorrectionType);
  combineEffective(hasher, lensCorrections);
  hasher.combine(perspective);
  hasher.combine(proxySize);
  return hasher.finalize();
}

bool operator==(const NativeDomainProxiesWriteToDiskRequest& a, const NativeDomainProxiesWriteToDiskRequest& b) {
  // There is no perspective or proxy size to compare, as one such request stands for all standard
  // sizes. A new member has to be added here by hand, because this operator is not defaulted.
  return a.pipelineInputType == b.pipelineInputType && a.source == b.source && a.config == b.config &&
         sameEffective(a.inputs, b.inputs) && a.lensCorrectionType == b.lensCorrectionType &&
         sameEffective(a.lensCorrections, b.lensCorrections);
}

const char* PhotoRenderingClientError::what() const noexcept {
  // The results are string literals, so nothing is allocated in this noexcept method and the
  // pointer outlives the exception. The content type is not part of the text.
  switch (kind) {
    case Kind::unsupportedContentType: return "unsupportedContentType";
    case Kind::notSupported: return "notSupported";
    case Kind::unknownContentType: return "unknownContentType";
    case Kind::failedToAcquireSecurityScopedResource: return "failedToAcquireSecurityScopedResource";
    case Kind::failedToCreateImage: return "failedToCreateImage";
    case Kind::failedToLoadData: return "failedToLoadData";
  }
  // Reached only when `kind` holds a value outside the enumerators.
  return "PhotoRenderingClientError";
}

// Declaring the destructor suppresses the implicit moves, so all five members are written out.
// After a move the source's functions are in an unspecified state; assign them again before
// calling them.
PhotoRenderingClient::PhotoRenderingClient(const PhotoRenderingClient&) = default;
PhotoRenderingClient::PhotoRenderingClient(PhotoRenderingClient&&) noexcept = default;
PhotoRenderingClient& PhotoRenderingClient::operator=(const PhotoRenderingClient&) = default;
PhotoRenderingClient& PhotoRenderingClient::operator=(PhotoRenderingClient&&) noexcept = default;
PhotoRenderingClient::~PhotoRenderingClient() = default;

// The stubs cannot tell which slot they sit in, so each name passed to endpoint() must match its
// member: "fetchInfo" is reported as "PhotoRenderingClient.fetchInfo". fulfillImageSource also
// passes the empty value its stub returns. The two preload slots are not listed and so keep the
// do-nothing defaults from the class.
PhotoRenderingClient::PhotoRenderingClient()
    : fetchInfo(unimplementedThrowing<Info(const ImageSourceReference&)>(endpoint("fetchInfo"))),
      performImport(unimplementedThrowing<Info(const ImageSourceReference&)>(endpoint("performImport"))),
      fetchLensCorrections(
          unimplementedThrowing<std::optional<LensCorrectionsResponse>(const ImageSourceReference&)>(
              endpoint("fetchLensCorrections"))),
      fulfillImageSource(unimplemented<std::optional<ImageSource>(const ImageSourceReference&)>(
          endpoint("fulfillImageSource"), std::optional<ImageSource>())),
      resolveImageSource(unimplementedThrowing<std::optional<ImageSource>(const ImageSourceReference&)>(
          endpoint("resolveImageSource"))),
      openImageSource(unimplementedThrowing<std::optional<ImageSourceFileRef>(const ImageSourceReference&)>(
          endpoint("openImageSource"))),
      fulfillNativeDomainImage(
          unimplementedThrowing<std::optional<NativeDomainImage>(const NativeDomainProxyReadMemoryRequest&)>(
              endpoint("fulfillNativeDomainImage"))),
      resolveNativeDomainImage(
          unimplementedThrowing<std::optional<NativeDomainImage>(const NativeDomainProxyReadMemoryRequest&)>(
              endpoint("resolveNativeDomainImage"))),
      generateNativeDomainDiskProxies(unimplementedThrowing<void(const GenerateNativeDomainDiskProxiesRequest&)>(
          endpoint("generateNativeDomainDiskProxies"))),
      renderForExport(
          unimplementedThrowing<std::optional<ManagedImage>(const RenderConfig&)>(endpoint("renderForExport"))),
      fulfillForDisplay(unimplementedThrowing<std::optional<DisplayRenderResponse>(double, const RenderConfig&)>(
          endpoint("fulfillForDisplay"))),
      resolveForDisplay(unimplementedThrowing<std::optional<DisplayRenderResponse>(double, const RenderConfig&)>(
          endpoint("resolveForDisplay"))),
      getCacheUsage(unimplementedThrowing<NativeDomainProxyCacheUsage()>(endpoint("getCacheUsage"))),
      setCacheLimits(unimplemented<void(const NativeDomainProxyCacheLimits&)>(endpoint("setCacheLimits"))),
      clearCache(unimplemented<void()>(endpoint("clearCache"))) {}

// Argument order matters: neighbours such as fetchInfo and performImport, or fulfillForDisplay and
// resolveForDisplay, have the same type, so swapping them compiles. Inside each initialiser the
// parameter hides the member of the same name. An empty function is accepted here and throws
// std::bad_function_call when called. The preload slots are not parameters; assign them on the
// finished client if they are wanted.
PhotoRenderingClient::PhotoRenderingClient(
    decltype(fetchInfo) fetchInfo, decltype(performImport) performImport,
    decltype(fetchLensCorrections) fetchLensCorrections, decltype(fulfillImageSource) fulfillImageSource,
    decltype(resolveImageSource) resolveImageSource, decltype(openImageSource) openImageSource,
    decltype(fulfillNativeDomainImage) fulfillNativeDomainImage,
    decltype(resolveNativeDomainImage) resolveNativeDomainImage,
    decltype(generateNativeDomainDiskProxies) generateNativeDomainDiskProxies,
    decltype(renderForExport) renderForExport, decltype(fulfillForDisplay) fulfillForDisplay,
    decltype(resolveForDisplay) resolveForDisplay, decltype(getCacheUsage) getCacheUsage,
    decltype(setCacheLimits) setCacheLimits, decltype(clearCache) clearCache)
    : fetchInfo(std::move(fetchInfo)),
      performImport(std::move(performImport)),
      fetchLensCorrections(std::move(fetchLensCorrections)),
      fulfillImageSource(std::move(fulfillImageSource)),
      resolveImageSource(std::move(resolveImageSource)),
      openImageSource(std::move(openImageSource)),
      fulfillNativeDomainImage(std::move(fulfillNativeDomainImage)),
      resolveNativeDomainImage(std::move(resolveNativeDomainImage)),
      generateNativeDomainDiskProxies(std::move(generateNativeDomainDiskProxies)),
      renderForExport(std::move(renderForExport)),
      fulfillForDisplay(std::move(fulfillForDisplay)),
      resolveForDisplay(std::move(resolveForDisplay)),
      getCacheUsage(std::move(getCacheUsage)),
      setCacheLimits(std::move(setCacheLimits)),
      clearCache(std::move(clearCache)) {}

std::optional<DisplayRenderResponse> PhotoRenderingClient::fulfillAnyForDisplay(const RenderConfig& request) const {
  const auto native = request.orientedNativeSize();
  // Returns before any slot is called, so a request without a size gets nothing even from a client
  // whose slots all throw.
  if (!native) return std::nullopt;
  for (const auto& candidate : NativeDomainProxySize::candidates(*native, request.effectiveGeometry()))
    if (auto response = fulfillForDisplay(candidate.scale, request)) return response;
  return std::nullopt;
}

}  // namespace pelora

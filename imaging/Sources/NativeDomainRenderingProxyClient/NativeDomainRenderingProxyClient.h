// The disk proxy cache as a dependency: read one proxy, write the proxies
// of a photo at several sizes from one decode, and measure or trim the
// proxy folder. The live value keeps its files in caches/Proxies.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "NativeDomainModel/NativeDomainImage.h"
#include "NativeDomainRenderingProxyClient/ProxyCacheCleanup.h"
#include "NativeDomainRenderingProxyClient/ProxyRequests.h"
#include "URL/URL.h"

namespace pelora {

struct NativeDomainRenderingProxyClient {
  // The proxy of the request, decoded back into its domain; absent when
  // there is none (or it did not decode, and was removed).
  std::function<std::optional<NativeDomainImage>(const NativeDomainDiskProxyReadRequest&)> readFile;
  // Writes the missing proxies of the request from one decode of its
  // source, shared with concurrent writers of the same photo.
  std::function<void(const NativeDomainDiskProxyWriteRequest&)> writeFiles;
  // The proxy of the request made from its source, in memory only: for a
  // moment when its file can be neither written nor read (the system
  // refuses the encoder or the decoder its threads). Unset: no such way.
  std::function<NativeDomainImage(const NativeDomainDiskProxyReadRequest&)> makeUnstored;
  std::function<ProxyCacheCleanupResult(const ProxyCacheCleanupPolicy&)> cleanupProxies;
  std::function<ProxyCacheUsage()> getCacheUsage;
  std::function<std::optional<std::int64_t>()> getVolumeCapacity;
  // Removes the proxies of the request, those of a version of a source that
  // is no longer its current one; missing files are no error.
  std::function<void(const NativeDomainDiskProxyWriteRequest&)> removeFiles;

  static constexpr std::string_view dependencyName = "nativeDomainRenderingProxyClient";
  // Over "Proxies" in the application's caches folder, built on first use.
  static NativeDomainRenderingProxyClient liveValue();
  // Every slot reports "Unimplemented: 'NativeDomainRenderingProxyClient.<op>'";
  // readFile, writeFiles and cleanupProxies then throw, getCacheUsage
  // answers zeros and getVolumeCapacity nothing.
  static NativeDomainRenderingProxyClient testValue();
  // The live behaviour over a given proxy folder. The decoding goes through
  // the registry's NativeDomainClient.
  static NativeDomainRenderingProxyClient live(const URL& proxiesDirectory);
};

}  // namespace pelora

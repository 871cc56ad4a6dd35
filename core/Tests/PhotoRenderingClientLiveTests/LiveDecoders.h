// What a render service over real files needs besides its proxies: the live
// decoders with their task-local cache and the camera support that reads the
// files, no lens corrections, no cubes and the bundled pipeline resources.
#pragma once

#include "Dependencies/Dependencies.h"
#include "NativeDomainClientLive/NativeDomainClientLive.h"
#include "NativeDomainClientLive/TaskLocalDecodeCache.h"
#include "PhotoRenderingClientLive/Internal/LiveRenderServices.h"

namespace pelora::testing {

inline void useLiveDecoders(DependencyValues& values) {
  values.set<NativeDomainClient>(liveNativeDomainClient());
  values.set<NativeDomainTaskLocalCacheClient>(liveNativeDomainTaskLocalCacheClient());
  values.set<CameraSupportClient>(CameraSupportClient::liveValue());
  LensCorrectionsClient lens;
  lens.readLensCorrectionsMetadata = [](const ImageSourceFile&) { return LensCorrectionsMetadata{}; };
  values.set<LensCorrectionsClient>(lens);
  values.set<ColorCubeClient>(ColorCubeClient::testValue());
  values.set<PipelineResourcesProviderClient>(PipelineResourcesProviderClient::previewValue());
}

}  // namespace pelora::testing

/*
 * Builds the live client over newly made services, and registers the building function itself, so
 * that registering constructs no services.
 */
#include "PhotoRenderingClientLive/PhotoRenderingClientLive.h"

#include "Dependencies/Dependencies.h"
#include "PhotoRenderingClientLive/Internal/LiveRenderServices.h"

namespace pelora {

PhotoRenderingClient livePhotoRenderingClient() { return makePhotoRenderingClient(LiveRenderServices::make()); }

void registerPhotoRenderingClientLiveValue() { registerLiveValue<PhotoRenderingClient>(livePhotoRenderingClient); }

}  // namespace pelora

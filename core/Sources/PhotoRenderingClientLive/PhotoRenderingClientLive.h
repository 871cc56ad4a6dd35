// The live render service behind `PhotoRenderingClient`: image sources,
// rendering information, native-domain proxies in memory and on disk, lookup
// tables, display and export renders.
#pragma once

#include "PhotoRenderingClient/PhotoRenderingClient.h"

namespace pelora {

// A new live record with caches of its own; its clients come from the
// dependencies in effect when it is built.
PhotoRenderingClient livePhotoRenderingClient();

// Makes the live record the registry's live value of `PhotoRenderingClient`.
// The registry builds it on first use and keeps it, so one set of caches
// serves the whole process. Call once at start-up, after the native-domain
// client's live value is registered.
void registerPhotoRenderingClientLiveValue();

}  // namespace pelora
